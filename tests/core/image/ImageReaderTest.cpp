// The image reader against the compiler: every image the compiler builds is
// read back to the values its project files hold, with no problem; damaged
// images give problems, never a crash.
#include "image/ImageReader.hpp"
#include "ImageProject.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using namespace tessivor::test;
using namespace tessivor::image;

// The demo project lies two folders above TESSIVOR_TEST_DATA, under examples/demo. The DemoImage
// and DamagedImage tests all build from it.
const std::filesystem::path kDemo =
    std::filesystem::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Indexes the decoded fields by name for lookup; if two fields share a name, the later one wins.
std::map<std::string, std::string> fieldMap(const DecodedImage& img) {
    std::map<std::string, std::string> m;
    for (const ImageField& f : imageFields(img)) m[f.name] = f.value;
    return m;
}

// Compares the text, the address in the image and the length, so the same text stored at another
// offset still fails.
void expectSameString(const TMQTTString& a, const TMQTTString& b, const std::string& what) {
    EXPECT_EQ(a.CString, b.CString) << what;
    EXPECT_EQ(a.Address, b.Address) << what;
    EXPECT_EQ(a.Len, b.Len) << what;
}

// The decoded record must equal the compiler's, offsets included.
void expectSameMqtt(const TMQTT& d, const TMQTT& c) {
    EXPECT_EQ(d.Mode, c.Mode);
    EXPECT_EQ(d.Time_Poll, c.Time_Poll);
    EXPECT_EQ(d.Server_Address, c.Server_Address);
    EXPECT_EQ(d.Server_Address_Add, c.Server_Address_Add);
    EXPECT_EQ(d.Server_Port, c.Server_Port);
    const auto &dc = d.Connect_Data, &cc = c.Connect_Data;
    EXPECT_EQ(dc.MQTTVersion, cc.MQTTVersion);
    expectSameString(dc.ClientID, cc.ClientID, "ClientID");
    EXPECT_EQ(dc.KeepAliveInterval, cc.KeepAliveInterval);
    EXPECT_EQ(dc.CleanSession, cc.CleanSession);
    EXPECT_EQ(dc.WillFlag, cc.WillFlag);
    expectSameString(dc.Will.TopicName, cc.Will.TopicName, "Will.TopicName");
    expectSameString(dc.Will.WillMessage, cc.Will.WillMessage, "Will.WillMessage");
    EXPECT_EQ(dc.Will.Retained, cc.Will.Retained);
    EXPECT_EQ(dc.Will.QoS, cc.Will.QoS);
    expectSameString(dc.Username, cc.Username, "Username");
    expectSameString(dc.Password, cc.Password, "Password");
    EXPECT_EQ(d.Topic_Filter_Count, c.Topic_Filter_Count);
    EXPECT_EQ(d.Topic_Filters_Add, c.Topic_Filters_Add);
    EXPECT_EQ(d.Topic_Filter_QoS_Add, c.Topic_Filter_QoS_Add);
    EXPECT_EQ(d.Subscribe_Data_Add, c.Subscribe_Data_Add);
    // ASSERT ends the test when the counts differ, because the loop indexes d's arrays with c's
    // count.
    ASSERT_EQ(d.Topic_Filters.size(), c.Topic_Filters.size());
    for (std::size_t i = 0; i < c.Topic_Filters.size(); ++i) {
        const std::string w = "subscribe " + std::to_string(i);
        expectSameString(d.Topic_Filters[i], c.Topic_Filters[i], w);
        EXPECT_EQ(d.Topic_Filter_QoS[i], c.Topic_Filter_QoS[i]) << w;
        const auto &x = d.Subscribe_Data[i], &y = c.Subscribe_Data[i];
        EXPECT_EQ(x.Position, y.Position) << w;
        EXPECT_EQ(x.Length, y.Length) << w;
        EXPECT_EQ(x.Type_SubData, y.Type_SubData) << w;
        EXPECT_EQ(x.Input_Template, y.Input_Template) << w;
        EXPECT_EQ(x.Input_Template_Add, y.Input_Template_Add) << w;
        EXPECT_EQ(x.Output_Template, y.Output_Template) << w;
        EXPECT_EQ(x.Output_Template_Add, y.Output_Template_Add) << w;
        EXPECT_EQ(x.IP_Address, y.IP_Address) << w;
        EXPECT_EQ(x.Port, y.Port) << w;
        EXPECT_EQ(x.Proto, y.Proto) << w;
    }
    EXPECT_EQ(d.Publish_Topic_Count, c.Publish_Topic_Count);
    EXPECT_EQ(d.Publish_Data_Add, c.Publish_Data_Add);
    // Same guard for the publish array.
    ASSERT_EQ(d.Publish_Data.size(), c.Publish_Data.size());
    for (std::size_t i = 0; i < c.Publish_Data.size(); ++i) {
        const std::string w = "publish " + std::to_string(i);
        const auto &x = d.Publish_Data[i], &y = c.Publish_Data[i];
        EXPECT_EQ(x.Description, y.Description) << w;
        EXPECT_EQ(x.Desc_Add, y.Desc_Add) << w;
        expectSameString(x.Publish_Topic, y.Publish_Topic, w);
        EXPECT_EQ(x.Retained, y.Retained) << w;
        EXPECT_EQ(x.QoS, y.QoS) << w;
        EXPECT_EQ(x.Input_Template_Add, y.Input_Template_Add) << w;
        EXPECT_EQ(x.Output_Template, y.Output_Template) << w;
        EXPECT_EQ(x.Output_Template_Add, y.Output_Template_Add) << w;
        EXPECT_EQ(x.Source_IP_Address, y.Source_IP_Address) << w;
        EXPECT_EQ(x.Position, y.Position) << w;
        EXPECT_EQ(x.Length, y.Length) << w;
        EXPECT_EQ(x.Type_Data, y.Type_Data) << w;
        EXPECT_EQ(x.Timer, y.Timer) << w;
        EXPECT_EQ(x.Options, y.Options) << w;
    }
    EXPECT_EQ(d.TLS_Flag, c.TLS_Flag);
    EXPECT_EQ(d.TLS_Server_Authentication, c.TLS_Server_Authentication);
    EXPECT_EQ(d.TLS_Server_Cert, c.TLS_Server_Cert);
    EXPECT_EQ(d.TLS_Server_Cert_Add, c.TLS_Server_Cert_Add);
    EXPECT_EQ(d.TLS_Server_Cert_Len, c.TLS_Server_Cert_Len);
    EXPECT_EQ(d.TLS_Client_Authentication, c.TLS_Client_Authentication);
    EXPECT_EQ(d.TLS_Client_Cert, c.TLS_Client_Cert);
    EXPECT_EQ(d.TLS_Client_Cert_Add, c.TLS_Client_Cert_Add);
    EXPECT_EQ(d.TLS_Client_Key, c.TLS_Client_Key);
    EXPECT_EQ(d.TLS_Client_Key_Add, c.TLS_Client_Key_Add);
    EXPECT_EQ(d.TLS_Client_Key_Len, c.TLS_Client_Key_Len);
    EXPECT_EQ(d.TLS_Client_Key_Pass, c.TLS_Client_Key_Pass);
    EXPECT_EQ(d.TLS_Client_Key_Add_Pass, c.TLS_Client_Key_Add_Pass);
    EXPECT_EQ(d.NTP_Server_Address, c.NTP_Server_Address);
    EXPECT_EQ(d.NTP_Server_Address_Add, c.NTP_Server_Address_Add);
    EXPECT_EQ(d.NTP_Server_Poll, c.NTP_Server_Poll);
    EXPECT_EQ(d.onconnectFlag, c.onconnectFlag);
    expectSameString(d.onconnect.topicName, c.onconnect.topicName, "onconnect.topicName");
    expectSameString(d.onconnect.conn_message, c.onconnect.conn_message, "onconnect.conn_message");
    EXPECT_EQ(d.onconnect.reteined, c.onconnect.reteined);
    EXPECT_EQ(d.TLS_CA_Cert, c.TLS_CA_Cert);
    EXPECT_EQ(d.TLS_CA_Cert_Add, c.TLS_CA_Cert_Add);
    EXPECT_EQ(d.TLS_CA_Cert_Len, c.TLS_CA_Cert_Len);
}

