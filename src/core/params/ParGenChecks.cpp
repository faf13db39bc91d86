#include "params/ParGenChecks.hpp"

#include "common/Text.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"
#include "params/ParGenImage.hpp"
#include "params/ParGenLayout.hpp"

#include <array>
#include <cstdint>
#include <set>

namespace tessivor::params {

namespace {

// Reads the value of a box the way every numeric rule does: the project's
// integer reader, anything that is not a number counting as -1, which no
// rule accepts.
std::int64_t number(const ParGenValues& v, const std::string& control) { return readInt(v.text(control), -1); }

Refusal refusalOf(int row, const std::string& field, std::string text) { return {row, {}, 0, field, std::move(text)}; }

// Runs the rules in order and keeps every refusal.
class Rules {
public:
    explicit Rules(const ParGenValues& v) : v_(v) {}

    // A box whose number must lie in lo..hi.
    void range(const std::string& control, std::int64_t lo, std::int64_t hi, int row) {
        const std::int64_t n = number(v_, control);
        if (n < lo || n > hi) refuse(row, control);
    }
    // Four octet boxes named prefix1..prefix4, each 0..255, with its own
    // message row from `firstRow` on.
    void octets(const std::string& prefix, int firstRow) {
        for (int i = 0; i < 4; ++i) range(prefix + std::to_string(i + 1), 0, 255, firstRow + i);
    }
    void deviceName(const std::string& control) {
        if (Check_Device_Name(v_.text(control))) refuse(4210, control);
    }
    void refuseWhen(bool condition, int row, const std::string& control) {
        if (condition) refuse(row, control);
    }

    Problems problems;

private:
    void refuse(int row, const std::string& control) {
        // A box refused by two rules (the port: range, then 10000) once.
        for (const Problem& p : problems)
            if (p.field == control) return;
        problems.push_back(Problem::error(refusalOf(row, control, lang::Msg(row))));
    }
    const ParGenValues& v_;
};

bool shownAndEnabled(const Layout& layout, const std::string& control) {
    const auto it = layout.controls.find(control);
    return it != layout.controls.end() && it->second.visible && it->second.enabled;
}

// The first character above U+00FF (a byte of the image cannot hold it),
// as its UTF-8 bytes; empty when there is none.
std::string firstWideCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0xC4 || b > 0xF4) continue; // ASCII, U+0080..U+00FF, continuation bytes
        std::size_t end = i + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        return std::string(utf8.substr(i, end - i));
    }
    return {};
}

std::string quotedText(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The four octets of an address as the window holds them, when each is a
// number 0..255.
std::optional<std::array<std::uint32_t, 4>> address(const ParGenValues& v, const std::string& prefix) {
    std::array<std::uint32_t, 4> a{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::int32_t> n = parseInt32(v.text(prefix + std::to_string(i + 1)));
        if (!n || *n < 0 || *n > 255) return std::nullopt;
        a[i] = static_cast<std::uint32_t>(*n);
    }
    return a;
}

std::uint32_t asNumber(const std::array<std::uint32_t, 4>& a) { return a[0] << 24 | a[1] << 16 | a[2] << 8 | a[3]; }

std::string dotted(const std::array<std::uint32_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// One interface address of the window: its address, mask and gateway
// elements (prefixes of the octet elements) and the gateway box.
struct Interface {
    const char* ip;
    const char* mask;
    const char* gateway;
    const char* gatewayBox; // nullptr: a mask without an address (the DHCP server's)
};

void checkInterface(const ParGenValues& v, const Interface& i, Problems& out) {
    const auto warn = [&](int row, const std::string& field, std::initializer_list<std::string_view> values) {
        out.push_back(Problem::warning(refusalOf(row, field, lang::say(row, values))));
    };
    const std::string maskElement = std::string(i.mask) + "1";
    const auto mask = address(v, i.mask);
    if (!mask) return;
    const std::uint32_t m = asNumber(*mask);
    // Contiguous: the ones first, then only zeros.
    const std::uint32_t inverted = ~m;
    if ((inverted & (inverted + 1)) != 0) {
        warn(kMsgMaskNotContiguous, maskElement, {i.mask, dotted(*mask)});
        return;
    }
    if (!i.gatewayBox || !v.checked(i.gatewayBox)) return;
    const auto ip = address(v, i.ip);
    const auto gateway = address(v, i.gateway);
    if (!ip || !gateway) return;
    if ((asNumber(*ip) & m) != (asNumber(*gateway) & m))
        warn(kMsgGatewayOutside, std::string(i.gateway) + "1",
             {i.gateway, dotted(*gateway), dotted(*ip), dotted(*mask)});
}

} // namespace

bool Check_Device_Name(std::string_view text) {
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return true;
    }
    return false;
}

