/*
 * Builds the communication parameters window's layout from the current ParGen values: which rows
 * each panel shows and in what order, which controls are visible or disabled and for what reason,
 * the captions of the note labels, and which panels are enabled. A static table lists every
 * panel's rows with their controls. Move_GroupBoxs first creates a default ControlState for every
 * control in that table. It then runs one PanelPass per panel, which appends the rows it shows to
 * that panel's state and records disable reasons, and finishes by deciding the Wi-Fi and GSM
 * panels from the device type. changesLayout names the choices after which the layout must be
 * built again, and the octet chains give the order in which address boxes follow one another.
 */
#include "params/ParGenLayout.hpp"

#include "lang/StringTable.hpp"

#include <stdexcept>
#include <utility>

namespace tessivor::params {

namespace {

// Entry i must describe the panel whose value is i, because panelTitle indexes this array by the
// cast panel value. For example, the entry at index 3 gets the title "4. " followed by the text of
// its message row.
constexpr PanelInfo kPanels[kPanelCount] = {
    {Panel::SelectDevice, "CP_Select_Device", 4247},
    {Panel::EthernetConnection, "CP_Ethernet_Connection", 4250},
    {Panel::BACnetMaster, "CP_BACnet_Master", 4156},
    {Panel::MQTT, "CP_MQTT", 428},
    {Panel::Ethernet, "CP_Ethernet", 455},
    {Panel::TLS, "CP_TLS", 554},
    {Panel::NTP, "CP_NTP", 569},
    {Panel::WiFi, "CP_WiFi2", 478},
    {Panel::GSM, "CP_GSM_GPRS", 4150},
};

// Returned by panelButtons. Move_GroupBoxs places this button's id after the MQTT panel's shown
// rows, so lineOf numbers it after them.
constexpr PanelButton kButtons[] = {
    // Tries the MQTT and TLS values shown in the window against the broker.
    {"Btn_MQTT_Test_Connection", Panel::MQTT, 2400, 2502},
};

// Device types of CB_Select_Device_Device.
constexpr int kDeviceWiFi = 1;
// Compared with the selected index of CB_Select_Device_Device. Index 1 enables only the Wi-Fi
// panel, index 2 only the GSM panel, and any other index (0, say) leaves both disabled.
constexpr int kDeviceMobile = 2;

// Appends 1 to 4 to the prefix, so "E_Ethernet_IP" gives E_Ethernet_IP1 through E_Ethernet_IP4.
std::vector<std::string> fourOctets(const std::string& prefix) {
    return {prefix + "1", prefix + "2", prefix + "3", prefix + "4"};
}

// A label (or check box) followed by the four octet boxes of an address.
Row octetRow(const std::string& lead, const std::string& boxPrefix) {
    // The lead is both the row's id and its first control, so rowById(lead) finds the row and the
    // lead takes part in showing and disabling. For octetRow("CB_Ethernet_En_GAT",
    // "E_Ethernet_GAT"), the controls are the check box followed by E_Ethernet_GAT1..4.
    Row row{lead, {lead}};
    for (std::string& box : fourOctets(boxPrefix)) row.controls.push_back(std::move(box));
    return row;
}

// A label and one input, or a lone check box.
Row line(const std::string& lead, std::vector<std::string> rest = {}) {
    // Controls keep their given order after the lead. With no rest, the row's only control is the
    // lead itself, which is how a lone check box becomes a row.
    Row row{lead, {lead}};
    for (std::string& c : rest) row.controls.push_back(std::move(c));
    return row;
}

using RowTable = std::array<std::vector<Row>, kPanelCount>;

// Built once, on the first call, and indexed by the cast Panel value. Each panel's vector is its
// full row order, and Move_GroupBoxs decides which of these rows are shown. Row ids must be unique
// across all panels, because rowById returns the first match.
const RowTable& rowTable() {
    static const RowTable rows = [] {
        RowTable t;
        t[static_cast<std::size_t>(Panel::SelectDevice)] = {
            line("L_Select_Device_Device", {"CB_Select_Device_Device"}),
        };
        t[static_cast<std::size_t>(Panel::EthernetConnection)] = {
            line("L_EthConn_Device_Name", {"E_EthConn_Device_Name"}),
            line("CB_EthConn_En_DHCP_Cable"),
            line("CB_EthConn_En_DHCP_WiFi"),
            line("CB_EthConn_Enable_DNS"),
            octetRow("L_EthConn_Primary_DNS", "E_EthConn_Pri_DNS_IP"),
            octetRow("L_EthConn_Secondary_DNS", "E_EthConn_Sec_DNS_IP"),
        };
        // Holds both the BACnet/IP and the MS/TP rows. Move_GroupBoxs shows one set or the other
        // by master type, and the hidden set keeps its controls invisible.
        t[static_cast<std::size_t>(Panel::BACnetMaster)] = {
            line("L_BACnet_Master_Type", {"CB_BACnet_Master_Type"}),
            // Which interface the addresses below set (a note, no input).
            line("L_BACnet_Master_Note"),
            octetRow("L_BACnet_IP_Master_IP", "E_BACnet_IP_Master_IP"),
            octetRow("L_BACnet_IP_Master_SM", "E_BACnet_IP_Master_SM"),
            octetRow("CB_BACnet_IP_Master_GAT", "E_BACnet_IP_Master_GAT"),
            line("L_BACnet_IP_Master_Port", {"E_BACnet_IP_Master_Port"}),
            line("L_BACnet_IP_Master_Device_Name", {"E_BACnet_IP_Master_Device_Name"}),
            line("L_BACnet_IP_Master_Device_Identifier", {"E_BACnet_IP_Master_Device_Identifier"}),
            line("L_BACnet_IP_Master_TimeOut_Polling", {"E_BACnet_IP_Master_TimeOut_Polling"}),
            line("L_BACnet_MSTP_Master_Baudrate", {"CB_BACnet_MSTP_Master_Baudrate"}),
            line("L_BACnet_MSTP_Master_Parity", {"CB_BACnet_MSTP_Master_Parity"}),
            line("L_BACnet_MSTP_Master_Device_Name", {"E_BACnet_MSTP_Master_Device_Name"}),
            line("L_BACnet_MSTP_Master_MAC_Address", {"E_BACnet_MSTP_Master_MAC_Address"}),
            line("L_BACnet_MSTP_Master_Max_Master", {"E_BACnet_MSTP_Master_Max_Master"}),
            line("L_BACnet_MSTP_Master_Max_Info_Frame", {"E_BACnet_MSTP_Master_Max_Info_Frame"}),
            line("L_BACnet_MSTP_Master_Device_Instance", {"E_BACnet_MSTP_Master_Device_Instance"}),
        };
        // Move_GroupBoxs shows none of the last five rows, but it still registers a ControlState
        // for each of their controls, so lookups by those names succeed.
        t[static_cast<std::size_t>(Panel::MQTT)] = {
            line("L_MQTT_Server", {"E_MQTT_Server"}),
            line("L_MQTT_Server_Port", {"E_MQTT_Server_Port"}),
            line("L_MQTT_Client_ID", {"E_MQTT_Client_ID"}),
            line("L_MQTT_Keep_Alive", {"E_MQTT_Keep_Alive"}),
            line("CB_MQTT_Clean_Session"),
            line("CB_MQTT_WillFlag"),
            line("L_MQTT_Will_TopicName", {"E_MQTT_Will_TopicName"}),
            line("L_MQTT_Will_Message", {"E_MQTT_Will_Message"}),
            line("CB_MQTT_Will_Retained"),
            line("L_MQTT_Will_QoS", {"CB_MQTT_Will_QoS"}),
            line("CB_MQTT_PublishTopicConnection"),
            line("L_MQTT_Connection_TopicName", {"E_MQTT_Connection_TopicName"}),
            line("L_MQTT_Connection_Message", {"E_MQTT_Connection_Message"}),
            line("CB_MQTT_Connection_Retained"),
            line("L_MQTT_Username", {"E_MQTT_Username"}),
            line("L_MQTT_Password", {"E_MQTT_Password"}),
            line("CB_MQTT_Single_Subsribe_for_Topics"),
            // Never shown on this model; their values are still loaded and saved.
            line("E_MQTT_ASync_Send_Time"),
            line("E_MQTT_TopicDALIAns"),
            line("CB_MQTT_Enable_ReProgram"),
            line("E_MQTT_Reprogram_Topic"),
            line("E_MQTT_Reproram_Value"),
        };
        t[static_cast<std::size_t>(Panel::Ethernet)] = {
            line("L_Ethernet_Note"),
            octetRow("L_Ethernet_IP", "E_Ethernet_IP"),
            octetRow("L_Ethernet_SM", "E_Ethernet_SM"),
            octetRow("CB_Ethernet_En_GAT", "E_Ethernet_GAT"),
        };
        t[static_cast<std::size_t>(Panel::TLS)] = {
            line("CB_TLS_Enable"),
            line("CB_TLS_En_Server_Auth"),
            line("L_TLS_Server_Cert", {"E_TLS_Server_Cert", "Btn_TLS_Server_Cert"}),
            line("CB_TLS_En_Client_Auth"),
            line("L_TLS_CA_Cert", {"E_TLS_CA_Cert", "Btn_TLS_CA_Cert"}),
            line("L_TLS_Client_Cert", {"E_TLS_Client_Cert", "Btn_TLS_Client_Cert"}),
            line("L_TLS_Client_Cert_Key", {"E_TLS_Client_Cert_Key", "Btn_TLS_Client_Cert_Key"}),
            line("L_TLS_Client_Cert_Key_Pass", {"E_TLS_Client_Cert_Key_Pass"}),
        };
        t[static_cast<std::size_t>(Panel::NTP)] = {
            line("L_NTP_Server_URL", {"E_NTP_Server_URL"}),
            line("L_NTP_Poll_Time", {"E_NTP_Poll_Time"}),
        };
        // Lists both address groups. A station shows both, with their header labels; an access
        // point shows only the first group's three address rows, without the header.
        t[static_cast<std::size_t>(Panel::WiFi)] = {
            line("L_WiFi2_Type", {"CB_WiFi2_Type"}),
            line("L_WiFi2_IP1"),
            octetRow("L_WiFi2_IP1_IP", "E_WiFi2_IP1_IP"),
            octetRow("L_WiFi2_IP1_SM", "E_WiFi2_IP1_SM"),
            octetRow("CB_WiFi2_IP1_En_GAT", "E_WiFi2_IP1_GAT"),
            line("L_WiFi2_IP2"),
            octetRow("L_WiFi2_IP2_IP", "E_WiFi2_IP2_IP"),
            octetRow("L_WiFi2_IP2_SM", "E_WiFi2_IP2_SM"),
            octetRow("CB_WiFi2_IP2_En_GAT", "E_WiFi2_IP2_GAT"),
            line("L_WiFi2_SSID", {"E_WiFi2_SSID"}),
            line("L_WiFi2_Secure_Type", {"CB_WiFi2_Secure_Type"}),
            line("L_WiFi2_Password", {"E_WiFi2_Password"}),
            line("CB_WiFi2_En_DHCP"),
            octetRow("L_WiFi2_DHCP_First_IP", "E_WiFi2_DHCP_First_IP"),
            octetRow("L_WiFi2_DHCP_SM", "E_WiFi2_DHCP_SM"),
            line("L_WiFi2_Lease_Time", {"E_WiFi2_Lease_Time"}),
            line("L_WiFi2_Max_Client", {"CB_WiFi2_Max_Client"}),
            line("L_WiFi2_Channel", {"CB_WiFi2_Channel"}),
        };
        // Controls the second SIM's rows with the CB_GSM_GPRS_En_Second_SIM check box.
        t[static_cast<std::size_t>(Panel::GSM)] = {
            line("L_GSM_GPRS_PIN", {"E_GSM_GPRS_PIN"}),
            line("L_GSM_GPRS_APN", {"E_GSM_GPRS_APN"}),
            line("L_GSM_GPRS_AuthType", {"CB_GSM_GPRS_AuthType"}),
            line("L_GSM_GPRS_UserName", {"E_GSM_GPRS_UserName"}),
            line("L_GSM_GPRS_Password", {"E_GSM_GPRS_Password"}),
            line("CB_GSM_GPRS_En_Second_SIM"),
            line("L_GSM_GPRS_PIN2", {"E_GSM_GPRS_PIN2"}),
            line("L_GSM_GPRS_APN2", {"E_GSM_GPRS_APN2"}),
            line("L_GSM_GPRS_AuthType2", {"CB_GSM_GPRS_AuthType2"}),
            line("L_GSM_GPRS_UserName2", {"E_GSM_GPRS_UserName2"}),
            line("L_GSM_GPRS_Password2", {"E_GSM_GPRS_Password2"}),
            line("L_GSM_GPRS_Main_SIM", {"CB_GSM_GPRS_Main_SIM"}),
        };
        return t;
    }();
    return rows;
}

// Each chain joins the four boxes of each address in the given order, so the last octet of one
// address leads to the first of the next. For example, E_Ethernet_IP4 is followed by
// E_Ethernet_SM1, and E_Ethernet_GAT4 ends its chain.
const std::vector<std::vector<std::string>>& chains() {
    static const std::vector<std::vector<std::string>> c = [] {
        auto chain = [](std::initializer_list<const char*> prefixes) {
            std::vector<std::string> boxes;
            for (const char* p : prefixes)
                for (std::string& b : fourOctets(p)) boxes.push_back(std::move(b));
            return boxes;
        };
        return std::vector<std::vector<std::string>>{
            chain({"E_Ethernet_IP", "E_Ethernet_SM", "E_Ethernet_GAT"}),
            chain({"E_EthConn_Pri_DNS_IP", "E_EthConn_Sec_DNS_IP"}),
            chain({"E_WiFi2_IP1_IP", "E_WiFi2_IP1_SM", "E_WiFi2_IP1_GAT"}),
            chain({"E_WiFi2_IP2_IP", "E_WiFi2_IP2_SM", "E_WiFi2_IP2_GAT"}),
            chain({"E_WiFi2_DHCP_First_IP", "E_WiFi2_DHCP_SM"}),
            chain({"E_BACnet_IP_Master_IP", "E_BACnet_IP_Master_SM", "E_BACnet_IP_Master_GAT"}),
        };
    }();
    return c;
}

// Builds one panel's shown rows and sets the controls' states.
class PanelPass {
public:
    // Holds references into the layout, so the Layout must outlive the pass. state_ is this
    // panel's entry in layout.panels.
    PanelPass(Layout& layout, Panel panel) : layout_(layout), state_(layout.panels[static_cast<std::size_t>(panel)]) {}

