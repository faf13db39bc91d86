/*
 * Builds the parameter image the converter receives from the texts of the ParGen elements, and can
 * record what it read. readParGenImage reads the elements in a fixed order through a Reader. The
 * Reader looks each element up by name and checks that the image reads it the way asked. It
 * returns the element's text or number, or its image default when the text is missing, and can
 * note the element index and the value as the image holds it in a trace. Later reads depend on the
 * BACnet type and the Wi-Fi type read earlier, so the order of the reads decides what ends up in
 * the trace.
 */
#include "params/ParGenImage.hpp"

#include "common/Text.hpp"
#include "params/ModemText.hpp"

#include <stdexcept>

namespace tessivor::params {

namespace {

constexpr Octets kZero{0, 0, 0, 0};

// Maps the list index of the baud rate box to bits per second; 0, negatives and anything above 5
// give 9600.
std::uint32_t baudRate(std::int32_t index) {
    switch (index) {
    case 1: return 19200;
    case 2: return 38400;
    case 3: return 57600;
    case 4: return 76800;
    case 5: return 115200;
    default: return 9600;
    }
}

// Reads elements by their rows and notes what it read.
class Reader {
public:
    // `trace` may be null, in which case nothing is noted; `texts` is held by reference and must
    // outlive the Reader.
    Reader(const ParGenTexts& texts, std::vector<ImageRead>* trace) : texts_(texts), trace_(trace) {}

    std::int32_t number(std::string_view name) {
        const std::size_t i = at(name, ImageReading::Integer);
        const Element& e = parGenElements()[i];
        const std::int32_t v = imageNumber(e, texts_.at(i));
        // The caller gets the full 32-bit number, but the trace holds it cut to the field's width:
        // 300 in a one-byte field is noted as 44.
        note(i, cutToField(v, e.image.bytes));
        return v;
    }
    bool flag(std::string_view name) {
        const std::size_t i = elementIndex(name);
        const Element& e = parGenElements()[i];
        const std::optional<std::string>& t = texts_.at(i);
        bool set = false;
        // A missing text gives false for both flag readings; FlagUnlessZero sets on any text but
        // "0", Flag only on exactly "1", and any other reading throws.
        if (e.image.reading == ImageReading::Flag)
            set = t && *t == "1";
        else if (e.image.reading == ImageReading::FlagUnlessZero)
            set = t && *t != "0";
        else
            wrongReading(e);
        note(i, set ? 1 : 0);
        return set;
    }
    // A text of the image: the element's text, or its image default.
    std::string text(std::string_view name) {
        const std::size_t i = elementIndex(name);
        const Element& e = parGenElements()[i];
        // Number readings are refused here, so every text reading (Latin1, modem values and the
        // like) comes through this one method.
        if (e.image.reading == ImageReading::Integer || e.image.reading == ImageReading::None) wrongReading(e);
        const std::optional<std::string>& t = texts_.at(i);
        std::string v = t ? *t : std::string(e.image.text);
        note(i, v);
        return v;
    }
    // The code of an authentication type ('0' to '3').
    char authType(std::string_view name) {
        const std::size_t i = at(name, ImageReading::AuthType);
        const char code = authTypeCode(texts_.at(i).value_or(""));
        note(i, std::string(1, code));
        return code;
    }
    // The main SIM: exactly "SIM 2" is the second.
    bool secondSimMain(std::string_view name) {
        const std::size_t i = at(name, ImageReading::MainSim);
        const bool second = texts_.at(i).value_or("") == "SIM 2";
        // The trace records 2 or 1, not the list text.
        note(i, second ? 2 : 1);
        return second;
    }
    Octets octets(const std::string& prefix) {
        Octets o{};
        // Each octet goes through number(), so the trace gets four entries, for prefix1 to
        // prefix4.
        for (std::size_t k = 0; k < 4; ++k) o[k] = number(prefix + std::to_string(k + 1));
        return o;
    }

private:
    std::size_t at(std::string_view name, ImageReading reading) {
        const std::size_t i = elementIndex(name);
        if (parGenElements()[i].image.reading != reading) wrongReading(parGenElements()[i]);
        return i;
    }
    // Asking for an element in a way its reading does not allow is a programming error, so it
    // throws instead of guessing.
    [[noreturn]] static void wrongReading(const Element& e) {
        throw std::logic_error("the image does not read ParGen element \"" + e.name + "\" that way");
    }
    void note(std::size_t i, std::variant<std::int64_t, std::string> value) {
        if (trace_) trace_->push_back({i, std::move(value)});
    }

