#pragma once
// The check the "Set Communication" window runs before it saves
// (Controllo_Dati): ranges of the numbers, BACnet device names and the size
// of the text the converter's modem receives.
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

// True when the text holds a character that is not an ASCII letter or
// digit (so a name passes the check when this is false). An empty text
// gives false.
bool Check_Device_Name(std::string_view text);

// The modem text (see ModemText.hpp) of the values in the window.
std::string modemText(const ParGenValues& values);

// Length of a UTF-8 text in UTF-16 code units: the characters the image
// compiler stores, one byte each.
std::size_t textLength(std::string_view utf8);

// Longest modem text the parameter block can hold.
inline constexpr std::size_t kModemTextMax = 512;

} // namespace tessivor::params
