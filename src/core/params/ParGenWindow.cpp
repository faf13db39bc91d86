/*
 * Supplies the Set Communication window with table data and pure helpers that sit beside the
 * editor and the layout. kTexts, kLimits and kPasswordBoxes are looked up by control name with
 * linear scans, and panelOf and rowCaption walk panelRows of every panel to find the row holding a
 * control. editBoxText judges each edit of a box by isolating the bytes the edit added and
 * applying the box's limits to those alone. disabledReason runs a fresh Move_GroupBoxs pass and
 * words the cause through disabledBy, and pasteIntoOctetBox spreads a dotted address over the four
 * octet boxes of a row using the update module's address parser.
 */
#include "params/ParGenWindow.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "params/ParGenChecks.hpp"
#include "update/BootDialog.hpp"

#include <algorithm>
#include <stdexcept>

namespace tessivor::params {

namespace {

// Rows of the texts, panel by panel; for the octet boxes the four hints of
// one address follow each other.
constexpr ControlTexts kTexts[] = {
    // 1. Select Device
    {"L_Select_Device_Device", 4248, 0},
    {"CB_Select_Device_Device", 0, 4249},
    // 2. Ethernet Connection
    {"L_EthConn_Device_Name", 4251, 0},
    {"E_EthConn_Device_Name", 0, 4252},
    {"CB_EthConn_En_DHCP_Cable", 4253, 4254},
    {"CB_EthConn_En_DHCP_WiFi", 4255, 4256},
    {"CB_EthConn_Enable_DNS", 4257, 4258},
    {"L_EthConn_Primary_DNS", 4263, 0},
    {"E_EthConn_Pri_DNS_IP1", 0, 4259},
    {"E_EthConn_Pri_DNS_IP2", 0, 4260},
    {"E_EthConn_Pri_DNS_IP3", 0, 4261},
    {"E_EthConn_Pri_DNS_IP4", 0, 4262},
    {"L_EthConn_Secondary_DNS", 4264, 0},
    {"E_EthConn_Sec_DNS_IP1", 0, 4265},
    {"E_EthConn_Sec_DNS_IP2", 0, 4266},
    {"E_EthConn_Sec_DNS_IP3", 0, 4267},
    {"E_EthConn_Sec_DNS_IP4", 0, 4268},
    // 3. BACnet Master
    {"L_BACnet_Master_Type", 4157, 0},
    {"CB_BACnet_Master_Type", 0, 4158},
    {"L_BACnet_Master_Note", 7400, 0}, // the layout words it for the master type
    {"L_BACnet_IP_Master_IP", 4159, 0},
    {"E_BACnet_IP_Master_IP1", 0, 4160},
    {"E_BACnet_IP_Master_IP2", 0, 4161},
    {"E_BACnet_IP_Master_IP3", 0, 4162},
    {"E_BACnet_IP_Master_IP4", 0, 4163},
    {"L_BACnet_IP_Master_SM", 4164, 0},
    {"E_BACnet_IP_Master_SM1", 0, 4165},
    {"E_BACnet_IP_Master_SM2", 0, 4166},
    {"E_BACnet_IP_Master_SM3", 0, 4167},
    {"E_BACnet_IP_Master_SM4", 0, 4168},
    {"CB_BACnet_IP_Master_GAT", 4169, 4170},
    {"E_BACnet_IP_Master_GAT1", 0, 4171},
    {"E_BACnet_IP_Master_GAT2", 0, 4172},
    {"E_BACnet_IP_Master_GAT3", 0, 4173},
    {"E_BACnet_IP_Master_GAT4", 0, 4174},
    {"L_BACnet_IP_Master_Port", 4175, 0},
    {"E_BACnet_IP_Master_Port", 0, 4176},
    {"L_BACnet_IP_Master_Device_Name", 4177, 0},
    {"E_BACnet_IP_Master_Device_Name", 0, 4178},
    {"L_BACnet_IP_Master_Device_Identifier", 4179, 0},
    {"E_BACnet_IP_Master_Device_Identifier", 0, 4180},
    {"L_BACnet_IP_Master_TimeOut_Polling", 4181, 0},
    {"E_BACnet_IP_Master_TimeOut_Polling", 0, 4182},
    {"L_BACnet_MSTP_Master_Baudrate", 4183, 0},
    {"CB_BACnet_MSTP_Master_Baudrate", 0, 4184},
    {"L_BACnet_MSTP_Master_Parity", 4185, 0},
    {"CB_BACnet_MSTP_Master_Parity", 0, 4186},
    {"L_BACnet_MSTP_Master_Device_Name", 4187, 0},
    {"E_BACnet_MSTP_Master_Device_Name", 0, 4188},
    {"L_BACnet_MSTP_Master_MAC_Address", 4189, 0},
    {"E_BACnet_MSTP_Master_MAC_Address", 0, 4190},
    {"L_BACnet_MSTP_Master_Max_Master", 4191, 0},
    {"E_BACnet_MSTP_Master_Max_Master", 0, 4192},
    {"L_BACnet_MSTP_Master_Max_Info_Frame", 4193, 0},
    {"E_BACnet_MSTP_Master_Max_Info_Frame", 0, 4194},
    {"L_BACnet_MSTP_Master_Device_Instance", 4195, 0},
    {"E_BACnet_MSTP_Master_Device_Instance", 0, 4196},
    // 4. MQTT
    {"L_MQTT_Server", 429, 0},
    {"E_MQTT_Server", 0, 430},
    {"L_MQTT_Server_Port", 431, 0},
    {"E_MQTT_Server_Port", 0, 432},
    {"L_MQTT_Client_ID", 433, 0},
    {"E_MQTT_Client_ID", 0, 434},
    {"L_MQTT_Keep_Alive", 435, 0},
    {"E_MQTT_Keep_Alive", 0, 436},
    {"CB_MQTT_Clean_Session", 437, 438},
    {"CB_MQTT_WillFlag", 439, 440},
    {"L_MQTT_Will_TopicName", 441, 0},
    {"E_MQTT_Will_TopicName", 0, 442},
    {"L_MQTT_Will_Message", 443, 0},
    {"E_MQTT_Will_Message", 0, 444},
    {"CB_MQTT_Will_Retained", 445, 446},
    {"L_MQTT_Will_QoS", 447, 0},
    {"CB_MQTT_Will_QoS", 0, 448},
    {"CB_MQTT_PublishTopicConnection", 4226, 4227},
    {"L_MQTT_Connection_TopicName", 4228, 0},
    {"E_MQTT_Connection_TopicName", 0, 4229},
    {"L_MQTT_Connection_Message", 4230, 0},
    {"E_MQTT_Connection_Message", 0, 4231},
    {"CB_MQTT_Connection_Retained", 4232, 4233},
    {"L_MQTT_Username", 449, 0},
    {"E_MQTT_Username", 0, 450},
    {"L_MQTT_Password", 451, 0},
    {"E_MQTT_Password", 0, 452},
    {"CB_MQTT_Single_Subsribe_for_Topics", 4269, 4270},
    // 5. Ethernet
    {"L_Ethernet_Note", 7402, 0}, // the layout words it for the master type
    {"L_Ethernet_IP", 456, 0},
    {"E_Ethernet_IP1", 0, 457},
    {"E_Ethernet_IP2", 0, 458},
    {"E_Ethernet_IP3", 0, 459},
    {"E_Ethernet_IP4", 0, 460},
    {"L_Ethernet_SM", 461, 0},
    {"E_Ethernet_SM1", 0, 462},
    {"E_Ethernet_SM2", 0, 463},
    {"E_Ethernet_SM3", 0, 464},
    {"E_Ethernet_SM4", 0, 465},
    {"CB_Ethernet_En_GAT", 466, 467},
    {"E_Ethernet_GAT1", 0, 468},
    {"E_Ethernet_GAT2", 0, 469},
    {"E_Ethernet_GAT3", 0, 470},
    {"E_Ethernet_GAT4", 0, 471},
    // 6. TLS
    {"CB_TLS_Enable", 555, 556},
    {"CB_TLS_En_Server_Auth", 557, 558},
    {"L_TLS_Server_Cert", 559, 0, 7404},
    {"E_TLS_Server_Cert", 0, 560, 7404},
    {"CB_TLS_En_Client_Auth", 561, 562},
    {"L_TLS_CA_Cert", 5246, 0, 7405},
    {"E_TLS_CA_Cert", 0, 5247, 7405},
    {"L_TLS_Client_Cert", 563, 0},
    {"E_TLS_Client_Cert", 0, 564},
    {"L_TLS_Client_Cert_Key", 565, 0},
    {"E_TLS_Client_Cert_Key", 0, 566},
    {"L_TLS_Client_Cert_Key_Pass", 567, 0},
    {"E_TLS_Client_Cert_Key_Pass", 0, 568},
    // 7. NTP
    {"L_NTP_Server_URL", 570, 0},
    {"E_NTP_Server_URL", 0, 571},
    {"L_NTP_Poll_Time", 572, 0},
    {"E_NTP_Poll_Time", 0, 573},
    // 8. Wi-Fi
    {"L_WiFi2_Type", 5101, 0},
    {"CB_WiFi2_Type", 0, 6547}, // the original hint (5102) is a blank
    {"L_WiFi2_IP1", 5105, 0},
    {"L_WiFi2_IP1_IP", 5106, 0},
    {"E_WiFi2_IP1_IP1", 0, 5107},
    {"E_WiFi2_IP1_IP2", 0, 5108},
    {"E_WiFi2_IP1_IP3", 0, 5109},
    {"E_WiFi2_IP1_IP4", 0, 5110},
    {"L_WiFi2_IP1_SM", 5111, 0},
    {"E_WiFi2_IP1_SM1", 0, 5112},
    {"E_WiFi2_IP1_SM2", 0, 5113},
    {"E_WiFi2_IP1_SM3", 0, 5114},
    {"E_WiFi2_IP1_SM4", 0, 5115},
    {"CB_WiFi2_IP1_En_GAT", 5116, 5117},
    {"E_WiFi2_IP1_GAT1", 0, 5118},
    {"E_WiFi2_IP1_GAT2", 0, 5119},
    {"E_WiFi2_IP1_GAT3", 0, 5120},
    {"E_WiFi2_IP1_GAT4", 0, 5121},
    {"L_WiFi2_IP2", 5122, 0},
    {"L_WiFi2_IP2_IP", 5123, 0},
    {"E_WiFi2_IP2_IP1", 0, 5124},
    {"E_WiFi2_IP2_IP2", 0, 5125},
    {"E_WiFi2_IP2_IP3", 0, 5126},
    {"E_WiFi2_IP2_IP4", 0, 5127},
    {"L_WiFi2_IP2_SM", 5128, 0},
    {"E_WiFi2_IP2_SM1", 0, 5129},
    {"E_WiFi2_IP2_SM2", 0, 5130},
    {"E_WiFi2_IP2_SM3", 0, 5131},
    {"E_WiFi2_IP2_SM4", 0, 5132},
    {"CB_WiFi2_IP2_En_GAT", 5133, 5134},
    {"E_WiFi2_IP2_GAT1", 0, 5135},
    {"E_WiFi2_IP2_GAT2", 0, 5136},
    {"E_WiFi2_IP2_GAT3", 0, 5137},
    {"E_WiFi2_IP2_GAT4", 0, 5138},
    {"L_WiFi2_SSID", 5139, 0},
    {"E_WiFi2_SSID", 0, 5140},
    {"L_WiFi2_Password", 5141, 0},
    {"E_WiFi2_Password", 0, 5142},
    {"L_WiFi2_Secure_Type", 5143, 0},
    {"CB_WiFi2_Secure_Type", 0, 5144},
    {"CB_WiFi2_En_DHCP", 5149, 5150},
    {"L_WiFi2_DHCP_First_IP", 5151, 0},
    {"E_WiFi2_DHCP_First_IP1", 0, 5152},
    {"E_WiFi2_DHCP_First_IP2", 0, 5153},
    {"E_WiFi2_DHCP_First_IP3", 0, 5154},
    {"E_WiFi2_DHCP_First_IP4", 0, 5155},
    {"L_WiFi2_DHCP_SM", 5156, 0},
    {"E_WiFi2_DHCP_SM1", 0, 5157},
    {"E_WiFi2_DHCP_SM2", 0, 5158},
    {"E_WiFi2_DHCP_SM3", 0, 5159},
    {"E_WiFi2_DHCP_SM4", 0, 5160},
    {"L_WiFi2_Lease_Time", 5161, 0},
    {"E_WiFi2_Lease_Time", 0, 5162},
    {"L_WiFi2_Max_Client", 5163, 0},
    {"CB_WiFi2_Max_Client", 0, 5164},
    {"L_WiFi2_Channel", 5165, 0},
    {"CB_WiFi2_Channel", 0, 5166},
    // 9. GSM / GPRS / LTE
    {"L_GSM_GPRS_PIN", 4151, 0},
    {"E_GSM_GPRS_PIN", 0, 4152},
    {"L_GSM_GPRS_APN", 4153, 0},
    {"E_GSM_GPRS_APN", 0, 4154},
    {"L_GSM_GPRS_AuthType", 4220, 0},
    {"CB_GSM_GPRS_AuthType", 0, 4221},
    {"L_GSM_GPRS_UserName", 4222, 0},
    {"E_GSM_GPRS_UserName", 0, 4223},
    {"L_GSM_GPRS_Password", 4224, 0},
    {"E_GSM_GPRS_Password", 0, 4225},
    {"CB_GSM_GPRS_En_Second_SIM", 5232, 5233},
    {"L_GSM_GPRS_PIN2", 5234, 0},
    {"E_GSM_GPRS_PIN2", 0, 5235},
    {"L_GSM_GPRS_APN2", 5236, 0},
    {"E_GSM_GPRS_APN2", 0, 5237},
    {"L_GSM_GPRS_AuthType2", 5238, 0},
    {"CB_GSM_GPRS_AuthType2", 0, 5239},
    {"L_GSM_GPRS_UserName2", 5240, 0},
    {"E_GSM_GPRS_UserName2", 0, 5241},
    {"L_GSM_GPRS_Password2", 5242, 0},
    {"E_GSM_GPRS_Password2", 0, 5243},
    {"L_GSM_GPRS_Main_SIM", 5244, 0},
    {"CB_GSM_GPRS_Main_SIM", 0, 5245},
};

// Pairs a box name with its typing limits so kLimits can be scanned like kTexts.
struct NamedLimits {
    std::string_view control;
    BoxLimits limits;
};
// Each entry reads {maxLength, digitsOnly, lowerCase}; a box missing from this table gets the
// default BoxLimits from boxLimits, which limits nothing.
constexpr NamedLimits kLimits[] = {
    {"E_EthConn_Device_Name", {31, false, false}},
    {"E_BACnet_IP_Master_Device_Name", {15, false, true}},
    {"E_BACnet_MSTP_Master_Device_Name", {15, false, true}},
    {"E_BACnet_MSTP_Master_Max_Master", {15, false, true}},
    {"E_BACnet_MSTP_Master_Device_Instance", {15, false, true}},
    {"E_GSM_GPRS_PIN", {8, true, false}},
    {"E_GSM_GPRS_PIN2", {8, true, false}},
    {"E_GSM_GPRS_UserName", {32, false, false}},
    {"E_GSM_GPRS_Password", {32, false, false}},
    {"E_GSM_GPRS_UserName2", {32, false, false}},
    {"E_GSM_GPRS_Password2", {32, false, false}},
};

// Matched by exact name in isPasswordBox; a box not listed is shown unmasked.
constexpr std::string_view kPasswordBoxes[] = {
    "E_MQTT_Password", "E_WiFi2_Password", "E_GSM_GPRS_Password", "E_GSM_GPRS_Password2", "E_TLS_Client_Cert_Key_Pass",
};

// True for a UTF-8 byte of the form 10xxxxxx, which never starts a character; the cutting code
// steps back over such bytes so no multibyte character is split.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

std::span<const ControlTexts> parGenControlTexts() { return kTexts; }

// Returns the first entry whose name matches, so a duplicated name would only ever yield its first
// row.
std::optional<ControlTexts> controlTexts(std::string_view control) {
    for (const ControlTexts& t : kTexts)
        if (t.control == control) return t;
    return std::nullopt;
}

// For E_TLS_Server_Cert this gives the text of row 560, a line break, then row 7404; with a zero
// hint row and a note, the note stands alone with no leading line break.
std::string controlHint(const ControlTexts& texts) {
    std::string hint = texts.hintRow ? lang::Msg(texts.hintRow) : std::string();
    if (texts.noteRow) hint += (hint.empty() ? "" : "\n") + lang::Msg(texts.noteRow);
    return hint;
}

// A control not in kLimits gets zero length and both flags off, so editBoxText accepts any edit of
// it.
BoxLimits boxLimits(std::string_view control) {
    for (const NamedLimits& l : kLimits)
        if (l.control == control) return l.limits;
    return {};
}

// Works on bytes but limits characters. Example: before "abc", after "abXc" gives a common
// beginning "ab" (prefix 2), a common end "c" (suffix 1) and an inserted "X"; only that "X" is
// checked for digits and lowered, and the rebuilt result is then measured against the length
// limit.
std::optional<std::string> editBoxText(std::string_view control, std::string_view before, std::string_view after) {
    const BoxLimits limits = boxLimits(control);
    // The part the edit put in: what lies between the common beginning and
    // the common end, cut at character boundaries.
    std::size_t prefix = 0;
    // Both scans are bounded by the shorter text, so neither indexes past the end of either
    // string.
    const std::size_t shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    while (prefix > 0 && prefix < after.size() && continuationByte(after[prefix])) --prefix;
    std::size_t suffix = 0;
    // The bound shorter - prefix keeps the common end from reusing bytes already counted in the
    // common beginning. Example: before "aa", after "aaa": prefix is 2, so the bound is 0, suffix
    // stays 0 and the inserted part is the single trailing "a".
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && continuationByte(after[after.size() - suffix])) --suffix;

