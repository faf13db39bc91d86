/*
 * Turns an Ethernet_Update XML job into a Job, and refuses any job it cannot read in one
 * unambiguous way. readJobFile reads the bytes and hands them to parseJob, which parses with
 * pugixml and reads each level through Reader: every element once, every value plain text, its
 * character references decoded here. Numbers go through parseJobNumber, the address through
 * parseIpv4 and notOneDevice, and each Ope_FileName through transferFile, which admits only the
 * bank files of a project and the firmware image. Every refusal throws Error naming the file and,
 * inside an operation, its 1-based index.
 */
#include "update/JobReader.hpp"

#include "common/ProjectFiles.hpp"
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "update/EchoProbe.hpp"
#include "update/UpdateJob.hpp"

#include <pugixml.hpp>

namespace tessivor::update {

namespace fs = std::filesystem;

// Accepts decimal or, after a 0x prefix with at least one digit, hex, with surrounding blanks
// trimmed. The running value is checked against max after every digit, so it stays far inside 64
// bits; with max 255, 0x1FF goes 1, 31, 511 and is refused. A lone 0x is read as decimal and
// refused at the x; leading decimal zeros pass, 007 gives 7.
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

// The text of a value as the file spells it, its references decoded; the
// job is read without pugixml's own decoding so that a reference to a
// character no text may hold (&#0; would cut a file name) is seen.
std::optional<std::string> decodeReferences(std::string_view raw, std::string& bad) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::size_t semi = raw.find(';', i);
        // A reference must end within 12 characters; otherwise up to 12 characters from the
        // ampersand are what the message quotes.
        if (semi == std::string_view::npos || semi - i > 12) {
            bad = std::string(raw.substr(i, std::min<std::size_t>(raw.size() - i, 12)));
            return std::nullopt;
        }
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        // Set before the reference is judged, so every refusal below quotes the whole reference.
        bad = "&" + std::string(ref) + ";";
        i = semi;
        // Only the five entities XML predefines are known by name; any other name is refused.
        if (ref == "lt") {
            out += '<';
        } else if (ref == "gt") {
            out += '>';
        } else if (ref == "amp") {
            out += '&';
        } else if (ref == "quot") {
            out += '"';
        } else if (ref == "apos") {
            out += '\'';
        } else if (ref.size() > 1 && ref[0] == '#') {
            // Only a lower-case x marks a hex reference; &#X41; is refused at the X.
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty()) return std::nullopt;
            std::uint32_t cp = 0;
            for (char c : digits) {
                int d;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                    d = (c | 0x20) - 'a' + 10;
                else
                    return std::nullopt;
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                // Checked after each digit, which also stops a long digit string before cp could
                // overflow.
                if (cp > 0x10FFFF) return std::nullopt;
            }
            // The characters XML 1.0 allows in a document.
            const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                                 (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
            // A character XML does not allow, such as &#0; or a surrogate code point, ends the
            // decode here.
            if (!allowed) return std::nullopt;
            // Encodes cp as UTF-8. Example: &#233; is 0xE9, below 0x800, so it becomes 0xC0 | 3 =
            // 0xC3 followed by 0x80 | 0x29 = 0xA9.
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | cp >> 6);
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | cp >> 12);
                out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | cp >> 18);
                out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
                out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Reads the elements of one level of the job. An element must appear once,
// and its value must be plain text: an element appearing twice, a comment
// or an element inside a value would otherwise leave one reader taking the
// first part and another the whole.
class Reader {
public:
    Reader(pugi::xml_node node, std::string where) : node_(node), where_(std::move(where)) {}

    [[noreturn]] void fail(const char* element, const std::string& what) const {
        throw Error(where_ + element + " " + what);
    }

    // The one child `element`; nothing when it is missing (and `required`
    // is false).
    pugi::xml_node child(const char* element, bool required = true) const {
        // Counts every child of that name, so a duplicate is found even though the first one is
        // returned.
        pugi::xml_node found;
        int count = 0;
        for (pugi::xml_node n = node_.child(element); n; n = n.next_sibling(element)) {
            if (!found) found = n;
            ++count;
        }
        if (count > 1) fail(element, "appears " + std::to_string(count) + " times; it may appear once");
        if (!found && required) fail(element, "is missing");
        return found;
    }

    // The value of a node that holds text only, trimmed.
    std::string valueOf(pugi::xml_node n, const char* element) const {
        std::string value;
        int pieces = 0;
        // With escapes off, a text node holds its references raw and is decoded here, while a
        // CDATA node is taken literally.
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            switch (c.type()) {
            case pugi::node_pcdata: {
                std::string bad;
                const auto decoded = decodeReferences(c.value(), bad);
                if (!decoded) fail(element, "holds \"" + bad + "\", which is not a character a value may hold");
                value += *decoded;
                ++pieces;
                break;
            }
            case pugi::node_cdata:
                value += c.value();
                ++pieces;
                break;
            case pugi::node_element:
                fail(element, "holds the element <" + std::string(c.name()) + "> inside its value");
            case pugi::node_comment: fail(element, "holds a comment inside its value");
            default: fail(element, "holds something other than text inside its value");
            }
        }
        // Text and CDATA side by side, or text split by another node, count as pieces; the value
        // must come from one node.
        if (pieces > 1) fail(element, "holds its value in pieces");
        return trim(value);
    }

    // The element itself must still exist; mayBeEmpty only allows an empty value.
    std::string text(const char* element, bool mayBeEmpty = false) const {
        std::string t = valueOf(child(element), element);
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
        // Range 1 to 65535: the number limit gives the top, the zero check the bottom.
        const std::uint32_t v = number(element, 65535);
        if (v == 0) fail(element, "\"0\" is not a port number");
        return static_cast<std::uint16_t>(v);
    }
    // Only 0 and 1 are accepted; an empty value means false where mayBeEmpty allows it.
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

