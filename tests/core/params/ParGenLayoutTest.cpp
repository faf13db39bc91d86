/*
 * Tests how Move_GroupBoxs turns parameter values, and optionally the user's panel expansion, into
 * a Layout. The Layout gives, for each panel, the rows shown in order and whether the panel is
 * expanded and enabled, and for each control whether it is visible, whether it is editable and
 * which switch disabled it, plus captions and buttons. Each test builds values from
 * newParGenValues, sets a few controls by name, lays them out and compares the result; setting a
 * choice back gives back the earlier rows. The static tables panelRows, rowById and panelButtons
 * are checked for placing each stored value once, and nextOctetBox, changesLayout and panelTitle
 * are pinned by example.
 */
#include "params/ParGenLayout.hpp"
#include "lang/StringTable.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace tessivor::params;

namespace {

using Rows = std::vector<std::string>;

// The BACnet/IP rows shown under the new project's master type. The first two, the type list and
// the note, are shared with MS/TP, which is why one test skips them with begin() + 2.
const Rows kBACnetIpRows = {"L_BACnet_Master_Type",
                            "L_BACnet_Master_Note",
                            "L_BACnet_IP_Master_IP",
                            "L_BACnet_IP_Master_SM",
                            "CB_BACnet_IP_Master_GAT",
                            "L_BACnet_IP_Master_Port",
                            "L_BACnet_IP_Master_Device_Name",
                            "L_BACnet_IP_Master_Device_Identifier",
                            "L_BACnet_IP_Master_TimeOut_Polling"};

// Every control of the rows, visible or not.
std::vector<std::string> controlsOf(const Rows& ids) {
    // Goes through rowById, which throws std::out_of_range for an id that is not a row, so a wrong
    // id ends the test with an exception.
    std::vector<std::string> out;
    for (const std::string& id : ids)
        for (const std::string& c : rowById(id).controls) out.push_back(c);
    return out;
}

// Checks each control on its own, so a failure names the control.
void expectEnabled(const Layout& l, const std::vector<std::string>& controls, bool enabled) {
    for (const std::string& c : controls) EXPECT_EQ(l.control(c).enabled, enabled) << c;
}

} // namespace

TEST(ParGenLayout, RowsOfTheNewProject) {
    // The new values mean BACnet/IP, a device without Wi-Fi and every switch off. Rows whose
    // switch only disables them, such as DNS and the gateways, stay listed; rows that a choice
    // shows, such as the Will, the TLS details and the second SIM, are left out.
    const Layout l = Move_GroupBoxs(newParGenValues());
    EXPECT_EQ(l.panel(Panel::SelectDevice).rows, Rows{"L_Select_Device_Device"});
    EXPECT_EQ(l.panel(Panel::EthernetConnection).rows,
              (Rows{"L_EthConn_Device_Name", "CB_EthConn_En_DHCP_Cable", "CB_EthConn_En_DHCP_WiFi",
                    "CB_EthConn_Enable_DNS", "L_EthConn_Primary_DNS", "L_EthConn_Secondary_DNS"}));
    EXPECT_EQ(l.panel(Panel::BACnetMaster).rows, kBACnetIpRows);
    EXPECT_EQ(l.panel(Panel::MQTT).rows,
              (Rows{"L_MQTT_Server", "L_MQTT_Server_Port", "L_MQTT_Client_ID", "L_MQTT_Keep_Alive",
                    "CB_MQTT_Clean_Session", "CB_MQTT_WillFlag", "CB_MQTT_PublishTopicConnection", "L_MQTT_Username",
                    "L_MQTT_Password", "CB_MQTT_Single_Subsribe_for_Topics"}));
    EXPECT_EQ(l.panel(Panel::Ethernet).rows,
              (Rows{"L_Ethernet_Note", "L_Ethernet_IP", "L_Ethernet_SM", "CB_Ethernet_En_GAT"}));
    EXPECT_EQ(l.panel(Panel::TLS).rows, Rows{"CB_TLS_Enable"});
    EXPECT_EQ(l.panel(Panel::NTP).rows, (Rows{"L_NTP_Server_URL", "L_NTP_Poll_Time"}));
    EXPECT_EQ(l.panel(Panel::GSM).rows,
              (Rows{"L_GSM_GPRS_PIN", "L_GSM_GPRS_APN", "L_GSM_GPRS_AuthType", "L_GSM_GPRS_UserName",
                    "L_GSM_GPRS_Password", "CB_GSM_GPRS_En_Second_SIM"}));
    // Shown rows make their controls visible, and only those.
    EXPECT_TRUE(l.control("E_Ethernet_GAT4").visible);
    // The MS/TP baud rate control belongs to a row not listed under BACnet/IP, so it is hidden.
    EXPECT_FALSE(l.control("CB_BACnet_MSTP_Master_Baudrate").visible);
    // DNS and the gateways are switched off: their boxes are shown, not editable.
    EXPECT_FALSE(l.shownAndEnabled("E_EthConn_Pri_DNS_IP1"));
    // The gateway boxes are shown but not editable while their switch is off; the switch itself
    // stays editable so the user can turn them on.
    EXPECT_FALSE(l.shownAndEnabled("E_Ethernet_GAT4"));
    EXPECT_TRUE(l.shownAndEnabled("CB_Ethernet_En_GAT"));
}

