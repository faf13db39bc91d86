/*
 * Turns arbitrary bytes into valid UTF-8 and lays out JSON objects for the reports. validUtf8
 * walks the bytes with utf8Length, keeps each well-formed sequence and re-encodes every other byte
 * as a two-byte character. reportJson writes the top level one member per line and passes each
 * deeper value to inlineJson, which recurses on a single line; keys and scalars go through
 * compactJson.
 */
#include "JsonOutput.hpp"

#include <algorithm>

namespace tessivor::tools {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 for none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    // Only the second byte's range depends on the lead byte. For example, E0 9F BF is refused
    // because 0x9F is below 0xA0.
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;  // no overlong forms
        if (c == 0xED) high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F; // nothing past U+10FFFF
    }
    // A sequence cut off by the end of the text is refused. For example, "\xE2\x82" at the end
    // gives n = 3 but i + 3 exceeds the size, so only the lead byte is re-encoded, on its own.
    if (n == 0 || i + n > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

std::string dumped(const Json& value) { return compactJson(value); }

// One line, with ", " and ": " between the parts.
std::string inlineJson(const Json& value) {
    std::string out;
    if (value.is_object()) {
        out = "{";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += (first ? "" : ", ") + dumped(key) + ": " + inlineJson(member);
            first = false;
        }
        return out + "}";
    }
    if (value.is_array()) {
        out = "[";
        bool first = true;
        for (const Json& element : value) {
            out += (first ? "" : ", ") + inlineJson(element);
            first = false;
        }
        return out + "]";
    }
    return dumped(value);
}

} // namespace

std::string validUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
            ++i;
        } else if (const std::size_t n = utf8Length(bytes, i)) {
            text.append(bytes.substr(i, n));
            i += n;
        } else {
            // Example: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, which is U+00E9. Each
            // stray byte therefore grows to two bytes and is never dropped.
            text += static_cast<char>(0xC0 | (c >> 6)); // U+0080 to U+00FF
            text += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return text;
}

std::string reportJson(const Json& object, std::initializer_list<std::string_view> expanded) {
    std::string out = "{";
    bool firstMember = true;
    for (const auto& [key, member] : object.items()) {
        out += (firstMember ? "\n  " : ",\n  ") + dumped(key) + ": ";
        firstMember = false;
        const bool listed = std::find(expanded.begin(), expanded.end(), key) != expanded.end();
        // A nested object not named in `expanded` stays on one line like a scalar. An array always
        // gets one element per line.
        if (member.is_array() || (member.is_object() && listed)) {
            const bool isObject = member.is_object();
            std::string inner;
            for (const auto& [innerKey, element] : member.items())
                inner += (inner.empty() ? "\n    " : ",\n    ") + (isObject ? dumped(innerKey) + ": " : std::string()) +
                         inlineJson(element);
            // An empty array or object prints as [] or {} with no line break inside.
            out += (isObject ? "{" : "[") + inner + (inner.empty() ? "" : "\n  ") + (isObject ? "}" : "]");
        } else {
            out += inlineJson(member);
        }
    }
    // An empty object gives "{}\n"; otherwise the closing brace gets its own line. The output
    // always ends with a newline.
    return out + (firstMember ? "}\n" : "\n}\n");
}

} // namespace tessivor::tools
