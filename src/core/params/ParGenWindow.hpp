#pragma once
// What the "Set Communication" window needs beyond the editor and the
// layout, as data and pure functions: the string-table rows of every
// control, the typing limits of the boxes, the password boxes, where a
// refused value stands, and how an opening treats a file it cannot read.
#include "common/Result.hpp"
#include "params/ParGenEditor.hpp"
#include "params/ParGenLayout.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessivor::params {

// The texts of one control: a label's caption; an edit box's or list's
// hint; a check box's caption and hint. 0: the control has none.
struct ControlTexts {
    std::string_view control;
    int captionRow = 0;
    int hintRow = 0;
    // A second hint line (which CA a certificate box names), for the
    // control's tool tip; 0: none.
    int noteRow = 0;
};
// Every control of the window that carries a text, panel by panel.
std::span<const ControlTexts> parGenControlTexts();
// The texts of `control`; nothing for a control without texts (the
// always-hidden ones, the "..." buttons).
std::optional<ControlTexts> controlTexts(std::string_view control);

// The tool tip of a control: its hint, then its note on a line of its own;
// empty for a control without either.
std::string controlHint(const ControlTexts& texts);

// What a box lets the user type (its file value is never limited).
struct BoxLimits {
    int maxLength = 0;       // characters; 0: no limit
    bool digitsOnly = false; // other keys are refused
    bool lowerCase = false;  // letters turn to lower case as they are typed
    bool operator==(const BoxLimits&) const = default;
};
BoxLimits boxLimits(std::string_view control);

// One edit of a box: `before` is its text, `after` what the edit would
// make of it (UTF-8). Returns the text the box takes, or nothing when the
// edit is refused. Only what the edit adds is limited: a loaded text that
// already breaks a limit can still be shortened or corrected.
std::optional<std::string> editBoxText(std::string_view control, std::string_view before, std::string_view after);

// The boxes that hold a password: masked in the window by default.
bool isPasswordBox(std::string_view control);

// The panel whose rows hold `control`; nothing for a control of no row.
std::optional<Panel> panelOf(std::string_view control);

// The control holding the value a refusal names (its field is a control
// or an element name); nothing when it names neither.
std::optional<std::string> refusedControl(const Refusal& refusal);

// Why `control` cannot be edited with `values`: the text naming the check
// box or list that disables it (or disables its panel), its panel and what
// to change; empty when the control can be edited. A refused value in a
// disabled box is reported with it, so the user knows where to go.
std::string disabledReason(const ParGenValues& values, std::string_view control);

// An address pasted into one of the four boxes of an address row.
struct OctetPaste {
    std::array<std::string, 4> boxes;  // the row's boxes, first octet first
    std::array<std::string, 4> octets; // what they take
    // Not an address: nothing changes; the text says why.
    std::optional<Refusal> refusal;
};
// `pasted` into the octet box `control`: nothing when the text holds no
// full stop or `control` is no octet box (an ordinary paste into that one
// box). Otherwise the text, trimmed, must be four decimal numbers from 0 to
// 255 joined by full stops (blanks around them and leading zeros are
// dropped); they go to the four boxes of the row, whichever box the text was
// pasted into. Anything else is refused with the reason (message 7422).
std::optional<OctetPaste> pasteIntoOctetBox(std::string_view control, std::string_view pasted);

// Opening the window: the editor's load, except that a file that cannot be
// read leaves the New values in the window (never the values of the
// project shown before). The file is not touched; the result still says
// Failed, with the message naming the file and the place.
LoadResult openParGen(ParGenEditor& editor, const std::filesystem::path& file);

} // namespace tessivor::params
