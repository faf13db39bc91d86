// The concrete cases of the image layout, one project each, checked at the
// bytes the converter reads.
#include "ImageProject.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tessivor::test;
using tessivor::image::ImageCompiler;

// Where an Expect's offset points: Bank1 and Bank2 index bank1.bin and bank2.bin from 0, while
// Section reads bank2.bin with 0xC000 added to the offset, as the test body does.
enum class In { Bank1, Bank2, Section }; // Section: bank2.bin from 0xC000

// One byte string expected at one offset; its length decides how many bytes are read, and it may
// hold zero bytes because it is a std::string built with text0, zeros or hex.
struct Expect {
    In where;
    // Relative to the start of the chosen area; in Section, 221 is the first byte after the fixed
    // part, where strings begin.
    std::size_t offset;
    std::string bytes;
};

// One project built from up to three XML texts. An empty string still hands that text to the
// builder while nullopt skips it, which is why EmptyProject has 00 at Section offset 0 and
// ParGenWithoutChildren has 02.
struct EdgeCase {
    // Becomes the test instance name through the lambda in INSTANTIATE_TEST_SUITE_P and is what
    // PrintTo prints.
    const char* name;
    std::optional<std::string> parGen; // children of Par_Gen; nullopt: no ParGen.xml
    // Given to ImageProject::bacnet only when set; cases build it with bacnetXml from readRule and
    // writeRule rows.
    std::optional<std::string> bacnet;
    // Given to ImageProject::mqtt only when set; cases build it with mqttXml from publish and
    // subscribe rows.
    std::optional<std::string> mqtt;
    // Checked in order; EXPECT_EQ lets every check run even after one fails.
    std::vector<Expect> expect;
    // 49373 is 0xC000 plus the 221-byte fixed part with no strings; ServerAddressOnly expects
    // 49152 + 231 because the nine bytes of broker-01 and a terminator follow at 221.
    std::size_t bank2Size = 0; // 0: not checked
};

// Spells out padding; SsidAndPasswordCutAtFieldWidth shows SSID and key filling all 32 and 64
// bytes with no zero, while the device name keeps 31 characters and one zero.
std::string zeros(std::size_t n) { return std::string(n, '\0'); }
// Appends exactly one terminator, so text0("two") checks four bytes and says nothing about the
// rest of the field.
std::string text0(const std::string& s) { return s + '\0'; }

// Builds four el() entries whose names are prefix with 1 to 4 appended, one per address octet,
// e.g. Ethernet_IP1 to Ethernet_IP4.
std::string octets(const std::string& prefix, const char* a, const char* b, const char* c, const char* d) {
    return el(prefix + "1", a) + el(prefix + "2", b) + el(prefix + "3", c) + el(prefix + "4", d);
}

// The GSM text for a project that sets no GSM field and no second SIM: five keys, all empty except
// AUTHTYPE=0; at 0x214 it is followed by one zero byte.
const std::string kDefaultGsm = "PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n";

