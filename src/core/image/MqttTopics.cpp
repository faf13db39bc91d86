// Filling the MQTT record: the reset, the topics of MQTT_Set_Topic.xml and
// the certificate texts.
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "image/USaveBincc.hpp"
#include "image/XmlRow.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicDataTypes.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/TopicTables.hpp"
#include "mqtt/TopicTemplate.hpp"
#include "params/Certificates.hpp"

#include <algorithm>
#include <iterator>

namespace tessivor::image {

namespace fs = std::filesystem;

// Looks the text up in the topic data-type table; a text that is not found gives
// kUnknownTopicDataTypeCode.
std::uint32_t MQTT_Data_Type_Code(std::string_view text) {
    const mqtt::TopicDataType* t = mqtt::findTopicDataType(text);
    return t ? t->code : mqtt::kUnknownTopicDataTypeCode;
}

namespace {
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }
} // namespace

// Returns the text unchanged when line breaks are allowed or there are none. Otherwise it drops
// every CR and LF in one pass, so "a\r\nb" becomes "ab".
std::string Strip_CR_LF(std::string_view text, bool allowCrLf) {
    if (allowCrLf || std::none_of(text.begin(), text.end(), isLineBreak)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isLineBreak(c)) out += c;
    return out;
}

// Resets every field to its default, including the topic lists. Read_MQTT_Topics appends to those
// lists, so without this reset a second read would add its rows after the first. Mode also goes
// back to 0.
void ImageCompiler::Init_MQTT() { mqtt_ = TMQTT{}; }

std::string ImageCompiler::Read_Certificate(const std::string& name) const {
    return params::certificateText(projectDir(), name);
}

namespace {
// A missing attribute (null) counts as not ticked.
bool isYesUpper(const char* v) { return v && mqtt::isTickedInImage(v); }

// The attributes of topic rows, as the topic tables define them.
namespace attr = mqtt::attr;
// Gives an attribute's index in the publish or subscribe attribute table, worked out at compile
// time; RowValues looks values up by these indices.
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
    // This is a reference, so a RowPlace must not outlive the path it names; that holds for the
    // local path in Read_MQTT_Topics.
    const fs::path& file;
    bool publish; // else a subscribe topic
    // Counts element rows from 1 within the Publish or Subscribe list; it is not a file line
    // number.
    int row;

    Error error(const std::string& what) const {
        return Error(lang::say(publish ? 6453 : 6454, {quoted(file), std::to_string(row), what}));
    }
    // A value every topic row must have.
    const char* strict(const char* value, const char* name) const {
        // A missing required attribute ends the whole read with an Error that names the row and
        // the attribute.
        if (!value) throw error(lang::say(6455, {name}));
        return value;
    }
    std::int32_t strictQoS(const char* value) const {
        // strict runs first, so a missing QoS reports the missing attribute, while a present but
        // non-numeric one reports its raw text.
        const auto qos = parseInt32(strict(value, mqtt::attr::QoS));
        if (!qos) throw error(lang::say(6456, {value}));
        return *qos;
    }
};

// Counts element children only, the same rows the topic loops visit, so the reserve calls size the
// lists exactly.
std::size_t elementCount(pugi::xml_node list) {
    std::size_t n = 0;
    for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++n;
    return n;
}

} // namespace

