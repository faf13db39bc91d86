// What the image takes from the parameters, and the checks that hold the
// window and the image to the same values: numbers that are none or do not
// fit their field, texts cut or losing characters, and the warnings.
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "common/ProjectFiles.hpp"
#include "params/ParGenChecks.hpp"
#include "params/ParGenEditor.hpp"
#include "params/ParGenImage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tessivor;
using namespace tessivor::params;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;

namespace {

using Edit = std::function<void(ParGenValues&)>;

// Each helper returns an Edit that records one change to a box, named by its element; the lambda
// captures the name and the value by copy, so the string is still held when edited() runs the edit
// later.
Edit text(const char* name, std::string value) {
    return [=](ParGenValues& v) { v.setText(name, value); };
}
// on defaults to true, so tick(name) ticks the box and tick(name, false) clears it.
Edit tick(const char* name, bool on = true) {
    return [=](ParGenValues& v) { v.setChecked(name, on); };
}
Edit select(const char* name, int index) {
    return [=](ParGenValues& v) { v.setIndex(name, index); };
}

// Index 1 of the BACnet master type list is the MS/TP choice, as the MS/TP cases below use it;
// index 0, the new project's choice, is BACnet/IP.
const Edit kMstp = select("BACnet_Master_Type", 1);
// Index 1 of Select_Device makes the device a Wi-Fi one; without it the Wi-Fi warnings below
// report nothing.
const Edit kWiFi = select("Select_Device", 1);
// Index 1 of WiFi_Type is the station; without it the new project's Wi-Fi is an access point,
// which takes no second address.
const Edit kStation = select("WiFi_Type", 1);

// One table row: the edits to apply to a new project and the problem expected first in the result.
struct Case {
    const char* what;
    std::vector<Edit> edits;
    int row;             // 0: nothing found
    const char* field;   // the element named
    // Matched with find, and find("") returns 0, so an empty excerpt matches any text and checks
    // nothing about it.
    const char* excerpt; // a part of the text
};

// Starts from the new project's values each time and applies the edits in order, so a later edit
// of the same name overrides an earlier one.
ParGenValues edited(const std::vector<Edit>& edits) {
    ParGenValues v = newParGenValues();
    for (const Edit& e : edits) e(v);
    return v;
}

// Checks only the first problem of the list, so a case still passes when more problems follow it.
void expectFirst(const Case& c, const Problems& problems) {
    SCOPED_TRACE(c.what);
    if (c.row == 0) {
        // Google Test builds the streamed text only when the expectation fails, so front() is
        // called only on a list that has an entry.
        EXPECT_TRUE(problems.empty()) << problems.front().text;
        return;
    }
    // ASSERT returns from this helper alone, so an empty list ends only this case and the caller's
    // loop goes on with the next one.
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().messageRow, c.row) << problems.front().text;
    EXPECT_EQ(problems.front().field, c.field);
    EXPECT_NE(problems.front().text.find(c.excerpt), std::string::npos) << problems.front().text;
}

} // namespace

// Sets the baseline the other cases edit: the new values raise no problem, and two defaults are
// pinned, the poll time that the image read below expects and the keep-alive that differs from an
// empty file's 0.
TEST(ParGenImage, NewProjectPassesItsOwnCheck) {
    EXPECT_EQ(parGenProblems(newParGenValues()), Problems{});
    EXPECT_EQ(newParGenValues().text("NTP_Poll_Time"), "1000");
    EXPECT_EQ(newParGenValues().text("MQTT_Keep_Alive"), "60");
}