// Serialises the record into a fresh kBacnetRecordSize buffer at offset 0 and renders it as hex.
// Two records are then compared on every byte writeBacnetRecord writes, and a mismatch prints
// readable bytes.
std::string recordBytes(const BacnetRecord& r) {
    std::vector<std::uint8_t> b(kBacnetRecordSize);
    writeBacnetRecord(r, b, 0);
    return toHex(std::string(b.begin(), b.end()));
}

// A file is written only when its member holds a value. expect lists just the decoded fields worth
// checking, by name.
struct RoundTrip {
    const char* name;
    std::optional<std::string> parGen; // children of Par_Gen
    std::optional<std::string> bacnet;
    std::optional<std::string> mqtt;
    std::map<std::string, std::string> expect; // field name -> value as the project files give it
};

const std::vector<RoundTrip> kRoundTrips = {
    {"EmptyProject",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     {{"parameters.IP_Address", "192.168.2.205"},
      {"parameters.BACnet_Table_Count", "0"},
      {"parameters.Checksum", "3666"},
      {"mqtt.Mode", "0"},
      {"mqtt.Server_Address", ""},
      {"mqtt.Publish_Topic_Count", "0"}}},
    {"ParGenWithoutChildren",
     "",
     std::nullopt,
     std::nullopt,
     {{"parameters.IP_Address", "192.168.0.5"},
      {"parameters.Gateway", "255.255.255.255"},
      {"parameters.Device_Name", "devicename1"},
      {"parameters.Ethernet_IP_Address", "192.168.0.10"},
      {"parameters.WiFi_Max_Client", "10"},
      {"parameters.WiFi_Lease_Time", "86400"},
      {"parameters.GSM_Config_Text", "PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n"},
      {"mqtt.Mode", "2"},
      {"mqtt.Server_Port", "1883"},
      {"mqtt.NTP_Server_Poll", "1000"}}},
    {"MstpWithSlaveAddressAndNames",
     el("BACnet_Master_Type", "1") + el("BACnet_Master_Ser_Device_Name", std::string("M\xC3\xBC") + "nchen") +
         el("WiFi_SSID", "plant") + el("WiFi_PWD", "secret-key"),
     bacnetXml(readRule({{"IP_Address_Slave_ID", "300"},
                         {"Destination_Length", "M3"},
                         {"Destination_Address", "1, 300, 7"},
                         {"Enable_Destination", "Y"}}),
               writeRule({{"IP_Address_Slave_ID", "5"}, {"OnTimer", "Y"}, {"PollTime", "500"}})),
     std::nullopt,
     {{"parameters.Protocol_Flags2", "32"},
      {"parameters.Device_Name", "M\xC3\xBCnchen"},
      {"parameters.WiFi_SSID", "plant"},
      {"parameters.WiFi_PWD", "secret-key"},
      {"parameters.BACnet_Table_Count", "2"},
      {"bacnet[0].Slave_Address", "44"},
      {"bacnet[0].Service", "12"},
      {"bacnet[0].Record_Flags", "4"},
      {"bacnet[0].Dest_Flags", "2"},
      {"bacnet[0].Destination_Length", "3"},
      {"bacnet[0].Destination_Address", "01 00 07 00 00 00 00 00"},
      {"bacnet[1].Slave_Address", "5"},
      {"bacnet[1].Service", "15"},
      {"bacnet[1].Data_Type", "4"},
      {"bacnet[1].Priority", "8"},
      {"bacnet[1].PollTime", "500"},
      {"bacnet[1].Record_Flags", "20"}}},
    {"TopicsWithTemplatesAndLineBreaks",
     el("MQTT_Enable_Single_Subscribe", "1"),
     std::nullopt,
     mqttXml(publishTopic({{"Topic", "a\r\nb"}, {"Template", "x\r\n$VALUE$"}, {"OnTimer", "Y"}, {"Time", "500"}}) +
                 publishTopic({{"Mnemonic", ""}, {"Template", ""}, {"QoS", "2"}}),
             subscribeTopic({{"Template", "text @x16.8@ text"}, {"Topic", "s/1"}}) + subscribeTopic(), "Y"),
     {{"mqtt.Mode", "258"},
      {"mqtt.Publish_Topic_Count", "2"},
      {"mqtt.publish[0].Publish_Topic", "ab"},
      {"mqtt.publish[0].Output_Template", "x\r\n$VALUE$"},
      {"mqtt.publish[0].Timer", "500"},
      {"mqtt.publish[0].Options", "5"},
      {"mqtt.publish[0].Description", "temp"},
      {"mqtt.publish[1].Description", ""},
      {"mqtt.publish[1].Output_Template", ""},
      {"mqtt.publish[1].QoS", "2"},
      {"mqtt.Topic_Filter_Count", "2"},
      {"mqtt.subscribe[0].Topic", "s/1"},
      {"mqtt.subscribe[0].Position", "2"},
      {"mqtt.subscribe[0].Length", "2"},
      {"mqtt.subscribe[1].Input_Template", "$VALUE$"},
      {"mqtt.subscribe[1].Length", "2"}}},
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class ImageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Checks the reader against the compiler on three levels: the raw parameter block, each BACnet
// record byte for byte, and the full MQTT record with its section length. Only after that are the
// listed field values checked.
TEST_P(ImageRoundTrip, ReaderGivesBackWhatTheCompilerWrote) {
    const RoundTrip& c = GetParam();
    ImageProject p;
    if (c.parGen) p.parGen(*c.parGen);
    if (c.bacnet) p.bacnet(*c.bacnet);
    if (c.mqtt) p.mqtt(*c.mqtt);
    const ImageCompiler image = p.build();
    const DecodedImage d = decodeImage(image.bank1(), image.bank2());
    EXPECT_TRUE(d.problems.empty()) << d.problems.front();
    EXPECT_TRUE(d.checksumValid());
    ASSERT_TRUE(d.block);
    // The decoded block must match bank 1 from its first byte for the block's whole length.
    EXPECT_TRUE(std::equal(d.block->begin(), d.block->end(), image.bank1().begin()));
    // ASSERT so the loop below can index the compiler's records with the decoded count.
    ASSERT_EQ(d.records.size(), image.bacnetRecords().size());
    for (std::size_t i = 0; i < d.records.size(); ++i)
        EXPECT_EQ(recordBytes(d.records[i]), recordBytes(image.bacnetRecords()[i])) << "record " << i;
    expectSameMqtt(d.mqtt, image.mqtt());
    EXPECT_EQ(d.mqttSectionLength, image.mqttSectionLength());

    const auto fields = fieldMap(d);
    for (const auto& [name, value] : c.expect) {
        const auto it = fields.find(name);
        // A listed name that the reader does not produce ends the case, naming the field.
        ASSERT_NE(it, fields.end()) << name;
        EXPECT_EQ(it->second, value) << name;
    }
}

// Each case runs under its name member, so names must be unique and made only of letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Image, ImageRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the demo once for the whole suite and keeps the compiler in a static pointer. No test
// alters the compiler's banks; tests that damage bytes work on the copies that bank1() and bank2()
// return.
class DemoImage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        compiler = new ImageCompiler(kDemo);
        compiler->Build_Image();
    }
    // Runs after the last test of the suite and frees the shared compiler.
    static void TearDownTestSuite() { delete compiler; }
    static std::vector<std::uint8_t> bank1() { return {compiler->bank1().begin(), compiler->bank1().end()}; }
    static std::vector<std::uint8_t> bank2() { return {compiler->bank2().begin(), compiler->bank2().end()}; }
    static ImageCompiler* compiler;
};
// Null until SetUpTestSuite builds the demo.
ImageCompiler* DemoImage::compiler = nullptr;