    // Shows a row below the ones shown so far.
    void show(const std::string& id) {
        // Shown order is the order of show calls. rowById throws for an unknown row id, and at()
        // throws for a control that was not registered from the row table.
        state_.rows.push_back(id);
        for (const std::string& c : rowById(id).controls) layout_.controls.at(c).visible = true;
    }
    // Called with true, this simply shows a list of rows in one call.
    void showIf(bool condition, std::initializer_list<const char*> ids) {
        if (!condition) return;
        for (const char* id : ids) show(id);
    }
    // Disables `control` when `condition` holds, naming the check box or
    // list `by` whose value disables it. A control already disabled keeps
    // its first reason.
    void disableIf(const std::string& control, bool condition, const std::string& by, int enablingItem = -1) {
        // at() throws std::out_of_range for a name that Move_GroupBoxs did not register.
        ControlState& c = layout_.controls.at(control);
        // Because the first reason wins, the order of calls within a pass matters. A BACnet/IP
        // gateway octet disabled first by the DHCP-for-cable box keeps that reason even when
        // gatewayOctets later finds its check box unticked.
        if (!condition || !c.enabled) return;
        c.enabled = false;
        c.disabledBy = by;
        // -1 means no enabling item was given. The device-type check passes kDeviceWiFi here, the
        // list item that would enable the control.
        c.enablingItem = enablingItem;
    }
    // The input controls of an address row (its check box or octets, not its label).
    void disableRowIf(const std::string& id, bool condition, const std::string& by) {
        // rfind with position 0 is a prefix test, so labels are skipped. The
        // "CB_BACnet_IP_Master_GAT" row disables its check box and four octets, while
        // "L_Ethernet_IP" disables only the four octets, and a note row disables nothing.
        for (const std::string& c : rowById(id).controls)
            if (c.rfind("L_", 0) != 0) disableIf(c, condition, by);
    }
    // A gateway row: its octets are typed only while its check box is ticked.
    void gatewayOctets(const std::string& id, const ParGenValues& v) {
        // The row id must be the gateway check box: it is itself left alone, and it is named as
        // the reason for disabling its octets.
        const bool off = !v.checked(id);
        for (const std::string& c : rowById(id).controls)
            if (c != id) disableIf(c, off, id);
    }

private:
    Layout& layout_;
    PanelState& state_;
};

} // namespace

std::span<const PanelInfo> panelInfos() { return kPanels; }

std::span<const PanelButton> panelButtons() { return kButtons; }

// Shown rows come first, then buttons. With three shown rows and one button, the button's line is
// 3; an id not shown gives nullopt.
std::optional<int> PanelState::lineOf(std::string_view id) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == id) return static_cast<int>(i);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == id) return static_cast<int>(rows.size() + i);
    return std::nullopt;
}