// Each control may sit in only one row across all panels; set::insert returns false in second on a
// repeat. Then every stored element must have its control placed somewhere, so no value is stored
// without a box to edit it.
TEST(ParGenLayout, EveryStoredValueHasItsControlInARow) {
    std::set<std::string> placed;
    for (const PanelInfo& p : panelInfos())
        for (const Row& r : panelRows(p.panel))
            for (const std::string& c : r.controls) EXPECT_TRUE(placed.insert(c).second) << "twice: " << c;
    for (const Element& e : parGenElements()) EXPECT_TRUE(placed.count(e.control)) << e.control;
}

TEST(ParGenLayout, BACnetMstpTakesThePlaceOfTheIpRows) {
    ParGenValues v = newParGenValues();
    v.setIndex("CB_BACnet_Master_Type", 1);
    const Layout l = Move_GroupBoxs(v);
    EXPECT_EQ(
        l.panel(Panel::BACnetMaster).rows,
        (Rows{"L_BACnet_Master_Type", "L_BACnet_Master_Note", "L_BACnet_MSTP_Master_Baudrate", "L_BACnet_MSTP_Master_Parity",
              "L_BACnet_MSTP_Master_Device_Name", "L_BACnet_MSTP_Master_MAC_Address", "L_BACnet_MSTP_Master_Max_Master",
              "L_BACnet_MSTP_Master_Max_Info_Frame", "L_BACnet_MSTP_Master_Device_Instance"}));
    // Every control of the IP-only rows, from the third row on, must be hidden, not just dropped
    // from the row list.
    for (const std::string& c : controlsOf({kBACnetIpRows.begin() + 2, kBACnetIpRows.end()}))
        EXPECT_FALSE(l.control(c).visible) << c;
    EXPECT_TRUE(l.control("E_BACnet_MSTP_Master_Device_Instance").visible);

    // Setting the type back restores the IP rows, so nothing of the MS/TP layout remains.
    v.setIndex("CB_BACnet_Master_Type", 0);
    EXPECT_EQ(Move_GroupBoxs(v).panel(Panel::BACnetMaster).rows, kBACnetIpRows);
}

