#pragma once
// What the "Set Communication" window shows, hides, enables and disables
// for the current values: the rules of Move_GroupBoxs as data, so that the
// window only has to apply them.
#include "params/ParGen.hpp"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::params {

// The nine panels, top to bottom (also their tab order).
enum class Panel { SelectDevice, EthernetConnection, BACnetMaster, MQTT, Ethernet, TLS, NTP, WiFi, GSM };
inline constexpr std::size_t kPanelCount = 9;

struct PanelInfo {
    Panel panel;
    const char* name; // collapsible panel control
    int titleRow;     // string-table row of its title
};
std::span<const PanelInfo> panelInfos();
// "N. " and the title row's current text; N is the panel's place, from 1.
std::string panelTitle(Panel panel);

// One line of a panel: a label (or a check box) and the inputs beside it.
// A row's id is the name of its leading control.
struct Row {
    std::string id;
    std::vector<std::string> controls;
};
// Every row a panel may show, in the panel's order of definition.
std::span<const Row> panelRows(Panel panel);
// Throws std::out_of_range for an unknown id.
const Row& rowById(std::string_view id);

// A control's own state. Whether its panel is collapsed or disabled is not
// folded in: a control of a collapsed panel is still "visible" here.
struct ControlState {
    bool visible = false;
    bool enabled = true;
    // A disabled control: the check box or list whose value disables it,
    // and for a list its item that would enable the control.
    std::string disabledBy;
    int enablingItem = -1;
};

struct PanelState {
    std::vector<std::string> rows; // shown rows, top to bottom, 28 px apart
    // Shown buttons that act on the window's values, each on a line of its
    // own under the rows (same pitch).
    std::vector<std::string> buttons;
    bool expanded = true;
    bool enabled = true;
    // A disabled panel: the list whose value disables it, and its item
    // that would enable the panel.
    std::string disabledBy;
    int enablingItem = -1;

    // The line of a shown row or button, from 0; nothing when not shown.
    std::optional<int> lineOf(std::string_view id) const;
    int lineCount() const { return static_cast<int>(rows.size() + buttons.size()); }
};

// A button under a panel's rows that acts on the values of the window (the
// MQTT panel's connection test). It holds no value, so it is in no row.
struct PanelButton {
    const char* name;
    Panel panel;
    int captionRow;
    int hintRow;
};
std::span<const PanelButton> panelButtons();

// The panels' expanded flags as the user left them (true: expanded).
using PanelExpansion = std::array<bool, kPanelCount>;
inline constexpr PanelExpansion kAllExpanded{true, true, true, true, true, true, true, true, true};

struct Layout {
    std::array<PanelState, kPanelCount> panels;
    // Every control of every row of every panel.
    std::map<std::string, ControlState, std::less<>> controls;
    // Captions composed by the layout (the Wi-Fi Station headings, the
    // notes saying which interface an address block sets).
    std::map<std::string, std::string, std::less<>> captions;

    const PanelState& panel(Panel p) const { return panels[static_cast<std::size_t>(p)]; }
    // Throws std::out_of_range for a control not in any row.
    const ControlState& control(std::string_view name) const;
    bool shownAndEnabled(std::string_view name) const {
        const ControlState& c = control(name);
        return c.visible && c.enabled;
    }
};

// One layout pass (Move_GroupBoxs): the rows and control states of every
// panel for `values`, then the device-type step, which expands and enables
// the Wi-Fi panel only for "Ethernet Cable + Wi-Fi" and the GSM panel only
// for "Ethernet Cable + Mobile Connection" (collapsing and disabling them
// otherwise). The other panels keep the expanded flag of `expanded`.
Layout Move_GroupBoxs(const ParGenValues& values, const PanelExpansion& expanded = kAllExpanded);

// Controls whose change (lists) or click (check boxes) lays the window out
// again, and the MQTT panel ("CP_MQTT"), whose expanding does too; any other
// control's change has no effect on the layout.
bool changesLayout(std::string_view control);

// What each Wi-Fi Station address serves on this model: the first
// "BACnet Master", the second "MQTT".
std::array<std::string_view, 2> Check_Device_IP_Address_WiFi();

// The chains of octet boxes the full-stop key moves along.
std::span<const std::vector<std::string>> octetChains();
// The box after `control` in its chain; nothing for the last box of a chain
// or a control that is in no chain. The window moves the focus there only
// when that box can take the focus.
std::optional<std::string> nextOctetBox(std::string_view control);

} // namespace tessivor::params
