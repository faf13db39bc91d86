#pragma once
// The checks the "Set Communication" window runs before it saves: the rules
// of Controllo_Dati (ranges of the numbers, BACnet device names, the size of
// the text the converter's modem receives), what the image would carry
// otherwise than the window shows, and the warnings about values that
// would work but look wrong.
#include "common/Result.hpp"
#include "params/ModemText.hpp"
#include "params/ParGen.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessivor::params {

// Runs the rules in their fixed order and returns the first refusal, or
// nothing when every rule passes. The refusal carries the message row, the
// control of the refused box (the first box of a refused address; the
// first GSM box for the modem text) and the message text.
std::optional<Refusal> Controllo_Dati(const ParGenValues& values);
// Every refusal of those rules, in their order.
Problems ruleProblems(const ParGenValues& values);

// What the image would carry otherwise than the window shows, for the
// values the image takes and the window shows (a box shown and enabled):
// a number that is not one (the image takes its default), a number its
// field cannot hold (it would wrap), a text longer than its field (it would
// be cut), a character the field cannot hold (above U+00FF), a line break
// in a value of the modem text. Each names its element.
Problems imageValueProblems(const ParGenValues& values);

// Values that would reach the converter as shown but look wrong, for the
// interfaces the device type and layout use: a subnet mask whose ones are
// not contiguous, a gateway outside its subnet, port 0, a gateway ticked
// for the Wi-Fi access point (which never gets one). Each names the element
// to select.
Problems parGenWarnings(const ParGenValues& values);

// All of them, each field once: the rule refusals, then the image problems
// of the other fields, then the warnings.
Problems parGenProblems(const ParGenValues& values);

// True when the text holds a character that is not an ASCII letter or
// digit (so a name passes the check when this is false). An empty text
// gives false.
bool Check_Device_Name(std::string_view text);

// The modem text of the values in the window, as the image compiler builds
// it (without its terminating NUL).
std::string modemText(const ParGenValues& values);

// Length of a UTF-8 text in UTF-16 code units: the characters the image
// compiler stores, one byte each.
std::size_t textLength(std::string_view utf8);

// Longest modem text the parameter block can hold.
inline constexpr std::size_t kModemTextMax = 512;

// Message rows of the image and warning checks.
inline constexpr int kMsgNotANumber = 3100;
inline constexpr int kMsgWraps = 3101;
inline constexpr int kMsgTooLong = 3102;
inline constexpr int kMsgCharacterLost = 3103;
inline constexpr int kMsgModemLineBreak = 3104;
inline constexpr int kMsgMaskNotContiguous = 3110;
inline constexpr int kMsgGatewayOutside = 3111;
inline constexpr int kMsgPortZero = 3112;
inline constexpr int kMsgAccessPointGateway = 3113;

} // namespace tessivor::params