// Numbers panels from 1, in enum order, before the message text of the panel's title row.
std::string panelTitle(Panel panel) {
    const auto i = static_cast<std::size_t>(panel);
    return std::to_string(i + 1) + ". " + lang::Msg(kPanels[i].titleRow);
}

// Returns the full row table for the panel, not the rows a layout shows.
std::span<const Row> panelRows(Panel panel) { return rowTable()[static_cast<std::size_t>(panel)]; }

// Searches every panel in table order and throws std::out_of_range when no row has this id.
const Row& rowById(std::string_view id) {
    for (const auto& rows : rowTable())
        for (const Row& r : rows)
            if (r.id == id) return r;
    throw std::out_of_range("no row \"" + std::string(id) + "\" in the communication parameters window");
}

// Unlike the non-const map lookups in PanelPass, this throws with the missing name in the message.
const ControlState& Layout::control(std::string_view name) const {
    const auto it = controls.find(name);
    if (it == controls.end()) throw std::out_of_range("no control \"" + std::string(name) + "\" in the layout");
    return it->second;
}

// Supplies the suffixes of the two Wi-Fi group captions: the first for group 1, the second for
// group 2.
std::array<std::string_view, 2> Check_Device_IP_Address_WiFi() { return {"BACnet Master", "MQTT"}; }