TEST(ParGenLayout, DhcpOnTheCableDisablesEthernetAndBACnetAddresses) {
    ParGenValues v = newParGenValues();
    // Both gateways are ticked first, so their boxes would be enabled but for DHCP; the test then
    // shows DHCP overriding them.
    v.setChecked("CB_Ethernet_En_GAT", true);
    v.setChecked("CB_BACnet_IP_Master_GAT", true);
    v.setChecked("CB_EthConn_En_DHCP_Cable", true);
    const Layout l = Move_GroupBoxs(v);
    const std::vector<std::string> addressInputs = {
        "E_Ethernet_IP1",         "E_Ethernet_SM4",         "CB_Ethernet_En_GAT",      "E_Ethernet_GAT2",
        "E_BACnet_IP_Master_IP1", "E_BACnet_IP_Master_SM3", "CB_BACnet_IP_Master_GAT", "E_BACnet_IP_Master_GAT4"};
    expectEnabled(l, addressInputs, false);
    // Each of these reports the DHCP box as its reason, the gateway switches included.
    for (const std::string& c : addressInputs) EXPECT_EQ(l.control(c).disabledBy, "CB_EthConn_En_DHCP_Cable") << c;
    // Rows stay shown; the other BACnet/IP boxes stay editable.
    EXPECT_EQ(l.panel(Panel::BACnetMaster).rows, kBACnetIpRows);
    // Only the addresses come from DHCP: the port and the device name stay editable.
    expectEnabled(l, {"E_BACnet_IP_Master_Port", "E_BACnet_IP_Master_Device_Name"}, true);

    v.setChecked("CB_EthConn_En_DHCP_Cable", false);
    // Unticking DHCP with both gateways still ticked enables every input again, the gateway octets
    // included.
    expectEnabled(Move_GroupBoxs(v), addressInputs, true);
}

// A box that is switched off is shown but not editable, and says which
// check box switched it off; DHCP on the cable outranks the gateway's own box.
TEST(ParGenLayout, SwitchedOffBoxesNameTheirSwitch) {
    // box is the control checked and switchBox the check box that enables it; each case is checked
    // first with the switch off, then on.
    struct Case {
        const char* box;
        const char* switchBox;
        bool dhcpCable;
        std::string disabledBy;   // switched off
        std::string onDisabledBy; // switched on ("": enabled)
    };
    const std::string dhcp = "CB_EthConn_En_DHCP_Cable";
    // The gateway cases with DHCP on the cable keep naming DHCP even once their own switch is on.
    // The Wi-Fi gateway is checked under the new project's device type, which has no Wi-Fi.
    const Case cases[] = {
        {"E_EthConn_Pri_DNS_IP1", "CB_EthConn_Enable_DNS", false, "CB_EthConn_Enable_DNS", ""},
        // DNS servers are typed whether the address comes from DHCP or not.
        {"E_EthConn_Sec_DNS_IP4", "CB_EthConn_Enable_DNS", true, "CB_EthConn_Enable_DNS", ""},
        {"E_Ethernet_GAT1", "CB_Ethernet_En_GAT", false, "CB_Ethernet_En_GAT", ""},
        {"E_Ethernet_GAT3", "CB_Ethernet_En_GAT", true, dhcp, dhcp},
        {"E_BACnet_IP_Master_GAT4", "CB_BACnet_IP_Master_GAT", false, "CB_BACnet_IP_Master_GAT", ""},
        {"E_BACnet_IP_Master_GAT2", "CB_BACnet_IP_Master_GAT", true, dhcp, dhcp},
        {"E_WiFi2_IP1_GAT1", "CB_WiFi2_IP1_En_GAT", false, "CB_WiFi2_IP1_En_GAT", ""},
    };
    // Fresh values for each case, so a switch ticked in one case does not carry into the next.
    for (const Case& c : cases) {
        ParGenValues v = newParGenValues();
        v.setChecked("CB_EthConn_En_DHCP_Cable", c.dhcpCable);
        EXPECT_EQ(Move_GroupBoxs(v).control(c.box).disabledBy, c.disabledBy) << c.box;
        // All these switches are off in the new values, so every box starts disabled.
        EXPECT_FALSE(Move_GroupBoxs(v).control(c.box).enabled) << c.box;
        v.setChecked(c.switchBox, true);
        const ControlState on = Move_GroupBoxs(v).control(c.box);
        // A box is enabled exactly when no reason is expected.
        EXPECT_EQ(on.enabled, c.onDisabledBy.empty()) << c.box;
        EXPECT_EQ(on.disabledBy, c.onDisabledBy) << c.box;
    }
    // Ticking a switch lays the window out again.
    for (const char* s : {"CB_EthConn_Enable_DNS", "CB_Ethernet_En_GAT", "CB_BACnet_IP_Master_GAT",
                          "CB_WiFi2_IP1_En_GAT", "CB_WiFi2_IP2_En_GAT"})
        EXPECT_TRUE(changesLayout(s)) << s;
}

