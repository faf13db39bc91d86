#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {

// Project files are XML 1.0 in UTF-8, and a strict XML reader refuses a
// file that holds a character XML 1.0 does not allow (the control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF,
// surrogates) or a byte sequence that is not UTF-8. Texts that come from
// outside (typed cells, EDE fields, command-line arguments) are tested
// with these functions where they enter, so that such a file is never
// written.

// Byte offset of the first character of `utf8` that cannot stand in an XML
// 1.0 document, or of the first byte that does not begin a well-formed
// UTF-8 sequence; nothing when every character can be stored.
std::optional<std::size_t> invalidXmlCharAt(std::string_view utf8);

// A short description of what stands at `offset` for a message: "the
// control character U+0001", "the byte 0xFF, which is not UTF-8".
std::string describeInvalidXmlChar(std::string_view utf8, std::size_t offset);

} // namespace tessivor