// A value the window shows as typed but the image would take otherwise.
TEST(ParGenImage, ValuesTheImageWouldCarryOtherwise) {
    // Worked numbers: 70000 in a 16-bit port is 70000 − 65536 = 4464, and −1 is 65535. "1e3" is
    // not read as a number, so the image keeps 1883, the new project's port, while " +1883 " reads
    // as 1883 and passes. Each length limit sits at the last size that fits: 32 for the SSID, 64
    // for the password, 31 for the host name, 15 for the BACnet/IP name. For MS/TP, 300 in one
    // byte is 300 − 256 = 44.
    const Case cases[] = {
        {"port that wraps", {text("MQTT_Server_Port", "70000")}, kMsgWraps, "MQTT_Server_Port", "would get 4464"},
        {"negative port", {text("MQTT_Server_Port", "-1")}, kMsgWraps, "MQTT_Server_Port", "would get 65535"},
        {"port in another notation",
         {text("MQTT_Server_Port", "1e3")},
         kMsgNotANumber,
         "MQTT_Server_Port",
         "would get 1883"},
        {"port with a sign and blanks: the same number", {text("MQTT_Server_Port", " +1883 ")}, 0, "", ""},
        {"empty keep-alive", {text("MQTT_Keep_Alive", "")}, kMsgNotANumber, "MQTT_Keep_Alive", "would get 0"},
        {"keep-alive above 16 bits", {text("MQTT_Keep_Alive", "65536")}, kMsgWraps, "MQTT_Keep_Alive", "0 to 65535"},
        {"SSID of 32 characters", {text("WiFi_SSID", std::string(32, 's'))}, 0, "", ""},
        {"SSID of 33 characters", {text("WiFi_SSID", std::string(33, 's'))}, kMsgTooLong, "WiFi_SSID", "takes 32"},
        {"Wi-Fi password of 65",
         {select("WiFi_Secure_Type", 2), text("WiFi_PWD", std::string(65, 'p'))},
         kMsgTooLong,
         "WiFi_PWD",
         "takes 64"},
        {"Wi-Fi password hidden while unsecured", {text("WiFi_PWD", std::string(65, 'p'))}, 0, "", ""},
        {"host name of 32",
         {text("Eth_Conn_Device_Name", std::string(32, 'h'))},
         kMsgTooLong,
         "Eth_Conn_Device_Name",
         "takes 31"},
        {"Latin-1 letters fit a byte each", {text("WiFi_SSID", "Caf\xC3\xA9")}, 0, "", ""},
        {"a character above U+00FF",
         {text("Eth_Conn_Device_Name", "\xCE\xA9-plant")},
         kMsgCharacterLost,
         "Eth_Conn_Device_Name",
         "\xCE\xA9"},
        {"BACnet/IP device name of 16",
         {text("BACnet_Master_IP_Device_Name", std::string(16, 'd'))},
         kMsgTooLong,
         "BACnet_Master_IP_Device_Name",
         "takes 15"},
        {"the MS/TP name is not the image's under BACnet/IP",
         {text("BACnet_Master_Ser_Device_Name", std::string(16, 'd'))},
         0,
         "",
         ""},
        {"a modem value losing a character",
         {text("GSM_GPRS_APN", "web\xE2\x82\xAC")},
         kMsgCharacterLost,
         "GSM_GPRS_APN",
         "\xE2\x82\xAC"},
        {"a line break in a modem value",
         {text("GSM_GPRS_PIN", "12\r\nAPN=x")},
         kMsgModemLineBreak,
         "GSM_GPRS_PIN",
         "GSM_GPRS_PIN"},
        {"the second SIM's values only with the second SIM", {text("GSM_GPRS_PIN_2", "\xCE\xA9")}, 0, "", ""},
        {"the second SIM's values with it",
         {tick("GSM_GPRS_ENABLE_SECOND_SIM"), text("GSM_GPRS_PIN_2", "\xCE\xA9")},
         kMsgCharacterLost,
         "GSM_GPRS_PIN_2",
         ""},
        // Boxes the window does not show are not the engineer's to fix.
        {"lease time hidden without the DHCP server", {text("WiFi_Lease_Time", "abc")}, 0, "", ""},
        {"lease time shown with it",
         {tick("WiFi_EN_DHCP"), text("WiFi_Lease_Time", "abc")},
         kMsgNotANumber,
         "WiFi_Lease_Time",
         "would get 86400"},
        {"MS/TP values hidden under BACnet/IP", {text("BACnet_Master_Ser_Max_Master", "300")}, 0, "", ""},
        {"MS/TP values shown under MS/TP",
         {kMstp, text("BACnet_Master_Ser_Max_Master", "300")},
         kMsgWraps,
         "BACnet_Master_Ser_Max_Master",
         "would get 44"},
        {"the send time this model hides", {text("MQTT_ASync_Send_Time", "-1")}, 0, "", ""},
        {"Station addresses disabled by Wi-Fi DHCP",
         {kStation, tick("Eth_Conn_DHCP_WiFi"), text("WiFi_IP2_IP1", "300")},
         0,
         "",
         ""},
    };
    // Each case reads freshly edited values through imageValueProblems; warnings are tested
    // separately below. The paired cases show that the same bad text passes while the window hides
    // its box.
    for (const Case& c : cases) expectFirst(c, imageValueProblems(edited(c.edits)));
}

