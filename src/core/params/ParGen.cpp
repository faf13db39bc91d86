/*
 * Holds the one fixed table of ParGen.xml elements, built on first use by TableBuilder, and
 * converts between the file's element texts and the window's control values. decode and encode map
 * one element's text to a Value and back, by its Encoding. ParGenValues keeps one Value per table
 * position and checks every set against that slot's kind and list size. Loading reads each child
 * text into ParGenTexts and decodes it; it then re-encodes the values and passes both sets of
 * texts through the image reader, to report values the window cannot show or whose save would
 * change the image. Saving writes the elements in table order and replaces the file atomically.
 */
#include "params/ParGen.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Identity.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "params/ParGenImage.hpp"

#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace tessivor::params {

namespace fs = std::filesystem;

namespace {

using Items = std::vector<std::string_view>;

// Builds the table one panel at a time; the helpers name the encoding, the
// ones after them how the image compiler reads the element just added.
class TableBuilder {
public:
    // Grows in table order. The image helpers work on elements.back(), so each image call must
    // directly follow the add of the element it describes.
    std::vector<Element> elements;

    // New and Missing get the same text, so a file lacking the element shows what a new project
    // shows.
    void text(std::string name, std::string control, std::string value) {
        add(std::move(name), std::move(control), Encoding::Text, {}, 0, value, value);
    }
    // A text whose New and Missing values differ.
    void text(std::string name, std::string control, std::string newValue, std::string missingValue) {
        add(std::move(name), std::move(control), Encoding::Text, {}, 0, std::move(newValue), std::move(missingValue));
    }
    // Unchecked both for a new project and for a file lacking the element.
    void flag(std::string name, std::string control) {
        add(std::move(name), std::move(control), Encoding::Flag, {}, 0, false, false);
    }
    void numericFlag(std::string name, std::string control) {
        add(std::move(name), std::move(control), Encoding::NumericFlag, {}, 0, false, false);
    }
    // `value` is the item position for both New and Missing; firstItemRow is stored exactly as
    // given.
    void index(std::string name, std::string control, Items items, int value, int firstItemRow = 0) {
        add(std::move(name), std::move(control), Encoding::Index, std::move(items), firstItemRow, value, value);
    }
    // New and Missing are both the first item (position 0).
    void itemText(std::string name, std::string control, Items items, int firstItemRow) {
        add(std::move(name), std::move(control), Encoding::ItemText, std::move(items), firstItemRow, 0, 0);
    }
    // Kept as the window held them when a project without ParGen.xml is
    // opened; a file lacking them gives the Missing value.
    void kept(std::string name, std::string control, Encoding encoding) {
        // A Text element gets an empty string; every other encoding gets false.
        const Value missing = encoding == Encoding::Text ? Value(std::string()) : Value(false);
        add(std::move(name), std::move(control), encoding, {}, 0, missing, missing);
        // Read by newParGenValues, which copies the control's previous value instead of the New
        // value.
        elements.back().keptForNewProject = true;
    }
    // The four octets of an IPv4 address: element and control names end in
    // 1 to 4, from the most significant octet. The image takes each as a
    // byte, `image` for a missing one.
    void octets(const std::string& name, const std::string& control, std::array<const char*, 4> values,
                std::array<std::int32_t, 4> image) {
        // Example: name "Ethernet_IP" gives elements Ethernet_IP1 to Ethernet_IP4, with controls
        // E_Ethernet_IP1 to E_Ethernet_IP4. Each is a one-byte Integer whose missing value is
        // image[i].
        for (std::size_t i = 0; i < 4; ++i) {
            text(name + std::to_string(i + 1), control + std::to_string(i + 1), values[i]);
            number(image[i], 1);
        }
    }

