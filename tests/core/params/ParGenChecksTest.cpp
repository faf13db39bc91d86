/*
 * Tests Controllo_Dati, which runs the rules on a set of parameter values in a fixed order and
 * returns the first refusal with its message row, field and text, or nothing when all pass. Each
 * case starts from a passing set, applies edits made by small lambda factories in the order given,
 * and expects the row of the first rule that refuses. Cases with two bad values pin down which
 * rule is checked first, and enabled boxes and the selected BACnet or Wi-Fi type decide which
 * groups are checked at all. Separate tests fix how modemText builds the modem text, how
 * textLength counts characters, and what Check_Device_Name and authTypeCode return.
 */
#include "params/ParGenChecks.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace tessivor::params;

namespace {

// New values with the poll time typed in: the smallest set that passes.
ParGenValues passing() {
    // A new set leaves the poll time empty, which the checks refuse with row 618, so it is filled
    // in here.
    ParGenValues v = newParGenValues();
    v.setText("E_NTP_Poll_Time", "60");
    return v;
}

using Edit = std::function<void(ParGenValues&)>;

// Each factory copies the control name and the value into the lambda, so the Edit can be kept and
// run later.
Edit text(const char* control, std::string value) {
    return [=](ParGenValues& v) { v.setText(control, value); };
}
Edit check(const char* control, bool on = true) {
    return [=](ParGenValues& v) { v.setChecked(control, on); };
}
Edit select(const char* control, int index) {
    return [=](ParGenValues& v) { v.setIndex(control, index); };
}

// Index 1 of the master type box selects MS/TP; with the default BACnet/IP values are checked
// instead.
const Edit kMstp = select("CB_BACnet_Master_Type", 1);
// Index 1 of the Wi-Fi type turns on the station cases, where both address groups are checked.
const Edit kStation = select("CB_WiFi2_Type", 1);

// One table row: a label for SCOPED_TRACE, the edits, and the message row expected from the
// checks.
struct Case {
    const char* what;
    std::vector<Edit> edits;
    int refusedRow; // 0: passes
};

// Fills the SIM 1 boxes so that the modem text is `length` characters long.
Edit sim1TextOfLength(std::size_t length) {
    // The PIN, user name and password take 4 + 4 + 6 = 14 characters, so the APN gets length minus
    // fixed minus 14 and the SIM 1 text comes out exactly length long; for 512 that is 512 - fixed
    // - 14 "a"s.
    return [=](ParGenValues& v) {
        // Keys and line ends of the five SIM 1 lines with an empty PIN,
        // APN, user name and password, and authentication code "0".
        const std::size_t fixed = std::string("PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n").size();
        v.setText("E_GSM_GPRS_PIN", "1234");
        v.setText("E_GSM_GPRS_UserName", "user");
        v.setText("E_GSM_GPRS_Password", "secret");
        v.setText("E_GSM_GPRS_APN", std::string(length - fixed - 14, 'a'));
    };
}

} // namespace