// The file an Ope_FileName names, when it is one that an update sends:
// bin/bank1.bin or bin/bank2.bin of a project in the PROJECTS folder beside
// the job, or the firmware image MASTER/Sim48260.sim beside it, without
// ".." and without a symbolic link that leads out of that project (or the
// MASTER folder), or the firmware image of the installed MASTER folder. A name written with backslashes that does not exist as
// written is read with slashes. Nothing for any other file.
std::optional<fs::path> transferFile(const std::string& name, const fs::path& dataDir, const fs::path& installedMaster) {
    fs::path p(name);
    // A relative name is taken from the job's folder.
    if (p.is_relative()) p = dataDir / p;
    std::error_code ec;
    // The slashed spelling is tried only when the name as written does not exist, so a file whose
    // name holds a backslash is still found as written.
    if (name.find('\\') != std::string::npos && !fs::exists(p, ec)) {
        std::string slashed = name;
        for (char& c : slashed)
            if (c == '\\') c = '/';
        p = fs::path(slashed);
        if (p.is_relative()) p = dataDir / p;
    }
    // Any .. component refuses the name before the path is normalised, so a path that climbs is
    // never accepted.
    for (const fs::path& part : p)
        if (part == "..") return std::nullopt;
    // The installed firmware image is matched by exact normalised path and checked against links
    // leading out of the installed MASTER folder.
    if (!installedMaster.empty() && p.lexically_normal() == (installedMaster / kFirmwareImageName).lexically_normal()) {
        if (resolvedOutside(p, installedMaster)) return std::nullopt;
        return p;
    }
    // Relative to the job's folder, an accepted path has exactly four parts (PROJECTS, a plain
    // project name, the bin folder and a bank file name) or exactly two (MASTER and the firmware
    // image); a path outside the job's folder starts with .. and matches neither.
    const fs::path relative = p.lexically_normal().lexically_relative(dataDir.lexically_normal());
    std::vector<std::string> parts;
    for (const fs::path& part : relative) parts.push_back(part.string());
    fs::path container;
    if (parts.size() == 4 && parts[0] == "PROJECTS" && isPlainName(parts[1]) && parts[2] == kBinFolderName &&
        (parts[3] == kBank1FileName || parts[3] == kBank2FileName)) {
        container = dataDir / parts[0] / parts[1];
    } else if (parts.size() == 2 && parts[0] == "MASTER" && parts[1] == kFirmwareImageName) {
        container = dataDir / parts[0];
    } else {
        return std::nullopt;
    }
    if (resolvedOutside(p, container)) return std::nullopt;
    return p;
}

} // namespace