// Each call starts from a fresh Layout, so no state carries over from an earlier pass. The
// caller's expansion is copied for every panel, but the device-type step at the end overrides it
// for Wi-Fi and GSM.
Layout Move_GroupBoxs(const ParGenValues& v, const PanelExpansion& expanded) {
    Layout layout;
    for (const auto& rows : rowTable())
        for (const Row& r : rows)
            for (const std::string& c : r.controls) layout.controls.emplace(c, ControlState{});
    // expanded is indexed the same way as the panels, by the cast Panel value.
    for (std::size_t i = 0; i < kPanelCount; ++i) layout.panels[i].expanded = expanded[i];

    // Read once here, because the Ethernet-connection, BACnet, Wi-Fi and device-type steps below
    // all depend on these choices.
    const int deviceType = v.index("CB_Select_Device_Device");
    const bool dhcpCable = v.checked("CB_EthConn_En_DHCP_Cable");
    const bool dhcpWiFi = v.checked("CB_EthConn_En_DHCP_WiFi");

    {
        PanelPass p(layout, Panel::SelectDevice);
        p.show("L_Select_Device_Device");
    }
    {
        PanelPass p(layout, Panel::EthernetConnection);
        for (const Row& r : panelRows(Panel::EthernetConnection)) p.show(r.id);
        // Keeps its state while disabled.
        p.disableIf("CB_EthConn_En_DHCP_WiFi", deviceType != kDeviceWiFi, "CB_Select_Device_Device", kDeviceWiFi);
        // The DNS servers are typed only while DNS is enabled (the check
        // skips them otherwise).
        const bool dnsOff = !v.checked("CB_EthConn_Enable_DNS");
        // Only the DNS octets are disabled; their labels stay enabled, because disableRowIf skips
        // controls whose names start with L_.
        for (const char* id : {"L_EthConn_Primary_DNS", "L_EthConn_Secondary_DNS"})
            p.disableRowIf(id, dnsOff, "CB_EthConn_Enable_DNS");
    }
    {
        PanelPass p(layout, Panel::BACnetMaster);
        p.show("L_BACnet_Master_Type");
        p.show("L_BACnet_Master_Note");
        // Master type 0 (BACnet/IP) gets message 7400. Any other type gets message 7401 with the
        // Ethernet panel's numbered title filled in.
        layout.captions["L_BACnet_Master_Note"] = v.index("CB_BACnet_Master_Type") == 0
                                                      ? lang::Msg(7400)
                                                      : lang::say(7401, {panelTitle(Panel::Ethernet)});
        // Rows of the set not chosen are left out of rows. Their controls stay invisible, although
        // the DHCP disabling below still marks them.
        if (v.index("CB_BACnet_Master_Type") == 0) {
            p.showIf(true, {"L_BACnet_IP_Master_IP", "L_BACnet_IP_Master_SM", "CB_BACnet_IP_Master_GAT",
                            "L_BACnet_IP_Master_Port", "L_BACnet_IP_Master_Device_Name",
                            "L_BACnet_IP_Master_Device_Identifier", "L_BACnet_IP_Master_TimeOut_Polling"});
        } else {
            p.showIf(true, {"L_BACnet_MSTP_Master_Baudrate", "L_BACnet_MSTP_Master_Parity",
                            "L_BACnet_MSTP_Master_Device_Name", "L_BACnet_MSTP_Master_MAC_Address",
                            "L_BACnet_MSTP_Master_Max_Master", "L_BACnet_MSTP_Master_Max_Info_Frame",
                            "L_BACnet_MSTP_Master_Device_Instance"});
        }
        // The cable address comes from DHCP: the BACnet/IP address is not typed.
        for (const char* id : {"L_BACnet_IP_Master_IP", "L_BACnet_IP_Master_SM", "CB_BACnet_IP_Master_GAT"})
            p.disableRowIf(id, dhcpCable, "CB_EthConn_En_DHCP_Cable");
        // Runs after the DHCP loop, so with DHCP on and the gateway box unticked, the octets
        // report CB_EthConn_En_DHCP_Cable as their reason.
        p.gatewayOctets("CB_BACnet_IP_Master_GAT", v);
    }
    {
        PanelPass p(layout, Panel::MQTT);
        p.showIf(true, {"L_MQTT_Server", "L_MQTT_Server_Port", "L_MQTT_Client_ID", "L_MQTT_Keep_Alive",
                        "CB_MQTT_Clean_Session", "CB_MQTT_WillFlag"});
        // The will topic, message, retained flag and QoS appear only while the will flag is
        // ticked. The connection rows below follow their own check box the same way.
        p.showIf(v.checked("CB_MQTT_WillFlag"),
                 {"L_MQTT_Will_TopicName", "L_MQTT_Will_Message", "CB_MQTT_Will_Retained", "L_MQTT_Will_QoS"});
        p.show("CB_MQTT_PublishTopicConnection");
        p.showIf(v.checked("CB_MQTT_PublishTopicConnection"),
                 {"L_MQTT_Connection_TopicName", "L_MQTT_Connection_Message", "CB_MQTT_Connection_Retained"});
        p.showIf(true, {"L_MQTT_Username", "L_MQTT_Password", "CB_MQTT_Single_Subsribe_for_Topics"});
        // The connection test, under the last row of the panel.
        layout.panels[static_cast<std::size_t>(Panel::MQTT)].buttons.push_back("Btn_MQTT_Test_Connection");
    }
    {
        PanelPass p(layout, Panel::Ethernet);
        // With BACnet MS/TP the Ethernet address is the cable's only one.
        layout.captions["L_Ethernet_Note"] = lang::Msg(v.index("CB_BACnet_Master_Type") == 1 ? 7403 : 7402);
        // Every Ethernet row is shown. Under DHCP-for-cable the address inputs are disabled, and
        // the note row has no input to disable.
        for (const Row& r : panelRows(Panel::Ethernet)) {
            p.show(r.id);
            p.disableRowIf(r.id, dhcpCable, "CB_EthConn_En_DHCP_Cable");
        }
        // The octets keep the DHCP reason when it was already applied, as in the BACnet panel.
        p.gatewayOctets("CB_Ethernet_En_GAT", v);
    }
    {
        PanelPass p(layout, Panel::TLS);
        p.show("CB_TLS_Enable");
        // The authentication boxes appear only with TLS enabled. Each certificate row then appears
        // only under its own box: the server certificate under server authentication, the other
        // four rows under client authentication.
        if (v.checked("CB_TLS_Enable")) {
            p.show("CB_TLS_En_Server_Auth");
            p.showIf(v.checked("CB_TLS_En_Server_Auth"), {"L_TLS_Server_Cert"});
            p.show("CB_TLS_En_Client_Auth");
            p.showIf(v.checked("CB_TLS_En_Client_Auth"),
                     {"L_TLS_CA_Cert", "L_TLS_Client_Cert", "L_TLS_Client_Cert_Key", "L_TLS_Client_Cert_Key_Pass"});
        }
    }
    {
        PanelPass p(layout, Panel::NTP);
        p.showIf(true, {"L_NTP_Server_URL", "L_NTP_Poll_Time"});
    }
    {
        PanelPass p(layout, Panel::WiFi);
        const auto names = Check_Device_IP_Address_WiFi();
        layout.captions["L_WiFi2_IP1"] = lang::Msg(5105) + " - " + std::string(names[0]);
        layout.captions["L_WiFi2_IP2"] = lang::Msg(5122) + " - " + std::string(names[1]);
        const char* firstGroup[] = {"L_WiFi2_IP1_IP", "L_WiFi2_IP1_SM", "CB_WiFi2_IP1_En_GAT"};
        const char* secondGroup[] = {"L_WiFi2_IP2_IP", "L_WiFi2_IP2_SM", "CB_WiFi2_IP2_En_GAT"};
        p.show("L_WiFi2_Type");
        // Any index other than 0 is treated as a station.
        if (v.index("CB_WiFi2_Type") != 0) { // Station
            p.showIf(true,
                     {"L_WiFi2_IP1", "L_WiFi2_IP1_IP", "L_WiFi2_IP1_SM", "CB_WiFi2_IP1_En_GAT", "L_WiFi2_IP2",
                      "L_WiFi2_IP2_IP", "L_WiFi2_IP2_SM", "CB_WiFi2_IP2_En_GAT", "L_WiFi2_SSID", "L_WiFi2_Password"});
            // The Wi-Fi addresses come from DHCP: neither group is typed.
            for (const char* id : firstGroup) p.disableRowIf(id, dhcpWiFi, "CB_EthConn_En_DHCP_WiFi");
            // The first group was already handled by the line above. Each gateway call that
            // follows therefore only adds reasons to octets that DHCP-for-Wi-Fi left enabled.
            for (const char* id : secondGroup) p.disableRowIf(id, dhcpWiFi, "CB_EthConn_En_DHCP_WiFi");
            p.gatewayOctets("CB_WiFi2_IP1_En_GAT", v);
            p.gatewayOctets("CB_WiFi2_IP2_En_GAT", v);
        } else { // Access Point
            // An access point shows the security type and hides the second group and both header
            // labels. A station never shows the security type, but always shows the password.
            p.showIf(true, {"L_WiFi2_IP1_IP", "L_WiFi2_IP1_SM", "CB_WiFi2_IP1_En_GAT", "L_WiFi2_SSID",
                            "L_WiFi2_Secure_Type"});
            // Index 0 of the security list hides the password row; any other index shows it.
            p.showIf(v.index("CB_WiFi2_Secure_Type") != 0, {"L_WiFi2_Password"});
            p.show("CB_WiFi2_En_DHCP");
            // The DHCP range and lease time appear only while the access point's DHCP server box
            // is ticked. Client count and channel are always shown.
            p.showIf(v.checked("CB_WiFi2_En_DHCP"), {"L_WiFi2_DHCP_First_IP", "L_WiFi2_DHCP_SM", "L_WiFi2_Lease_Time"});
            p.showIf(true, {"L_WiFi2_Max_Client", "L_WiFi2_Channel"});
            // The access point's own address is always typed, whatever the
            // DHCP-for-Wi-Fi box says; its gateway while its box is ticked.
            p.gatewayOctets("CB_WiFi2_IP1_En_GAT", v);
        }
    }
    {
        PanelPass p(layout, Panel::GSM);
        p.showIf(true, {"L_GSM_GPRS_PIN", "L_GSM_GPRS_APN", "L_GSM_GPRS_AuthType", "L_GSM_GPRS_UserName",
                        "L_GSM_GPRS_Password", "CB_GSM_GPRS_En_Second_SIM"});
        // The second SIM's rows and the main-SIM choice appear only while the second-SIM box is
        // ticked.
        p.showIf(v.checked("CB_GSM_GPRS_En_Second_SIM"),
                 {"L_GSM_GPRS_PIN2", "L_GSM_GPRS_APN2", "L_GSM_GPRS_AuthType2", "L_GSM_GPRS_UserName2",
                  "L_GSM_GPRS_Password2", "L_GSM_GPRS_Main_SIM"});
    }

    // Device-type step: runs on every pass, so an applicable panel the user
    // collapsed opens again at the next change of a layout choice.
    PanelState& wifi = layout.panels[static_cast<std::size_t>(Panel::WiFi)];
    // Enabled and expanded are set together, so a matching panel is both enabled and open, and any
    // other is disabled and collapsed. With device type 1, Wi-Fi opens and GSM is disabled with
    // enablingItem 2; with type 0, both are disabled.
    PanelState& gsm = layout.panels[static_cast<std::size_t>(Panel::GSM)];
    for (auto [panel, type] : {std::pair{&wifi, kDeviceWiFi}, std::pair{&gsm, kDeviceMobile}}) {
        panel->enabled = panel->expanded = deviceType == type;
        if (!panel->enabled) {
            panel->disabledBy = "CB_Select_Device_Device";
            panel->enablingItem = type;
        }
    }
    return layout;
}

