/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and the Windows code pages, and picks an
 * encoding for the bytes of a file. decodeTextDetectingCodePage tries, in order, a byte-order
 * mark, then well-formed UTF-8 checked by isValidUtf8, then the charset uchardet reports, looked
 * up in kWindowsCodePages and decoded by iconv through codePageToUtf8. On that path Windows-1252
 * is decoded by the local table kCp1252High instead. windows1252ToUtf8 and utf8ToWindows1252 share
 * that table, which makes them inverses, and every decoder builds its output with appendUtf8.
 */
#include "common/Encoding.hpp"

#include <uchardet.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <type_traits>

namespace tessivor {

namespace {
// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the undefined ones.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

void appendUtf8(std::string& out, char32_t cp) {
    // The number of bytes follows the size of the code point: one below 0x80, two below 0x800,
    // three below 0x10000, else four. Example U+20AC: E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t cp = kCp1252High[b - 0x80];
            // An undefined slot (0 in the table) becomes the code point of the byte itself, a C1
            // control. Every other byte is the same code point as in Latin-1.
            appendUtf8(out, cp ? cp : b);
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view text, std::string* unwritable) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Any other lead byte (a continuation byte, or one from 0xF8 up) is taken as a four-byte
        // sequence that then fails isValidUtf8. The length is clamped, so a sequence cut off at
        // the end never reads past the text.
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        len = std::min(len, text.size() - i);
        const std::string_view one = text.substr(i, len);
        i += len;
        if (len == 1 && b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        char32_t cp = 0;
        // An ill-formed sequence leaves cp at 0, which matches no byte below and makes the call
        // fail with that sequence as the unwritable character.
        if (isValidUtf8(one)) {
            cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
        }
        int byte = -1;
        if (cp >= 0xA0 && cp <= 0xFF) byte = static_cast<int>(cp);
        // The cp >= 0x80 condition keeps cp 0 from matching the zero entries. A zero entry matches
        // only its own C1 control, which undoes windows1252ToUtf8: U+20AC gives 0x80 and U+0081
        // gives 0x81, while U+0080 has no byte.
        for (int k = 0; k < 32 && byte < 0 && cp >= 0x80; ++k)
            if (kCp1252High[k] == cp || (kCp1252High[k] == 0 && cp == static_cast<char32_t>(0x80 + k))) byte = 0x80 + k;
        if (byte < 0) {
            if (unwritable) *unwritable = std::string(one);
            return std::nullopt;
        }
        out += static_cast<char>(byte);
    }
    return out;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    // A trailing odd byte is dropped.
    const std::size_t n = bytes.size() / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2) {
        const char16_t u = unit(i);
        // A high surrogate needs another unit after it to pair with. Example D83D DE00: 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 2 < n) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A lone surrogate of either half becomes U+FFFD.
        appendUtf8(out, (u >= 0xD800 && u < 0xE000) ? U'\uFFFD' : static_cast<char32_t>(u));
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else {
            // A continuation byte, or a byte from 0xF8 up, cannot start a character.
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms: C0 80 decodes to U+0000, which takes one byte, so it is refused.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        i += len;
    }
    return true;
}

std::string decodeTextWithBom(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    if (bytes.substr(0, 2) == "\xFF\xFE") return utf16ToUtf8(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF") return utf16ToUtf8(bytes.substr(2), true);
    return windows1252ToUtf8(bytes);
}

std::optional<std::string> codePageToUtf8(std::string_view bytes, const char* iconvName) {
    const iconv_t cd = ::iconv_open("UTF-8", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The descriptor is closed on every return.
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, ::iconv_close);
    std::string out;
    // iconv takes a non-const input pointer, so the bytes are copied first.
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buf[4096];
    while (inLeft > 0) {
        char* outPtr = buf;
        std::size_t outLeft = sizeof buf;
        const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // Whatever iconv converted before it stopped is kept, whether it stopped on a full buffer
        // or on a bad byte.
        out.append(buf, static_cast<std::size_t>(outPtr - buf));
        if (rc != static_cast<std::size_t>(-1)) continue;
        // E2BIG only means the 4096-byte buffer is full; the loop goes on with an empty one.
        if (errno == E2BIG) continue;
        // A byte the code page does not define (EILSEQ), or a multi-byte
        // character cut off at the end (EINVAL): one replacement character
        // per byte skipped.
        appendUtf8(out, U'\uFFFD');
        ++inPtr;
        --inLeft;
    }
    char* outPtr = buf;
    std::size_t outLeft = sizeof buf;
    ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft); // the end of a stateful code page
    out.append(buf, static_cast<std::size_t>(outPtr - buf));
    return out;
}

namespace {

// The code pages a Windows system writes its text files in ("ANSI" code
// pages), by the name the detector gives them, with the name iconv knows
// them by. The ISO code pages the detector may name for such a file stand
// for the Windows code page that contains them.
struct CodePage {
    const char* detected;
    const char* iconvName;
    const char* shown;
};
// Looked up by an exact match on the detector's name, first entry first. "shown" is the name put
// in DecodedText::encoding, so several detected names can report one code page.
constexpr CodePage kWindowsCodePages[] = {
    {"WINDOWS-1250", "CP1250", "windows-1250"},
    {"WINDOWS-1251", "CP1251", "windows-1251"},
    {"WINDOWS-1252", "CP1252", "windows-1252"},
    {"ISO-8859-1", "CP1252", "windows-1252"},
    {"ISO-8859-15", "CP1252", "windows-1252"},
    {"WINDOWS-1253", "CP1253", "windows-1253"},
    {"ISO-8859-7", "CP1253", "windows-1253"},
    {"WINDOWS-1254", "CP1254", "windows-1254"},
    {"ISO-8859-9", "CP1254", "windows-1254"},
    {"WINDOWS-1255", "CP1255", "windows-1255"},
    {"WINDOWS-1256", "CP1256", "windows-1256"},
    {"WINDOWS-1257", "CP1257", "windows-1257"},
    {"WINDOWS-1258", "CP1258", "windows-1258"},
    {"TIS-620", "CP874", "windows-874"},
    {"WINDOWS-874", "CP874", "windows-874"},
    {"SHIFT_JIS", "CP932", "windows-932"},
    {"GB18030", "GB18030", "GB18030"},
    {"EUC-KR", "CP949", "windows-949"},
    {"UHC", "CP949", "windows-949"},
    {"BIG5", "CP950", "windows-950"},
};

// The detector's name for the code page of `bytes`; empty when it is unsure.
std::string detectCharset(std::string_view bytes) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                            uchardet_delete);
    // A detector that cannot be created or fed counts as unsure, the same as an empty name.
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? std::string(name) : std::string();
}

} // namespace