Job parseJob(std::string_view xml, const std::string& label, const fs::path& baseDir,
             const fs::path& installedMaster) {
    // A NUL byte is refused before parsing.
    if (xml.find('\0') != std::string_view::npos) throw Error(label + ": not a job file (it holds a NUL byte)");
    pugi::xml_document doc;
    // Escapes are off so that decodeReferences sees each reference as written; comments and
    // processing instructions are kept as nodes so that valueOf can refuse a comment inside a
    // value and the Protections and Operations loops can pass over them.
    const unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_comments | pugi::parse_pi;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), options);
    if (!parsed) throw Error(label + ": not a well-formed XML file (" + parsed.description() + ")");
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Ethernet_Update")
        throw Error(label + ": the root element is \"" + root.name() + "\", not Ethernet_Update");
    std::error_code ec;
    // The folder against which transferFile resolves relative file names and within which it
    // confines them.
    const fs::path dataDir = fs::absolute(baseDir, ec).lexically_normal();

    const Reader r(root, label + ": ");
    Job job;
    job.version = r.text("Version");
    // Only the exact text 1000 is accepted.
    if (job.version != "1000")
        r.fail("Version", "\"" + job.version + "\" is not a job version this updater reads (1000)");
    // Title must be present but may be empty.
    job.title = r.text("Title", true);
    job.ipAddressDev = r.text("IP_Address_Dev");
    const auto ip = parseIpv4(job.ipAddressDev);
    if (!ip) r.fail("IP_Address_Dev", "\"" + job.ipAddressDev + "\" is not an IPv4 address");
    if (const auto why = notOneDevice(*ip))
        r.fail("IP_Address_Dev", "\"" + job.ipAddressDev + "\" is not the address of one device (" + *why + ")");
    job.ip = *ip;
    job.applicationPort = r.port("Application_Port");
    job.bootPort = r.port("Boot_Port");
    job.bootPortSec = r.port("Boot_Port_Sec");
    job.addressProtection = r.number("Address_Protection", 0xFFFFFFFF);

    const pugi::xml_node protections = r.child("Protections");
    const Reader pr(protections, label + ": ");
    std::size_t count = 0;
    for (pugi::xml_node p = protections.first_child(); p; p = p.next_sibling()) {
        if (p.type() == pugi::node_comment || p.type() == pugi::node_pi) continue;
        if (p.type() != pugi::node_element || std::string_view(p.name()) != "Protection")
            r.fail("Protections", "holds something other than Protection elements");
        // A fourth Protection is refused before it would be stored, so the index stays below
        // three.
        if (count == 3) r.fail("Protections", "holds more than three Protection elements");
        const std::string t = pr.valueOf(p, "Protection");
        const auto v = parseJobNumber(t, 0xFFFF);
        if (!v) r.fail("Protection", "\"" + t + "\" is not a protection code (0x000 to 0xFFFF)");
        job.protections[count++] = static_cast<std::uint16_t>(*v);
    }
    if (count != 3) r.fail("Protections", "holds " + std::to_string(count) + " Protection elements, not three");

    const pugi::xml_node operations = r.child("Operations");
    // Counts Operation elements from 1 for the messages; comments and processing instructions are
    // not counted.
    int index = 0;
    for (pugi::xml_node o = operations.first_child(); o; o = o.next_sibling()) {
        if (o.type() == pugi::node_comment || o.type() == pugi::node_pi) continue;
        if (o.type() != pugi::node_element || std::string_view(o.name()) != "Operation")
            r.fail("Operations", "holds something other than Operation elements");
        ++index;
        const Reader op(o, label + ": Operation " + std::to_string(index) + ": ");
        JobOperation x;
        x.protectionEnabled = op.flag("Ope_Protection_Enabled", true);
        x.goToBootBefore = op.flag("Ope_GoToBoot_Before");
        x.goToAppBefore = op.flag("Ope_GoToApp_Before");
        const std::string opIp = op.text("Ope_IP_Address", true);
        // The texts are compared as written, so an Ope_IP_Address spelling the same address
        // differently is refused.
        if (!opIp.empty() && opIp != job.ipAddressDev)
            op.fail("Ope_IP_Address", "\"" + opIp + "\" differs from IP_Address_Dev \"" + job.ipAddressDev +
                                          "\"; the updater sends only to IP_Address_Dev");
        x.port = op.port("Ope_Port");
        x.portSec = op.port("Ope_Port_Sec");
        x.eraseMemory = op.flag("Ope_Erase_Memory");
        x.fileName = op.text("Ope_FileName");
        const auto file = transferFile(x.fileName, dataDir, installedMaster);
        if (!file)
            op.fail("Ope_FileName", "\"" + x.fileName +
                                        "\" is not a file an update sends: only bin/bank1.bin and bin/bank2.bin of a "
                                        "project in the PROJECTS folder beside the job, and the firmware image "
                                        "MASTER/" +
                                        kFirmwareImageName + " (or the one installed with the programs), each without a link leading out of its folder");
        x.file = *file;
        x.startAddress = op.number("Ope_Start_Address", 0xFFFFFFFF);
        // Limits of 255 keep these casts to 8 bits from changing the value.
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
        // Splits on commas, each item trimmed and read as a byte. Example: "1, 0x2A" gives 1 and
        // 42; "1," fails on its empty last item; an empty value gives no bytes. After the last
        // item start passes the end and the loop stops.
        while (start <= data.size() && !data.empty()) {
            std::size_t comma = data.find(',', start);
            if (comma == std::string::npos) comma = data.size();
            const std::string item = data.substr(start, comma - start);
            const auto v = parseJobNumber(item, 255);
            if (!v) op.fail("Ope_WID_Data", "\"" + data + "\" is not a list of byte values");
            x.widData.push_back(static_cast<std::uint8_t>(*v));
            start = comma + 1;
        }
        // The size limit is checked once all items are read.
        if (x.widData.size() > kMaxInternalData)
            op.fail("Ope_WID_Data", "holds more than " + std::to_string(kMaxInternalData) + " bytes");
        x.goToAppAfter = op.flag("Ope_GoToApp_After");
        job.operations.push_back(std::move(x));
    }
    // A job without any operation is refused.
    if (job.operations.empty()) r.fail("Operations", "holds no Operation");
    return job;
}

Job readJobFile(const fs::path& file, const fs::path& installedMaster) {
    if (!fileExists(file)) throw Error("the job file \"" + file.string() + "\" does not exist");
    // A job is a few kilobytes; a FIFO or a device is refused, not read.
    const std::string bytes = readRegularFileBytes(file, kMaxJobFileSize);
    std::error_code ec;
    // The label is the file name only; the job's folder, made absolute, is the base for its file
    // names.
    return parseJob(bytes, file.filename().string(), fs::absolute(file, ec).parent_path(), installedMaster);
}

} // namespace tessivor::update