    // A number of `bytes` bytes, `missing` when absent or not a number; it
    // carries 0 .. the largest value of the field (`max` where less).
    void number(std::int32_t missing, int bytes, std::string_view field = {}, std::int64_t max = -1) {
        // 1 byte gives (1 << 8) - 1 = 255 and 2 bytes give 65535. Four bytes give INT32_MAX,
        // because a kLong field is read as a signed 32-bit number.
        const std::int64_t fieldMax = bytes >= 4 ? INT32_MAX : (std::int64_t{1} << (8 * bytes)) - 1;
        // Replaces the whole ImageField, so a reading set earlier for this element is dropped; min
        // is always 0.
        last() = {ImageReading::Integer, missing, bytes, 0, max < 0 ? fieldMax : max, {}, 0, field};
    }
    // Changes only the reading; the other ImageField members keep their defaults.
    void imageFlag() { last().reading = ImageReading::Flag; }
    void imageFlagUnlessZero() { last().reading = ImageReading::FlagUnlessZero; }
    // Replaces the whole ImageField; `chars` is the field's length and `missing` the text taken
    // for an absent element.
    void latin1(std::size_t chars, std::string_view field, std::string_view missing = {}) {
        last() = {ImageReading::Latin1, 0, 0, 0, 0, missing, chars, field};
    }
    void utf8(std::string_view field = {}) { last() = {ImageReading::Utf8, 0, 0, 0, 0, {}, 0, field}; }
    void certificate() { last().reading = ImageReading::Certificate; }
    void modem() { last().reading = ImageReading::ModemValue; }
    void authType() { last().reading = ImageReading::AuthType; }
    void mainSim() { last().reading = ImageReading::MainSim; }

private:
    // Does not check names for duplicates; nameIndex keeps the first position it meets for any
    // name.
    void add(std::string name, std::string control, Encoding encoding, Items items, int firstItemRow, Value newValue,
             Value missingValue) {
        Element e;
        e.name = std::move(name);
        e.control = std::move(control);
        e.encoding = encoding;
        e.items = std::move(items);
        e.firstItemRow = firstItemRow;
        e.newValue = std::move(newValue);
        e.missingValue = std::move(missingValue);
        elements.push_back(std::move(e));
    }
    // Valid only after at least one add, since it uses elements.back().
    ImageField& last() { return elements.back().image; }
};

constexpr std::int32_t kWord = 2; // bytes of a 16-bit field
constexpr std::int32_t kLong = 4; // bytes of a 32-bit field (read as a signed 32-bit number)

// The lambda runs once, on first call, through the function-local static. The order of the builder
// calls is the file order, so moving a call moves the element in the written file and shifts every
// later position.
const std::vector<Element>& table() {
    static const std::vector<Element> elements = [] {
        TableBuilder b;
        // 1. Select Device: chooses the window's panels only.
        b.index("Select_Device", "CB_Select_Device_Device",
                {"Only Ethernet Cable ", "Ethernet Cable + Wi-Fi", "Ethernet Cable + Mobile Connection"}, 0, 6300);

        // 2. Ethernet Connection
        b.text("Eth_Conn_Device_Name", "E_EthConn_Device_Name", "");
        b.latin1(31, "parameters.Eth_Conn_Device_Name");
        b.flag("Eth_Conn_DHCP_Cable", "CB_EthConn_En_DHCP_Cable");
        b.imageFlag();
        b.flag("Eth_Conn_DHCP_WiFi", "CB_EthConn_En_DHCP_WiFi");
        b.imageFlag();
        b.flag("Eth_Conn_Enable_DNS", "CB_EthConn_Enable_DNS");
        b.imageFlag();
        b.octets("Eth_Conn_Primary_DNS", "E_EthConn_Pri_DNS_IP", {"8", "8", "8", "8"}, {8, 8, 8, 8});
        b.octets("Eth_Conn_Secondary_DNS", "E_EthConn_Sec_DNS_IP", {"8", "8", "8", "8"}, {8, 8, 4, 4});

        // 4. MQTT (second in the file); the texts go to the MQTT section.
        b.text("MQTT_Server_URL", "E_MQTT_Server", "");
        // Has no Latin-1 limit; the text goes to the named MQTT field as it stands.
        b.utf8("mqtt.Server_Address");
        b.text("MQTT_Server_Port", "E_MQTT_Server_Port", "1883");
        b.number(1883, kWord, "mqtt.Server_Port");
        b.text("MQTT_Client_ID", "E_MQTT_Client_ID", "");
        b.utf8("mqtt.ClientID");
        // A new project starts with the keep-alive most brokers expect.
        b.text("MQTT_Keep_Alive", "E_MQTT_Keep_Alive", "60", "");
        // A file lacking the element shows an empty box, while the image takes 0; a new project
        // shows "60".
        b.number(0, kWord, "mqtt.KeepAliveInterval");
        // The image reads these check boxes as numbers.
        b.flag("MQTT_Clean_Session", "CB_MQTT_Clean_Session");
        // A Flag read as a one-byte number: "01" shows unchecked in the window (not exactly "1")
        // but gives the image 1, so decodeParGen reports it as changing the image.
        b.number(0, 1);
        b.flag("MQTT_WillFlag", "CB_MQTT_WillFlag");
        b.number(0, 1);
        b.text("MQTT_Will_Topic_Name", "E_MQTT_Will_TopicName", "");
        b.utf8("mqtt.Will.TopicName");
        b.text("MQTT_Will_Message", "E_MQTT_Will_Message", "");
        b.utf8("mqtt.Will.WillMessage");
        b.flag("MQTT_Will_Retained", "CB_MQTT_Will_Retained");
        b.number(0, 1);
        b.index("MQTT_Will_QoS", "CB_MQTT_Will_QoS", {"0", "1", "2"}, 0);
        // The list position is stored as its decimal text and read back as a one-byte number.
        b.number(0, 1);
        b.flag("MQTT_PublishTopicConnection", "CB_MQTT_PublishTopicConnection");
        b.number(0, 1);
        b.text("MQTT_Connection_Topic_Name", "E_MQTT_Connection_TopicName", "");
        b.utf8("mqtt.onconnect.topicName");
        b.text("MQTT_Connection_Message", "E_MQTT_Connection_Message", "");
        b.utf8("mqtt.onconnect.conn_message");
        b.flag("MQTT_Connection_Retained", "CB_MQTT_Connection_Retained");
        b.number(0, 1);
        b.text("MQTT_Username", "E_MQTT_Username", "");
        b.utf8("mqtt.Username");
        b.text("MQTT_Password", "E_MQTT_Password", "");
        b.utf8("mqtt.Password");
        b.flag("MQTT_Enable_Single_Subscribe", "CB_MQTT_Single_Subsribe_for_Topics");
        b.imageFlag();
        b.text("MQTT_ASync_Send_Time", "E_MQTT_ASync_Send_Time", "10", "");
        // A new project shows "10" and a file lacking it shows an empty box; in both cases the
        // image takes 10.
        b.number(10, kLong, "mqtt.Time_Poll");
        // No image call follows, so the image reading stays None.
        b.text("MQTT_Topic_DALI_Answer", "E_MQTT_TopicDALIAns", "");
        // A new project leaves these three controls as they were; the image reading stays None.
        b.kept("MQTT_Enable_Reprogram", "CB_MQTT_Enable_ReProgram", Encoding::Flag);
        b.kept("MQTT_Reprogram_Topic", "E_MQTT_Reprogram_Topic", Encoding::Text);
        b.kept("MQTT_Reprogram_Value", "E_MQTT_Reproram_Value", Encoding::Text);

        // 5. Ethernet
        b.octets("Ethernet_IP", "E_Ethernet_IP", {"192", "168", "0", "10"}, {192, 168, 0, 10});
        b.octets("Ethernet_SM", "E_Ethernet_SM", {"255", "255", "255", "0"}, {255, 255, 255, 0});
        b.octets("Ethernet_GAT", "E_Ethernet_GAT", {"192", "168", "0", "1"}, {192, 168, 0, 1});
        b.flag("Ethernet_EN_GAT", "CB_Ethernet_En_GAT");
        b.imageFlag();

        // 8. Wi-Fi
        b.index("WiFi_Type", "CB_WiFi2_Type", {"Access Point", "Station"}, 0, 5103);
        // The position of the list item is the byte the image takes: 0 for Access Point, 1 for
        // Station.
        b.number(0, 1);
        b.octets("WiFi_IP", "E_WiFi2_IP1_IP", {"192", "168", "0", "100"}, {192, 168, 0, 100});
        b.octets("WiFi_SM", "E_WiFi2_IP1_SM", {"255", "255", "255", "0"}, {255, 255, 255, 0});
        // The window checks the box for "01", but the image sets the flag only for exactly "1"; a
        // saved "01" is written back as "1", which changes the image.
        b.numericFlag("WiFi_EN_Gateway", "CB_WiFi2_IP1_En_GAT");
        b.imageFlag();
        b.octets("WiFi_GAT", "E_WiFi2_IP1_GAT", {"192", "168", "0", "1"}, {192, 168, 0, 1});
        b.octets("WiFi_IP2_IP", "E_WiFi2_IP2_IP", {"192", "168", "0", "110"}, {192, 168, 0, 110});
        b.octets("WiFi_IP2_SM", "E_WiFi2_IP2_SM", {"255", "255", "255", "0"}, {255, 255, 255, 0});
        b.numericFlag("WiFi_IP2_EN_Gateway", "CB_WiFi2_IP2_En_GAT");
        b.imageFlag();
        b.octets("WiFi_IP2_GAT", "E_WiFi2_IP2_GAT", {"192", "168", "0", "1"}, {192, 168, 0, 1});
        // The converter takes the full field, without a terminating zero.
        b.text("WiFi_SSID", "E_WiFi2_SSID", "");
        b.latin1(32, "parameters.WiFi_SSID");
        b.text("WiFi_PWD", "E_WiFi2_Password", "");
        b.latin1(64, "parameters.WiFi_PWD");
        b.index("WiFi_Secure_Type", "CB_WiFi2_Secure_Type", {"Unsecured", "WPA", "WPA2", "WEP"}, 0, 5145);
        b.number(0, 1);
        b.numericFlag("WiFi_EN_DHCP", "CB_WiFi2_En_DHCP");
        // The check box is taken by the image as a number from 0 to 255, not as a bit.
        b.number(0, 1);
        // Summed into 32 bits: an octet above 255 carries into the next one.
        b.octets("WiFi_DHCP_First_IP", "E_WiFi2_DHCP_First_IP", {"192", "168", "0", "200"}, {192, 168, 0, 200});
        b.octets("WiFi_DHCP_SM", "E_WiFi2_DHCP_SM", {"255", "255", "255", "0"}, {255, 255, 255, 0});
        b.text("WiFi_Lease_Time", "E_WiFi2_Lease_Time", "86400");
        // The same 86400 for a new project, a missing element and the image.
        b.number(86400, kLong, "parameters.WiFi_Lease_Time");
        // The image takes the number of clients: the index plus 1.
        b.index("WiFi_Max_Client", "CB_WiFi2_Max_Client", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 0);
        // Limited to 254 rather than 255, so the index plus 1 still fits the byte; a missing
        // element gives 9, which is ten clients.
        b.number(9, 1, {}, 254);
        b.index("WiFi_Channel", "CB_WiFi2_Channel",
                {"Auto Search", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, 1, 5167);
        b.number(1, 1);

        // 6. TLS
        b.numericFlag("TLS_Enable", "CB_TLS_Enable");
        // The check boxes of this panel are read as four-byte numbers with no named field.
        b.number(0, kLong);
        b.numericFlag("TLS_En_Server_Auth", "CB_TLS_En_Server_Auth");
        b.number(0, kLong);
        b.text("TLS_Server_Auth_Certificate", "E_TLS_Server_Cert", "");
        // The text is a file name; the file's content is what goes into the image.
        b.certificate();
        b.numericFlag("TLS_En_Client_Auth", "CB_TLS_En_Client_Auth");
        b.number(0, kLong);
        b.text("TLS_Client_CA_Certificate", "E_TLS_CA_Cert", "");
        b.certificate();
        b.text("TLS_Client_Auth_Certificate", "E_TLS_Client_Cert", "");
        b.certificate();
        b.text("TLS_Client_Auth_Key", "E_TLS_Client_Cert_Key", "");
        b.certificate();
        b.text("TLS_Client_Auth_Key_Password", "E_TLS_Client_Cert_Key_Pass", "");
        // The key password is not a certificate file; it goes to a named MQTT text field.
        b.utf8("mqtt.TLS_Client_Key_Pass");

        // 7. NTP; a new project starts with the poll time the image takes
        // for a file without one.
        b.text("NTP_Server_URL", "E_NTP_Server_URL", "");
        b.utf8("mqtt.NTP_Server_Address");
        b.text("NTP_Poll_Time", "E_NTP_Poll_Time", "1000", "");
        b.number(1000, kLong, "mqtt.NTP_Server_Poll");

        // 3. BACnet Master (both sets are always stored)
        b.index("BACnet_Master_Type", "CB_BACnet_Master_Type", {"BACnet/IP", "BACnet MS/TP"}, 0, 6303);
        // Position 0 is BACnet/IP and position 1 is MS/TP, read as a four-byte number.
        b.number(0, kLong);
        // The window's default last octet is 10, but the image takes 5 when the element is
        // missing.
        b.octets("BACnet_Master_IP", "E_BACnet_IP_Master_IP", {"192", "168", "0", "10"}, {192, 168, 0, 5});
        b.octets("BACnet_Master_SM", "E_BACnet_IP_Master_SM", {"255", "255", "255", "0"}, {255, 255, 255, 0});
        b.flag("BACnet_Master_EN_GAT", "CB_BACnet_IP_Master_GAT");
        // A missing element or "0" clears the bit, but an empty element sets it, while the window
        // shows it unchecked.
        b.imageFlagUnlessZero();
        b.octets("BACnet_Master_GAT", "E_BACnet_IP_Master_GAT", {"192", "168", "0", "1"}, {192, 168, 0, 1});
        b.text("BACnet_Master_Port", "E_BACnet_IP_Master_Port", "47808");
        b.number(47808, kWord, "parameters.BACnet_Port");
        b.text("BACnet_Master_IP_Device_Name", "E_BACnet_IP_Master_Device_Name", "devicename1");
        // At most 15 Latin-1 bytes; a missing element gives the image "devicename1", the same as
        // the window.
        b.latin1(15, "parameters.Device_Name", "devicename1");
        b.text("BACnet_Master_Dev_Instance", "E_BACnet_IP_Master_Device_Identifier", "0");
        b.number(0, kLong, "parameters.BACnet_Device_Instance");
        b.text("BACnet_Master_TimeOut_Polling", "E_BACnet_IP_Master_TimeOut_Polling", "2000");
        b.number(2000, kLong, "parameters.BACnet_TimeOut_Polling");
        // The image takes the baud rate of the index (9600 for any other).
        b.index("BACnet_Master_Ser_Baud", "CB_BACnet_MSTP_Master_Baudrate",
                {"9600", "19200", "38400", "57600", "76800", "115200"}, 0);
        // Carries only 0 to 5, one value per list item; the image maps the position to a baud
        // rate.
        b.number(0, kLong, {}, 5);
        b.index("BACnet_Master_Ser_Par", "CB_BACnet_MSTP_Master_Parity", {"NONE", "ODD", "EVEN"}, 0, 6305);
        b.number(0, 1);
        b.text("BACnet_Master_Ser_Device_Name", "E_BACnet_MSTP_Master_Device_Name", "devicename1");
        // Names the same image field as the BACnet/IP device name; both sets are stored whichever
        // type is selected.
        b.latin1(15, "parameters.Device_Name", "devicename1");
        b.text("BACnet_Master_Ser_MAC_Address", "E_BACnet_MSTP_Master_MAC_Address", "0");
        b.number(0, 1, "parameters.MSTP_MAC_Address");
        b.text("BACnet_Master_Ser_Max_Master", "E_BACnet_MSTP_Master_Max_Master", "1");
        b.number(1, 1, "parameters.MSTP_Max_Master");
        b.text("BACnet_Master_Ser_Max_Info_Frames", "E_BACnet_MSTP_Master_Max_Info_Frame", "1");
        b.number(1, 1, "parameters.MSTP_Max_Info_Frames");
        b.text("BACnet_Master_Ser_Dev_Instance", "E_BACnet_MSTP_Master_Device_Instance", "0");
        // Names the same image field as the BACnet/IP device instance.
        b.number(0, kLong, "parameters.BACnet_Device_Instance");

        // 9. GSM / GPRS / LTE: one set-up text for the modem. Its lists are
        // stored by their English item text, whatever language the window
        // shows them in.
        const Items authTypes = {"None", "PAP", "CHAP", "PAP or CHAP"};
        b.text("GSM_GPRS_PIN", "E_GSM_GPRS_PIN", "");
        // Has no named field, because the value is only one part of the modem text.
        b.modem();
        b.text("GSM_GPRS_APN", "E_GSM_GPRS_APN", "");
        b.modem();
        b.itemText("GSM_GPRS_AUTHTYPE", "CB_GSM_GPRS_AuthType", authTypes, 6308);
        // The stored item text is turned into a code by authTypeCode: "PAP or CHAP" gives '3' and
        // "None" gives '0'.
        b.authType();
        b.text("GSM_GPRS_USERNAME", "E_GSM_GPRS_UserName", "");
        b.modem();
        b.text("GSM_GPRS_PASSWORD", "E_GSM_GPRS_Password", "");
        b.modem();
        b.flag("GSM_GPRS_ENABLE_SECOND_SIM", "CB_GSM_GPRS_En_Second_SIM");
        // The flag decides whether the SIM 2 lines and the main-SIM line are added to the modem
        // text.
        b.imageFlag();
        b.text("GSM_GPRS_PIN_2", "E_GSM_GPRS_PIN2", "");
        b.modem();
        b.text("GSM_GPRS_APN_2", "E_GSM_GPRS_APN2", "");
        b.modem();
        b.itemText("GSM_GPRS_AUTHTYPE_2", "CB_GSM_GPRS_AuthType2", authTypes, 6308);
        b.authType();
        b.text("GSM_GPRS_USERNAME_2", "E_GSM_GPRS_UserName2", "");
        b.modem();
        b.text("GSM_GPRS_PASSWORD_2", "E_GSM_GPRS_Password2", "");
        b.modem();
        b.itemText("GSM_GPRS_MAIN_SIM", "CB_GSM_GPRS_Main_SIM", {"SIM 1", "SIM 2"}, 6312);
        // The window matches "sim 2" to SIM 2 ignoring case, but the image takes the second SIM
        // only for "SIM 2" exactly. The re-encoded "SIM 2" therefore changes the image, and
        // decodeParGen reports it.
        b.mainSim();
        // Returned by value into the static vector, which is never changed afterwards.
        return b.elements;
    }();
    return elements;
}

// Maps element names and control names alike to a position. emplace keeps the first entry, so a
// name used twice resolves to the earlier element. The keys view strings of the static table,
// which stays unchanged for the rest of the program.
const std::unordered_map<std::string_view, std::size_t>& nameIndex() {
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
        std::unordered_map<std::string_view, std::size_t> m;
        const auto& t = table();
        for (std::size_t i = 0; i < t.size(); ++i) {
            m.emplace(t[i].name, i);
            m.emplace(t[i].control, i);
        }
        return m;
    }();
    return index;
}

// Zero for elements without a list, so any int fails the range check in set for them.
int itemCount(const Element& e) { return static_cast<int>(e.items.size()); }

// The value an element's text decodes to, or the element's Missing value.
// `shown` turns false when a list's text names no item of the list.
Value decode(const Element& e, const std::optional<std::string>& stored, bool& shown) {
    // Starts true, so only a list text that matches no item reports false.
    shown = true;
    // A missing element takes its Missing value and still counts as shown.
    if (!stored) return e.missingValue;
    const std::string& s = *stored;
    switch (e.encoding) {
    case Encoding::Text: return s;
    // Only exactly "1" is checked: "01", " 1" and "true" all read as unchecked.
    case Encoding::Flag: return s == "1";
    // A text that is not a number gives no value and compares unequal to 1, so the box is
    // unchecked; "01" reads as checked.
    case Encoding::NumericFlag: return parseInt32(s) == 1;
    case Encoding::Index: {
        // A number outside the list selects the element's default item, so
        // that the list always shows a valid choice and is saved as one.
        const std::optional<std::int32_t> n = parseInt32(s);
        // With three items, "3", "-1" and "x" all fall back to the Missing value and mark the
        // element as not shown.
        if (!n || *n < 0 || *n >= itemCount(e)) {
            shown = false;
            return e.missingValue;
        }
        return static_cast<int>(*n);
    }
    case Encoding::ItemText:
        // The first item that matches without regard to case wins; only ASCII letters are folded.
        for (int i = 0; i < itemCount(e); ++i)
            if (equalsIgnoreCaseAscii(e.items[static_cast<std::size_t>(i)], s)) return i;
        shown = false;
        // Unlike Index, the fallback here is always position 0, not the Missing value.
        return 0; // no match: the first item
    }
    // Reached only for a value outside the enumeration.
    return e.missingValue;
}

// Expects `v` to hold the kind of the element's encoding; otherwise std::get throws
// std::bad_variant_access.
std::string encode(const Element& e, const Value& v) {
    switch (e.encoding) {
    case Encoding::Text: return std::get<std::string>(v);
    case Encoding::Flag:
    case Encoding::NumericFlag: return std::get<bool>(v) ? "1" : "0";
    case Encoding::Index: return std::to_string(std::get<int>(v));
    // items.at throws std::out_of_range for a position outside the list.
    case Encoding::ItemText: return std::string(e.items.at(static_cast<std::size_t>(std::get<int>(v))));
    }
    return {};
}

// The kind of value a control of this encoding holds.
Value emptyValue(Encoding encoding) {
    switch (encoding) {
    case Encoding::Text: return std::string();
    case Encoding::Flag:
    case Encoding::NumericFlag: return false;
    case Encoding::Index:
    case Encoding::ItemText: return 0;
    }
    return std::string();
}

[[noreturn]] void wrongKind(std::string_view name) {
    // A std::logic_error because asking for the wrong kind is a caller error, not bad file
    // content.
    throw std::logic_error("ParGen value \"" + std::string(name) + "\" is not of the kind asked for");
}

} // namespace

