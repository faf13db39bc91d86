#include "update/JobReader.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Text.hpp"

#include <pugixml.hpp>

namespace tessivor::update {

namespace fs = std::filesystem;

std::optional<std::uint32_t> parseJobNumber(std::string_view text, std::uint32_t max) {
    const std::string_view t = trimView(text);
    if (t.empty()) return std::nullopt;
    std::uint64_t v = 0;
    std::size_t i = 0;
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (v > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

namespace {

class Reader {
public:
    Reader(pugi::xml_node node, std::string where) : node_(node), where_(std::move(where)) {}

    [[noreturn]] void fail(const char* element, const std::string& what) const {
        throw Error(where_ + element + " " + what);
    }

    std::string text(const char* element, bool mayBeEmpty = false) const {
        const pugi::xml_node n = node_.child(element);
        if (!n) fail(element, "is missing");
        std::string t = trim(n.text().get());
        if (t.empty() && !mayBeEmpty) fail(element, "is empty");
        return t;
    }
    std::uint32_t number(const char* element, std::uint32_t max) const {
        const std::string t = text(element);
        const auto v = parseJobNumber(t, max);
        if (!v) fail(element, "\"" + t + "\" is not a number from 0 to " + std::to_string(max));
        return *v;
    }
    std::uint16_t port(const char* element) const {
        const std::uint32_t v = number(element, 65535);
        if (v == 0) fail(element, "\"0\" is not a port number");
        return static_cast<std::uint16_t>(v);
    }
    bool flag(const char* element, bool mayBeEmpty = false) const {
        const std::string t = text(element, mayBeEmpty);
        if (t.empty() || t == "0") return false;
        if (t == "1") return true;
        fail(element, "\"" + t + "\" is neither 0 nor 1");
    }

private:
    pugi::xml_node node_;
    std::string where_;
};

std::optional<std::array<std::uint8_t, 4>> parseIpv4(const std::string& t) {
    std::array<std::uint8_t, 4> ip{};
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? t.find('.', start) : t.size();
        if (dot == std::string::npos || dot == start || dot - start > 3) return std::nullopt;
        const std::string part = t.substr(start, dot - start);
        if (part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        const int v = std::stoi(part);
        if (v > 255) return std::nullopt;
        ip[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
        start = dot + 1;
    }
    return ip;
}

fs::path resolveFile(const std::string& name, const fs::path& baseDir) {
    fs::path p(name);
    if (p.is_relative()) p = baseDir / p;
    std::error_code ec;
    if (!fs::exists(p, ec) && name.find('\\') != std::string::npos) {
        std::string slashed = name;
        for (char& c : slashed)
            if (c == '\\') c = '/';
        fs::path q(slashed);
        if (q.is_relative()) q = baseDir / q;
        if (fs::exists(q, ec)) return q;
    }
    return p;
}

} // namespace

Job parseJob(std::string_view xml, const std::string& label, const fs::path& baseDir) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) throw Error(label + ": not a well-formed XML file (" + parsed.description() + ")");
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Ethernet_Update")
        throw Error(label + ": the root element is \"" + root.name() + "\", not Ethernet_Update");

    const Reader r(root, label + ": ");
    Job job;
    job.version = r.text("Version");
    if (job.version != "1000")
        r.fail("Version", "\"" + job.version + "\" is not a job version this updater reads (1000)");
    job.title = r.text("Title", true);
    job.ipAddressDev = r.text("IP_Address_Dev");
    const auto ip = parseIpv4(job.ipAddressDev);
    if (!ip) r.fail("IP_Address_Dev", "\"" + job.ipAddressDev + "\" is not an IPv4 address");
    job.ip = *ip;
    job.applicationPort = r.port("Application_Port");
    job.bootPort = r.port("Boot_Port");
    job.bootPortSec = r.port("Boot_Port_Sec");
    job.addressProtection = r.number("Address_Protection", 0xFFFFFFFF);

    const pugi::xml_node protections = root.child("Protections");
    if (!protections) r.fail("Protections", "is missing");
    std::size_t count = 0;
    for (pugi::xml_node p = protections.child("Protection"); p; p = p.next_sibling("Protection")) {
        if (count == 3) r.fail("Protections", "holds more than three Protection elements");
        const std::string t = trim(p.text().get());
        const auto v = parseJobNumber(t, 0xFFFF);
        if (!v) r.fail("Protection", "\"" + t + "\" is not a protection code (0x000 to 0xFFFF)");
        job.protections[count++] = static_cast<std::uint16_t>(*v);
    }
    if (count != 3) r.fail("Protections", "holds " + std::to_string(count) + " Protection elements, not three");

    const pugi::xml_node operations = root.child("Operations");
    if (!operations) r.fail("Operations", "is missing");
    int index = 0;
    for (pugi::xml_node o = operations.child("Operation"); o; o = o.next_sibling("Operation")) {
        ++index;
        const Reader op(o, label + ": Operation " + std::to_string(index) + ": ");
        JobOperation x;
        x.protectionEnabled = op.flag("Ope_Protection_Enabled", true);
        x.goToBootBefore = op.flag("Ope_GoToBoot_Before");
        x.goToAppBefore = op.flag("Ope_GoToApp_Before");
        const std::string opIp = op.text("Ope_IP_Address", true);
        if (!opIp.empty() && opIp != job.ipAddressDev)
            op.fail("Ope_IP_Address", "\"" + opIp + "\" differs from IP_Address_Dev \"" + job.ipAddressDev +
                                          "\"; the updater sends only to IP_Address_Dev");
        x.port = op.port("Ope_Port");
        x.portSec = op.port("Ope_Port_Sec");
        x.eraseMemory = op.flag("Ope_Erase_Memory");
        x.fileName = op.text("Ope_FileName");
        x.file = resolveFile(x.fileName, baseDir);
        x.startAddress = op.number("Ope_Start_Address", 0xFFFFFFFF);
        x.memoryType = static_cast<std::uint8_t>(op.number("Ope_Memory_Type", 255));
        x.bankType = static_cast<std::uint8_t>(op.number("Ope_Bank_Type", 255));
        x.readBack = op.flag("Ope_Read_Back");
        x.writeCss = op.flag("Ope_Write_CSS");
        x.addressCss = op.number("Ope_Address_CSS", 0xFFFFFFFF);
        x.commandCss = static_cast<std::uint8_t>(op.number("Ope_Command_CSS", 255));
        x.writeInternalData = op.flag("Ope_Write_Internal_Data");
        x.widAddress = op.number("Ope_WID_Address", 0xFFFFFFFF);
        x.widCommand = static_cast<std::uint8_t>(op.number("Ope_WID_Command", 255));
        const std::string data = op.text("Ope_WID_Data", true);
        std::size_t start = 0;
        while (start <= data.size() && !data.empty()) {
            std::size_t comma = data.find(',', start);
            if (comma == std::string::npos) comma = data.size();
            const std::string item = data.substr(start, comma - start);
            const auto v = parseJobNumber(item, 255);
            if (!v) op.fail("Ope_WID_Data", "\"" + data + "\" is not a list of byte values");
            x.widData.push_back(static_cast<std::uint8_t>(*v));
            start = comma + 1;
        }
        if (x.widData.size() > kMaxInternalData)
            op.fail("Ope_WID_Data", "holds more than " + std::to_string(kMaxInternalData) + " bytes");
        x.goToAppAfter = op.flag("Ope_GoToApp_After");
        job.operations.push_back(std::move(x));
    }
    if (job.operations.empty()) r.fail("Operations", "holds no Operation");
    return job;
}

Job readJobFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) throw Error("the job file \"" + file.string() + "\" does not exist");
    const std::string bytes = readFileBytes(file);
    return parseJob(bytes, file.filename().string(), file.parent_path());
}

} // namespace tessivor::update