TEST_F(DemoImage, FieldsHoldTheProjectValues) {
    const DecodedImage d = decodeImage(compiler->bank1(), compiler->bank2());
    // The field checks run only on an image without problems; the message shows the first problem.
    ASSERT_TRUE(d.valid()) << d.problems.front();
    expectSameMqtt(d.mqtt, compiler->mqtt());
    const auto f = fieldMap(d);
    // Here bacnet[0].Slave_Address reads as an IP address, while the MS/TP round trip expects a
    // plain number. MQTT_Section_Address 0x8C000 is the base the damage cases below compute
    // addresses from.
    const std::map<std::string, std::string> expect = {
        {"parameters.IP_Address", "192.168.10.60"},
        {"parameters.Gateway", "192.168.10.1"},
        {"parameters.BACnet_Port", "47808"},
        {"parameters.Device_Name", "tessivordemo"},
        {"parameters.BACnet_Device_Instance", "260001"},
        {"parameters.BACnet_Table_Count", "6"},
        {"parameters.Ethernet_IP_Address", "192.168.10.50"},
        {"parameters.MSTP_Baud_Rate", "38400"},
        {"parameters.Primary_DNS", "192.168.10.1"},
        {"parameters.Secondary_DNS", "9.9.9.9"},
        {"parameters.WiFi_SSID", "Demo-Plant-WiFi"},
        {"parameters.WiFi2_Gateway", "255.255.255.255"},
        {"parameters.Eth_Conn_Device_Name", "tessivor-demo"},
        {"parameters.MQTT_Section_Address", "0x8C000"},
        {"bacnet[0].Slave_Address", "192.168.10.21"},
        {"bacnet[2].Destination_Address", "C0 A8 1E 05 BA C0 00 00"},
        {"bacnet[3].Property", "117"},
        {"bacnet[3].Object_Type", "2"},
        {"bacnet[4].Service", "15"},
        {"bacnet[5].PollTime", "60000"},
        {"mqtt.Server_Address", "broker.example.com"},
        {"mqtt.Server_Port", "8883"},
        {"mqtt.ClientID", "tessivor-demo-01"},
        {"mqtt.Will.TopicName", "plant/demo/status"},
        {"mqtt.Password", "demo-password"},
        {"mqtt.TLS_Client_Key_Pass", "demo-key-pass"},
        {"mqtt.NTP_Server_Address", "ntp.example.com"},
        {"mqtt.NTP_Server_Poll", "3600"},
        {"mqtt.onconnect.conn_message", "online"},
        {"mqtt.publish[0].Publish_Topic", "plant/demo/ahu1/supply_temp"},
        {"mqtt.publish[0].Output_Template", "{\"value\":$VALUE$,\"time\":\"$TIME$\"}"},
        {"mqtt.publish[0].Timer", "60000"},
        {"mqtt.publish[2].Retained", "1"},
        {"mqtt.subscribe[1].Topic", "plant/demo/ahu1/fan/set"},
        {"mqtt.subscribe[1].Position", "4"},
        {"mqtt.subscribe[1].Length", "2"},
    };
    for (const auto& [name, value] : expect) {
        ASSERT_TRUE(f.count(name)) << name;
        EXPECT_EQ(f.at(name), value) << name;
    }
    // rfind with position 0 can only match at the start, so this checks that the certificate text
    // begins with that phrase. The next check requires a CR LF before a BEGIN line.
    EXPECT_EQ(f.at("mqtt.TLS_Server_Cert").rfind("Dummy test material", 0), 0u);
    EXPECT_NE(f.at("mqtt.TLS_Server_Cert").find("\r\n-----BEGIN"), std::string::npos);
}

