// Filling the MQTT record: the reset, the topics of MQTT_Set_Topic.xml and
// the certificate texts.
#include "common/AtomicFile.hpp"
#include "common/Encoding.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "image/USaveBincc.hpp"
#include "image/XmlRow.hpp"
#include "mqtt/TopicDataTypes.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/TopicTables.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <algorithm>
#include <iterator>

namespace tessivor::image {

namespace fs = std::filesystem;

std::uint32_t MQTT_Data_Type_Code(std::string_view text) {
    const mqtt::TopicDataType* t = mqtt::findTopicDataType(text);
    return t ? t->code : mqtt::kUnknownTopicDataTypeCode;
}

namespace {
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }
} // namespace

std::string Strip_CR_LF(std::string_view text, bool allowCrLf) {
    if (allowCrLf || std::none_of(text.begin(), text.end(), isLineBreak)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isLineBreak(c)) out += c;
    return out;
}

void ImageCompiler::Init_MQTT() { mqtt_ = TMQTT{}; }

namespace {
// The lines of a text, each followed by CR LF; a line ends at CR, LF or CR LF.
std::string withCrLfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto it = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), isLineBreak);
        const std::size_t end = it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
        if (end == std::string_view::npos) {
            out.append(text.substr(i));
            out += "\r\n";
            break;
        }
        out.append(text.substr(i, end - i));
        out += "\r\n";
        i = end + 1;
        if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
    return out;
}

bool isYesUpper(const char* v) { return v && mqtt::isTickedInImage(v); }
} // namespace

std::string ImageCompiler::Read_Certificate(const std::string& name) const {
    if (name.empty()) return {};
    // Only a file directly in the Certificates folder is read; a name that
    // points elsewhere is stored as the text itself, like a missing file.
    if (!isPlainName(name)) return name;
    // Nor does a symbolic link take the compiler outside the project: a
    // project folder received from someone else must not carry the user's
    // own files into the device.
    const auto refuseOutside = [&](const fs::path& entry) {
        if (const auto outside = resolvedOutside(entry, projectDir()))
            throw Error("Cannot read " + quoted(entry) + ": it is a symbolic link to " + quoted(*outside) +
                        ", outside the project folder; only files of the project go into the image");
    };
    refuseOutside(certificatesDir());
    const fs::path file = certificatesDir() / name;
    refuseOutside(file);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A file that may be there but cannot be looked at is an error, not a
    // missing certificate.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw Error("Cannot read " + quoted(file) + ": " + ec.message());
    if (!fs::is_regular_file(status)) return name;
    return withCrLfLines(decodeTextWithBom(readRegularFileBytes(file)));
}

namespace {
// The attributes of topic rows, as the topic tables define them.
namespace attr = mqtt::attr;
constexpr std::size_t pub(const char* name) { return attributeIndex(mqtt::kPublishAttributes, name); }
constexpr std::size_t sub(const char* name) { return attributeIndex(mqtt::kSubscribeAttributes, name); }
constexpr std::size_t P_Topic = pub(attr::Topic), P_Retained = pub(attr::Retained), P_QoS = pub(attr::QoS),
                      P_DataType = pub(attr::DataType), P_Dimension = pub(attr::Dimension),
                      P_Position = pub(attr::Position), P_Template = pub(attr::Template),
                      P_OnChange = pub(attr::OnChange), P_OnCMD = pub(attr::OnCMD), P_OnTimer = pub(attr::OnTimer),
                      P_Time = pub(attr::Time), P_Mnemonic = pub(attr::Mnemonic);
constexpr std::size_t S_Topic = sub(attr::Topic), S_QoS = sub(attr::QoS), S_DataType = sub(attr::DataType),
                      S_Dimension = sub(attr::Dimension), S_Position = sub(attr::Position),
                      S_Template = sub(attr::Template);
constexpr std::size_t kPubAttrCount = std::size(mqtt::kPublishAttributes);
constexpr std::size_t kSubAttrCount = std::size(mqtt::kSubscribeAttributes);

// A topic row where the compiler reads it, for error messages.
struct RowPlace {
    const fs::path& file;
    const char* table;
    int row;

    Error error(const std::string& what) const {
        return Error(quoted(file) + ": " + table + " topic " + std::to_string(row) + ": " + what);
    }
    // A value every topic row must have.
    const char* strict(const char* value, const char* name) const {
        if (!value) throw error("the attribute \"" + std::string(name) + "\" is missing");
        return value;
    }
    std::int32_t strictQoS(const char* value) const {
        const auto qos = parseInt32(strict(value, mqtt::attr::QoS));
        if (!qos) throw error("the QoS \"" + std::string(value) + "\" is not an integer");
        return *qos;
    }
};

std::size_t elementCount(pugi::xml_node list) {
    std::size_t n = 0;
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++n;
    return n;
}

} // namespace

