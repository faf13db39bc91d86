#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {

// Decodes the bytes of a text file to UTF-8: a UTF-8 or UTF-16 (LE or BE)
// byte-order mark selects that encoding and is dropped; without one the
// bytes are Windows-1252, the code page the configurator's files have
// always been written in.
std::string decodeTextWithBom(std::string_view bytes);

// The text of a file whose bytes may be in an unknown legacy code page (a
// language file written by an older Windows tool, in the code page of the
// translator's system):
//   - a UTF-8 or UTF-16 byte-order mark decides, as above;
//   - else bytes that are well-formed UTF-8 are UTF-8;
//   - else the code page is detected from the bytes (uchardet) and used when
//     it is one a Windows system writes its text files in (Windows-1250 to
//     1258, 874, 932, 936/GB18030, 949, 950);
//   - else, when the detection is unsure or names another code page,
//     Windows-1252.
// `encoding` names the encoding used ("UTF-8", "UTF-16LE", "UTF-16BE",
// "windows-1251", ...); `detected` says whether a detection chose it.
struct DecodedText {
    std::string text;
    std::string encoding;
    bool detected = false;
};
DecodedText decodeTextDetectingCodePage(std::string_view bytes);

// Bytes in the code page `iconvName` (an iconv name such as "CP1251") to
// UTF-8; a byte sequence the code page does not define becomes U+FFFD.
// Nothing when the code page is unknown to the system.
std::optional<std::string> codePageToUtf8(std::string_view bytes, const char* iconvName);

// Windows-1252 to UTF-8. The five bytes the code page leaves undefined map
// to the C1 control of the same number.
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252, the inverse of windows1252ToUtf8. Nothing when
// the text holds a character the code page lacks (or is not well-formed
// UTF-8); `unwritable` then receives the first such character.
std::optional<std::string> utf8ToWindows1252(std::string_view text, std::string* unwritable = nullptr);

// UTF-16 (little or big endian, no byte-order mark) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

} // namespace tessivor