// The address blocks say which interface they set; the words follow the
// BACnet master type.
TEST(ParGenLayout, AddressNotesFollowTheMasterType) {
    ParGenValues v = newParGenValues();
    Layout l = Move_GroupBoxs(v);
    EXPECT_EQ(l.captions.at("L_BACnet_Master_Note"), "Sets the Ethernet cable interface's address for BACnet/IP");
    EXPECT_EQ(l.captions.at("L_Ethernet_Note"), "Sets the Ethernet cable interface's address for MQTT");
    v.setIndex("CB_BACnet_Master_Type", 1);
    // With the IP address rows gone, the MS/TP wording points to panel 5 for the cable address.
    l = Move_GroupBoxs(v);
    EXPECT_EQ(l.captions.at("L_BACnet_Master_Note"),
              "BACnet MS/TP: the Ethernet cable interface's address is set in 5. Ethernet");
    EXPECT_EQ(l.captions.at("L_Ethernet_Note"), "Sets the Ethernet cable interface's only address (BACnet MS/TP)");
    // The Ethernet note is the panel's first line, index 0.
    EXPECT_EQ(l.panel(Panel::Ethernet).lineOf("L_Ethernet_Note"), 0);
}

TEST(ParGenLayout, WiFiAccessPointRowsFollowSecurityAndDhcpServer) {
    ParGenValues v = newParGenValues();
    // Device type 1 is the Wi-Fi device; the Wi-Fi type stays at index 0, the access point.
    v.setIndex("CB_Select_Device_Device", 1);
    const Rows unsecured = {"L_WiFi2_Type",        "L_WiFi2_IP1_IP",     "L_WiFi2_IP1_SM",
                            "CB_WiFi2_IP1_En_GAT", "L_WiFi2_SSID",       "L_WiFi2_Secure_Type",
                            "CB_WiFi2_En_DHCP",    "L_WiFi2_Max_Client", "L_WiFi2_Channel"};
    // Unsecured and without its DHCP server, the access point shows neither the password nor the
    // DHCP server rows.
    EXPECT_EQ(Move_GroupBoxs(v).panel(Panel::WiFi).rows, unsecured);
    EXPECT_FALSE(Move_GroupBoxs(v).control("E_WiFi2_Password").visible);

    v.setIndex("CB_WiFi2_Secure_Type", 1); // WPA: the password stands between Secure Type and Enable DHCP
    // The DHCP server rows, first address, mask and lease time, follow the Enable DHCP box.
    v.setChecked("CB_WiFi2_En_DHCP", true);
    EXPECT_EQ(Move_GroupBoxs(v).panel(Panel::WiFi).rows,
              (Rows{"L_WiFi2_Type", "L_WiFi2_IP1_IP", "L_WiFi2_IP1_SM", "CB_WiFi2_IP1_En_GAT", "L_WiFi2_SSID",
                    "L_WiFi2_Secure_Type", "L_WiFi2_Password", "CB_WiFi2_En_DHCP", "L_WiFi2_DHCP_First_IP",
                    "L_WiFi2_DHCP_SM", "L_WiFi2_Lease_Time", "L_WiFi2_Max_Client", "L_WiFi2_Channel"}));

    // The access point's own address is typed even with DHCP on Wi-Fi.
    v.setChecked("CB_EthConn_En_DHCP_WiFi", true);
    // Ticking the gateway makes its octets editable, so the check below shows DHCP on Wi-Fi
    // leaving the access point's whole group enabled.
    v.setChecked("CB_WiFi2_IP1_En_GAT", true);
    const Layout l = Move_GroupBoxs(v);
    expectEnabled(l, {"E_WiFi2_IP1_IP1", "E_WiFi2_IP1_SM4", "CB_WiFi2_IP1_En_GAT", "E_WiFi2_IP1_GAT1"}, true);
    // An access point has one address group: the second group and the heading of the first are
    // hidden.
    EXPECT_FALSE(l.control("E_WiFi2_IP2_IP1").visible);
    EXPECT_FALSE(l.control("L_WiFi2_IP1").visible);
}

