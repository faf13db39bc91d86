#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {

// Removes leading and trailing blanks and control characters (every byte up
// to and including the space), the way the converter's tools have always
// trimmed texts. Bytes of multi-byte UTF-8 sequences are never touched.
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);

std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);
bool startsWith(std::string_view s, std::string_view prefix);

// The one integer reader of the system. Every "as an integer" reading of a
// cell, element or field goes through here, so that a check and the image
// compiler always agree on the number a text holds.
//
// Accepted: optional surrounding blanks/control characters, an optional
// '+' or '-', then one or more decimal digits, nothing else. No hex, no
// decimal point, no blanks between sign and digits. The value must fit in a
// signed 32-bit integer.
std::optional<std::int32_t> parseInt32(std::string_view s);
// parseInt32, or `fallback` when the text does not hold such a number.
std::int32_t readInt(std::string_view s, std::int32_t fallback);
// The same syntax for a signed 64-bit range, for the few fields that are
// wider than 32 bits.
std::optional<std::int64_t> parseInt64(std::string_view s);

} // namespace tessivor