void ImageCompiler::Read_MQTT_Topics() {
    const fs::path file = mqttFile();
    if (fileExists(file)) {
        pugi::xml_document doc;
        loadXmlFile(doc, file);
        const pugi::xml_node root = rootElement(doc);
        // Line breaks stay in publish templates only when the option is exactly "Y".
        const bool allowCrLf = mqtt::allowsCrLf(root);
        // Without ParGen.xml the converter runs in its plain mode: one
        // subscription and no data-area placement.
        const bool mode2 = (mqtt_.Mode & 0xFF) == 2;

        const pugi::xml_node pub = root.child(mqtt::element::Publish);
        if (!pub) throw Error(quoted(file) + ": the element \"" + mqtt::element::Publish + "\" is missing");
        mqtt_.Publish_Data.reserve(elementCount(pub));
        int row = 0;
        for (pugi::xml_node n = pub.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            const RowPlace at{file, "publish", ++row};
            const RowValues<kPubAttrCount> a(n, mqtt::kPublishAttributes);
            TMQTT_Publish_Data d;
            d.Publish_Topic.CString = Strip_CR_LF(at.strict(a.find(P_Topic), attr::Topic), false);
            d.Retained = isYesUpper(at.strict(a.find(P_Retained), attr::Retained)) ? 1 : 0;
            d.QoS = at.strictQoS(a.find(P_QoS));
            if (isYesUpper(a.find(P_OnChange))) d.Options |= 0x01;
            if (isYesUpper(a.find(P_OnCMD))) d.Options |= 0x02;
            if (isYesUpper(a.find(P_OnTimer))) d.Options |= 0x04;
            if (d.Options & 0x04) d.Timer = static_cast<std::uint32_t>(readInt(trimView(a.text(P_Time)), 0));
            const char* tmpl = a.find(P_Template);
            d.Output_Template = Strip_CR_LF(tmpl ? std::string_view(tmpl) : "$VALUE$", allowCrLf);
            if (mode2) {
                d.Type_Data = static_cast<std::uint16_t>(MQTT_Data_Type_Code(a.text(P_DataType)));
                const char* dim = a.find(P_Dimension);
                d.Length = static_cast<std::uint16_t>(dim ? readInt(dim, 4) : 4);
                d.Position = static_cast<std::uint32_t>(readInt(a.text(P_Position), 0));
            }
            d.Description = at.strict(a.find(P_Mnemonic), attr::Mnemonic);
            mqtt_.Publish_Data.push_back(std::move(d));
        }
        mqtt_.Publish_Topic_Count = static_cast<std::int32_t>(mqtt_.Publish_Data.size());

        const pugi::xml_node sub = root.child(mqtt::element::Subscribe);
        if (!sub) throw Error(quoted(file) + ": the element \"" + mqtt::element::Subscribe + "\" is missing");
        const std::size_t subscriptions = mode2 ? elementCount(sub) : 1;
        mqtt_.Topic_Filters.reserve(subscriptions);
        mqtt_.Topic_Filter_QoS.reserve(subscriptions);
        mqtt_.Subscribe_Data.reserve(subscriptions);
        row = 0;
        for (pugi::xml_node n = sub.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            if (!mode2 && row == 1) break;
            const RowPlace at{file, "subscribe", ++row};
            const RowValues<kSubAttrCount> a(n, mqtt::kSubscribeAttributes);
            TMQTTString topic;
            topic.CString = Strip_CR_LF(at.strict(a.find(S_Topic), attr::Topic), false);
            const std::int32_t qos = at.strictQoS(a.find(S_QoS));
            TMQTT_Subscribe_Data d;
            const char* tmpl = a.find(S_Template);
            d.Input_Template = tmpl ? tmpl : "$VALUE$";
            if (mode2) {
                d.Type_SubData = MQTT_Data_Type_Code(a.text(S_DataType));
                const char* dim = a.find(S_Dimension);
                d.Length = static_cast<std::uint32_t>(dim ? readInt(dim, 4) : 4);
                d.Position = static_cast<std::uint32_t>(readInt(a.text(S_Position), 0));
                mqtt::ByteSpan span{};
                if (mqtt::Template_Byte_Span(d.Input_Template, span)) {
                    d.Position = static_cast<std::uint32_t>(span.firstByte);
                    d.Length = static_cast<std::uint32_t>(span.byteCount);
                }
            }
            mqtt_.Topic_Filters.push_back(std::move(topic));
            mqtt_.Topic_Filter_QoS.push_back(qos);
            mqtt_.Subscribe_Data.push_back(std::move(d));
        }
        mqtt_.Topic_Filter_Count = static_cast<std::int32_t>(mqtt_.Topic_Filters.size());
    }
    Assign_MQTT_Offsets();
}

} // namespace tessivor::image