// Views the static vector, so the span stays valid for the rest of the program.
std::span<const Element> parGenElements() { return table(); }

std::size_t elementIndex(std::string_view name) {
    const auto& m = nameIndex();
    const auto it = m.find(name);
    // Thrown before any kind check, so an unknown name always gives std::out_of_range.
    if (it == m.end()) throw std::out_of_range("no ParGen element or control \"" + std::string(name) + "\"");
    return it->second;
}

const Element& element(std::string_view name) { return table()[elementIndex(name)]; }

// Gives every slot the empty value of its encoding: an empty string, false or position 0.
ParGenValues::ParGenValues() {
    values_.reserve(table().size());
    for (const Element& e : table()) values_.push_back(emptyValue(e.encoding));
}

const std::string& ParGenValues::text(std::string_view name) const {
    // get_if returns null when the slot holds another alternative, which leads to wrongKind
    // instead of an exception from std::variant.
    const auto* v = std::get_if<std::string>(&values_[elementIndex(name)]);
    if (!v) wrongKind(name);
    return *v;
}

bool ParGenValues::checked(std::string_view name) const {
    const auto* v = std::get_if<bool>(&values_[elementIndex(name)]);
    if (!v) wrongKind(name);
    return *v;
}

int ParGenValues::index(std::string_view name) const {
    const auto* v = std::get_if<int>(&values_[elementIndex(name)]);
    if (!v) wrongKind(name);
    return *v;
}