// Warnings never block saving: each case must yield only non-error problems, and only while the
// boxes involved are in use.
TEST(ParGenImage, WarningsAboutValuesThatLookWrong) {
    const Case cases[] = {
        {"the new values", {}, 0, "", ""},
        {"mask with a gap", {text("Ethernet_SM2", "0")}, kMsgMaskNotContiguous, "Ethernet_SM1", "255.0.255.0"},
        {"mask 255.255.255.254 is contiguous", {text("Ethernet_SM4", "254")}, 0, "", ""},
        {"mask of a cable address from DHCP", {tick("Eth_Conn_DHCP_Cable"), text("Ethernet_SM2", "0")}, 0, "", ""},
        {"gateway outside the subnet",
         {tick("Ethernet_EN_GAT"), text("Ethernet_GAT3", "1")},
         kMsgGatewayOutside,
         "Ethernet_GAT1",
         "192.168.1.1"},
        {"gateway outside but not used", {text("Ethernet_GAT3", "1")}, 0, "", ""},
        {"BACnet/IP gateway outside",
         {tick("BACnet_Master_EN_GAT"), text("BACnet_Master_GAT1", "10")},
         kMsgGatewayOutside,
         "BACnet_Master_GAT1",
         ""},
        {"BACnet/IP mask under MS/TP", {kMstp, text("BACnet_Master_SM3", "0")}, 0, "", ""},
        {"MQTT port 0", {text("MQTT_Server_Port", "0")}, kMsgPortZero, "MQTT_Server_Port", ""},
        {"BACnet port 0", {text("BACnet_Master_Port", "0")}, kMsgPortZero, "BACnet_Master_Port", ""},
        {"Wi-Fi unused by the device type", {text("WiFi_SM2", "0"), tick("WiFi_EN_Gateway")}, 0, "", ""},
        {"access point gateway", {kWiFi, tick("WiFi_EN_Gateway")}, kMsgAccessPointGateway, "WiFi_EN_Gateway", ""},
        {"station gateway outside",
         {kWiFi, kStation, tick("WiFi_EN_Gateway"), text("WiFi_GAT2", "0")},
         kMsgGatewayOutside,
         "WiFi_GAT1",
         ""},
        {"DHCP server mask",
         {kWiFi, tick("WiFi_EN_DHCP"), text("WiFi_DHCP_SM3", "1")},
         kMsgMaskNotContiguous,
         "WiFi_DHCP_SM1",
         ""},
    };
    // expectFirst sees only the first warning, so the inner loop computes the list again and
    // checks that every warning the edits raise is a non-error.
    for (const Case& c : cases) {
        expectFirst(c, parGenWarnings(edited(c.edits)));
        for (const Problem& p : parGenWarnings(edited(c.edits))) EXPECT_FALSE(p.isError()) << c.what;
    }
}

// Every problem is listed, each box once, rules first.
TEST(ParGenImage, ProblemsListEveryFieldOnce) {
    // Four faults of three kinds: two address octets out of range, a keep-alive that is not a
    // number, and a mask with a gap. The expected order puts the two octet faults first, named by
    // their E_ control, then the image value and then the warning, both named by element.
    const ParGenValues v = edited({text("Ethernet_IP1", "300"), text("Ethernet_IP2", "-1"),
                                   text("MQTT_Keep_Alive", "x"), text("Ethernet_SM2", "0")});
    const Problems all = parGenProblems(v);
    std::vector<std::string> fields;
    for (const Problem& p : all) fields.push_back(p.field);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"E_Ethernet_IP1", "E_Ethernet_IP2", "MQTT_Keep_Alive", "Ethernet_SM1"}));
    // The mask warning, from the last stage, ends the list.
    EXPECT_EQ(all.back().severity, Severity::Warning);
    EXPECT_EQ(firstError(all)->messageRow, 576);
}