// Reads mqtt_.Mode, so Mode must be set before this call. When the file is missing, the lists stay
// as Init_MQTT left them. A malformed row throws before Assign_MQTT_Offsets runs.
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
        // Both the Publish and the Subscribe list must be present, even when they are empty.
        if (!pub) throw Error(lang::say(6457, {quoted(file), mqtt::element::Publish}));
        mqtt_.Publish_Data.reserve(elementCount(pub));
        int row = 0;
        for (pugi::xml_node n = pub.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            const RowPlace at{file, true, ++row};
            const RowValues<kPubAttrCount> a(n, mqtt::kPublishAttributes);
            TMQTT_Publish_Data d;
            // Topic, Retained, QoS and Mnemonic are required. Topics always lose their line
            // breaks, whatever the option says.
            d.Publish_Topic.CString = Strip_CR_LF(at.strict(a.find(P_Topic), attr::Topic), false);
            d.Retained = isYesUpper(at.strict(a.find(P_Retained), attr::Retained)) ? 1 : 0;
            d.QoS = at.strictQoS(a.find(P_QoS));
            if (isYesUpper(a.find(P_OnChange))) d.Options |= 0x01;
            if (isYesUpper(a.find(P_OnCMD))) d.Options |= 0x02;
            if (isYesUpper(a.find(P_OnTimer))) d.Options |= 0x04;
            // The timer period is read, trimmed, only when OnTimer is ticked; otherwise it stays
            // 0.
            if (d.Options & 0x04) d.Timer = static_cast<std::uint32_t>(readInt(trimView(a.text(P_Time)), 0));
            const char* tmpl = a.find(P_Template);
            // Without a Template attribute the output template is "$VALUE$".
            d.Output_Template = Strip_CR_LF(tmpl ? std::string_view(tmpl) : "$VALUE$", allowCrLf);
            if (mode2) {
                d.Type_Data = static_cast<std::uint16_t>(MQTT_Data_Type_Code(a.text(P_DataType)));
                const char* dim = a.find(P_Dimension);
                // A missing Dimension gives a length of 4.
                d.Length = static_cast<std::uint16_t>(dim ? readInt(dim, 4) : 4);
                d.Position = static_cast<std::uint32_t>(readInt(a.text(P_Position), 0));
            }
            // Mnemonic is checked last, so a row without it fails only after its other required
            // values have passed.
            d.Description = at.strict(a.find(P_Mnemonic), attr::Mnemonic);
            mqtt_.Publish_Data.push_back(std::move(d));
        }
        mqtt_.Publish_Topic_Count = static_cast<std::int32_t>(mqtt_.Publish_Data.size());

        const pugi::xml_node sub = root.child(mqtt::element::Subscribe);
        if (!sub) throw Error(lang::say(6457, {quoted(file), mqtt::element::Subscribe}));
        const std::size_t subscriptions = mode2 ? elementCount(sub) : 1;
        mqtt_.Topic_Filters.reserve(subscriptions);
        mqtt_.Topic_Filter_QoS.reserve(subscriptions);
        mqtt_.Subscribe_Data.reserve(subscriptions);
        row = 0;
        for (pugi::xml_node n = sub.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element) continue;
            // In plain mode the loop stops after the first element row, so later rows are neither
            // checked nor stored.
            if (!mode2 && row == 1) break;
            const RowPlace at{file, false, ++row};
            const RowValues<kSubAttrCount> a(n, mqtt::kSubscribeAttributes);
            TMQTTString topic;
            topic.CString = Strip_CR_LF(at.strict(a.find(S_Topic), attr::Topic), false);
            const std::int32_t qos = at.strictQoS(a.find(S_QoS));
            TMQTT_Subscribe_Data d;
            const char* tmpl = a.find(S_Template);
            // Input templates keep their line breaks; only the publish output template goes
            // through Strip_CR_LF with the option.
            d.Input_Template = tmpl ? tmpl : "$VALUE$";
            if (mode2) {
                d.Type_SubData = MQTT_Data_Type_Code(a.text(S_DataType));
                const char* dim = a.find(S_Dimension);
                d.Length = static_cast<std::uint32_t>(dim ? readInt(dim, 4) : 4);
                d.Position = static_cast<std::uint32_t>(readInt(a.text(S_Position), 0));
                mqtt::ByteSpan span{};
                // When the template itself yields a byte span, that span replaces the Position and
                // Dimension values.
                if (mqtt::Template_Byte_Span(d.Input_Template, span)) {
                    d.Position = static_cast<std::uint32_t>(span.firstByte);
                    d.Length = static_cast<std::uint32_t>(span.byteCount);
                }
            }
            // The three lists grow together, one entry per subscription each. Assign_MQTT_Offsets
            // and Write_MQTT_Section walk them as parallel arrays.
            mqtt_.Topic_Filters.push_back(std::move(topic));
            mqtt_.Topic_Filter_QoS.push_back(qos);
            mqtt_.Subscribe_Data.push_back(std::move(d));
        }
        mqtt_.Topic_Filter_Count = static_cast<std::int32_t>(mqtt_.Topic_Filters.size());
    }
    // Runs whether or not the file exists, so the section's offsets and length are always set
    // after this call.
    Assign_MQTT_Offsets();
}

} // namespace tessivor::image