std::string_view ParGenValues::itemText(std::string_view name) const {
    // Calls index(), so asking this of a Text or check-box element throws std::logic_error.
    return element(name).items.at(static_cast<std::size_t>(index(name)));
}

void ParGenValues::setText(std::string_view name, std::string text) { set(elementIndex(name), std::move(text)); }

void ParGenValues::setChecked(std::string_view name, bool checked) { set(elementIndex(name), checked); }

void ParGenValues::setIndex(std::string_view name, int index) { set(elementIndex(name), index); }

// table().at throws std::out_of_range for a position past the table.
void ParGenValues::set(std::size_t i, Value v) {
    const Element& e = table().at(i);
    // Compares the alternatives held: a bool given for a text slot throws, whatever its value.
    if (v.index() != values_.at(i).index()) wrongKind(e.name);
    // Only int values are range-checked. Example: WiFi_Channel has 12 items, so 11 is accepted and
    // 12 throws.
    if (const int* n = std::get_if<int>(&v); n && (*n < 0 || *n >= itemCount(e)))
        throw std::out_of_range("item " + std::to_string(*n) + " is not in the list of \"" + e.name + "\"");
    values_[i] = std::move(v);
}

ParGenValues newParGenValues(const ParGenValues& shownBefore) {
    ParGenValues values;
    const auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i)
        values.set(i, t[i].keptForNewProject ? shownBefore.at(i) : t[i].newValue);
    return values;
}

