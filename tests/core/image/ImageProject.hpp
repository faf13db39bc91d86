/*
 * Builds the XML files of an image project as strings, writes them into a temporary folder and
 * compiles that folder, so each test starts from a known project. The row helpers hold one full
 * default row per rule or topic, and a test passes only the attributes it changes. The Xml
 * wrappers put rows or children under their root elements and add the version comment after the
 * root. ImageProject writes each file into its TempDir, and build() runs Build_Image on that
 * folder. hex, bytesAt, u32At and toHex convert between hex text and image bytes for checks and
 * failure messages.
 */
#pragma once
// Small project folders for the image compiler tests, written the way the
// editors write them (no declaration, root first, then the version comment).
#include "TempDir.hpp"
#include "image/USaveBincc.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tessivor::test {

// Attribute list of a row; std::nullopt leaves the attribute out.
using Attrs = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Escapes the characters that would end or break an attribute value or element text. CR and LF
// become character references, so a line break inside an attribute value is kept instead of being
// normalised to a blank by an XML parser. A single quote passes through unescaped, which holds
// because row puts values in double quotes.
inline std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
    return out;
}

// `base` with `overrides` applied: a listed name replaces its value (or
// removes it, for nullopt); new names are appended.
inline std::string row(Attrs base, const Attrs& overrides = {}) {
    // Each override is looked up in base by name. With {"QoS", "2"} the default QoS is replaced in
    // place and attribute order is kept; with {"Port", std::nullopt} the attribute stays in the
    // list but is skipped when written.
    for (const auto& [name, value] : overrides) {
        bool found = false;
        for (auto& [n, v] : base)
            if (n == name) v = value, found = true;
        if (!found) base.emplace_back(name, value);
    }
    std::string out = "<row";
    for (const auto& [name, value] : base)
        if (value) out += " " + name + "=\"" + xmlEscape(*value) + "\"";
    return out + "/>";
}

// Only the value is escaped; name goes into the tags as given.
inline std::string el(const std::string& name, const std::string& value) {
    return "<" + name + ">" + xmlEscape(value) + "</" + name + ">";
}

// children is inserted unescaped, so it must already be XML, such as the output of el.
inline std::string parGenXml(const std::string& children) {
    return "<Par_Gen>" + children + "</Par_Gen><!--SW_VERSION = 1.010-->";
}

// A read rule with every attribute the editor writes.
inline std::string readRule(const Attrs& overrides = {}) {
    // readRule({{"Instance", "7"}}) gives this row with only Instance changed; a name not listed
    // here is appended at the end.
    return row({{"Enable", "Y"},
                {"IP_Address_Slave_ID", "192.168.1.20"},
                {"Object_Type", "Analog Input"},
                {"Instance", "1"},
                {"Property", "Present Value (85)"},
                {"NumByte", "4"},
                {"Enable_Destination", "N"},
                {"Destination_Network", ""},
                {"Destination_Length", ""},
                {"Destination_Address", ""},
                {"PollTime", "1000"},
                {"MaxError", "3"},
                {"Position", "0"},
                {"StartBit", "0"},
                {"Mnemonic", "read"}},
               overrides);
}

// Differs from the read rule by Data_Type, Priority, OnChange and OnTimer, and has an empty
// PollTime.
inline std::string writeRule(const Attrs& overrides = {}) {
    return row({{"Enable", "Y"},
                {"IP_Address_Slave_ID", "192.168.1.20"},
                {"Object_Type", "Analog Output"},
                {"Data_Type", "Real"},
                {"Instance", "2"},
                {"Property", "Present Value (85)"},
                {"Priority", "8"},
                {"NumByte", "4"},
                {"Enable_Destination", "N"},
                {"Destination_Network", ""},
                {"Destination_Length", ""},
                {"Destination_Address", ""},
                {"OnChange", "Y"},
                {"OnTimer", "N"},
                {"PollTime", ""},
                {"MaxError", "3"},
                {"Position", "0"},
                {"StartBit", "0"},
                {"Mnemonic", "write"}},
               overrides);
}