std::string modemText(const ParGenValues& v) {
    std::string text = readParGenImage(ParGenTexts::fromValues(v)).modemText;
    text.pop_back(); // the terminating NUL
    return text;
}

std::size_t textLength(std::string_view utf8) {
    std::size_t units = 0;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) != 0x80) ++units; // every byte that starts a character
        if (c >= 0xF0) ++units;          // characters beyond U+FFFF take two units
    }
    return units;
}

Problems ruleProblems(const ParGenValues& v) {
    // Rules 4-7 follow what the window shows: the Station address groups
    // are skipped while their boxes are hidden or disabled.
    const Layout layout = Move_GroupBoxs(v);
    const bool station = v.index("CB_WiFi2_Type") != 0;
    const bool bacnetIp = v.index("CB_BACnet_Master_Type") == 0;
    Rules r(v);

    // 1. DNS servers
    if (v.checked("CB_EthConn_Enable_DNS")) {
        r.octets("E_EthConn_Pri_DNS_IP", 5179);
        r.octets("E_EthConn_Sec_DNS_IP", 5183);
    }
    // 2-3. Ethernet, always
    r.octets("E_Ethernet_IP", 576);
    r.octets("E_Ethernet_SM", 580);
    if (v.checked("CB_Ethernet_En_GAT")) r.octets("E_Ethernet_GAT", 584);
    // 4-7. Wi-Fi Station addresses
    if (station && layout.shownAndEnabled("E_WiFi2_IP1_IP1")) {
        r.octets("E_WiFi2_IP1_IP", 5208);
        r.octets("E_WiFi2_IP1_SM", 5212);
        if (v.checked("CB_WiFi2_IP1_En_GAT")) r.octets("E_WiFi2_IP1_GAT", 5216);
    }
    if (station && layout.shownAndEnabled("E_WiFi2_IP2_IP1")) {
        r.octets("E_WiFi2_IP2_IP", 5220);
        r.octets("E_WiFi2_IP2_SM", 5224);
        if (v.checked("CB_WiFi2_IP2_En_GAT")) r.octets("E_WiFi2_IP2_GAT", 5228);
    }
    // 8-11. Wi-Fi Access Point
    if (!station) {
        r.octets("E_WiFi2_IP1_IP", 5187);
        r.octets("E_WiFi2_IP1_SM", 5191);
        if (v.checked("CB_WiFi2_IP1_En_GAT")) r.octets("E_WiFi2_IP1_GAT", 5195);
        if (v.checked("CB_WiFi2_En_DHCP")) {
            r.octets("E_WiFi2_DHCP_First_IP", 5199);
            r.octets("E_WiFi2_DHCP_SM", 5203);
            r.range("E_WiFi2_Lease_Time", 1, 99999999, 5207);
        }
    }
    // 12. NTP, always
    r.range("E_NTP_Poll_Time", 0, 10000000, 618);
    // 13-17. BACnet MS/TP
    if (!bacnetIp) {
        r.deviceName("E_BACnet_MSTP_Master_Device_Name");
        r.range("E_BACnet_MSTP_Master_MAC_Address", 0, 127, 4212);
        r.range("E_BACnet_MSTP_Master_Max_Master", 1, 127, 4213);
        r.range("E_BACnet_MSTP_Master_Max_Info_Frame", 1, 100, 4214);
        r.range("E_BACnet_MSTP_Master_Device_Instance", 0, 4194303, 4215);
    }
    // 18-23. BACnet/IP, even while DHCP on the cable disables the address boxes
    if (bacnetIp) {
        r.octets("E_BACnet_IP_Master_IP", 4197);
        r.octets("E_BACnet_IP_Master_SM", 4201);
        if (v.checked("CB_BACnet_IP_Master_GAT")) r.octets("E_BACnet_IP_Master_GAT", 4205);
        r.range("E_BACnet_IP_Master_Port", 0, 65535, 4209);
        r.refuseWhen(number(v, "E_BACnet_IP_Master_Port") == 10000, 4209, "E_BACnet_IP_Master_Port");
        r.deviceName("E_BACnet_IP_Master_Device_Name");
        r.range("E_BACnet_IP_Master_Device_Identifier", 0, 4194303, 4215);
        r.range("E_BACnet_IP_Master_TimeOut_Polling", 0, 1000000000, 4211);
    }
    // 24. The modem text must fit its field, always
    r.refuseWhen(textLength(modemText(v)) > kModemTextMax, 4155, "E_GSM_GPRS_PIN");
    return std::move(r.problems);
}

std::optional<Refusal> Controllo_Dati(const ParGenValues& values) { return firstError(ruleProblems(values)); }