TEST(ParGenLayout, WiFiStationShowsBothAddressGroups) {
    ParGenValues v = newParGenValues();
    // Station type, with the device type still 0, the one without Wi-Fi.
    v.setIndex("CB_WiFi2_Type", 1);
    // Secure type 2 shows the password. The station list has no secure type, DHCP server, client
    // or channel rows, so the ticked DHCP server shows nothing here.
    v.setIndex("CB_WiFi2_Secure_Type", 2);
    v.setChecked("CB_WiFi2_En_DHCP", true);
    v.setChecked("CB_WiFi2_IP1_En_GAT", true);
    v.setChecked("CB_WiFi2_IP2_En_GAT", true);
    Layout l = Move_GroupBoxs(v);
    EXPECT_EQ(l.panel(Panel::WiFi).rows, (Rows{"L_WiFi2_Type", "L_WiFi2_IP1", "L_WiFi2_IP1_IP", "L_WiFi2_IP1_SM",
                                               "CB_WiFi2_IP1_En_GAT", "L_WiFi2_IP2", "L_WiFi2_IP2_IP", "L_WiFi2_IP2_SM",
                                               "CB_WiFi2_IP2_En_GAT", "L_WiFi2_SSID", "L_WiFi2_Password"}));
    // The station's two address groups get headings naming what each address serves.
    EXPECT_EQ(l.captions.at("L_WiFi2_IP1"), "IP Address 1 - BACnet Master");
    EXPECT_EQ(l.captions.at("L_WiFi2_IP2"), "IP Address 2 - MQTT");
    EXPECT_FALSE(l.control("CB_WiFi2_Secure_Type").visible);
    EXPECT_FALSE(l.control("E_WiFi2_Lease_Time").visible);
    const std::vector<std::string> groups = {"E_WiFi2_IP1_IP1",     "E_WiFi2_IP1_SM2", "CB_WiFi2_IP1_En_GAT",
                                             "E_WiFi2_IP1_GAT3",    "E_WiFi2_IP2_IP4", "E_WiFi2_IP2_SM1",
                                             "CB_WiFi2_IP2_En_GAT", "E_WiFi2_IP2_GAT2"};
    expectEnabled(l, groups, true);

    // DHCP on Wi-Fi disables both groups, even while its own check box is
    // disabled because the device has no Wi-Fi.
    v.setChecked("CB_EthConn_En_DHCP_WiFi", true);
    l = Move_GroupBoxs(v);
    // The DHCP box is disabled because device type 0 has no Wi-Fi, yet its stored tick still
    // disables both groups.
    EXPECT_FALSE(l.control("CB_EthConn_En_DHCP_WiFi").enabled);
    expectEnabled(l, groups, false);
}

TEST(ParGenLayout, DeviceTypeStep) {
    struct Case {
        int deviceType;
        bool wifi, gsm, dhcpWiFiBox;
    };
    // Type 0 has neither Wi-Fi nor GSM, 1 is the Wi-Fi device and 2 the GSM device; only type 1
    // makes the DHCP-on-Wi-Fi box editable.
    const Case cases[] = {{0, false, false, false}, {1, true, false, true}, {2, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceType);
        ParGenValues v = newParGenValues();
        v.setIndex("CB_Select_Device_Device", c.deviceType);
        // Ticked in every case, so the box's enabled state shows that the device type alone
        // decides it.
        v.setChecked("CB_EthConn_En_DHCP_WiFi", true);
        // The user had collapsed everything.
        PanelExpansion collapsed{};
        // A value-initialised PanelExpansion, taken here as the user having collapsed every panel.
        const Layout l = Move_GroupBoxs(v, collapsed);
        // The panel of the chosen device's interface is forced open and enabled whatever the
        // user's flag; the other interface panel is closed and disabled.
        EXPECT_EQ(l.panel(Panel::WiFi).expanded, c.wifi);
        EXPECT_EQ(l.panel(Panel::WiFi).enabled, c.wifi);
        EXPECT_EQ(l.panel(Panel::GSM).expanded, c.gsm);
        EXPECT_EQ(l.panel(Panel::GSM).enabled, c.gsm);
        EXPECT_EQ(l.control("CB_EthConn_En_DHCP_WiFi").enabled, c.dhcpWiFiBox);
        // A disabled panel names the list that disables it and the item that would not.
        EXPECT_EQ(l.panel(Panel::WiFi).disabledBy, c.wifi ? "" : "CB_Select_Device_Device");
        // enablingItem is −1 for an enabled panel, otherwise the device list index that would
        // enable it: 1 for Wi-Fi, 2 for GSM.
        EXPECT_EQ(l.panel(Panel::WiFi).enablingItem, c.wifi ? -1 : 1);
        EXPECT_EQ(l.panel(Panel::GSM).enablingItem, c.gsm ? -1 : 2);
        // Other panels keep the user's flag and stay enabled.
        EXPECT_FALSE(l.panel(Panel::MQTT).expanded);
        // MQTT follows the collapsed flag passed in and stays enabled under all three device
        // types.
        EXPECT_TRUE(l.panel(Panel::MQTT).enabled);
        // A collapsed, disabled panel still lays out its rows.
        EXPECT_FALSE(l.panel(Panel::WiFi).rows.empty());
    }
}