    const ParGenTexts& texts_;
    std::vector<ImageRead>* trace_;
};

// The modem's set-up text: key=value lines ended by CR LF, then one NUL.
std::string modemText(Reader& r) {
    // Builds the five lines of one SIM; the suffix is "" for the first SIM and "_2" for the
    // second.
    const auto sim = [&r](std::string_view suffix) {
        const auto name = [suffix](const char* key) { return std::string(key) + std::string(suffix); };
        return SimLines{r.text(name("GSM_GPRS_PIN")), r.text(name("GSM_GPRS_APN")),
                        r.authType(name("GSM_GPRS_AUTHTYPE")), r.text(name("GSM_GPRS_USERNAME")),
                        r.text(name("GSM_GPRS_PASSWORD"))};
    };
    ModemLines m;
    m.sim1 = sim("");
    m.secondSim = r.flag("GSM_GPRS_ENABLE_SECOND_SIM");
    // The second SIM's elements and the main SIM are read, and so traced, only when the second SIM
    // is enabled; otherwise they keep the ModemLines defaults.
    if (m.secondSim) {
        m.sim2 = sim("_2");
        m.mainSim = r.secondSimMain("GSM_GPRS_MAIN_SIM") ? '2' : '1';
    }
    std::string text = params::modemText(m);
    // The NUL counts as part of the image text; the checks' modemText() removes it again before
    // measuring the length.
    text += '\0';
    return text;
}

} // namespace

std::int32_t imageNumber(const Element& e, const std::optional<std::string>& text) {
    // A missing text and a text that readInt cannot read both give the element's image default.
    return text ? readInt(*text, e.image.number) : e.image.number;
}

std::int64_t cutToField(std::int64_t value, int bytes) {
    // Widths of 8 bytes or more, and 0 or negative widths, leave the value as it is.
    if (bytes >= 8 || bytes <= 0) return value;
    const std::uint64_t mask = (std::uint64_t{1} << (8 * bytes)) - 1;
    // Keeps the low bytes as an unsigned number: -1 in two bytes becomes 65535.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) & mask);
}

ParGenImage readParGenImage(const ParGenTexts& texts, std::vector<ImageRead>* trace) {
    Reader r(texts, trace);
    ParGenImage p;

    // Ethernet connection.
    p.ethConnDeviceName = r.text("Eth_Conn_Device_Name");
    // Bit 0 is DHCP on the cable, bit 1 DHCP on Wi-Fi.
    if (r.flag("Eth_Conn_DHCP_Cable")) p.dhcpFlags |= 0x01;
    if (r.flag("Eth_Conn_DHCP_WiFi")) p.dhcpFlags |= 0x02;
    // Without DNS the server addresses are neither read nor traced and keep the ParGenImage
    // defaults.
    if (r.flag("Eth_Conn_Enable_DNS")) {
        p.primaryDns = r.octets("Eth_Conn_Primary_DNS");
        p.secondaryDns = r.octets("Eth_Conn_Secondary_DNS");
    }

    // BACnet type, the BACnet/IP address and port; no gateway unless enabled.
    p.masterType = r.number("BACnet_Master_Type");
    const std::int32_t type = p.masterType;
    p.ipAddress = r.octets("BACnet_Master_IP");
    p.subnetMask = r.octets("BACnet_Master_SM");
    p.gateway = r.octets("BACnet_Master_GAT");
    // The gateway is always read, so it appears in the trace, and is then replaced when not
    // enabled.
    if (!r.flag("BACnet_Master_EN_GAT")) p.gateway = kNoGateway;
    p.bacnetPort = r.number("BACnet_Master_Port");

    // Device name, instance, MS/TP set-up: BACnet/IP takes its own, every
    // other type the MS/TP ones.
    p.deviceName = r.text(type == 0 ? "BACnet_Master_IP_Device_Name" : "BACnet_Master_Ser_Device_Name");
    // Type 0 is BACnet/IP; the polling timeout exists only for it.
    if (type == 0) {
        p.deviceInstance = r.number("BACnet_Master_Dev_Instance");
        p.timeoutPolling = r.number("BACnet_Master_TimeOut_Polling");
    }
    p.baudRate = baudRate(r.number("BACnet_Master_Ser_Baud"));
    p.parity = r.number("BACnet_Master_Ser_Par");
    // For MS/TP types this instance overwrites nothing read before, since the IP instance was
    // skipped.
    if (type != 0) {
        p.macAddress = r.number("BACnet_Master_Ser_MAC_Address");
        p.deviceInstance = r.number("BACnet_Master_Ser_Dev_Instance");
    }
    p.maxMaster = r.number("BACnet_Master_Ser_Max_Master");
    p.maxInfoFrames = r.number("BACnet_Master_Ser_Max_Info_Frames");

    p.modemText = modemText(r);

    // MQTT connection.
    p.serverUrl = r.text("MQTT_Server_URL");
    p.serverPort = r.number("MQTT_Server_Port");
    p.clientId = r.text("MQTT_Client_ID");
    p.keepAlive = r.number("MQTT_Keep_Alive");
    p.cleanSession = r.number("MQTT_Clean_Session");
    p.willFlag = r.number("MQTT_WillFlag");
    p.willTopic = r.text("MQTT_Will_Topic_Name");
    p.willMessage = r.text("MQTT_Will_Message");
    p.willRetained = r.number("MQTT_Will_Retained");
    p.willQos = r.number("MQTT_Will_QoS");
    p.onConnect = r.number("MQTT_PublishTopicConnection");
    p.connectionTopic = r.text("MQTT_Connection_Topic_Name");
    p.connectionMessage = r.text("MQTT_Connection_Message");
    p.connectionRetained = r.number("MQTT_Connection_Retained");
    p.username = r.text("MQTT_Username");
    p.password = r.text("MQTT_Password");
    p.singleSubscribe = r.flag("MQTT_Enable_Single_Subscribe");
    p.asyncSendTime = r.number("MQTT_ASync_Send_Time");

    // Ethernet: the converter's own address for BACnet MS/TP, the second
    // interface otherwise.
    const Octets ethIp = r.octets("Ethernet_IP");
    const Octets ethSm = r.octets("Ethernet_SM");
    Octets ethGat = r.octets("Ethernet_GAT");
    if (!r.flag("Ethernet_EN_GAT")) ethGat = kNoGateway;
    // For type 1 the Ethernet address takes the place of the BACnet/IP address read earlier in the
    // main address fields.
    if (type == 1) {
        p.ipAddress = ethIp;
        p.subnetMask = ethSm;
        p.gateway = ethGat;
    } else {
        p.ethernetIp = ethIp;
        p.ethernetMask = ethSm;
        p.ethernetGateway = ethGat;
    }

    // Wi-Fi: 0 access point, 1 station.
    p.wifiType = r.number("WiFi_Type");
    p.wifiIp = r.octets("WiFi_IP");
    p.wifiMask = r.octets("WiFi_SM");
    p.wifiGateway = r.octets("WiFi_GAT");
    if (!r.flag("WiFi_EN_Gateway")) p.wifiGateway = kNoGateway;
    // The field is one byte: a type of 257 is a station too.
    const std::int64_t wifiType = cutToField(p.wifiType, 1);
    // Any type whose low byte is neither 0 nor 1 reads neither the second address nor the access
    // point settings.
    if (wifiType == 1) {
        p.wifi2Ip = r.octets("WiFi_IP2_IP");
        p.wifi2Mask = r.octets("WiFi_IP2_SM");
        p.wifi2Gateway = r.octets("WiFi_IP2_GAT");
        if (!r.flag("WiFi_IP2_EN_Gateway")) p.wifi2Gateway = kNoGateway;
    } else {
        // An access point has no gateway and no second address.
        p.wifiGateway = kZero;
    }
    p.ssid = r.text("WiFi_SSID");
    p.wifiPassword = r.text("WiFi_PWD");
    if (wifiType == 0) {
        p.secureType = r.number("WiFi_Secure_Type");
        p.dhcpServer = r.number("WiFi_EN_DHCP");
        p.dhcpFirstIp = r.octets("WiFi_DHCP_First_IP");
        p.dhcpMask = r.octets("WiFi_DHCP_SM");
        p.leaseTime = r.number("WiFi_Lease_Time");
        // The box holds one less than the stored count; the addition is done in 64 bits so that
        // the largest 32-bit value does not overflow before the cast.
        p.maxClients = static_cast<std::int32_t>(std::int64_t{r.number("WiFi_Max_Client")} + 1);
        p.channel = r.number("WiFi_Channel");
        // Only the low byte counts, so a channel of 256 also selects automatic channel choice.
        p.autoChannel = cutToField(p.channel, 1) == 0;
    }

    // TLS and NTP.
    p.tls = r.number("TLS_Enable");
    p.serverAuth = r.number("TLS_En_Server_Auth");
    p.serverCertificate = r.text("TLS_Server_Auth_Certificate");
    p.clientAuth = r.number("TLS_En_Client_Auth");
    p.caCertificate = r.text("TLS_Client_CA_Certificate");
    p.clientCertificate = r.text("TLS_Client_Auth_Certificate");
    p.clientKey = r.text("TLS_Client_Auth_Key");
    p.keyPassword = r.text("TLS_Client_Auth_Key_Password");
    p.ntpServer = r.text("NTP_Server_URL");
    p.ntpPollTime = r.number("NTP_Poll_Time");
    return p;
}

} // namespace tessivor::params