// Every check box or list that Move_GroupBoxs reads appears here, together with CP_MQTT. A new
// choice read there must be added here too, or changesLayout returns false for it.
bool changesLayout(std::string_view control) {
    static constexpr std::string_view kChoices[] = {
        "CB_Select_Device_Device",
        "CB_BACnet_Master_Type",
        "CB_WiFi2_Type",
        "CB_WiFi2_Secure_Type",
        "CB_EthConn_En_DHCP_Cable",
        "CB_EthConn_En_DHCP_WiFi",
        "CB_EthConn_Enable_DNS",
        "CB_BACnet_IP_Master_GAT",
        "CB_Ethernet_En_GAT",
        "CB_WiFi2_IP1_En_GAT",
        "CB_WiFi2_IP2_En_GAT",
        "CB_MQTT_WillFlag",
        "CB_MQTT_PublishTopicConnection",
        "CB_TLS_Enable",
        "CB_TLS_En_Server_Auth",
        "CB_TLS_En_Client_Auth",
        "CB_WiFi2_En_DHCP",
        "CB_GSM_GPRS_En_Second_SIM",
        "CP_MQTT",
    };
    for (std::string_view c : kChoices)
        if (c == control) return true;
    return false;
}

// Exposes the same chains that nextOctetBox walks.
std::span<const std::vector<std::string>> octetChains() { return chains(); }

// Returns the box after control in its chain. It gives nullopt for the last box of a chain and for
// a control in no chain, so E_WiFi2_DHCP_First_IP4 gives E_WiFi2_DHCP_SM1 and E_WiFi2_DHCP_SM4
// gives nullopt.
std::optional<std::string> nextOctetBox(std::string_view control) {
    for (const auto& chain : chains())
        for (std::size_t i = 0; i < chain.size(); ++i)
            if (chain[i] == control) return i + 1 < chain.size() ? std::optional(chain[i + 1]) : std::nullopt;
    return std::nullopt;
}

} // namespace tessivor::params