TEST(ParGenLayout, ChoicesShowTheirDependentRows) {
    ParGenValues v = newParGenValues();
    v.setChecked("CB_MQTT_WillFlag", true);
    v.setChecked("CB_MQTT_PublishTopicConnection", true);
    v.setChecked("CB_TLS_Enable", true);
    v.setChecked("CB_TLS_En_Client_Auth", true);
    v.setChecked("CB_GSM_GPRS_En_Second_SIM", true);
    // With Will and connection topic ticked, each switch's rows follow it directly, ahead of
    // Username.
    const Layout l = Move_GroupBoxs(v);
    EXPECT_EQ(l.panel(Panel::MQTT).rows,
              (Rows{"L_MQTT_Server", "L_MQTT_Server_Port", "L_MQTT_Client_ID", "L_MQTT_Keep_Alive",
                    "CB_MQTT_Clean_Session", "CB_MQTT_WillFlag", "L_MQTT_Will_TopicName", "L_MQTT_Will_Message",
                    "CB_MQTT_Will_Retained", "L_MQTT_Will_QoS", "CB_MQTT_PublishTopicConnection",
                    "L_MQTT_Connection_TopicName", "L_MQTT_Connection_Message", "CB_MQTT_Connection_Retained",
                    "L_MQTT_Username", "L_MQTT_Password", "CB_MQTT_Single_Subsribe_for_Topics"}));
    // These MQTT controls stay hidden even with every MQTT choice above ticked.
    for (const char* hidden : {"E_MQTT_ASync_Send_Time", "E_MQTT_TopicDALIAns", "CB_MQTT_Enable_ReProgram",
                               "E_MQTT_Reprogram_Topic", "E_MQTT_Reproram_Value"})
        EXPECT_FALSE(l.control(hidden).visible) << hidden;
    // Client authentication brings in the certificate rows; the server authentication switch is
    // listed as a row but stays unticked.
    EXPECT_EQ(l.panel(Panel::TLS).rows,
              (Rows{"CB_TLS_Enable", "CB_TLS_En_Server_Auth", "CB_TLS_En_Client_Auth", "L_TLS_CA_Cert",
                    "L_TLS_Client_Cert", "L_TLS_Client_Cert_Key", "L_TLS_Client_Cert_Key_Pass"}));
    EXPECT_TRUE(l.control("Btn_TLS_Client_Cert_Key").visible);
    // The client key's browse button is shown with its row; the server certificate's button is not
    // shown with these choices.
    EXPECT_FALSE(l.control("Btn_TLS_Server_Cert").visible);
    // The second SIM adds six rows to the six base GSM rows, ending with the main SIM choice.
    EXPECT_EQ(l.panel(Panel::GSM).rows.size(), 12u);
    EXPECT_EQ(l.panel(Panel::GSM).rows.back(), "L_GSM_GPRS_Main_SIM");

    // Server authentication without TLS shows nothing of TLS but its switch.
    v.setChecked("CB_TLS_Enable", false);
    // With TLS off, ticking server authentication shows no rows; the panel keeps only the TLS
    // switch.
    v.setChecked("CB_TLS_En_Server_Auth", true);
    EXPECT_EQ(Move_GroupBoxs(v).panel(Panel::TLS).rows, Rows{"CB_TLS_Enable"});
}