ParGenTexts ParGenTexts::fromXml(pugi::xml_node root) {
    ParGenTexts texts;
    texts.texts_.reserve(table().size());
    // One entry per table element, in table order, taken from the child named after the element.
    for (const Element& e : table()) texts.texts_.push_back(childText(root, e.name.c_str()));
    return texts;
}

ParGenTexts ParGenTexts::fromValues(const ParGenValues& values) {
    ParGenTexts texts;
    texts.texts_.reserve(table().size());
    // Every entry holds a text, since encode always gives one.
    for (std::size_t i = 0; i < table().size(); ++i) texts.texts_.push_back(encodedText(i, values.at(i)));
    return texts;
}

const std::optional<std::string>& ParGenTexts::at(std::string_view name) const { return at(elementIndex(name)); }

std::string encodedText(std::size_t i, const Value& value) { return encode(table().at(i), value); }

namespace {
// The elements whose value the image takes differently from `before` in
// `after` (both read), by position.
std::vector<bool> imageChanges(const ParGenTexts& before, const ParGenTexts& after) {
    std::vector<ImageRead> a, b;
    readParGenImage(before, &a);
    readParGenImage(after, &b);
    std::vector<const ImageRead*> inA(table().size(), nullptr);
    // The pointers stay valid because `a` is not changed after this point.
    for (const ImageRead& r : a) inA[r.element] = &r;
    std::vector<bool> changed(table().size(), false);
    for (const ImageRead& r : b)
        if (inA[r.element] && inA[r.element]->value != r.value) changed[r.element] = true;
    return changed;
}
} // namespace

