#include "params/ParGenChecks.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "params/ParGenLayout.hpp"

#include <cstdint>

namespace tessivor::params {

namespace {

// Reads the value of a box the way every numeric rule does: the project's
// integer reader, anything that is not a number counting as -1, which no
// rule accepts.
std::int64_t number(const ParGenValues& v, const std::string& control) { return readInt(v.text(control), -1); }

// Runs the rules in order and keeps the first refusal.
class Rules {
public:
    explicit Rules(const ParGenValues& v) : v_(v) {}

    // A box whose number must lie in lo..hi.
    void range(const std::string& control, std::int64_t lo, std::int64_t hi, int row) {
        if (refusal) return;
        const std::int64_t n = number(v_, control);
        if (n < lo || n > hi) refuse(row, control);
    }
    // Four octet boxes named prefix1..prefix4, each 0..255, with its own
    // message row from `firstRow` on.
    void octets(const std::string& prefix, int firstRow) {
        for (int i = 0; i < 4; ++i) range(prefix + std::to_string(i + 1), 0, 255, firstRow + i);
    }
    void deviceName(const std::string& control) {
        if (!refusal && Check_Device_Name(v_.text(control))) refuse(4210, control);
    }
    void refuseWhen(bool condition, int row, const std::string& control) {
        if (!refusal && condition) refuse(row, control);
    }

    std::optional<Refusal> refusal;

private:
    void refuse(int row, const std::string& control) { refusal = Refusal{row, {}, 0, control, lang::Msg(row)}; }
    const ParGenValues& v_;
};

} // namespace

bool Check_Device_Name(std::string_view text) {
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return true;
    }
    return false;
}

std::string modemText(const ParGenValues& v) {
    ModemSettings m;
    m.sim1 = {v.text("GSM_GPRS_PIN"), v.text("GSM_GPRS_APN"), v.itemText("GSM_GPRS_AUTHTYPE"),
              v.text("GSM_GPRS_USERNAME"), v.text("GSM_GPRS_PASSWORD")};
    m.secondSim = v.checked("GSM_GPRS_ENABLE_SECOND_SIM");
    m.sim2 = {v.text("GSM_GPRS_PIN_2"), v.text("GSM_GPRS_APN_2"), v.itemText("GSM_GPRS_AUTHTYPE_2"),
              v.text("GSM_GPRS_USERNAME_2"), v.text("GSM_GPRS_PASSWORD_2")};
    m.mainSim = v.itemText("GSM_GPRS_MAIN_SIM");
    return params::modemText(m);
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

std::optional<Refusal> Controllo_Dati(const ParGenValues& v) {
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
    return r.refusal;
}

} // namespace tessivor::params
