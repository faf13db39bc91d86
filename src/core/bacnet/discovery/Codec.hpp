#pragma once
// The BACnet encoding of data: tags (application and context, with their
// extended tag numbers and lengths), opening and closing tags, and the
// primitive values a configurator reads from a device. The decoder is
// written for bytes from the network: every length is checked against what
// is left, nothing is read past the end, and a malformed sequence is a
// DecodeError, never a crash.
#include <compare>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessivor::bacnet::discovery {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Bytes that do not follow the encoding rules.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Application tag numbers.
namespace apptag {
inline constexpr std::uint8_t Null = 0, Boolean = 1, Unsigned = 2, Signed = 3, Real = 4, Double = 5, OctetString = 6,
                              CharacterString = 7, BitString = 8, Enumerated = 9, Date = 10, Time = 11, ObjectId = 12;
}

// Object identifier: a 10-bit object type and a 22-bit instance.
struct ObjectId {
    std::uint16_t type = 0;
    std::uint32_t instance = 0;
    auto operator<=>(const ObjectId&) const = default;
};
inline constexpr std::uint32_t kMaxInstance = 4194303; // 2^22 - 1, also "any instance" in requests
inline constexpr std::uint16_t kMaxObjectType = 1023;
std::uint32_t packObjectId(ObjectId id);
ObjectId unpackObjectId(std::uint32_t raw);

struct Null {
    bool operator==(const Null&) const = default;
};
struct Enumerated {
    std::uint32_t value = 0;
    bool operator==(const Enumerated&) const = default;
};
struct OctetString {
    Bytes bytes;
    bool operator==(const OctetString&) const = default;
};
struct BitString {
    std::vector<bool> bits; // bit 0 first
    bool test(std::size_t bit) const { return bit < bits.size() && bits[bit]; }
    bool operator==(const BitString&) const = default;
};
struct Date {
    std::uint8_t year = 0, month = 0, day = 0, weekday = 0; // year - 1900; 255 = any
    bool operator==(const Date&) const = default;
};
struct Time {
    std::uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
    bool operator==(const Time&) const = default;
};
// Character strings are decoded to UTF-8 whatever their character set.
struct CharString {
    std::string utf8;
    bool operator==(const CharString&) const = default;
};

// One application-tagged value.
using Value = std::variant<Null, bool, std::uint64_t, std::int64_t, float, double, OctetString, CharString, BitString,
                           Enumerated, Date, Time, ObjectId>;

// One tag as it stands in the bytes.
struct Tag {
    std::uint8_t number = 0;
    bool context = false;
    bool opening = false;
    bool closing = false;
    // Length of the content; for an application Boolean, its value (no content follows).
    std::uint32_t length = 0;
    bool isApplication(std::uint8_t n) const { return !context && number == n; }
    bool isContext(std::uint8_t n) const { return context && !opening && !closing && number == n; }
    bool isOpening(std::uint8_t n) const { return opening && number == n; }
    bool isClosing(std::uint8_t n) const { return closing && number == n; }
};

// Builds encoded bytes.
class Encoder {
public:
    Bytes bytes;

    void raw(std::uint8_t b) { bytes.push_back(b); }
    void raw(ByteView b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void tag(std::uint8_t number, bool context, std::uint32_t length);
    void opening(std::uint8_t number);
    void closing(std::uint8_t number);

    void appNull();
    void appBoolean(bool v);
    void appUnsigned(std::uint64_t v);
    void appSigned(std::int64_t v);
    void appReal(float v);
    void appDouble(double v);
    void appOctetString(ByteView v);
    // A character string in UTF-8 (character set 0).
    void appCharString(std::string_view utf8);
    void appBitString(const std::vector<bool>& bits);
    void appEnumerated(std::uint32_t v);
    void appObjectId(ObjectId id);
    void appValue(const Value& v);

    void ctxUnsigned(std::uint8_t number, std::uint64_t v);
    void ctxEnumerated(std::uint8_t number, std::uint32_t v);
    void ctxObjectId(std::uint8_t number, ObjectId id);
};

// Reads encoded bytes front to back; every read throws DecodeError on
// malformed or truncated input.
class Decoder {
public:
    // The decoder reads the bytes where they are: they must outlive it.
    explicit Decoder(ByteView bytes) : data_(bytes) {}
    explicit Decoder(Bytes&&) = delete;

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t left() const { return data_.size() - pos_; }
    std::uint8_t byte();
    ByteView take(std::size_t n);

    Tag peekTag() const;
    Tag readTag();
    // The next tag must be the opening / closing tag `number`.
    void expectOpening(std::uint8_t number);
    void expectClosing(std::uint8_t number);
    bool nextIsOpening(std::uint8_t number) const;
    bool nextIsClosing(std::uint8_t number) const;
    bool nextIsContext(std::uint8_t number) const;

    // Context-tagged primitives (tag number checked).
    std::uint64_t ctxUnsigned(std::uint8_t number);
    std::uint32_t ctxEnumerated(std::uint8_t number);
    ObjectId ctxObjectId(std::uint8_t number);

    // Application-tagged values.
    Value appValue();
    std::uint64_t appUnsigned();
    std::uint32_t appEnumerated();
    ObjectId appObjectId();

    // Values up to the closing tag `number` (not consumed). Context-tagged
    // data among them (constructed values) is skipped.
    std::vector<Value> valuesUntilClosing(std::uint8_t number);
    // Skips one element: a primitive, or an opening tag with everything up
    // to its closing tag.
    void skipElement();

private:
    Tag tagAt(std::size_t& pos) const;
    Value contentValue(const Tag& t);

    ByteView data_;
    std::size_t pos_ = 0;
};

// Content decoders (the bytes after the tag).
std::uint64_t decodeUnsigned(ByteView content);
std::int64_t decodeSigned(ByteView content);
// A character string's content (character set byte, then the characters)
// as UTF-8: UTF-8 (invalid bytes read as Windows-1252), UCS-2, UCS-4 and
// ISO 8859-1; characters of the double-byte sets become U+FFFD.
std::string decodeCharacterString(ByteView content);

} // namespace tessivor::bacnet::discovery