// Each row's edits run in list order on a fresh passing set; a later edit of the same control
// overwrites an earlier one.
TEST(ParGenChecks, RulesInOrder) {
    const Case cases[] = {
        {"the checks pass on the passing set", {}, 0},
        {"a new project needs its poll time", {text("E_NTP_Poll_Time", "")}, 618},
        {"poll time with blanks around reads as a number", {text("E_NTP_Poll_Time", " 60 ")}, 0},
        {"poll time upper bound", {text("E_NTP_Poll_Time", "10000000")}, 0},
        {"poll time above", {text("E_NTP_Poll_Time", "10000001")}, 618},
        {"poll time beyond 32 bits is not a number", {text("E_NTP_Poll_Time", "4294967356")}, 618},
        {"poll time in hex is not a number", {text("E_NTP_Poll_Time", "0x10")}, 618},

        // DNS only when enabled; secondary octet 4 has its own row
        {"DNS off", {text("E_EthConn_Sec_DNS_IP4", "256")}, 0},
        {"DNS on", {check("CB_EthConn_Enable_DNS"), text("E_EthConn_Sec_DNS_IP4", "256")}, 5186},
        {"DNS primary before secondary",
         {check("CB_EthConn_Enable_DNS"), text("E_EthConn_Sec_DNS_IP1", "-1"), text("E_EthConn_Pri_DNS_IP2", "x")},
         5180},

        // Ethernet address always, gateway only when enabled
        {"Ethernet octet 3", {text("E_Ethernet_IP3", "256")}, 578},
        {"Ethernet empty octet", {text("E_Ethernet_SM1", "")}, 580},
        {"Ethernet first octet refused first", {text("E_Ethernet_IP2", "300"), text("E_Ethernet_IP1", "300")}, 576},
        {"Ethernet before NTP", {text("E_Ethernet_SM4", "300"), text("E_NTP_Poll_Time", "")}, 583},
        {"Ethernet gateway off", {text("E_Ethernet_GAT4", "300")}, 0},
        {"Ethernet gateway on", {check("CB_Ethernet_En_GAT"), text("E_Ethernet_GAT4", "300")}, 587},
        {"Ethernet checked while DHCP on the cable",
         {check("CB_EthConn_En_DHCP_Cable"), text("E_Ethernet_IP1", "300")},
         576},

        // Wi-Fi access point, even for a device without Wi-Fi
        {"access point octet of a cable-only device", {text("E_WiFi2_IP1_IP3", "300")}, 5189},
        {"access point mask", {text("E_WiFi2_IP1_SM1", "300")}, 5191},
        {"access point gateway on", {check("CB_WiFi2_IP1_En_GAT"), text("E_WiFi2_IP1_GAT2", "300")}, 5196},
        {"access point ignores the second address", {text("E_WiFi2_IP2_IP1", "300")}, 0},
        {"lease time 0 without DHCP server", {text("E_WiFi2_Lease_Time", "0")}, 0},
        {"lease time 0 with DHCP server", {check("CB_WiFi2_En_DHCP"), text("E_WiFi2_Lease_Time", "0")}, 5207},
        {"lease time upper bound", {check("CB_WiFi2_En_DHCP"), text("E_WiFi2_Lease_Time", "99999999")}, 0},
        {"DHCP first address", {check("CB_WiFi2_En_DHCP"), text("E_WiFi2_DHCP_First_IP4", "256")}, 5202},
        {"DHCP mask", {check("CB_WiFi2_En_DHCP"), text("E_WiFi2_DHCP_SM2", "256")}, 5204},
        {"DHCP server with a DHCP Wi-Fi address",
         {check("CB_EthConn_En_DHCP_WiFi"), text("E_WiFi2_IP1_IP1", "300")},
         5187},

        // Wi-Fi station: both groups while their boxes are enabled
        {"station first address", {kStation, text("E_WiFi2_IP1_IP2", "300")}, 5209},
        {"station first gateway off", {kStation, text("E_WiFi2_IP1_GAT1", "300")}, 0},
        {"station first gateway on", {kStation, check("CB_WiFi2_IP1_En_GAT"), text("E_WiFi2_IP1_GAT1", "300")}, 5216},
        {"station second mask", {kStation, text("E_WiFi2_IP2_SM4", "300")}, 5227},
        {"station second gateway on", {kStation, check("CB_WiFi2_IP2_En_GAT"), text("E_WiFi2_IP2_GAT3", "300")}, 5230},
        {"station with DHCP skips both groups",
         {kStation, check("CB_EthConn_En_DHCP_WiFi"), text("E_WiFi2_IP1_IP1", "300"), text("E_WiFi2_IP2_IP1", "300")},
         0},
        {"station ignores the access point's DHCP server",
         {kStation, check("CB_WiFi2_En_DHCP"), text("E_WiFi2_Lease_Time", "0")},
         0},

        // BACnet/IP
        {"port 10000", {text("E_BACnet_IP_Master_Port", "10000")}, 4209},
        {"port 0", {text("E_BACnet_IP_Master_Port", "0")}, 0},
        {"port 65535", {text("E_BACnet_IP_Master_Port", "65535")}, 0},
        {"port 65536", {text("E_BACnet_IP_Master_Port", "65536")}, 4209},
        {"port empty", {text("E_BACnet_IP_Master_Port", "")}, 4209},
        {"instance 4194303", {text("E_BACnet_IP_Master_Device_Identifier", "4194303")}, 0},
        {"instance 4194304", {text("E_BACnet_IP_Master_Device_Identifier", "4194304")}, 4215},
        {"time-out above", {text("E_BACnet_IP_Master_TimeOut_Polling", "1000000001")}, 4211},
        {"name with a blank", {text("E_BACnet_IP_Master_Device_Name", "device 1")}, 4210},
        {"name with a dash", {text("E_BACnet_IP_Master_Device_Name", "device-1")}, 4210},
        {"empty name", {text("E_BACnet_IP_Master_Device_Name", "")}, 0},
        {"address while DHCP on the cable",
         {check("CB_EthConn_En_DHCP_Cable"), text("E_BACnet_IP_Master_IP4", "256")},
         4200},
        {"gateway off", {text("E_BACnet_IP_Master_GAT1", "256")}, 0},
        {"gateway on", {check("CB_BACnet_IP_Master_GAT"), text("E_BACnet_IP_Master_GAT1", "256")}, 4205},
        {"MS/TP values not checked for BACnet/IP", {text("E_BACnet_MSTP_Master_Max_Master", "0")}, 0},

        // BACnet MS/TP
        {"MS/TP instance 4194303", {kMstp, text("E_BACnet_MSTP_Master_Device_Instance", "4194303")}, 0},
        {"MS/TP instance 4194304", {kMstp, text("E_BACnet_MSTP_Master_Device_Instance", "4194304")}, 4215},
        {"max master 0", {kMstp, text("E_BACnet_MSTP_Master_Max_Master", "0")}, 4213},
        {"MAC address 0", {kMstp, text("E_BACnet_MSTP_Master_MAC_Address", "0")}, 0},
        {"MAC address 128", {kMstp, text("E_BACnet_MSTP_Master_MAC_Address", "128")}, 4212},
        {"max info frames 101", {kMstp, text("E_BACnet_MSTP_Master_Max_Info_Frame", "101")}, 4214},
        {"MS/TP name with an underscore", {kMstp, text("E_BACnet_MSTP_Master_Device_Name", "dev_1")}, 4210},
        {"BACnet/IP values not checked for MS/TP",
         {kMstp, text("E_BACnet_IP_Master_Port", "10000"), text("E_BACnet_IP_Master_IP1", "300")},
         0},
        {"MS/TP name before its MAC address",
         {kMstp, text("E_BACnet_MSTP_Master_MAC_Address", "200"), text("E_BACnet_MSTP_Master_Device_Name", "a b")},
         4210},

        // The modem text, whatever the device type
        {"modem text of 512 characters", {sim1TextOfLength(512)}, 0},
        {"modem text of 513 characters", {sim1TextOfLength(513)}, 4155},
        {"SIM 2 lines not counted while the second SIM is off",
         {sim1TextOfLength(512), text("E_GSM_GPRS_APN2", "internet")},
         0},
        {"SIM 2 lines counted with the second SIM", {sim1TextOfLength(470), check("CB_GSM_GPRS_En_Second_SIM")}, 4155},
        {"modem text is checked last", {sim1TextOfLength(600), text("E_NTP_Poll_Time", "")}, 618},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParGenValues v = passing();
        for (const Edit& e : c.edits) e(v);
        // The checks take the values by themselves; no file or dialog is involved.
        const std::optional<tessivor::Refusal> r = Controllo_Dati(v);
        if (c.refusedRow == 0) {
            // gtest only evaluates the streamed text when the expectation fails, that is when r
            // holds a refusal, so r is not dereferenced when empty.
            EXPECT_FALSE(r.has_value()) << r->messageRow << " " << r->text;
        } else {
            // ASSERT ends the whole test on failure, so the cases after it are not run.
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->messageRow, c.refusedRow) << r->text;
        }
    }
}

