/*
 * Implements the ASCII-only text helpers and the shared integer reader. parseInt32 and parseInt64
 * both use parseSigned, which trims with trimView, takes one optional sign and then digits only,
 * and rejects any value that would overflow the type.
 */
#include "common/Text.hpp"

#include <algorithm>
#include <limits>

namespace tessivor {

namespace {
// The cast to unsigned char keeps UTF-8 bytes (0x80 and above) from counting as blank, while every
// control byte and the space do count.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

template <typename Int>
std::optional<Int> parseSigned(std::string_view s) {
    s = trimView(s);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate negatively so that the minimum value has no overflow.
    Int value = 0;
    constexpr Int lowest = std::numeric_limits<Int>::min();
    // value * 10 - digit stays >= lowest unless value is below lowest / 10,
    // or equal to it with a digit above the last digit of lowest.
    constexpr Int limit = lowest / 10;
    // lowest % 10 is negative because division truncates toward zero, so lastDigit comes out
    // positive: for int32, lowest is -2147483648, limit is -214748364 and lastDigit is 8.
    constexpr Int lastDigit = -(lowest % 10);
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const Int digit = c - '0';
        // For int32 "-2147483648", value reaches -214748364, and digit 8 is not above 8, so value
        // becomes -2147483648; "2147483648" gets there too but is rejected below.
        if (value < limit || (value == limit && digit > lastDigit)) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // lowest has no positive counterpart, so an unsigned or '+' text that reached it is out of
        // range.
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}
} // namespace

std::string_view trimView(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

std::string toUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// substr clamps to the string's length, so a prefix longer than s compares unequal instead of
// throwing.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::optional<std::int32_t> parseInt32(std::string_view s) { return parseSigned<std::int32_t>(s); }

std::int32_t readInt(std::string_view s, std::int32_t fallback) { return parseInt32(s).value_or(fallback); }

std::optional<std::int64_t> parseInt64(std::string_view s) { return parseSigned<std::int64_t>(s); }

} // namespace tessivor