// Decodes first and compares afterwards, because the comparison needs the texts that the decoded
// values re-encode to.
ParGenValues decodeParGen(pugi::xml_node root, std::vector<ReplacedValue>* replaced) {
    ParGenValues values;
    const auto& t = table();
    const ParGenTexts stored = ParGenTexts::fromXml(root);
    std::vector<bool> notShown(t.size(), false);
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool shown = true;
        // decode yields either the Missing value or a position within the list, so set does not
        // reject it.
        values.set(i, decode(t[i], stored.at(i), shown));
        notShown[i] = !shown;
    }
    // Without a list to fill, the two image reads are skipped.
    if (!replaced) return values;
    // What a save would write for these values, every element present.
    const ParGenTexts written = ParGenTexts::fromValues(values);
    const std::vector<bool> changed = imageChanges(stored, written);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Reported when the window cannot show the stored text, when a save would change the
        // image, or both.
        if (!notShown[i] && !changed[i]) continue;
        const std::optional<std::string>& text = stored.at(i);
        // A missing element is reported with an empty stored text and the missing mark; the
        // written text is always present.
        replaced->push_back({t[i].name, text.value_or(""), *written.at(i), !text.has_value(), changed[i]});
    }
    return values;
}

// `values` is assigned only once the file is known to be missing or has been read in full, so a
// failed load leaves it as it was.
LoadResult loadParGenFile(const fs::path& file, ParGenValues& values, const ParGenValues& shownBefore) {
    pugi::xml_document doc;
    LoadResult result = openXmlFile(doc, file);
    // A missing file still returns early below, since its status is not Loaded.
    if (result.status == LoadStatus::Missing) values = newParGenValues(shownBefore);
    if (result.status != LoadStatus::Loaded) return result;
    // The first element is the root; a declaration or comment in front of
    // it (files edited by hand or by other tools) is looked past.
    values = decodeParGen(rootElement(doc), &result.replaced);
    return result;
}

ParGenValues loadParGen(const fs::path& file, const ParGenValues& shownBefore) {
    // Starts from the default-constructed values; loadParGenFile fills them unless the load fails.
    ParGenValues values;
    const LoadResult result = loadParGenFile(file, values, shownBefore);
    if (!result) throw Error(result.message);
    return values;
}

std::string parGenXml(const ParGenValues& values) {
    pugi::xml_document doc;
    // The root is added first and the version comment after it, so in the output the comment
    // follows the root element.
    pugi::xml_node root = doc.append_child("Par_Gen");
    doc.append_child(pugi::node_comment).set_value(std::string(SW_Version_Comment).c_str());
    const auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string text = encode(t[i], values.at(i));
        pugi::xml_node child = root.append_child(t[i].name.c_str());
        // An empty text leaves the element without a text node, so it is written as an empty
        // element rather than left out.
        if (!text.empty()) child.text().set(text.c_str());
    }
    return xmlToString(doc);
}

void saveParGen(const ParGenValues& values, const fs::path& file) {
    // Only the owner may read or write the file, because it holds passwords.
    writeFileAtomic(file, parGenXml(values), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace tessivor::params