// Each field carries a meaning text for its code. The read record bacnet[0] has an empty meaning
// for Data_Type, while the write record bacnet[4] names REAL.
TEST_F(DemoImage, CodesAreNamedForReaders) {
    std::map<std::string, std::string> meaning;
    for (const ImageField& f : imageFields(decodeImage(compiler->bank1(), compiler->bank2())))
        meaning[f.name] = f.meaning;
    const std::map<std::string, std::string> expect = {
        {"parameters.Protocol_Flags1", "BACnet/IP"},
        {"parameters.WiFi_Type", "station"},
        {"bacnet[0].Service", "read"},
        {"bacnet[0].Data_Type", ""},
        {"bacnet[3].Property", "UNITS"},
        {"bacnet[4].Service", "write"},
        {"bacnet[4].Data_Type", "REAL"},
        {"bacnet[4].Object_Type", "ANALOG OUTPUT"},
        {"bacnet[4].Record_Flags", "BACnet/IP, write on change"},
        {"mqtt.publish[0].Type_Data", "FLOAT"},
        {"mqtt.publish[0].Options", "on change, on timer"},
        {"mqtt.subscribe[1].Type_SubData", "INT"},
    };
    // at throws if a listed name is absent, and gtest reports that as a failure of this test.
    for (const auto& [name, value] : expect) EXPECT_EQ(meaning.at(name), value) << name;
}

