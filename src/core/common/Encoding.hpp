#pragma once
#include <string>
#include <string_view>

namespace tessivor {

// Decodes the bytes of a text file to UTF-8: a UTF-8 or UTF-16 (LE or BE)
// byte-order mark selects that encoding and is dropped; without one the
// bytes are Windows-1252, the code page the configurator's files have
// always been written in.
std::string decodeTextWithBom(std::string_view bytes);

// Decodes the bytes of a text file that may come from an old Windows tool
// or from a UTF-8 editor: a byte-order mark decides as above; without one,
// bytes that are well-formed UTF-8 are taken as UTF-8 and anything else as
// Windows-1252 (a Windows-1252 text with accented letters is practically
// never well-formed UTF-8).
std::string decodeTextGuessingUtf8(std::string_view bytes);

// Windows-1252 to UTF-8. The five bytes the code page leaves undefined map
// to the C1 control of the same number.
std::string windows1252ToUtf8(std::string_view bytes);

// UTF-16 (little or big endian, no byte-order mark) to UTF-8; unpaired
// surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

} // namespace tessivor