TEST(ParGenChecks, RefusalCarriesTheMessageText) {
    ParGenValues v = passing();
    v.setText("E_BACnet_IP_Master_Port", "10000");
    // Equality covers every field of the refusal: the row, the field name and the text among them.
    EXPECT_EQ(Controllo_Dati(v), (tessivor::Refusal{4209, "", 0, "E_BACnet_IP_Master_Port",
                                                    "Error BACnet!! PORT must be between 0 and 65535 and different "
                                                    "from 10000"}));
    // Reassigning drops the port edit, so the second refusal comes only from the Wi-Fi address.
    v = passing();
    // In station mode the second address group is checked; its octet 3 of 300 is refused with a
    // text naming "IP Address 2".
    v.setIndex("CB_WiFi2_Type", 1);
    v.setText("E_WiFi2_IP2_IP3", "300");
    EXPECT_EQ(Controllo_Dati(v)->text, "Error WiFi - IP Address 2 !! IP Address 3 must be between 0 and 255");
}

// The main-SIM line stands in the text the compiler builds when the second
// SIM is enabled, so it counts: a text cut at 512 characters would lose the
// choice of the main SIM.
TEST(ParGenChecks, MainSimLineCountsWithTheSecondSim) {
    // With the second SIM on, the text holds both SIM blocks and a closing "SIM=1" line even while
    // every box is empty.
    ParGenValues v = passing();
    v.setChecked("CB_GSM_GPRS_En_Second_SIM", true);
    const std::size_t base = modemText(v).size();
    ASSERT_EQ(base, std::string("PIN=\r\nAPN=\r\nAUTHTYPE=0\r\nUSERNAME=\r\nPASSWORD=\r\n"
                                "PIN2=\r\nAPN2=\r\nAUTHTYPE2=0\r\nUSERNAME2=\r\nPASSWORD2=\r\nSIM=1\r\n")
                        .size());
    // The APN fills the text up to exactly kModemTextMax characters, which passes; one more
    // character gives row 4155.
    v.setText("E_GSM_GPRS_APN", std::string(kModemTextMax - base, 'a'));
    EXPECT_FALSE(Controllo_Dati(v).has_value());
    v.setText("E_GSM_GPRS_APN", std::string(kModemTextMax - base + 1, 'a'));
    EXPECT_EQ(Controllo_Dati(v)->messageRow, 4155);
}