    std::string inserted(after.substr(prefix, after.size() - prefix - suffix));
    // A pure deletion inserts nothing, and all_of over an empty range is true, so deleting from a
    // digits-only box is never refused.
    if (limits.digitsOnly &&
        !std::all_of(inserted.begin(), inserted.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Only ASCII A to Z are lowered; other letters, including multibyte ones, pass unchanged.
    if (limits.lowerCase)
        for (char& c : inserted)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string result =
        std::string(after.substr(0, prefix)) + inserted + std::string(after.substr(after.size() - suffix));
    // A result over the limit is refused only when it is also longer than before, so a loaded
    // over-long text may be shortened or edited at equal length. Example with limit 8: "12345678"
    // to "123456789" is refused; "1234567890" to "123456789" is accepted.
    if (limits.maxLength > 0 && textLength(result) > static_cast<std::size_t>(limits.maxLength) &&
        textLength(result) > textLength(before))
        return std::nullopt;
    return result;
}

bool isPasswordBox(std::string_view control) {
    return std::find(std::begin(kPasswordBoxes), std::end(kPasswordBoxes), control) != std::end(kPasswordBoxes);
}

// Walks every row of every panel; the first panel in panelInfos order whose row lists the control
// is returned.
std::optional<Panel> panelOf(std::string_view control) {
    for (const PanelInfo& p : panelInfos())
        for (const Row& r : panelRows(p.panel))
            for (const std::string& c : r.controls)
                if (c == control) return p.panel;
    return std::nullopt;
}

// A field that is itself a control of some row is returned as it stands; otherwise it is treated
// as an element name, and an out_of_range from that element lookup means the refusal names
// neither, giving nothing.
std::optional<std::string> refusedControl(const Refusal& refusal) {
    if (panelOf(refusal.field)) return refusal.field;
    try {
        return element(refusal.field).control;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

namespace {

// The caption of the row that holds `control` (its label, or the check box
// itself).
std::string rowCaption(std::string_view control) {
    // The caption comes from the row's id, its leading label or check box, not from the control
    // itself; when no row holds the control, or the row has no caption row, the control's own name
    // is used.
    for (const PanelInfo& p : panelInfos())
        for (const Row& r : panelRows(p.panel))
            if (std::find(r.controls.begin(), r.controls.end(), control) != r.controls.end())
                if (const auto t = controlTexts(r.id); t && t->captionRow) return lang::Msg(t->captionRow);
    return std::string(control);
}

// The text of item `i` of a list as the window shows it.
std::string itemCaption(const Element& list, int i) {
    // Lists with a first item row take their items from consecutive string-table rows, so item 2
    // reads row firstItemRow + 2; other lists index items with at, which throws for an index past
    // the end.
    const std::string text = list.firstItemRow ? lang::Msg(list.firstItemRow + i)
                                               : std::string(list.items.at(static_cast<std::size_t>(i)));
    return trim(text);
}

// "... while <setting> is ...": the setting `by` and what to change.
std::string disabledBy(const ParGenValues& v, const std::string& by, int enablingItem) {
    // The panel title is left empty when the disabling control belongs to no panel, and the
    // message is given an empty string in that place.
    const std::string panel = panelOf(by) ? panelTitle(*panelOf(by)) : std::string();
    const Element& e = element(by);
    // Check boxes get message 7420 when checked and 7423 when cleared, with the row caption and
    // panel; lists get 7421 with their current item and, if one is known, the item that would
    // enable.
    if (e.encoding == Encoding::Flag || e.encoding == Encoding::NumericFlag)
        return lang::say(v.checked(by) ? 7420 : 7423, {rowCaption(by), panel});
    return lang::say(7421, {rowCaption(by), itemCaption(e, v.index(by)), panel,
                            enablingItem >= 0 ? itemCaption(e, enablingItem) : std::string()});
}

bool isOctetText(std::string_view name) {
    for (const auto& chain : octetChains())
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) return true;
    return false;
}

// At most `max` bytes of a text, cut at a character boundary, "..." after a cut.
std::string shortened(std::string_view text, std::size_t max) {
    // Counts bytes, not characters. With max 40 and a 50-byte text, end starts at 40 and steps
    // back while text[40] is a continuation byte, so the kept part ends on a whole character
    // before "..." is added.
    if (text.size() <= max) return std::string(text);
    std::size_t end = max;
    while (end > 0 && continuationByte(text[end])) --end;
    return std::string(text.substr(0, end)) + "...";
}

} // namespace

std::string disabledReason(const ParGenValues& values, std::string_view control) {
    // The layout is computed with every panel expanded, so the answer depends only on the values
    // and not on how the user left the panels.
    const Layout layout = Move_GroupBoxs(values);
    const auto it = layout.controls.find(control);
    // A control that is in no row has no state in the layout and so no reason.
    if (it == layout.controls.end()) return {};
    // The control's own disabling setting is reported before its panel's; a control disabled
    // without a named setting falls through to the panel check.
    if (!it->second.enabled && !it->second.disabledBy.empty())
        return disabledBy(values, it->second.disabledBy, it->second.enablingItem);
    const auto panel = panelOf(control);
    if (!panel) return {};
    const PanelState& p = layout.panel(*panel);
    // An empty result means either that nothing disables the control or that its disabling carries
    // no named setting.
    if (!p.enabled && !p.disabledBy.empty()) return disabledBy(values, p.disabledBy, p.enablingItem);
    return {};
}

std::optional<OctetPaste> pasteIntoOctetBox(std::string_view control, std::string_view pasted) {
    // Text without a full stop, or a box in no octet chain, is left to an ordinary single-box
    // paste.
    if (!isOctetText(control) || pasted.find('.') == std::string_view::npos) return std::nullopt;
    OctetPaste paste;
    // The four box names are made by replacing the control's last character with 1 to 4, so
    // pasting into "E_Ethernet_IP3" fills "E_Ethernet_IP1" to "E_Ethernet_IP4".
    const std::string prefix(control.substr(0, control.size() - 1));
    for (std::size_t i = 0; i < 4; ++i) paste.boxes[i] = prefix + std::to_string(i + 1);
    if (const auto parts = update::splitAddress(pasted)) {
        paste.octets = update::normalisedAddress(*parts);
    } else {
        // The boxes are still named on refusal but octets stay empty; the message quotes the
        // trimmed paste cut to at most 40 bytes.
        paste.refusal = Refusal{7422, {}, 0, std::string(control), lang::say(7422, {shortened(trim(pasted), 40)})};
    }
    return paste;
}

// Passes straight through to the editor's open, which produces the load result.
LoadResult openParGen(ParGenEditor& editor, const std::filesystem::path& file) { return editor.open(file); }

} // namespace tessivor::params