DecodedText decodeTextDetectingCodePage(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {std::string(bytes.substr(3)), "UTF-8", false};
    if (bytes.substr(0, 2) == "\xFF\xFE") return {utf16ToUtf8(bytes.substr(2), false), "UTF-16LE", false};
    if (bytes.substr(0, 2) == "\xFE\xFF") return {utf16ToUtf8(bytes.substr(2), true), "UTF-16BE", false};
    // Checked before the detector runs, so pure ASCII and empty input are reported as UTF-8.
    if (isValidUtf8(bytes)) return {std::string(bytes), "UTF-8", false};
    const std::string charset = detectCharset(bytes);
    for (const CodePage& cp : kWindowsCodePages) {
        if (charset != cp.detected) continue;
        // Windows-1252 has its own decoder (the five bytes it leaves
        // undefined stay readable).
        if (std::string_view(cp.iconvName) == "CP1252") return {windows1252ToUtf8(bytes), cp.shown, true};
        if (std::optional<std::string> text = codePageToUtf8(bytes, cp.iconvName))
            return {std::move(*text), cp.shown, true};
        // If iconv does not know the code page, the search ends and the bytes fall to Windows-1252
        // below, with detected false.
        break;
    }
    // Also reached for an empty, unknown or non-Windows name; detected stays false because no
    // detection chose Windows-1252.
    return {windows1252ToUtf8(bytes), "windows-1252", false};
}

} // namespace tessivor