TEST(ParGenChecks, ModemTextAsTheCompilerBuildsIt) {
    // This test sets values by element names such as GSM_GPRS_PIN instead of the E_ control names
    // used above.
    ParGenValues v = passing();
    v.setText("GSM_GPRS_PIN", "1234");
    v.setText("GSM_GPRS_APN", "web.apn");
    // The authentication index goes into the text as is: index 3 gives AUTHTYPE=3.
    v.setIndex("GSM_GPRS_AUTHTYPE", 3);
    v.setText("GSM_GPRS_USERNAME", "u");
    v.setText("GSM_GPRS_PASSWORD", "p");
    EXPECT_EQ(modemText(v), "PIN=1234\r\nAPN=web.apn\r\nAUTHTYPE=3\r\nUSERNAME=u\r\nPASSWORD=p\r\n");
    v.setChecked("GSM_GPRS_ENABLE_SECOND_SIM", true);
    v.setIndex("GSM_GPRS_AUTHTYPE_2", 1);
    // The main SIM is written as index plus one: index 1 gives SIM=2.
    v.setIndex("GSM_GPRS_MAIN_SIM", 1);
    v.setText("GSM_GPRS_APN_2", "apn2");
    EXPECT_EQ(modemText(v), "PIN=1234\r\nAPN=web.apn\r\nAUTHTYPE=3\r\nUSERNAME=u\r\nPASSWORD=p\r\n"
                            "PIN2=\r\nAPN2=apn2\r\nAUTHTYPE2=1\r\nUSERNAME2=\r\nPASSWORD2=\r\nSIM=2\r\n");
}

// The count matches UTF-16 units: every character up to U+FFFF counts 1 and anything beyond counts
// 2.
TEST(ParGenChecks, LengthCountsCharactersNotBytes) {
    EXPECT_EQ(textLength(""), 0u);
    EXPECT_EQ(textLength("abc"), 3u);
    // Five bytes make two characters, since "ä" takes two bytes and "€" three.
    EXPECT_EQ(textLength("\xC3\xA4\xE2\x82\xAC"), 2u); // ä €
    // One four-byte character counts 2.
    EXPECT_EQ(textLength("\xF0\x9F\x94\x91"), 2u);     // beyond U+FFFF: a surrogate pair

    // 511 ASCII characters and one "€" (3 bytes) make 512 characters: accepted.
    ParGenValues v = passing();
    // With the second SIM off, the modem text of a passing set is only the SIM 1 block with empty
    // values.
    const std::size_t fixed = modemText(v).size();
    // The string is kModemTextMax - fixed - 1 ASCII characters plus one "€", so the text is
    // exactly kModemTextMax characters but two bytes longer.
    v.setText("E_GSM_GPRS_APN", std::string(kModemTextMax - fixed - 1, 'a') + "\xE2\x82\xAC");
    EXPECT_FALSE(Controllo_Dati(v).has_value());
}

// Check_Device_Name returns true for a name it refuses: ASCII letters and digits pass, and so does
// the empty name.
TEST(ParGenChecks, DeviceNameAndAuthenticationCode) {
    EXPECT_FALSE(Check_Device_Name(""));
    EXPECT_FALSE(Check_Device_Name("devicename1"));
    EXPECT_FALSE(Check_Device_Name("Device9"));
    // Blanks, dashes, underscores, dots and non-ASCII letters are each refused, wherever they
    // stand in the name.
    for (const char* bad : {"device name", "a-b", "a_b", "a.b", "d\xC3\xA9vice", " x"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(Check_Device_Name(bad));
    }
    // The code is found whatever the case of the words; an unknown text such as "PAP/CHAP" maps to
    // '0', like "None".
    EXPECT_EQ(authTypeCode("None"), '0');
    EXPECT_EQ(authTypeCode("pap"), '1');
    EXPECT_EQ(authTypeCode("CHAP"), '2');
    EXPECT_EQ(authTypeCode("Pap Or Chap"), '3');
    EXPECT_EQ(authTypeCode("PAP/CHAP"), '0');
}
