// The ParGen.xml pass: places what the image takes from ParGen.xml (read
// by params::readParGenImage, through the element rows) into the parameter
// block, the BACnet type and the connection part of the MQTT record.
#include "common/FileGuard.hpp"
#include "common/Xml.hpp"
#include "image/USaveBincc.hpp"
#include "params/ParGenImage.hpp"

namespace tessivor::image {

namespace {
// Copies params::Octets, indexed o[0] to o[3], into the image's Octets in the same order, so the
// first octet lands at the lowest offset when setAddress writes it.
Octets octets(const params::Octets& o) { return {o[0], o[1], o[2], o[3]}; }
} // namespace

// Build_Image runs this pass after Init_Parameter_Block and Init_MQTT. Without a ParGen.xml it
// returns at once, which leaves the reset block and the reset MQTT record as they are.
void ImageCompiler::Read_ParGen() {
    const std::filesystem::path file = parGenFile();
    if (!fileExists(file)) return;
    pugi::xml_document doc;
    loadXmlFile(doc, file);
    // All values come from readParGenImage in one step. The rest of the method places them in the
    // block and the MQTT record, and reads the four certificates.
    const params::ParGenImage p = params::readParGenImage(params::ParGenTexts::fromXml(rootElement(doc)));
    ParameterBlock& b = block_;
    TMQTT& m = mqtt_;

    // The working mode of this converter, whatever the file says.
    m.Mode = 2;

    // Ethernet connection.
    b.setName(pb::Eth_Conn_Device_Name, 32, pb::Eth_Conn_Device_Name_Chars, p.ethConnDeviceName);
    b.setU16(pb::DHCP_Flags, p.dhcpFlags);
    b.setAddress(pb::Primary_DNS, octets(p.primaryDns));
    b.setAddress(pb::Secondary_DNS, octets(p.secondaryDns));

    // BACnet type and protocol flags.
    bacnetType_ = p.masterType;
    // Each flag is ORed into its byte, so the other bits that are already set stay set. For
    // example, masterType 1 sets bit 0x20 of Protocol_Flags2. A type other than 0, 1 or 2 sets no
    // flag but is still kept in bacnetType_.
    if (p.masterType == 0)
        b.setU8(pb::Protocol_Flags1, b.u8(pb::Protocol_Flags1) | 0x04);
    else if (p.masterType == 1)
        b.setU8(pb::Protocol_Flags2, b.u8(pb::Protocol_Flags2) | 0x20);
    else if (p.masterType == 2)
        b.setU8(pb::Protocol_Flags2, b.u8(pb::Protocol_Flags2) | 0x02);

    // The converter's own address and the BACnet set-up.
    b.setAddress(pb::IP_Address, octets(p.ipAddress));
    b.setAddress(pb::Subnet_Mask, octets(p.subnetMask));
    b.setAddress(pb::Gateway, octets(p.gateway));
    b.setU16(pb::BACnet_Port, p.bacnetPort);
    // The field is 16 bytes but takes at most 15 characters, so at least one zero byte always
    // follows the name.
    b.setName(pb::Device_Name, 16, pb::Device_Name_Chars, p.deviceName);
    b.setU32(pb::BACnet_Device_Instance, p.deviceInstance);
    b.setU32(pb::BACnet_TimeOut_Polling, p.timeoutPolling);
    b.setU32(pb::MSTP_Baud_Rate, p.baudRate);
    b.setU8(pb::MSTP_Parity, p.parity);
    // Serial_Fixed_8 is written again here, but only its first byte: the reset already put 8 into
    // all eight bytes.
    b.setU8(pb::Serial_Fixed_0, 0);
    b.setU8(pb::Serial_Fixed_8, 8);
    b.setU8(pb::MSTP_MAC_Address, p.macAddress);
    b.setU8(pb::MSTP_Max_Master, p.maxMaster);
    b.setU8(pb::MSTP_Max_Info_Frames, p.maxInfoFrames);

    // Modem.
    b.setName(pb::GSM_Config_Text, pb::GSM_Config_Text_Size, pb::GSM_Config_Text_Size, p.modemText);

    // MQTT connection.
    m.Server_Address = p.serverUrl;
    // The casts cut each value to the width of the field. For example, a port of 70000 becomes
    // 70000 - 65536 = 4464.
    m.Server_Port = static_cast<std::uint16_t>(p.serverPort);
    m.Connect_Data.ClientID.CString = p.clientId;
    m.Connect_Data.KeepAliveInterval = static_cast<std::uint16_t>(p.keepAlive);
    m.Connect_Data.CleanSession = static_cast<std::uint8_t>(p.cleanSession);
    m.Connect_Data.WillFlag = static_cast<std::uint8_t>(p.willFlag);
    m.Connect_Data.Will.TopicName.CString = p.willTopic;
    m.Connect_Data.Will.WillMessage.CString = p.willMessage;
    m.Connect_Data.Will.Retained = static_cast<std::uint8_t>(p.willRetained);
    m.Connect_Data.Will.QoS = static_cast<std::uint8_t>(p.willQos);
    m.onconnectFlag = static_cast<std::uint8_t>(p.onConnect);
    m.onconnect.topicName.CString = p.connectionTopic;
    m.onconnect.conn_message.CString = p.connectionMessage;
    m.onconnect.reteined = static_cast<std::uint8_t>(p.connectionRetained);
    // The connection message's QoS is always 0, whatever the file says.
    m.onconnect.qos = 0;
    m.Connect_Data.Username.CString = p.username;
    m.Connect_Data.Password.CString = p.password;
    // Mode was set to 2 above, so a single subscribe gives 0x102.
    if (p.singleSubscribe) m.Mode |= 0x100;
    m.Time_Poll = static_cast<std::uint32_t>(p.asyncSendTime);
    // This resets the field to an empty value, whatever an earlier build left in it.
    m.topic_answer_dali = TMQTTString{};

    // The second Ethernet interface.
    b.setAddress(pb::Ethernet_IP_Address, octets(p.ethernetIp));
    b.setAddress(pb::Ethernet_Subnet_Mask, octets(p.ethernetMask));
    b.setAddress(pb::Ethernet_Gateway, octets(p.ethernetGateway));

    // Wi-Fi.
    b.setU8(pb::WiFi_Type, p.wifiType);
    b.setAddress(pb::WiFi_IP_Address, octets(p.wifiIp));
    b.setAddress(pb::WiFi_Subnet_Mask, octets(p.wifiMask));
    b.setAddress(pb::WiFi_Gateway, octets(p.wifiGateway));
    b.setAddress(pb::WiFi2_IP_Address, octets(p.wifi2Ip));
    b.setAddress(pb::WiFi2_Subnet_Mask, octets(p.wifi2Mask));
    b.setAddress(pb::WiFi2_Gateway, octets(p.wifi2Gateway));
    // Cut at the field width: the converter takes the full field.
    b.setName(pb::WiFi_SSID, pb::WiFi_SSID_Size, pb::WiFi_SSID_Size, p.ssid);
    // Size and limit are both 64 here, so a 64-character password fills the field with no zero
    // byte after it.
    b.setName(pb::WiFi_PWD, pb::WiFi_PWD_Size, pb::WiFi_PWD_Size, p.wifiPassword);
    b.setU8(pb::WiFi_Secure_Type, p.secureType);
    b.setU8(pb::WiFi_EN_DHCP, p.dhcpServer);
    b.setOctetSum(pb::WiFi_DHCP_First_IP, octets(p.dhcpFirstIp));
    b.setOctetSum(pb::WiFi_DHCP_Subnet_Mask, octets(p.dhcpMask));
    b.setU32(pb::WiFi_Lease_Time, p.leaseTime);
    b.setU8(pb::WiFi_Max_Client, p.maxClients);
    b.setU8(pb::WiFi_Channel, p.channel);
    // The flag is stored as exactly 1 or 0.
    b.setU8(pb::WiFi_Auto_Channel, p.autoChannel ? 1 : 0);

    // TLS and NTP.
    m.TLS_Flag = static_cast<std::uint32_t>(p.tls);
    m.TLS_Server_Authentication = static_cast<std::uint32_t>(p.serverAuth);
    // Each certificate field holds a file name from ParGen.xml. Read_Certificate replaces it with
    // that file's text from the Certificates folder.
    m.TLS_Server_Cert = Read_Certificate(p.serverCertificate);
    m.TLS_Client_Authentication = static_cast<std::uint32_t>(p.clientAuth);
    m.TLS_CA_Cert = Read_Certificate(p.caCertificate);
    m.TLS_Client_Cert = Read_Certificate(p.clientCertificate);
    m.TLS_Client_Key = Read_Certificate(p.clientKey);
    m.TLS_Client_Key_Pass = p.keyPassword;
    m.NTP_Server_Address = p.ntpServer;
    m.NTP_Server_Poll = static_cast<std::uint32_t>(p.ntpPollTime);
}

} // namespace tessivor::image