// reads and writes are already concatenated rows, such as readRule() + readRule(...), and go in
// unescaped.
inline std::string bacnetXml(const std::string& reads, const std::string& writes) {
    return "<BACnet_Master_Access><BACnet_Read>" + reads + "</BACnet_Read><BACnet_Write>" + writes +
           "</BACnet_Write></BACnet_Master_Access><!--SW_VERSION = 1.010-->";
}

inline std::string publishTopic(const Attrs& overrides = {}) {
    return row({{"Topic", "plant/temp"},
                {"Retained", "N"},
                {"QoS", "0"},
                {"DataType", "Int"},
                {"Dimension", "2"},
                {"Position", "0"},
                {"IPAddress", ""},
                {"FormatHex", "N"},
                {"InputTemplate", ""},
                {"Template", "$VALUE$"},
                {"OnChange", "Y"},
                {"OnCMD", "N"},
                {"OnTimer", "N"},
                {"Time", ""},
                {"Mnemonic", "temp"}},
               overrides);
}

// Has Port and EthType where a publish topic has the On* flags and Time.
inline std::string subscribeTopic(const Attrs& overrides = {}) {
    return row({{"Topic", "plant/set"},
                {"Retained", "N"},
                {"QoS", "0"},
                {"DataType", "Int"},
                {"Dimension", "2"},
                {"Position", "0"},
                {"IPAddress", ""},
                {"Port", ""},
                {"EthType", ""},
                {"InputTemplate", ""},
                {"FormatHex", "N"},
                {"Template", "$VALUE$"},
                {"Mnemonic", "set"}},
               overrides);
}

// allowCrLf becomes the text of Option_Allow_CR_LF without escaping; the cases pass "Y" or keep
// "N".
inline std::string mqttXml(const std::string& publish, const std::string& subscribe, const char* allowCrLf = "N") {
    return "<MQTT_Set_Topic><MQTT_Publish>" + publish + "</MQTT_Publish><MQTT_Subscribe>" + subscribe +
           "</MQTT_Subscribe><MQTT_Options><Option_Allow_CR_LF>" + allowCrLf +
           "</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic><!--SW_VERSION = 1.010-->";
}

// Bytes written as hex pairs, blanks ignored: "C0 A8 00 05".
inline std::string hex(const std::string& pairs) {
    // Blanks are removed first, then digits are read two at a time. A lone trailing digit is
    // dropped, so "C0 A8 0" gives two bytes, and a non-hex pair makes std::stoi throw.
    std::string out, digits;
    for (char c : pairs)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

// Comparing n with size minus offset, instead of offset plus n with size, cannot overflow. A range
// past the end yields a marker text instead of throwing, so the failing comparison shows it.
inline std::string bytesAt(std::span<const std::uint8_t> data, std::size_t offset, std::size_t n) {
    if (offset > data.size() || n > data.size() - offset) return "<out of range>";
    return std::string(reinterpret_cast<const char*>(data.data()) + offset, n);
}

// Reads four bytes little-endian from o with no range check, so o + 4 must not exceed d.size().
// For example, 00 00 10 00 gives 0x00100000.
inline std::uint32_t u32At(std::span<const std::uint8_t> d, std::size_t o) {
    return static_cast<std::uint32_t>(d[o]) | static_cast<std::uint32_t>(d[o + 1]) << 8 |
           static_cast<std::uint32_t>(d[o + 2]) << 16 | static_cast<std::uint32_t>(d[o + 3]) << 24;
}

// Readable form of bytes for failure messages.
inline std::string toHex(const std::string& bytes) {
    // Inverse of hex for display: "\xC0\xA8" gives "C0 A8".
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A project folder with the files given.
struct ImageProject {
    TempDir dir;

    void parGen(const std::string& children) { writeFile(dir / "ParGen.xml", parGenXml(children)); }
    void mqtt(const std::string& xml) { writeFile(dir / "MQTT_Set_Topic.xml", xml); }
    void bacnet(const std::string& xml) { writeFile(dir / "BACnet_Master_Access.xml", xml); }
    void certificate(const std::string& name, const std::string& bytes) {
        writeFile(dir / "Certificates" / name, bytes);
    }
    // Compiles whatever the folder holds at the time of the call, so a project can be built,
    // changed and built again.
    image::ImageCompiler build() const {
        image::ImageCompiler c(dir.path());
        c.Build_Image();
        return c;
    }
};

} // namespace tessivor::test