TEST_F(DemoImage, SecretsAreMaskedUnlessAskedFor) {
    const DecodedImage d = decodeImage(compiler->bank1(), compiler->bank2());
    for (const ImageField& f : imageFields(d)) {
        // With false, a secret shows only as the quoted mask; with true, its real value appears
        // and holds no mask.
        if (f.name == "mqtt.Password" || f.name == "parameters.WiFi_PWD" || f.name == "mqtt.TLS_Client_Key") {
            EXPECT_TRUE(f.secret) << f.name;
            EXPECT_EQ(displayValue(f, false, 0), "\"***\"") << f.name;
            EXPECT_EQ(displayValue(f, true, 0).find("***"), std::string::npos) << f.name;
        }
        // This text is masked only in parts: the APN stays readable, the PIN and PASSWORD2 values
        // are replaced, and the text 1234 must not appear anywhere.
        if (f.name == "parameters.GSM_Config_Text") {
            const std::string shown = displayValue(f, false, 0);
            EXPECT_NE(shown.find("APN=internet.demo"), std::string::npos) << shown;
            EXPECT_NE(shown.find("PIN=***"), std::string::npos) << shown;
            EXPECT_NE(shown.find("PASSWORD2=***"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("1234"), std::string::npos) << shown;
        }
    }
}

// Copies the demo into a new folder, changes one IP octet and drops one subscribe topic, then
// diffs the two decoded images by field name.
TEST_F(DemoImage, DiffNamesEveryChangedField) {
    ImageProject other;
    std::filesystem::copy(kDemo, other.dir.path(), std::filesystem::copy_options::recursive);
    std::string parGen = readFile(other.dir / "ParGen.xml");
    // The 22 replaced characters are exactly "<BACnet_Master_IP4>60<", so only 60 becomes 61. If
    // the text were absent, find would return npos and replace would throw.
    parGen.replace(parGen.find("<BACnet_Master_IP4>60<"), 22, "<BACnet_Master_IP4>61<");
    writeFile(other.dir / "ParGen.xml", parGen);
    std::string topics = readFile(other.dir / "MQTT_Set_Topic.xml");
    // Keeps everything before the fan/set row and everything from the closing subscribe tag on.
    // This removes that row and any subscribe row after it.
    writeFile(other.dir / "MQTT_Set_Topic.xml",
              topics.substr(0, topics.find("<row Topic=\"plant/demo/ahu1/fan/set\"")) +
                  topics.substr(topics.find("</MQTT_Subscribe>")));
    const ImageCompiler changed = other.build();
    const auto changes =
        diffImages(decodeImage(compiler->bank1(), compiler->bank2()), decodeImage(changed.bank1(), changed.bank2()));
    std::map<std::string, std::pair<std::string, std::string>> byName;
    for (const auto& c : changes)
        byName[c.name] = {c.before ? c.before->value : "<none>", c.after ? c.after->value : "<none>"};
    EXPECT_EQ(byName["parameters.IP_Address"],
              std::make_pair(std::string("192.168.10.60"), std::string("192.168.10.61")));
    EXPECT_EQ(byName["mqtt.Topic_Filter_Count"], std::make_pair(std::string("2"), std::string("1")));
    EXPECT_EQ(byName["mqtt.subscribe[1].Topic"],
              std::make_pair(std::string("plant/demo/ahu1/fan/set"), std::string("<none>")));
    // Any parameter change alters the checksum, so that field must be listed; its values are not
    // checked.
    EXPECT_TRUE(byName.count("parameters.Checksum"));
    // Layout addresses are not fields: only what the converter is told changes.
    EXPECT_FALSE(byName.count("mqtt.publish[0].Publish_Topic"));
    // An image diffed against itself yields no change.
    EXPECT_TRUE(
        diffImages(decodeImage(compiler->bank1(), compiler->bank2()), decodeImage(compiler->bank1(), compiler->bank2()))
            .empty());
}

// Damage at one place, and the problem it must give.
struct Damage {
    // Each case writes bytes at one place in a freshly built demo; multi-byte values are
    // little-endian, as u32At reads them.
    const char* name;
    bool bank1;              // false: bank2
    std::size_t offset;      // bank2: from the start of the file
    std::string bytes;       // written there
    const char* problem;     // part of the expected problem text
    bool resealBank1 = true; // recompute the checksum so that only this damage shows
};

// Section offsets below count from S. With the demo's section at address 0x8C000, an address
// 0x8C000 + k points k bytes into the section.
const std::size_t S = 0xC000; // the MQTT section in bank2.bin

// ServerAddressOutside writes 00 00 10 00, read as 0x100000. ServerAddressBelowSection writes
// 0x8BFFF, one byte below the section start. AddressOfAnotherString writes 0x8C0F0, section offset
// 240 as its text expects, and ReferenceAddressesDiffer writes 0x8C100, offset 256.
// TableCountTooLarge writes 0x401, the 1025 of its message. RecordBeyondCount touches the slot at
// 48 * 7, past the demo's six records.
const std::vector<Damage> kDamages = {
    {"ChecksumWrong", true, 0x7FC, hex("00 00 00 00"), "checksum", false},
    {"ReservedByteSet", true, 0x010, hex("01"), "reserved bytes 0x010..0x010"},
    {"FixedValueChanged", true, 0x034, hex("11 27"), "fixed value at 0x034"},
    {"DeviceNameUnterminated", true, 0x050, std::string(16, 'x'), "Device_Name is not terminated"},
    {"TableAddressWrong", true, 0x0FC, hex("00 00 09 00"), "BACnet_Table_Address"},
    {"TableCountTooLarge", true, 0x104, hex("01 04 00 00"), "BACnet_Table_Count 1025"},
    {"RecordBeyondCount", false, 48 * 7 + 3, hex("01"), "record 7 lies beyond"},
    {"RecordServiceUnknown", false, 48 * 1 + 8, hex("0D"), "service 13"},
    {"ServerAddressOutside", false, S + 8, hex("00 00 10 00"), "Server_Address points at 0x100000"},
    {"ServerAddressBelowSection", false, S + 8, hex("FF BF 08 00"), "outside the section"},
    {"ReferenceAddressesDiffer", false, S + 23 + 8, hex("00 C1 08 00"), "two different addresses"},
    {"ReferenceLengthWrong", false, S + 23 + 4, hex("05 00 00 00"), "ClientID has the length 5"},
    {"CertificateLengthWrong", false, S + 133, hex("01 00 00 00"), "TLS_Server_Cert has the length 1"},
    {"ConnectDataTag", false, S + 14, "MQTX", "MQTC"},
    {"WillTag", false, S + 39, "XQTW", "MQTW"},
    {"VersionWrong", false, S + 22, hex("03"), "MQTTVersion is 3"},
    {"SubscribeCountHuge", false, S + 97, hex("FF FF FF 7F"), "does not fit"},
    {"PublishArrayOutside", false, S + 117, hex("F0 FF 08 00"), "publish record array"},
    {"EmptyStringNotZero", false, S + 220, hex("41"), "offset 220"},
    // Server_Address pointing at the ClientID's bytes: a valid string, in the wrong place.
    {"AddressOfAnotherString", false, S + 8, hex("F0 C0 08 00"),
     "Server_Address is at offset 240 where the layout puts it at 221"},
    {"AddressIntoTheMiddleOfAString", false, S + 165, hex("E5 C0 08 00"), "NTP_Server_Address is at offset"},
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class DamagedImage : public ::testing::TestWithParam<Damage> {};

// Builds the demo afresh for each case, so no case sees another's damage.
TEST_P(DamagedImage, GivesItsProblem) {
    const Damage& c = GetParam();
    ImageCompiler demo(kDemo);
    demo.Build_Image();
    std::vector<std::uint8_t> b1(demo.bank1().begin(), demo.bank1().end());
    std::vector<std::uint8_t> b2(demo.bank2().begin(), demo.bank2().end());
    auto& target = c.bank1 ? b1 : b2;
    // The bytes overwrite target in place, so offset plus the byte count must lie within the bank.
    std::copy(c.bytes.begin(), c.bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(c.offset));
    // Bank 1's checksum is the 32-bit sum of bytes 0x000 to 0x7FB, stored little-endian at 0x7FC.
    // Recomputing it leaves the written damage as the bank's only fault; ChecksumWrong skips this
    // so its zeroed checksum stays.
    if (c.bank1 && c.resealBank1) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < 0x7FC; ++i) sum += b1[i];
        for (int i = 0; i < 4; ++i) b1[0x7FC + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    const DecodedImage d = decodeImage(b1, b2);
    std::string all;
    // Problems are joined by line breaks, so the expected fragment may come from any one of them.
    for (const auto& p : d.problems) all += p + "\n";
    EXPECT_NE(all.find(c.problem), std::string::npos) << all;
    // The checksum stays valid for bank 2 damage and for resealed bank 1 damage; only
    // ChecksumWrong must break it.
    EXPECT_EQ(d.checksumValid(), c.resealBank1 || !c.bank1);
}

INSTANTIATE_TEST_SUITE_P(Image, DamagedImage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A bank 1 shorter than 2048 bytes yields no block at all. The bank 2 cuts fall at its start, just
// before and at the section start, at section offsets 220, 221 and 600, and one byte before the
// end.
TEST_F(DemoImage, TruncatedAndExtendedImagesGiveProblems) {
    const auto b1 = bank1(), b2 = bank2();
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2047}}) {
        const DecodedImage d = decodeImage(std::span(b1).first(n), b2);
        EXPECT_FALSE(d.valid()) << n;
        EXPECT_FALSE(d.block) << n;
    }
    const std::size_t cuts[] = {0, 100, 0xC000 - 1, 0xC000, 0xC000 + 220, 0xC000 + 221, 0xC000 + 600, b2.size() - 1};
    for (std::size_t n : cuts) {
        const DecodedImage d = decodeImage(b1, std::span(b2).first(n));
        EXPECT_FALSE(d.valid()) << "bank2 cut at " << n;
    }
    auto longer = b2;
    longer.push_back(0);
    // A single extra byte after bank 2's last item must be the first problem, with its count in
    // the text.
    EXPECT_NE(decodeImage(b1, longer).problems.at(0).find("1 bytes follow the last item"), std::string::npos);
    auto longer1 = b1;
    longer1.push_back(0);
    EXPECT_FALSE(decodeImage(longer1, b2).valid());
}