const std::vector<EdgeCase> kCases = {
    // --- image build and parameter block -------------------------------
    {"EmptyProject",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x0FC, hex("00 00 08 00")},
      {In::Bank1, 0x104, hex("00 00 00 00")},
      {In::Bank1, 0x590, hex("00 C0 08 00")},
      {In::Bank1, 0x7FC, hex("52 0E 00 00")},
      {In::Section, 0, hex("00 00 00 00 00 00 00 00 DC C0 08 00 00 00 4D 51 54 43 00 00 00 00 04")},
      {In::Section, 23, zeros(12)},
      {In::Section, 39, hex("4D 51 54 57")},
      {In::Section, 101, hex("00 C0 08 00 00 C0 08 00 00 C0 08 00")},
      {In::Section, 117, hex("00 C0 08 00")},
      {In::Section, 220, zeros(1)}},
     49373},
    {"ParGenWithoutChildren",
     "",
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x028, hex("C0 A8 00 05 FF FF FF 00 FF FF FF FF 10 27 11 27 11 27 C0 BA")},
      {In::Bank1, 0x050, text0("devicename1") + zeros(4)},
      {In::Bank1, 0x060, hex("04 00")},
      {In::Bank1, 0x100, hex("00 01 01 00 00 00 00 00 D0 07 00 00")},
      {In::Bank1, 0x134, hex("00 00 00 00")},
      {In::Bank1, 0x184, hex("C0 A8 00 0A FF FF FF 00 FF FF FF FF 80 25 00 00")},
      {In::Bank1, 0x1A8, hex("00 00 00 00 00 00 00 00 00 00 00 00 08 08 08 08 08 08 08 08")},
      {In::Bank1, 0x214, text0(kDefaultGsm)},
      {In::Bank1, 0x4E8, hex("00 00 00 00 C0 A8 00 C8 FF FF FF 00 80 51 01 00 0A 00 01 00")},
      {In::Bank1, 0x4FC, hex("C0 A8 00 64 FF FF FF 00 00 00 00 00") + zeros(12)},
      {In::Bank1, 0x514, zeros(32)},
      {In::Bank1, 0x53C, zeros(4)},
      {In::Bank1, 0x58C, zeros(4)},
      {In::Section, 0, hex("02 00 00 00 0A 00 00 00 DC C0 08 00 5B 07")},
      {In::Section, 169, hex("E8 03 00 00")}},
     49373},
    {"MasterTypeMstpTakesEthernetAddress",
     el("BACnet_Master_Type", "1") + octets("Ethernet_IP", "10", "1", "2", "3") + el("Ethernet_EN_GAT", "1") +
         octets("Ethernet_GAT", "10", "1", "2", "254") + el("BACnet_Master_TimeOut_Polling", "5000") +
         el("BACnet_Master_Ser_MAC_Address", "17") + el("BACnet_Master_Ser_Dev_Instance", "4711") +
         el("BACnet_Master_Ser_Device_Name", "mstpdev"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x028, hex("0A 01 02 03 FF FF FF 00 0A 01 02 FE")},
      {In::Bank1, 0x050, text0("mstpdev") + zeros(8)},
      {In::Bank1, 0x060, hex("00 20")},
      {In::Bank1, 0x100, hex("11")},
      {In::Bank1, 0x108, hex("00 00 00 00")},
      {In::Bank1, 0x134, hex("67 12 00 00")},
      {In::Bank1, 0x184, zeros(12)}}},
    {"MasterType2AddressesLikeIpNamesLikeMstp",
     el("BACnet_Master_Type", "2") + octets("BACnet_Master_IP", "10", "0", "0", "5") +
         el("BACnet_Master_Ser_Device_Name", "two") + el("BACnet_Master_IP_Device_Name", "ipname") +
         el("BACnet_Master_Ser_MAC_Address", "9") + el("BACnet_Master_TimeOut_Polling", "3000"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x028, hex("0A 00 00 05")},
      {In::Bank1, 0x050, text0("two")},
      {In::Bank1, 0x060, hex("00 02")},
      {In::Bank1, 0x100, hex("09")},
      {In::Bank1, 0x108, hex("00 00 00 00")},
      {In::Bank1, 0x184, hex("C0 A8 00 0A")}}},
    {"BaudIndexOutsideList",
     el("BACnet_Master_Ser_Baud", "7"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x190, hex("80 25 00 00")}}},
    {"BaudNotANumber",
     el("BACnet_Master_Ser_Baud", "fast"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x190, hex("80 25 00 00")}}},
    {"BaudIndex5",
     el("BACnet_Master_Ser_Baud", " 5 ") + el("BACnet_Master_Ser_Par", "2"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x190, hex("00 C2 01 00")}, {In::Bank1, 0x1A8, hex("02")}}},
    {"PortAboveSixteenBitsWraps",
     el("BACnet_Master_Port", "70000"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x03A, hex("70 11")}}},
    {"AccessPointHasNoWiFiGateway",
     el("WiFi_Type", "0") + el("WiFi_EN_Gateway", "1") + octets("WiFi_GAT", "10", "0", "0", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x504, zeros(4)}}},
    {"ChannelZeroIsAutomatic", el("WiFi_Channel", "0"), std::nullopt, std::nullopt, {{In::Bank1, 0x4FA, hex("00 01")}}},
    {"DhcpFirstIpOctetCarries",
     el("WiFi_DHCP_First_IP2", "300"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x4EC, hex("C0 2C 01 C8")}}},
    {"DeviceNameCutAt15",
     el("BACnet_Master_IP_Device_Name", "abcdefghijklmnopqrst"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x050, text0("abcdefghijklmno")}, {In::Bank1, 0x060, hex("04")}}},
    {"DnsEnabledUsesCompilerDefaults",
     el("Eth_Conn_Enable_DNS", "1") + el("Eth_Conn_DHCP_WiFi", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x53C, hex("08 08 04 04")},
      {In::Bank1, 0x58C, hex("08 08 08 08")},
      {In::Bank1, 0x4E8, hex("02 00")}}},
    {"DnsFlagMustBeExactlyOne",
     el("Eth_Conn_Enable_DNS", "01") + el("Eth_Conn_DHCP_Cable", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x58C, zeros(4)}, {In::Bank1, 0x4E8, hex("01 00")}}},
    {"GatewayDroppedOnlyForZeroOrMissing",
     el("BACnet_Master_EN_GAT", ""),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x030, hex("C0 A8 00 01")}}},
    {"GatewayFlagZero",
     el("BACnet_Master_EN_GAT", "0") + octets("BACnet_Master_GAT", "10", "0", "0", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x030, hex("FF FF FF FF")}}},
    {"StationHasSecondAddressNoAccessPointFields",
     el("WiFi_Type", "1") + octets("WiFi_IP2_GAT", "1", "2", "3", "4") + el("WiFi_IP2_EN_Gateway", "1") +
         el("WiFi_Max_Client", "3") + el("WiFi_SSID", "plant-net") + el("WiFi_PWD", "secret"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x504, hex("FF FF FF FF C0 A8 00 6E FF FF FF 00 01 02 03 04")},
      {In::Bank1, 0x4E8, zeros(16) + hex("00 01 00 00")},
      {In::Bank1, 0x47C, "plant-net" + zeros(23) + "secret" + zeros(58)}}},
    {"SsidAndPasswordCutAtFieldWidth",
     el("WiFi_SSID", std::string(40, 's')) + el("WiFi_PWD", std::string(70, 'p')) +
         el("Eth_Conn_Device_Name", std::string(40, 'd')),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x47C, std::string(32, 's') + std::string(64, 'p') + zeros(12)},
      {In::Bank1, 0x514, std::string(31, 'd') + zeros(1)}}},
    {"NameBytesAreLowBitsOfUtf16",
     el("BACnet_Master_IP_Device_Name", "caf\xC3\xA9-\xE2\x82\xAC"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x050, "caf\xE9-\xAC" + zeros(10)}}},
    {"SecondSimGsmText",
     el("GSM_GPRS_PIN", "1234") + el("GSM_GPRS_APN", "internet") + el("GSM_GPRS_AUTHTYPE", "pap or chap") +
         el("GSM_GPRS_ENABLE_SECOND_SIM", "1") + el("GSM_GPRS_APN_2", "apn2") + el("GSM_GPRS_AUTHTYPE_2", "CHAP") +
         el("GSM_GPRS_MAIN_SIM", "SIM 2"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x214,
       text0("PIN=1234\r\nAPN=internet\r\nAUTHTYPE=3\r\nUSERNAME=\r\nPASSWORD=\r\nPIN2=\r\nAPN2=apn2\r\n"
             "AUTHTYPE2=2\r\nUSERNAME2=\r\nPASSWORD2=\r\nSIM=2\r\n")}}},
    {"SecondSimMainSimNotExact",
     el("GSM_GPRS_ENABLE_SECOND_SIM", "1") + el("GSM_GPRS_MAIN_SIM", "sim 2") + el("GSM_GPRS_AUTHTYPE", "Radius"),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x214,
       text0("PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\nPIN2=\r\nAPN2=\r\nAUTHTYPE2=0\r\n"
             "USERNAME2=\r\nPASSWORD2=\r\nSIM=1\r\n")}}},
    {"GsmTextCutAt512",
     el("GSM_GPRS_APN", std::string(600, 'a')),
     std::nullopt,
     std::nullopt,
     {{In::Bank1, 0x214, "PIN=\r\nAPN=" + std::string(501, 'a')}, {In::Bank1, 0x414, zeros(4)}}},
    {"ModeIsTwoWhateverWorkingMode",
     el("Working_Mode", "7") + el("MQTT_Enable_Single_Subscribe", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Section, 0, hex("02 01 00 00")}}},

    // --- BACnet table ----------------------------------------------------
    {"DisabledRulesTakeNoRecord",
     std::nullopt,
     bacnetXml(readRule({{"Enable", " n "}, {"Instance", "1"}}) + readRule({{"Instance", "7"}}),
               writeRule({{"Enable", "N"}}) + writeRule({{"Instance", "9"}})),
     std::nullopt,
     {{In::Bank1, 0x104, hex("02 00 00 00")},
      {In::Bank2, 28, hex("07 00 00 00")},
      {In::Bank2, 48 + 8, hex("0F")},
      {In::Bank2, 48 + 28, hex("09 00 00 00")},
      {In::Bank2, 96, zeros(48)}}},
    {"ReadRulesThenWriteRules",
     std::nullopt,
     bacnetXml(readRule() + readRule(), writeRule()),
     std::nullopt,
     {{In::Bank1, 0x104, hex("03 00 00 00")},
      {In::Bank2, 8, hex("0C")},
      {In::Bank2, 48 + 8, hex("0C")},
      {In::Bank2, 96 + 8, hex("0F")},
      {In::Bank2, 144, zeros(48)},
      {In::Bank2, 1023 * 48, zeros(48)}},
     49373},
    {"ReadRuleRecord",
     std::nullopt,
     bacnetXml(readRule({{"Position", "100"}, {"StartBit", "3"}, {"PollTime", ""}}), ""),
     std::nullopt,
     {{In::Bank2, 0,
       hex("14 01 A8 C0 00 00 00 00 0C 00 00 04 02 03 00 00 55 00 00 00 03 00 64 00 E8 03 00 00 01 00 00 00"
           "01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00")}}},
    {"WriteRuleRecord",
     std::nullopt,
     bacnetXml("", writeRule()),
     std::nullopt,
     {{In::Bank2, 0,
       hex("14 01 A8 C0 00 00 00 00 0F 04 08 04 12 00 00 00 55 00 01 00 03 00 00 00 00 00 00 00 02 00 00 00"
           "01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00")}}},
    {"IpAddressWithTwoDots",
     std::nullopt,
     bacnetXml(readRule({{"IP_Address_Slave_ID", "10.0.0"}}), ""),
     std::nullopt,
     {{In::Bank2, 0, zeros(8) + hex("0C")}}},
    {"IpAddressPartsCarry",
     std::nullopt,
     bacnetXml(readRule({{"IP_Address_Slave_ID", " 10.0.1.300 "}}), ""),
     std::nullopt,
     {{In::Bank2, 0, hex("2C 02 00 0A 00 00 00 00")}}},
    {"MstpSlaveAddress",
     el("BACnet_Master_Type", "1"),
     bacnetXml(readRule({{"IP_Address_Slave_ID", "300"}}) + readRule({{"IP_Address_Slave_ID", ""}}), ""),
     std::nullopt,
     {{In::Bank2, 0, hex("2C 00 00 00 00 00 00 00 0C 00 00 04 04")}, {In::Bank2, 48, hex("01 00 00 00 00 00 00 00")}}},
    {"OtherBacnetTypeHasNoSlaveAddress",
     el("BACnet_Master_Type", "2"),
     bacnetXml(readRule(), ""),
     std::nullopt,
     {{In::Bank2, 0, hex("00 00 00 00 00 00 00 00 0C 00 00 04 08")}}},
    {"PropertyAndObjectTypeCodes",
     std::nullopt,
     bacnetXml(readRule({{"Property", "present value (85)"}, {"Object_Type", "Trend Log"}}) +
                   readRule({{"Property", "8"}, {"Object_Type", " binary value "}}) +
                   readRule({{"Property", "Number of States (74)"}, {"Object_Type", "130"}}),
               writeRule({{"Data_Type", " character string "}}) + writeRule({{"Data_Type", "Float"}})),
     std::nullopt,
     {{In::Bank2, 16, hex("55 00 00 00")},
      {In::Bank2, 48 + 16, hex("08 00 05 00")},
      {In::Bank2, 96 + 16, hex("4A 00 82 00")},
      {In::Bank2, 144 + 9, hex("07")},
      {In::Bank2, 192 + 9, hex("00")}}},
    {"DestinationByteList",
     std::nullopt,
     bacnetXml(readRule({{"Enable_Destination", " y "},
                         {"Destination_Network", "5"},
                         {"Destination_Length", "m3"},
                         {"Destination_Address", "1, 300, 7"}}),
               ""),
     std::nullopt,
     {{In::Bank2, 14, hex("02")}, {In::Bank2, 32, hex("05 00 03 01 00 07 00 00 00 00 00 00")}}},
    {"DestinationListBeyondEightItemsIgnored",
     std::nullopt,
     bacnetXml(readRule({{"Destination_Length", "M8"}, {"Destination_Address", "1,2,3,4,5,6,7,8,9,10"}}), ""),
     std::nullopt,
     {{In::Bank2, 34, hex("08 01 02 03 04 05 06 07 08 00 00 00 00 00")}}},
    {"DestinationTwoBytesBigEndian",
     std::nullopt,
     bacnetXml(readRule({{"Destination_Length", "2"}, {"Destination_Address", "4660"}}), ""),
     std::nullopt,
     {{In::Bank2, 34, hex("02 12 34 00")}}},
    {"DestinationIpAndPort",
     std::nullopt,
     bacnetXml(readRule({{"Destination_Length", "6"}, {"Destination_Address", "192.168.1.10:47808"}}), ""),
     std::nullopt,
     {{In::Bank2, 34, hex("06 C0 A8 01 0A BA C0 00 00")}}},
    {"DestinationIpWithoutPort",
     std::nullopt,
     bacnetXml(readRule({{"Destination_Length", "6"}, {"Destination_Address", "192.168.1.10"}}), ""),
     std::nullopt,
     {{In::Bank2, 34, hex("06 00 00 00 00 00 00 00 00")}}},
    {"DestinationDefaults",
     std::nullopt,
     bacnetXml(readRule({{"Destination_Network", std::nullopt},
                         {"Destination_Length", std::nullopt},
                         {"Destination_Address", "7"}}),
               ""),
     std::nullopt,
     {{In::Bank2, 32, hex("01 00 01 07 00")}}},
    {"WriteRuleTimedWrite",
     std::nullopt,
     bacnetXml("", writeRule({{"OnTimer", "N"}, {"PollTime", "500"}}) +
                       writeRule({{"OnTimer", " y "}, {"PollTime", "500"}, {"OnChange", "N"}}) +
                       writeRule({{"OnTimer", "Y"}, {"PollTime", std::nullopt}}) +
                       writeRule({{"OnTimer", "Y"}, {"PollTime", "5 s"}})),
     std::nullopt,
     {{In::Bank2, 24, hex("00 00 00 00")},
      {In::Bank2, 48 + 12, hex("02")},
      {In::Bank2, 48 + 24, hex("F4 01 00 00")},
      {In::Bank2, 96 + 24, hex("00 00 00 00")},
      {In::Bank2, 144 + 24, hex("E8 03 00 00")}}},

    // --- MQTT section ----------------------------------------------------
    {"ServerAddressOnly",
     el("MQTT_Server_URL", "broker-01"),
     std::nullopt,
     std::nullopt,
     {{In::Section, 8, hex("DD C0 08 00")}, {In::Section, 221, text0("broker-01")}},
     49152 + 231},
    {"OneSubscribeTopic",
     std::nullopt,
     std::nullopt,
     mqttXml("", row({{"Topic", "a/b"}, {"Retained", ""}, {"QoS", "0"}, {"Template", "$VALUE$"}, {"Mnemonic", ""}})),
     {{In::Section, 97, hex("01 00 00 00 DD C0 08 00 ED C0 08 00 F1 C0 08 00 00 00 00 00 00 C0 08 00")},
      {In::Section, 221, hex("E9 C0 08 00 03 00 00 00 E9 C0 08 00") + text0("a/b") + zeros(4)},
      {In::Section, 241, zeros(12) + hex("0C C1 08 00 DC C0 08 00") + zeros(7)},
      {In::Section, 268, text0("$VALUE$")}},
     49152 + 276},
    {"TextLengthCountsUtf8Bytes",
     el("MQTT_Client_ID", "\xC3\xA9"),
     std::nullopt,
     std::nullopt,
     {{In::Section, 23, hex("DD C0 08 00 02 00 00 00 DD C0 08 00")}, {In::Section, 221, hex("C3 A9 00")}}},
    {"CertificateNameWithoutFile",
     el("TLS_Server_Auth_Certificate", "server.pem") + el("TLS_Enable", "1"),
     std::nullopt,
     std::nullopt,
     {{In::Section, 121, hex("01 00 00 00 00 00 00 00 DD C0 08 00 0A 00 00 00")},
      {In::Section, 221, text0("server.pem")}}},
    {"WithoutParGenOneSubscriptionNoPlacement",
     std::nullopt,
     std::nullopt,
     mqttXml(publishTopic({{"Position", "10"}}),
             subscribeTopic({{"Topic", "a"}}) + subscribeTopic({{"Topic", "b"}}) + subscribeTopic({{"Topic", "c"}})),
     {{In::Section, 97, hex("01 00 00 00 DD C0 08 00 EB C0 08 00 EF C0 08 00 01 00 00 00 12 C1 08 00")},
      {In::Section, 274,
       hex("43 C1 08 00 48 C1 08 00 0A 00 00 00 48 C1 08 00 00 00 00 00 00 DC C0 08 00 53 C1 08 00"
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00")},
      {In::Section, 323, text0("temp") + text0("plant/temp") + text0("$VALUE$")}},
     49152 + 347},
    {"PublishLineBreaksRemoved",
     "",
     std::nullopt,
     mqttXml(publishTopic({{"Topic", "a\r\nb"}, {"Template", "x\r\ny"}}), "", "y"),
     {{In::Section, 275, text0("ab") + text0("xy")}}},
    {"PublishLineBreaksAllowed",
     "",
     std::nullopt,
     mqttXml(publishTopic({{"Topic", "a\r\nb"}, {"Template", "x\r\ny"}}), "", "Y"),
     {{In::Section, 275, text0("ab") + text0("x\r\ny")}}},
    {"PublishOptionsAndTimer",
     "",
     std::nullopt,
     mqttXml(
         publishTopic({{"OnChange", "y"}, {"OnCMD", "Y"}, {"OnTimer", "N"}, {"Time", "500"}}) +
             publishTopic({{"OnChange", "N"}, {"OnTimer", "y"}, {"Time", " 500 "}, {"Retained", "y"}, {"QoS", "2"}}),
         ""),
     {{In::Section, 221 + 41, hex("00 00 00 00 03 00 00 00")},
      {In::Section, 270 + 16, hex("01 02 00 00 00")},
      {In::Section, 270 + 41, hex("F4 01 00 00 04 00 00 00")}}},
    {"PublishPlacementInModeTwo",
     "",
     std::nullopt,
     mqttXml(publishTopic({{"DataType", " float "}, {"Dimension", std::nullopt}, {"Position", "12"}}) +
                 publishTopic({{"DataType", "Base64"}, {"Dimension", "x"}, {"Position", "abc"}}),
             ""),
     {{In::Section, 221 + 29, hex("00 00 00 00 0C 00 00 00 04 00 02 00")},
      {In::Section, 270 + 29, hex("00 00 00 00 00 00 00 00 04 00 03 00")}}},
    {"SubscribeTemplateSpanOneReference",
     "",
     std::nullopt,
     mqttXml("", subscribeTopic({{"Template", "text @x16.8@ text"}, {"Position", "100"}, {"Dimension", "4"}})),
     {{In::Section, 247, hex("02 00 00 00 02 00 00 00 01 00 00 00")}}},
    {"SubscribeTemplateSpanTwoReferences",
     "",
     std::nullopt,
     mqttXml("", subscribeTopic({{"Template", "{\"a\":@x0.8@,\"b\":@x40.16@}"}, {"DataType", "sint"}})),
     {{In::Section, 247, hex("00 00 00 00 08 00 00 00 04 00 00 00")}}},
    {"SubscribeTemplateWithoutReference",
     "",
     std::nullopt,
     mqttXml("", subscribeTopic(
                     {{"Template", "$VALUE$"}, {"Position", "100"}, {"Dimension", "4"}, {"DataType", "String"}})),
     {{In::Section, 247, hex("64 00 00 00 04 00 00 00 00 00 00 00")}}},
    {"SubscribeTemplateKeepsLineBreaks",
     "",
     std::nullopt,
     mqttXml("", subscribeTopic({{"Template", "a\r\n@x8.8@"}, {"Topic", "t\r\n"}})),
     {{In::Section, 221, hex("E9 C0 08 00 01 00 00 00 E9 C0 08 00") + text0("t")},
      {In::Section, 235 + 4, hex("01 00 00 00 02 00 00 00")},
      {In::Section, 235 + 4 + 27, text0("a\r\n@x8.8@")}}},
};

// googletest calls this to print a parameter, so failures show the case name instead of a byte
// dump of the whole struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over kCases; each instance builds its own project, so no case sees another's
// state.
class ImageEdgeCase : public ::testing::TestWithParam<EdgeCase> {};

// Builds the project from whichever texts the case supplies, then checks the fixed bank1 size, the
// bank2 size when asked, every expected byte range, and last the checksum.
TEST_P(ImageEdgeCase, BytesAsTheConverterReadsThem) {
    const EdgeCase& c = GetParam();
    ImageProject p;
    // Only the texts a case supplies are handed to the project; a nullopt text is skipped
    // entirely.
    if (c.parGen) p.parGen(*c.parGen);
    if (c.bacnet) p.bacnet(*c.bacnet);
    if (c.mqtt) p.mqtt(*c.mqtt);
    // The spans taken below refer into this local image, which lives until the end of the test.
    const ImageCompiler image = p.build();
    // ASSERT ends the case here if the block size is off, since every fixed bank1 offset below
    // would then be meaningless.
    ASSERT_EQ(image.bank1().size(), 2048u);
    if (c.bank2Size) {
        EXPECT_EQ(image.bank2().size(), c.bank2Size);
    }
    for (const Expect& e : c.expect) {
        // Bank2 and Section read the same buffer; only the 0xC000 added on the next line tells
        // them apart.
        std::span<const std::uint8_t> data = e.where == In::Bank1 ? image.bank1() : image.bank2();
        const std::size_t offset = e.offset + (e.where == In::Section ? 0xC000 : 0);
        // Reads exactly as many bytes as the expectation holds, so a shorter expectation checks
        // only a prefix of a field.
        const std::string got = bytesAt(data, offset, e.bytes.size());
        // The message prints e.offset before 0xC000 is added, so Section failures report the
        // section-relative offset.
        EXPECT_EQ(toHex(got), toHex(e.bytes)) << (e.where == In::Bank1   ? "bank1.bin"
                                                  : e.where == In::Bank2 ? "bank2.bin"
                                                                         : "MQTT section")
                                              << " at offset 0x" << std::hex << e.offset;
    }
    // Whatever the project, the block is sealed with the sum of its bytes.
    std::uint32_t sum = 0;
    // Sums bytes 0 to 0x7FB as unsigned 32-bit; even 2044 bytes of 0xFF give only 521220.
    for (std::size_t i = 0; i < 0x7FC; ++i) sum += image.bank1()[i];
    EXPECT_EQ(u32At(image.bank1(), 0x7FC), sum);
}

// Names each instance after its case, so names must be unique and use only letters, digits and
// underscores, as googletest requires of test names.
INSTANTIATE_TEST_SUITE_P(Image, ImageEdgeCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