TEST(ParGenLayout, WindowAidsAndTitles) {
    // From an address's fourth octet the focus jumps to the next group's first octet, from IP to
    // mask and from primary to secondary DNS; inside a group it steps one octet.
    EXPECT_EQ(nextOctetBox("E_Ethernet_IP4"), "E_Ethernet_SM1");
    EXPECT_EQ(nextOctetBox("E_EthConn_Pri_DNS_IP4"), "E_EthConn_Sec_DNS_IP1");
    EXPECT_EQ(nextOctetBox("E_WiFi2_DHCP_First_IP2"), "E_WiFi2_DHCP_First_IP3");
    // A gateway's last octet has no next box, and boxes that are not octets give nullopt.
    EXPECT_EQ(nextOctetBox("E_Ethernet_GAT4"), std::nullopt);
    EXPECT_EQ(nextOctetBox("E_WiFi2_IP1_GAT4"), std::nullopt);
    EXPECT_EQ(nextOctetBox("E_MQTT_Server"), std::nullopt);

    // Choices that add or remove rows report true; a check box that only stores a flag, or a text
    // box, reports false.
    EXPECT_TRUE(changesLayout("CB_WiFi2_Secure_Type"));
    EXPECT_TRUE(changesLayout("CB_GSM_GPRS_En_Second_SIM"));
    EXPECT_FALSE(changesLayout("CB_MQTT_Clean_Session"));
    EXPECT_FALSE(changesLayout("E_MQTT_Server"));

    // Panel titles carry their number, the same numbering the MS/TP note's "5. Ethernet" uses.
    EXPECT_EQ(panelTitle(Panel::SelectDevice), "1. Select Device");
    EXPECT_EQ(panelTitle(Panel::GSM), "9. GSM / GPRS / LTE");
}

// The connection test button sits on its own line under the MQTT rows,
// whatever rows the choices show; it is a button, never a value row.
TEST(ParGenLayout, BrokerCheckButtonFollowsTheLastMqttRow) {
    // There is exactly one panel button in all.
    ASSERT_EQ(panelButtons().size(), 1u);
    const PanelButton& b = panelButtons()[0];
    EXPECT_STREQ(b.name, "Btn_MQTT_Test_Connection");
    EXPECT_EQ(b.panel, Panel::MQTT);
    // Caption and hint are rows of the string table, looked up through Msg.
    EXPECT_EQ(tessivor::lang::Msg(b.captionRow), "Test Connection");
    EXPECT_EQ(tessivor::lang::Msg(b.hintRow),
              "Try the MQTT and TLS values shown in this window against the broker (nothing is saved)");
    // A button is not in the row table, so rowById throws std::out_of_range for its name.
    EXPECT_THROW(rowById(b.name), std::out_of_range);
    ParGenValues withWill = newParGenValues();
    withWill.setChecked("CB_MQTT_WillFlag", true);
    // Running the same checks with and without the Will rows shows the button moving down with the
    // rows.
    for (const ParGenValues& v : {newParGenValues(), withWill}) {
        const Layout l = Move_GroupBoxs(v);
        const PanelState& mqtt = l.panel(Panel::MQTT);
        EXPECT_EQ(mqtt.buttons, Rows{b.name});
        // Lines count from 0, so a line equal to the row count sits just after the last row.
        EXPECT_EQ(mqtt.lineOf(b.name), static_cast<int>(mqtt.rows.size()));
        // The panel has one line per row plus one for the button.
        EXPECT_EQ(mqtt.lineCount(), static_cast<int>(mqtt.rows.size()) + 1);
        EXPECT_EQ(mqtt.lineOf("L_MQTT_Server_Port"), 1);
        // lineOf gives an empty optional for a row that is not shown, so the Will topic has a line
        // only when the Will flag is ticked.
        EXPECT_EQ(mqtt.lineOf("L_MQTT_Will_TopicName").has_value(), v.checked("CB_MQTT_WillFlag"));
    }
    // TLS has no button; only MQTT carries one.
    EXPECT_TRUE(Move_GroupBoxs(newParGenValues()).panel(Panel::TLS).buttons.empty());
}