TEST_F(DemoImage, RandomDamageNeverCrashes) {
    // Any change to bank 1 breaks its checksum; bank 2 has none, so its damage
    // is only required to be read without a fault.
    std::mt19937 rng(20261213);
    const auto b1 = bank1(), b2 = bank2();
    for (int round = 0; round < 400; ++round) {
        auto x1 = b1, x2 = b2;
        // One to eight writes per round; about one in four goes to bank 1.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < flips; ++k) {
            if (rng() % 4 == 0) {
                x1[rng() % x1.size()] = static_cast<std::uint8_t>(rng());
            } else {
                // Most damage goes to the section, where the addresses are.
                const std::size_t at = 0xC000 + rng() % (x2.size() - 0xC000);
                x2[at] = static_cast<std::uint8_t>(rng());
            }
        }
        const DecodedImage d = decodeImage(x1, x2);
        std::size_t changed1 = 0;
        for (std::size_t i = 0; i < x1.size(); ++i) changed1 += x1[i] != b1[i];
        // Only a single changed byte is sure to break the sum. changed1 does not count a write
        // that repeats the old value, and two changes can cancel out in the sum.
        if (changed1 == 1) {
            EXPECT_FALSE(d.checksumValid()) << "round " << round;
        }
        (void)imageFields(d);
    }
    // Random bytes of plausible sizes.
    for (int round = 0; round < 100; ++round) {
        // r2 is always at least 0xC000 + 221 bytes long; each byte is random with chance one in
        // three and zero otherwise.
        std::vector<std::uint8_t> r1(2048), r2(0xC000 + 221 + rng() % 2000);
        for (auto& c : r1) c = static_cast<std::uint8_t>(rng());
        for (auto& c : r2) c = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : 0);
        const DecodedImage d = decodeImage(r1, r2);
        // Random bank 1 bytes must never form a valid image.
        EXPECT_FALSE(d.valid());
        (void)imageFields(d);
    }
}

// Write_Bank_Files puts the banks in the bin subfolder, and readImageFolder accepts either the
// project folder or that bin folder.
TEST(ImageFolder, ProjectOrBankFolderAndMissingFiles) {
    ImageProject p;
    const ImageCompiler image = p.build();
    image.Write_Bank_Files();
    EXPECT_EQ(bankFolder(p.dir.path()), p.dir.path() / "bin");
    EXPECT_TRUE(readImageFolder(p.dir.path()).valid());
    EXPECT_TRUE(readImageFolder(p.dir.path() / "bin").valid());

    // Without bank2.bin, bank 1 is still decoded: the missing file is the first problem, and the
    // checksum stays valid.
    std::filesystem::remove(p.dir / "bin/bank2.bin");
    const DecodedImage only1 = readImageFolder(p.dir.path());
    EXPECT_EQ(only1.problems.at(0), "bank2.bin is missing");
    EXPECT_TRUE(only1.checksumValid());

    // A folder without banks and a path that does not exist both throw instead of returning
    // problems.
    TempDir empty;
    EXPECT_THROW(readImageFolder(empty.path()), tessivor::Error);
    EXPECT_THROW(readImageFolder(empty / "nothing-here"), tessivor::Error);
}

} // namespace
