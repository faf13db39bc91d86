/*
 * Finds the first character of a UTF-8 text that an XML 1.0 document cannot hold, and describes it
 * for a message. invalidXmlCharAt passes printable ASCII one byte at a time and hands every other
 * byte to decodeUtf8, then tests the decoded code point with isXmlChar. describeInvalidXmlChar
 * decodes again at the reported offset to tell a byte that is not UTF-8 from a code point XML does
 * not allow.
 */
#include "common/XmlText.hpp"
#include "lang/StringTable.hpp"

#include <cstdint>
#include <cstdio>

namespace tessivor {

namespace {
// Decodes the UTF-8 sequence at `i`; returns its length and code point, or
// length 0 when the bytes there are not a shortest-form UTF-8 sequence.
std::size_t decodeUtf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t len;
    std::uint32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A lead byte whose sequence would run past the end is refused here, before any continuation
    // byte is read out of range.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms are refused through `min`: E0 80 80 decodes to 0, which is below 0x800.
    // Values above U+10FFFF and surrogate halves are refused too, so only shortest-form scalar
    // values pass.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The Char production of XML 1.0: U+FFFE, U+FFFF, surrogates and the controls other than tab, LF
// and CR are left out.
bool isXmlChar(std::uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}
} // namespace

std::optional<std::size_t> invalidXmlCharAt(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Bytes below 0x20 still go through decodeUtf8, and isXmlChar then keeps only tab, LF and
        // CR among them.
        if (c >= 0x20 && c < 0x80) { // the common case: printable ASCII
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = decodeUtf8(utf8, i, cp);
        // The offset returned is the first byte of the offending sequence.
        if (len == 0 || !isXmlChar(cp)) return i;
        i += len;
    }
    return std::nullopt;
}

std::string describeInvalidXmlChar(std::string_view utf8, std::size_t offset) {
    char buf[16];
    // An offset at or past the end gets its own message instead of reading out of range.
    if (offset >= utf8.size()) return lang::say(6371);
    std::uint32_t cp = 0;
    if (decodeUtf8(utf8, offset, cp) == 0) {
        // Two hex digits of the byte at the offset: 0xFF gives "FF".
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(static_cast<unsigned char>(utf8[offset])));
        return lang::say(6372, {buf});
    }
    // At least four hex digits: U+0001 gives "0001", U+1F600 gives "1F600".
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
    return lang::say(6373, {buf});
}

} // namespace tessivor