// OK puts warnings to the user: No keeps the window open on the field, Yes saves.
TEST(ParGenImage, OkAsksAboutWarnings) {
    // A fresh empty folder, so the Par_Gen file does not exist until ok() saves it, which the
    // existence checks below rely on.
    TempDir dir;
    const ProjectFiles files(dir.path());
    ParGenEditor e;
    e.show(files.parGen());
    // Port 0 raises only a warning, which ok() puts to the user as a question instead of refusing
    // outright.
    e.values.setText("MQTT_Server_Port", "0");
    ScriptedDialogs dialogs;
    // The first question is answered No.
    dialogs.answers = {false};
    // A declined save leaves saved false and returns a refusal naming the field the window goes
    // back to.
    const auto declined = e.ok(files.parGen(), dialogs);
    EXPECT_FALSE(declined.saved);
    ASSERT_TRUE(declined.refusal);
    EXPECT_EQ(declined.refusal->field, "MQTT_Server_Port");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
    // The question is the warning text, a blank line and the save prompt.
    EXPECT_EQ(dialogs.shown[0].text, "Warning!! MQTT_Server_Port is 0: no connection can be made to port 0\n\n"
                                     "Save anyway?");
    // Declining writes nothing.
    EXPECT_FALSE(std::filesystem::exists(files.parGen()));

    EXPECT_TRUE(e.ok(files.parGen(), dialogs).saved); // the script answers Yes now
    EXPECT_TRUE(std::filesystem::exists(files.parGen()));

    // An error is refused without a question.
    e.values.setText("MQTT_Server_Port", "70000");
    // A fresh dialog script, so the count below holds only what this call shows.
    ScriptedDialogs errors;
    // 70000 wraps in a 16-bit port, which is an error: ok() shows it once as an error box, asks
    // nothing and does not save.
    EXPECT_FALSE(e.ok(files.parGen(), errors).saved);
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0].kind, ScriptedDialogs::Kind::Error);
}

// The image's reading of each kind of element.
TEST(ParGenImage, ReadingThroughTheElementRows) {
    ParGenValues v = newParGenValues();
    std::vector<ImageRead> reads;
    // The optional list records each element the read consults, by its index in parGenElements();
    // the loop below checks it for repeats.
    ParGenImage p = readParGenImage(ParGenTexts::fromValues(v), &reads);
    EXPECT_EQ(p.serverPort, 1883);
    EXPECT_EQ(p.ntpPollTime, 1000);
    EXPECT_EQ(p.deviceName, "devicename1");
    EXPECT_EQ(p.ipAddress, (Octets{192, 168, 0, 10}));
    // The new project leaves the Ethernet gateway unticked, so the image carries kNoGateway, not
    // the typed octets.
    EXPECT_EQ(p.gateway, kNoGateway);
    EXPECT_EQ(p.maxClients, 1);
    // Five CRLF-ended lines, then a NUL. The NUL is appended as a char because a std::string built
    // from a literal stops at the first NUL.
    EXPECT_EQ(p.modemText, std::string("PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n") + '\0');
    // Read once each, and only what the image takes: no MS/TP instance
    // under BACnet/IP, no second Wi-Fi address for an access point.
    std::vector<bool> seen(parGenElements().size(), false);
    // A second read of an element fails with that element's name.
    for (const ImageRead& r : reads) {
        EXPECT_FALSE(seen[r.element]) << parGenElements()[r.element].name;
        seen[r.element] = true;
    }
    // With these values, elements the current choices make irrelevant are not read and neither is
    // the device type list. The lease time is read even though the DHCP server is off, while the
    // check above skips it then.
    EXPECT_FALSE(seen[elementIndex("BACnet_Master_Ser_Dev_Instance")]);
    EXPECT_FALSE(seen[elementIndex("WiFi_IP2_IP1")]);
    EXPECT_FALSE(seen[elementIndex("Select_Device")]);
    EXPECT_TRUE(seen[elementIndex("WiFi_Lease_Time")]);

    // A file without the elements: the image's own defaults.
    const ParGenImage empty = readParGenImage(ParGenTexts::fromXml(pugi::xml_node()));
    EXPECT_EQ(empty.ipAddress, (Octets{192, 168, 0, 5}));
    EXPECT_EQ(empty.secondaryDns, (Octets{0, 0, 0, 0})); // DNS off
    EXPECT_EQ(empty.maxClients, 10);
    EXPECT_EQ(empty.asyncSendTime, 10);
    EXPECT_EQ(empty.keepAlive, 0);
    // Flags the image reads as numbers, a flag set unless "0".
    pugi::xml_document doc;
    // Three flag texts: "-1" and "x" are not "0", so both count as set; "01" would count as set
    // too.
    doc.load_string("<Par_Gen><MQTT_Clean_Session>-1</MQTT_Clean_Session><BACnet_Master_EN_GAT>x"
                    "</BACnet_Master_EN_GAT><WiFi_EN_Gateway>01</WiFi_EN_Gateway></Par_Gen>");
    const ParGenImage odd = readParGenImage(ParGenTexts::fromXml(doc.first_child()));
    // The clean-session flag is held as the number −1, and cut to a one-byte field it becomes 255.
    EXPECT_EQ(cutToField(odd.cleanSession, 1), 255);
    EXPECT_EQ(odd.gateway, (Octets{192, 168, 0, 1}));
    EXPECT_EQ(odd.wifiGateway, (Octets{0, 0, 0, 0})); // an access point, whatever the flag
}
