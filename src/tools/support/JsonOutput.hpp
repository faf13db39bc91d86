#pragma once
// The --json output of the command-line programs: values built as nlohmann
// JSON, texts from files and devices made valid UTF-8 first, and the
// multi-line layout the image reports have always printed.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tessivor::tools {

// Members keep the order they were added in: scripts and people read the
// output in that order.
using Json = nlohmann::ordered_json;

// `bytes` as valid UTF-8: well-formed UTF-8 sequences are kept, any other
// byte (a Windows-1252 text, a damaged image) becomes its Latin-1
// character, so a text is never refused and never cut.
std::string validUtf8(std::string_view bytes);

// `bytes` as a JSON string value, made valid UTF-8 as above.
inline Json jsonText(std::string_view bytes) { return Json(validUtf8(bytes)); }

// A value as compact JSON on one line: {"a":1,"b":[2,3]}. Either kind of
// object (members in order, or sorted by name as some commands always
// printed them).
template <class AnyJson>
std::string compactJson(const AnyJson& value) {
    // Texts are valid UTF-8 by validUtf8; a replacement character rather
    // than an exception if one slipped through.
    return value.dump(-1, ' ', false, AnyJson::error_handler_t::replace);
}

// An object in the layout of the image reports: one member per line; a
// member that is an array, or an object named in `expanded`, has one
// element per line; everything deeper stays on one line with ", " and
// ": " between its parts:
//   {
//     "valid": true,
//     "checksum": {"stored": 1, "computed": 1, "valid": true},
//     "problems": [
//       "..."
//     ]
//   }
std::string reportJson(const Json& object, std::initializer_list<std::string_view> expanded = {});

} // namespace tessivor::tools
