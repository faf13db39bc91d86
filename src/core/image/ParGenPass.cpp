// The ParGen.xml pass: fills the parameter block, the BACnet type and the
// connection part of the MQTT record. Every element is read on its own with
// its own fallback, which is not always the parameter window's default.
#include "common/FileGuard.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "image/USaveBincc.hpp"
#include "params/MasterType.hpp"
#include "params/ModemText.hpp"

#include <cstring>

namespace tessivor::image {

namespace {
class Elements {
public:
    explicit Elements(pugi::xml_node root) : root_(root) {}

    // The element's text, or nullptr when the root has no such child.
    const char* find(const char* name) const {
        const pugi::xml_node n = root_.child(name);
        return n ? n.text().get() : nullptr;
    }
    std::string_view view(const char* name) const {
        const char* v = find(name);
        return v ? std::string_view(v) : std::string_view();
    }
    std::string text(const char* name) const {
        const char* v = find(name);
        return v ? std::string(v) : std::string();
    }
    std::int32_t integer(const char* name, std::int32_t fallback) const {
        const char* v = find(name);
        return v ? readInt(v, fallback) : fallback;
    }
    // A check box: set when the text is exactly "1".
    bool flag(const char* name) const {
        const char* v = find(name);
        return v && std::strcmp(v, "1") == 0;
    }
    // Four octet elements named prefix + "1".."4".
    Octets octets(const std::string& prefix, Octets fallback) const {
        const auto one = [&](int i, std::int32_t d) { return integer((prefix + char('0' + i)).c_str(), d); };
        return {one(1, fallback.o1), one(2, fallback.o2), one(3, fallback.o3), one(4, fallback.o4)};
    }

private:
    pugi::xml_node root_;
};

constexpr Octets kNoGateway{255, 255, 255, 255};
constexpr Octets kZero{0, 0, 0, 0};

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

// The modem set-up text: key=value lines ended by CR LF, then one NUL.
std::string gsmConfigText(const Elements& e) {
    params::ModemSettings m;
    m.sim1 = {e.view("GSM_GPRS_PIN"), e.view("GSM_GPRS_APN"), e.view("GSM_GPRS_AUTHTYPE"), e.view("GSM_GPRS_USERNAME"),
              e.view("GSM_GPRS_PASSWORD")};
    m.secondSim = e.flag("GSM_GPRS_ENABLE_SECOND_SIM");
    m.sim2 = {e.view("GSM_GPRS_PIN_2"), e.view("GSM_GPRS_APN_2"), e.view("GSM_GPRS_AUTHTYPE_2"),
              e.view("GSM_GPRS_USERNAME_2"), e.view("GSM_GPRS_PASSWORD_2")};
    m.mainSim = e.view("GSM_GPRS_MAIN_SIM");
    std::string text = params::modemText(m);
    text += '\0';
    return text;
}
} // namespace

void ImageCompiler::Read_ParGen() {
    const std::filesystem::path file = parGenFile();
    if (!fileExists(file)) return;
    pugi::xml_document doc;
    loadXmlFile(doc, file);
    const pugi::xml_node root = rootElement(doc);
    const Elements e(root);
    ParameterBlock& b = block_;
    TMQTT& m = mqtt_;

    // 1. The working mode is read, then always 2 for this converter.
    m.Mode = static_cast<std::uint32_t>(e.integer("Working_Mode", 0));
    m.Mode = 2;

    // 2-4. Ethernet connection.
    b.setName(pb::Eth_Conn_Device_Name, 32, pb::Eth_Conn_Device_Name_Chars, e.text("Eth_Conn_Device_Name"));
    std::uint16_t dhcp = 0;
    if (e.flag("Eth_Conn_DHCP_Cable")) dhcp |= 0x01;
    if (e.flag("Eth_Conn_DHCP_WiFi")) dhcp |= 0x02;
    b.setU16(pb::DHCP_Flags, dhcp);
    if (e.flag("Eth_Conn_Enable_DNS")) {
        b.setAddress(pb::Primary_DNS, e.octets("Eth_Conn_Primary_DNS", {8, 8, 8, 8}));
        b.setAddress(pb::Secondary_DNS, e.octets("Eth_Conn_Secondary_DNS", {8, 8, 4, 4}));
    }

    // 5. BACnet type and protocol flags.
    bacnetType_ = params::masterTypeIn(root).value_or(params::kDefaultMasterType);
    const std::int32_t type = bacnetType_;
    if (type == 0)
        b.setU8(pb::Protocol_Flags1, b.u8(pb::Protocol_Flags1) | 0x04);
    else if (type == 1)
        b.setU8(pb::Protocol_Flags2, b.u8(pb::Protocol_Flags2) | 0x20);
    else if (type == 2)
        b.setU8(pb::Protocol_Flags2, b.u8(pb::Protocol_Flags2) | 0x02);

    // 6-7. BACnet/IP address and port; no gateway unless enabled (a missing
    // flag counts as "0").
    b.setAddress(pb::IP_Address, e.octets("BACnet_Master_IP", {192, 168, 0, 5}));
    b.setAddress(pb::Subnet_Mask, e.octets("BACnet_Master_SM", {255, 255, 255, 0}));
    b.setAddress(pb::Gateway, e.octets("BACnet_Master_GAT", {192, 168, 0, 1}));
    const char* enGat = e.find("BACnet_Master_EN_GAT");
    if (!enGat || std::strcmp(enGat, "0") == 0) b.setAddress(pb::Gateway, kNoGateway);
    b.setU16(pb::BACnet_Port, e.integer("BACnet_Master_Port", 47808));

    // 8-13. Device name, instance, MS/TP set-up.
    std::string deviceName = "devicename1";
    if (const char* n = e.find(type == 0 ? "BACnet_Master_IP_Device_Name" : "BACnet_Master_Ser_Device_Name"))
        deviceName = n;
    b.setName(pb::Device_Name, 16, pb::Device_Name_Chars, deviceName);
    if (type == 0) {
        b.setU32(pb::BACnet_Device_Instance, e.integer("BACnet_Master_Dev_Instance", 0));
        b.setU32(pb::BACnet_TimeOut_Polling, e.integer("BACnet_Master_TimeOut_Polling", 2000));
    }
    b.setU32(pb::MSTP_Baud_Rate, baudRate(e.integer("BACnet_Master_Ser_Baud", 0)));
    b.setU8(pb::MSTP_Parity, e.integer("BACnet_Master_Ser_Par", 0));
    b.setU8(pb::Serial_Fixed_0, 0);
    b.setU8(pb::Serial_Fixed_8, 8);
    if (type != 0) {
        b.setU8(pb::MSTP_MAC_Address, e.integer("BACnet_Master_Ser_MAC_Address", 0));
        b.setU32(pb::BACnet_Device_Instance, e.integer("BACnet_Master_Ser_Dev_Instance", 0));
    }
    b.setU8(pb::MSTP_Max_Master, e.integer("BACnet_Master_Ser_Max_Master", 1));
    b.setU8(pb::MSTP_Max_Info_Frames, e.integer("BACnet_Master_Ser_Max_Info_Frames", 1));

    // 14. Modem.
    b.setName(pb::GSM_Config_Text, pb::GSM_Config_Text_Size, pb::GSM_Config_Text_Size, gsmConfigText(e));

    // 15. MQTT connection.
    m.Server_Address = e.text("MQTT_Server_URL");
    m.Server_Port = static_cast<std::uint16_t>(e.integer("MQTT_Server_Port", 1883));
    m.Connect_Data.ClientID.CString = e.text("MQTT_Client_ID");
    m.Connect_Data.KeepAliveInterval = static_cast<std::uint16_t>(e.integer("MQTT_Keep_Alive", 0));
    m.Connect_Data.CleanSession = static_cast<std::uint8_t>(e.integer("MQTT_Clean_Session", 0));
    m.Connect_Data.WillFlag = static_cast<std::uint8_t>(e.integer("MQTT_WillFlag", 0));
    m.Connect_Data.Will.TopicName.CString = e.text("MQTT_Will_Topic_Name");
    m.Connect_Data.Will.WillMessage.CString = e.text("MQTT_Will_Message");
    m.Connect_Data.Will.Retained = static_cast<std::uint8_t>(e.integer("MQTT_Will_Retained", 0));
    m.Connect_Data.Will.QoS = static_cast<std::uint8_t>(e.integer("MQTT_Will_QoS", 0));
    m.onconnectFlag = static_cast<std::uint8_t>(e.integer("MQTT_PublishTopicConnection", 0));
    m.onconnect.topicName.CString = e.text("MQTT_Connection_Topic_Name");
    m.onconnect.conn_message.CString = e.text("MQTT_Connection_Message");
    m.onconnect.reteined = static_cast<std::uint8_t>(e.integer("MQTT_Connection_Retained", 0));
    m.onconnect.qos = 0;
    m.Connect_Data.Username.CString = e.text("MQTT_Username");
    m.Connect_Data.Password.CString = e.text("MQTT_Password");
    if (e.flag("MQTT_Enable_Single_Subscribe")) m.Mode |= 0x100;
    m.Time_Poll = static_cast<std::uint32_t>(e.integer("MQTT_ASync_Send_Time", 10));
    m.topic_answer_dali = TMQTTString{};

    // 16. Ethernet: the converter's own address for BACnet MS/TP, the second
    // interface otherwise.
    const Octets ethIp = e.octets("Ethernet_IP", {192, 168, 0, 10});
    const Octets ethSm = e.octets("Ethernet_SM", {255, 255, 255, 0});
    Octets ethGat = e.octets("Ethernet_GAT", {192, 168, 0, 1});
    if (!e.flag("Ethernet_EN_GAT")) ethGat = kNoGateway;
    if (type == 1) {
        b.setAddress(pb::IP_Address, ethIp);
        b.setAddress(pb::Subnet_Mask, ethSm);
        b.setAddress(pb::Gateway, ethGat);
    } else {
        b.setAddress(pb::Ethernet_IP_Address, ethIp);
        b.setAddress(pb::Ethernet_Subnet_Mask, ethSm);
        b.setAddress(pb::Ethernet_Gateway, ethGat);
    }

    // 17-19. Wi-Fi: 0 access point, 1 station.
    b.setU8(pb::WiFi_Type, e.integer("WiFi_Type", 0));
    const std::uint8_t wifiType = b.u8(pb::WiFi_Type);
    b.setAddress(pb::WiFi_IP_Address, e.octets("WiFi_IP", {192, 168, 0, 100}));
    b.setAddress(pb::WiFi_Subnet_Mask, e.octets("WiFi_SM", {255, 255, 255, 0}));
    b.setAddress(pb::WiFi_Gateway, e.octets("WiFi_GAT", {192, 168, 0, 1}));
    if (!e.flag("WiFi_EN_Gateway")) b.setAddress(pb::WiFi_Gateway, kNoGateway);
    if (wifiType == 1) {
        b.setAddress(pb::WiFi2_IP_Address, e.octets("WiFi_IP2_IP", {192, 168, 0, 110}));
        b.setAddress(pb::WiFi2_Subnet_Mask, e.octets("WiFi_IP2_SM", {255, 255, 255, 0}));
        b.setAddress(pb::WiFi2_Gateway, e.octets("WiFi_IP2_GAT", {192, 168, 0, 1}));
        if (!e.flag("WiFi_IP2_EN_Gateway")) b.setAddress(pb::WiFi2_Gateway, kNoGateway);
    } else {
        b.setAddress(pb::WiFi_Gateway, kZero);
        b.setAddress(pb::WiFi2_IP_Address, kZero);
        b.setAddress(pb::WiFi2_Subnet_Mask, kZero);
    }
    // Cut at the field width: the converter takes the full field.
    b.setName(pb::WiFi_SSID, pb::WiFi_SSID_Size, pb::WiFi_SSID_Size, e.text("WiFi_SSID"));
    b.setName(pb::WiFi_PWD, pb::WiFi_PWD_Size, pb::WiFi_PWD_Size, e.text("WiFi_PWD"));
    if (wifiType == 0) {
        b.setU8(pb::WiFi_Secure_Type, e.integer("WiFi_Secure_Type", 0));
        b.setU8(pb::WiFi_EN_DHCP, e.integer("WiFi_EN_DHCP", 0));
        b.setOctetSum(pb::WiFi_DHCP_First_IP, e.octets("WiFi_DHCP_First_IP", {192, 168, 0, 200}));
        b.setOctetSum(pb::WiFi_DHCP_Subnet_Mask, e.octets("WiFi_DHCP_SM", {255, 255, 255, 0}));
        b.setU32(pb::WiFi_Lease_Time, e.integer("WiFi_Lease_Time", 86400));
        b.setU8(pb::WiFi_Max_Client, std::int64_t{e.integer("WiFi_Max_Client", 9)} + 1);
        b.setU8(pb::WiFi_Channel, e.integer("WiFi_Channel", 1));
        b.setU8(pb::WiFi_Auto_Channel, b.u8(pb::WiFi_Channel) == 0 ? 1 : 0);
    }

    // TLS and NTP.
    m.TLS_Flag = static_cast<std::uint32_t>(e.integer("TLS_Enable", 0));
    m.TLS_Server_Authentication = static_cast<std::uint32_t>(e.integer("TLS_En_Server_Auth", 0));
    m.TLS_Server_Cert = Read_Certificate(e.text("TLS_Server_Auth_Certificate"));
    m.TLS_Client_Authentication = static_cast<std::uint32_t>(e.integer("TLS_En_Client_Auth", 0));
    m.TLS_CA_Cert = Read_Certificate(e.text("TLS_Client_CA_Certificate"));
    m.TLS_Client_Cert = Read_Certificate(e.text("TLS_Client_Auth_Certificate"));
    m.TLS_Client_Key = Read_Certificate(e.text("TLS_Client_Auth_Key"));
    m.TLS_Client_Key_Pass = e.text("TLS_Client_Auth_Key_Password");
    m.NTP_Server_Address = e.text("NTP_Server_URL");
    m.NTP_Server_Poll = static_cast<std::uint32_t>(e.integer("NTP_Poll_Time", 1000));
}

} // namespace tessivor::image