Problems imageValueProblems(const ParGenValues& v) {
    std::vector<ImageRead> reads;
    readParGenImage(ParGenTexts::fromValues(v), &reads);
    const Layout layout = Move_GroupBoxs(v);
    const auto elements = parGenElements();
    std::vector<bool> seen(elements.size(), false);
    Problems out;
    const auto refuse = [&](int row, const Element& e, std::initializer_list<std::string_view> values) {
        out.push_back(Problem::error(refusalOf(row, e.name, lang::say(row, values))));
    };
    for (const ImageRead& read : reads) {
        const Element& e = elements[read.element];
        // Check boxes and lists write what the image reads; boxes of text
        // are shown as typed.
        if (seen[read.element] || e.encoding != Encoding::Text || !shownAndEnabled(layout, e.control)) continue;
        seen[read.element] = true;
        const std::string& text = std::get<std::string>(v.at(read.element));
        const ImageField& f = e.image;
        switch (f.reading) {
        case ImageReading::Integer: {
            const std::optional<std::int32_t> n = parseInt32(text);
            if (!n)
                refuse(kMsgNotANumber, e, {e.name, quotedText(text), std::to_string(cutToField(f.number, f.bytes))});
            else if (*n < f.min || *n > f.max)
                refuse(kMsgWraps, e,
                       {e.name, text, std::to_string(f.min), std::to_string(f.max),
                        std::to_string(cutToField(*n, f.bytes))});
            break;
        }
        case ImageReading::Latin1:
        case ImageReading::ModemValue:
            if (const std::string wide = firstWideCharacter(text); !wide.empty())
                refuse(kMsgCharacterLost, e, {e.name, wide});
            else if (f.reading == ImageReading::Latin1 && textLength(text) > f.chars)
                refuse(kMsgTooLong, e, {e.name, std::to_string(textLength(text)), std::to_string(f.chars)});
            else if (f.reading == ImageReading::ModemValue && text.find_first_of("\r\n") != std::string::npos)
                refuse(kMsgModemLineBreak, e, {e.name});
            break;
        default: break;
        }
    }
    return out;
}

Problems parGenWarnings(const ParGenValues& v) {
    const Layout layout = Move_GroupBoxs(v);
    Problems out;
    const auto shown = [&](const char* control) { return shownAndEnabled(layout, control); };
    if (shown("E_Ethernet_SM1"))
        checkInterface(v, {"Ethernet_IP", "Ethernet_SM", "Ethernet_GAT", "Ethernet_EN_GAT"}, out);
    if (v.index("BACnet_Master_Type") == 0 && shown("E_BACnet_IP_Master_SM1"))
        checkInterface(v, {"BACnet_Master_IP", "BACnet_Master_SM", "BACnet_Master_GAT", "BACnet_Master_EN_GAT"}, out);
    // Wi-Fi only where the device type uses it.
    if (layout.panel(Panel::WiFi).enabled) {
        if (shown("E_WiFi2_IP1_SM1")) {
            if (v.index("WiFi_Type") == 0) {
                checkInterface(v, {"WiFi_IP", "WiFi_SM", "WiFi_GAT", nullptr}, out);
                if (v.checked("WiFi_EN_Gateway"))
                    out.push_back(Problem::warning(refusalOf(kMsgAccessPointGateway, "WiFi_EN_Gateway",
                                                             lang::say(kMsgAccessPointGateway, {"WiFi_GAT"}))));
            } else {
                checkInterface(v, {"WiFi_IP", "WiFi_SM", "WiFi_GAT", "WiFi_EN_Gateway"}, out);
            }
        }
        if (shown("E_WiFi2_IP2_SM1"))
            checkInterface(v, {"WiFi_IP2_IP", "WiFi_IP2_SM", "WiFi_IP2_GAT", "WiFi_IP2_EN_Gateway"}, out);
        if (shown("E_WiFi2_DHCP_SM1")) checkInterface(v, {nullptr, "WiFi_DHCP_SM", nullptr, nullptr}, out);
    }
    // Port 0 reaches nothing.
    const auto portZero = [&](const char* element) {
        if (parseInt32(v.text(element)) == 0)
            out.push_back(Problem::warning(refusalOf(kMsgPortZero, element, lang::say(kMsgPortZero, {element}))));
    };
    portZero("MQTT_Server_Port");
    if (v.index("BACnet_Master_Type") == 0) portZero("BACnet_Master_Port");
    return out;
}

Problems parGenProblems(const ParGenValues& v) {
    Problems all = ruleProblems(v);
    // A box the rules refused is not refused again for the image.
    std::set<std::string> refused;
    for (const Problem& p : all) refused.insert(element(p.field).name);
    for (Problem& p : imageValueProblems(v))
        if (!refused.count(p.field)) all.push_back(std::move(p));
    for (Problem& p : parGenWarnings(v)) all.push_back(std::move(p));
    return all;
}

} // namespace tessivor::params
