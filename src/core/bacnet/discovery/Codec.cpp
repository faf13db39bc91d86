/*
 * Encodes and decodes BACnet tagged data. Encoder methods append to its public byte vector, and
 * every value goes through tag(), which writes the tag number, class and length (in extended form
 * when the number exceeds 14 or the length exceeds 4), followed by big-endian content. Decoder
 * holds a view and a read position. readTag and peekTag both parse through tagAt, which checks
 * every length against the bytes left; the typed readers then take exactly that many bytes and
 * pass them to the free content decoders. Malformed or truncated input ends in a DecodeError
 * thrown by fail().
 */
#include "bacnet/discovery/Codec.hpp"

#include "common/Encoding.hpp"

#include <bit>
#include <cstring>

namespace tessivor::bacnet::discovery {

namespace {

// Characters sets of a character string.
constexpr std::uint8_t kUtf8 = 0, kUcs4 = 3, kUcs2 = 4, kLatin1 = 5;
// Deepest nesting of constructed data a decoder follows.
constexpr int kMaxDepth = 32;

// This is the single throw point, so callers of any read need to catch only DecodeError;
// [[noreturn]] lets switch branches end on it without a return.
[[noreturn]] void fail(const char* why) { throw DecodeError(why); }

// Gives the fewest bytes, 1 to 8, that hold v without leading zero bytes: 0 and 255 take 1 and 256
// takes 2. Zero still takes one byte, matching decodeUnsigned, which refuses empty content.
int unsignedLength(std::uint64_t v) {
    int n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    return n;
}

// Writes the low n bytes of v, most significant first; higher bytes are dropped, so n must cover
// the value (for a two's-complement value the dropped bytes are copies of the sign).
void putBigEndian(Bytes& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void appendCodePoint(std::string& out, std::uint32_t cp) {
    // Values beyond Unicode and UTF-16 surrogates cannot be written as UTF-8 characters, so they
    // become U+FFFD before encoding.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    appendUtf8(out, static_cast<char32_t>(cp));
}

} // namespace

std::uint32_t packObjectId(ObjectId id) {
    // The type goes in the top 10 bits and the instance in the low 22. Both are masked, so an
    // out-of-range part is cut rather than spilling into the other. Example: type 8, instance 1234
    // packs to 0x020004D2.
    return (static_cast<std::uint32_t>(id.type & kMaxObjectType) << 22) | (id.instance & kMaxInstance);
}

ObjectId unpackObjectId(std::uint32_t raw) {
    // Shifting a 32-bit value right by 22 leaves only the 10 type bits, so the type needs no mask.
    return ObjectId{static_cast<std::uint16_t>(raw >> 22), raw & kMaxInstance};
}

// ------------------------------------------------------------------ encoder

void Encoder::tag(std::uint8_t number, bool context, std::uint32_t length) {
    // First octet: the tag number in the high nibble, bit 3 for the context class, and the length
    // in the low three bits. A number above 14 puts 15 in the nibble and follows with the number
    // in its own byte.
    std::uint8_t first = context ? 0x08 : 0x00;
    first |= number <= 14 ? static_cast<std::uint8_t>(number << 4) : 0xF0;
    // Lengths 0 to 4 fit in the first octet; for an application Boolean this is where its value is
    // stored.
    if (length <= 4) {
        bytes.push_back(static_cast<std::uint8_t>(first | length));
        if (number > 14) bytes.push_back(number);
        return;
    }
    // Length 5 in the low bits signals an extended length in the following bytes, which come after
    // the extended tag number when there is one.
    bytes.push_back(static_cast<std::uint8_t>(first | 5));
    if (number > 14) bytes.push_back(number);
    // 254 and 255 are markers for 2- and 4-byte lengths, so single-byte lengths stop at 253.
    // Example: length 300 writes 254, 0x01, 0x2C.
    if (length <= 253) {
        bytes.push_back(static_cast<std::uint8_t>(length));
    } else if (length <= 0xFFFF) {
        bytes.push_back(254);
        putBigEndian(bytes, length, 2);
    } else {
        bytes.push_back(255);
        putBigEndian(bytes, length, 4);
    }
}

// Opening and closing tags are always context class: the low nibbles 0x0E and 0x0F are bit 3 plus
// lengths 6 and 7, which tagAt reads back as opening and closing.
void Encoder::opening(std::uint8_t number) {
    if (number <= 14) {
        bytes.push_back(static_cast<std::uint8_t>((number << 4) | 0x0E));
    } else {
        bytes.push_back(0xFE);
        bytes.push_back(number);
    }
}

// Must pair with an earlier opening(number) of the same number; Decoder::skipElement refuses a
// mismatched pair.
void Encoder::closing(std::uint8_t number) {
    if (number <= 14) {
        bytes.push_back(static_cast<std::uint8_t>((number << 4) | 0x0F));
    } else {
        bytes.push_back(0xFF);
        bytes.push_back(number);
    }
}

void Encoder::appNull() { tag(apptag::Null, false, 0); }

// No content byte follows; the value travels in the tag as length 1 or 0, which tagAt and
// contentValue rely on.
void Encoder::appBoolean(bool v) { tag(apptag::Boolean, false, v ? 1 : 0); }

void Encoder::appUnsigned(std::uint64_t v) {
    const int n = unsignedLength(v);
    tag(apptag::Unsigned, false, static_cast<std::uint32_t>(n));
    putBigEndian(bytes, v, n);
}

void Encoder::appSigned(std::int64_t v) {
    // Picks the fewest bytes whose two's-complement range holds v. Example: 200 is outside
    // -128..127 for one byte but fits in two, giving content 0x00 0xC8; -200 gives 0xFF 0x38.
    int n = 1;
    while (n < 8) {
        const std::int64_t low = -(std::int64_t{1} << (8 * n - 1));
        const std::int64_t high = (std::int64_t{1} << (8 * n - 1)) - 1;
        if (v >= low && v <= high) break;
        ++n;
    }
    tag(apptag::Signed, false, static_cast<std::uint32_t>(n));
    putBigEndian(bytes, static_cast<std::uint64_t>(v), n);
}

void Encoder::appReal(float v) {
    tag(apptag::Real, false, 4);
    // bit_cast keeps the IEEE-754 bit pattern, which is then written most significant byte first.
    putBigEndian(bytes, std::bit_cast<std::uint32_t>(v), 4);
}

void Encoder::appDouble(double v) {
    tag(apptag::Double, false, 8);
    putBigEndian(bytes, std::bit_cast<std::uint64_t>(v), 8);
}

void Encoder::appOctetString(ByteView v) {
    tag(apptag::OctetString, false, static_cast<std::uint32_t>(v.size()));
    raw(v);
}

void Encoder::appCharString(std::string_view utf8) {
    // The content length counts the leading character-set byte, hence the +1.
    tag(apptag::CharacterString, false, static_cast<std::uint32_t>(utf8.size() + 1));
    bytes.push_back(kUtf8);
    bytes.insert(bytes.end(), utf8.begin(), utf8.end());
}

void Encoder::appBitString(const std::vector<bool>& bits) {
    // Rounds up to whole octets; the first content byte holds how many trailing bits of the last
    // octet are unused. Example: 10 bits take 2 octets with 6 unused bits, for a tag length of 3.
    const std::size_t octets = (bits.size() + 7) / 8;
    tag(apptag::BitString, false, static_cast<std::uint32_t>(octets + 1));
    bytes.push_back(static_cast<std::uint8_t>(octets * 8 - bits.size()));
    for (std::size_t o = 0; o < octets; ++o) {
        std::uint8_t b = 0;
        // Bit 0 of the vector goes into the most significant bit of the first octet, bit 8 into
        // that of the second, and so on.
        for (std::size_t i = 0; i < 8 && o * 8 + i < bits.size(); ++i)
            if (bits[o * 8 + i]) b |= static_cast<std::uint8_t>(0x80 >> i);
        bytes.push_back(b);
    }
}

void Encoder::appEnumerated(std::uint32_t v) {
    const int n = unsignedLength(v);
    tag(apptag::Enumerated, false, static_cast<std::uint32_t>(n));
    putBigEndian(bytes, v, n);
}

void Encoder::appObjectId(ObjectId id) {
    tag(apptag::ObjectId, false, 4);
    putBigEndian(bytes, packObjectId(id), 4);
}

// Dispatches on the variant's alternative to the matching app writer; Date and Time have no writer
// of their own and write their four fields in order after a length-4 tag.
void Encoder::appValue(const Value& v) {
    struct Visitor {
        Encoder& e;
        void operator()(const Null&) const { e.appNull(); }
        void operator()(bool b) const { e.appBoolean(b); }
        void operator()(std::uint64_t u) const { e.appUnsigned(u); }
        void operator()(std::int64_t s) const { e.appSigned(s); }
        void operator()(float f) const { e.appReal(f); }
        void operator()(double d) const { e.appDouble(d); }
        void operator()(const OctetString& o) const { e.appOctetString(o.bytes); }
        void operator()(const CharString& s) const { e.appCharString(s.utf8); }
        void operator()(const BitString& b) const { e.appBitString(b.bits); }
        void operator()(const Enumerated& en) const { e.appEnumerated(en.value); }
        void operator()(const Date& d) const {
            e.tag(apptag::Date, false, 4);
            e.bytes.insert(e.bytes.end(), {d.year, d.month, d.day, d.weekday});
        }
        void operator()(const Time& t) const {
            e.tag(apptag::Time, false, 4);
            e.bytes.insert(e.bytes.end(), {t.hour, t.minute, t.second, t.hundredths});
        }
        void operator()(const ObjectId& id) const { e.appObjectId(id); }
    };
    std::visit(Visitor{*this}, v);
}

void Encoder::ctxUnsigned(std::uint8_t number, std::uint64_t v) {
    const int n = unsignedLength(v);
    tag(number, true, static_cast<std::uint32_t>(n));
    putBigEndian(bytes, v, n);
}

// Enumerations share the unsigned content form; only the tag number passed by the caller differs.
void Encoder::ctxEnumerated(std::uint8_t number, std::uint32_t v) { ctxUnsigned(number, v); }

void Encoder::ctxObjectId(std::uint8_t number, ObjectId id) {
    tag(number, true, 4);
    putBigEndian(bytes, packObjectId(id), 4);
}

// ------------------------------------------------------------------ decoder

std::uint64_t decodeUnsigned(ByteView content) {
    // Eight bytes is the most a 64-bit result holds, and empty content is refused too, so a
    // decoded unsigned always comes from 1 to 8 bytes.
    if (content.empty() || content.size() > 8) fail("an unsigned value of a wrong length");
    std::uint64_t v = 0;
    for (std::uint8_t b : content) v = (v << 8) | b;
    return v;
}

std::int64_t decodeSigned(ByteView content) {
    if (content.empty() || content.size() > 8) fail("a signed value of a wrong length");
    // Pre-filling with ones when the top bit of the first byte is set sign-extends the value:
    // content 0xFF 0x38 reads as -200, and 0x00 0xC8 reads as 200.
    std::uint64_t v = (content[0] & 0x80) ? ~std::uint64_t{0} : 0;
    for (std::uint8_t b : content) v = (v << 8) | b;
    return static_cast<std::int64_t>(v);
}

std::string decodeCharacterString(ByteView content) {
    if (content.empty()) fail("a character string without its character set");
    const std::uint8_t set = content[0];
    const ByteView chars = content.subspan(1);
    // The same bytes are viewed as chars for the text helpers; the view is valid only while
    // content is.
    const std::string_view text(reinterpret_cast<const char*>(chars.data()), chars.size());
    std::string out;
    switch (set) {
    // Bytes that are not valid UTF-8 are read as Windows-1252 instead of being rejected, so such a
    // string still decodes.
    case kUtf8: return isValidUtf8(text) ? std::string(text) : windows1252ToUtf8(text);
    // An odd trailing byte is dropped so the UTF-16 converter sees only whole two-byte units.
    case kUcs2: return utf16ToUtf8(text.substr(0, text.size() & ~std::size_t{1}), true);
    case kUcs4:
        // Reads big-endian 4-byte units; a trailing remainder of 1 to 3 bytes is ignored.
        for (std::size_t i = 0; i + 4 <= chars.size(); i += 4)
            appendCodePoint(out, (std::uint32_t{chars[i]} << 24) | (std::uint32_t{chars[i + 1]} << 16) |
                                     (std::uint32_t{chars[i + 2]} << 8) | chars[i + 3]);
        return out;
    case kLatin1:
        // Each Latin-1 byte equals its code point, so no table is needed.
        for (std::uint8_t c : chars) appendCodePoint(out, c);
        return out;
    default:
        // Double-byte sets: their ASCII part is kept, every other byte
        // stands for a character of a table this program does not carry.
        for (std::uint8_t c : chars) appendCodePoint(out, c < 0x80 ? c : 0xFFFD);
        return out;
    }
}

std::uint8_t Decoder::byte() {
    // Bounds-checked single byte; the position advances only on success.
    if (pos_ >= data_.size()) fail("the data end too early");
    return data_[pos_++];
}

// Returns a view into the decoder's data, not a copy, so it is valid only while the underlying
// bytes are. The position does not move when n is too large, because fail throws first.
ByteView Decoder::take(std::size_t n) {
    if (n > left()) fail("a length beyond the end of the data");
    const ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
}

// Parses the tag at pos and advances pos past the tag only, never past its content; peekTag passes
// a copy of the position and readTag passes the real one.
Tag Decoder::tagAt(std::size_t& pos) const {
    const auto next = [&]() -> std::uint8_t {
        if (pos >= data_.size()) fail("a tag beyond the end of the data");
        return data_[pos++];
    };
    const std::uint8_t first = next();
    Tag t;
    t.context = (first & 0x08) != 0;
    t.number = static_cast<std::uint8_t>(first >> 4);
    // Extended tag number: 15 in the nibble means the real number is in the next byte.
    if (t.number == 15) t.number = next();
    const std::uint8_t lvt = first & 0x07;
    // Values 6 and 7 are meaningful only for context tags, where they mark opening and closing;
    // such tags carry no length.
    if (lvt == 6 || lvt == 7) {
        if (!t.context) fail("an application tag marked as opening or closing");
        t.opening = lvt == 6;
        t.closing = lvt == 7;
        return t;
    }
    if (lvt < 5) {
        t.length = lvt;
    } else {
        // An extended length byte below 254 is the length itself; 254 brings a 16-bit length and
        // 255 a 32-bit one, both big-endian.
        const std::uint8_t ext = next();
        if (ext < 254) {
            t.length = ext;
        } else if (ext == 254) {
            t.length = static_cast<std::uint32_t>(next()) << 8;
            t.length |= next();
        } else {
            t.length = 0;
            for (int i = 0; i < 4; ++i) t.length = (t.length << 8) | next();
        }
    }
    // An application Boolean holds its value in the tag; everything else
    // is followed by its content.
    const bool boolean = !t.context && t.number == apptag::Boolean;
    // Checking here lets every later take(t.length) succeed and refuses a huge claimed length
    // before anything is allocated; the subtraction cannot wrap because next() keeps pos within
    // the data.
    if (!boolean && t.length > data_.size() - pos) fail("a length beyond the end of the data");
    return t;
}

Tag Decoder::peekTag() const {
    std::size_t pos = pos_;
    return tagAt(pos);
}

Tag Decoder::readTag() { return tagAt(pos_); }

// These return false at the end of the data instead of throwing, so they can test for optional
// elements.
bool Decoder::nextIsOpening(std::uint8_t number) const { return !atEnd() && peekTag().isOpening(number); }
bool Decoder::nextIsClosing(std::uint8_t number) const { return !atEnd() && peekTag().isClosing(number); }
bool Decoder::nextIsContext(std::uint8_t number) const { return !atEnd() && peekTag().isContext(number); }

void Decoder::expectOpening(std::uint8_t number) {
    if (!readTag().isOpening(number)) fail("an opening tag missing");
}

void Decoder::expectClosing(std::uint8_t number) {
    if (!readTag().isClosing(number)) fail("a closing tag missing");
}

// Opening and closing tags fail isContext, so a constructed element in this place is refused.
std::uint64_t Decoder::ctxUnsigned(std::uint8_t number) {
    const Tag t = readTag();
    if (!t.isContext(number)) fail("a context tag missing");
    return decodeUnsigned(take(t.length));
}

std::uint32_t Decoder::ctxEnumerated(std::uint8_t number) {
    const std::uint64_t v = ctxUnsigned(number);
    // Values wider than 32 bits are refused rather than truncated.
    if (v > 0xFFFFFFFFu) fail("an enumeration out of range");
    return static_cast<std::uint32_t>(v);
}

ObjectId Decoder::ctxObjectId(std::uint8_t number) {
    const Tag t = readTag();
    // Object identifiers are always four bytes; a tag with any other length is refused.
    if (!t.isContext(number) || t.length != 4) fail("an object identifier missing");
    return unpackObjectId(static_cast<std::uint32_t>(decodeUnsigned(take(4))));
}

// Builds a Value from an application tag already read and consumes its content; each case checks
// the fixed length its type requires before taking bytes.
Value Decoder::contentValue(const Tag& t) {
    switch (t.number) {
    case apptag::Null:
        if (t.length != 0) fail("a null value with content");
        return Null{};
    case apptag::Boolean:
        if (t.length > 1) fail("a boolean value out of range");
        // The value sits in the tag length, 1 for true and 0 for false; nothing is taken from the
        // data.
        return t.length == 1;
    case apptag::Unsigned: return decodeUnsigned(take(t.length));
    case apptag::Signed: return decodeSigned(take(t.length));
    case apptag::Real: {
        if (t.length != 4) fail("a real value of a wrong length");
        return std::bit_cast<float>(static_cast<std::uint32_t>(decodeUnsigned(take(4))));
    }
    case apptag::Double: {
        if (t.length != 8) fail("a double value of a wrong length");
        return std::bit_cast<double>(decodeUnsigned(take(8)));
    }
    case apptag::OctetString: {
        const ByteView b = take(t.length);
        return OctetString{Bytes(b.begin(), b.end())};
    }
    case apptag::CharacterString: return CharString{decodeCharacterString(take(t.length))};
    case apptag::BitString: {
        const ByteView b = take(t.length);
        // The unused-bit count must be 0 to 7, and 0 when there are no data octets. Example:
        // content 0x06 0xC0 0x40 yields (3 - 1) * 8 - 6 = 10 bits, with bits 0, 1 and 9 set.
        if (b.empty() || b[0] > 7 || (b.size() == 1 && b[0] != 0)) fail("a malformed bit string");
        BitString bits;
        const std::size_t count = (b.size() - 1) * 8 - b[0];
        bits.bits.resize(count);
        for (std::size_t i = 0; i < count; ++i) bits.bits[i] = (b[1 + i / 8] & (0x80 >> (i % 8))) != 0;
        return bits;
    }
    case apptag::Enumerated: {
        const std::uint64_t v = decodeUnsigned(take(t.length));
        if (v > 0xFFFFFFFFu) fail("an enumeration out of range");
        return Enumerated{static_cast<std::uint32_t>(v)};
    }
    case apptag::Date: {
        if (t.length != 4) fail("a date of a wrong length");
        const ByteView b = take(4);
        return Date{b[0], b[1], b[2], b[3]};
    }
    case apptag::Time: {
        if (t.length != 4) fail("a time of a wrong length");
        const ByteView b = take(4);
        return Time{b[0], b[1], b[2], b[3]};
    }
    case apptag::ObjectId:
        if (t.length != 4) fail("an object identifier of a wrong length");
        return unpackObjectId(static_cast<std::uint32_t>(decodeUnsigned(take(4))));
    // Tag numbers 13 and 14 and extended application numbers have no type here.
    default: fail("a reserved application tag");
    }
}

// Any application tag is accepted; opening and closing tags are context class, so they fail here
// too.
Value Decoder::appValue() {
    const Tag t = readTag();
    if (t.context) fail("an application value missing");
    return contentValue(t);
}

std::uint64_t Decoder::appUnsigned() {
    const Tag t = readTag();
    if (!t.isApplication(apptag::Unsigned)) fail("an unsigned value missing");
    return decodeUnsigned(take(t.length));
}

std::uint32_t Decoder::appEnumerated() {
    const Tag t = readTag();
    if (!t.isApplication(apptag::Enumerated)) fail("an enumerated value missing");
    const std::uint64_t v = decodeUnsigned(take(t.length));
    if (v > 0xFFFFFFFFu) fail("an enumeration out of range");
    return static_cast<std::uint32_t>(v);
}

ObjectId Decoder::appObjectId() {
    const Tag t = readTag();
    if (!t.isApplication(apptag::ObjectId) || t.length != 4) fail("an object identifier missing");
    return unpackObjectId(static_cast<std::uint32_t>(decodeUnsigned(take(4))));
}

// A primitive has its content taken. For a constructed element, a stack of open tag numbers makes
// each closing tag match the innermost opening, and nesting beyond kMaxDepth is refused, which
// bounds the stack however the data is nested.
void Decoder::skipElement() {
    Tag t = readTag();
    if (t.closing) fail("a closing tag without its opening tag");
    if (!t.opening) {
        // An application Boolean has no content to skip, because its length is its value.
        if (t.context || t.number != apptag::Boolean) take(t.length);
        return;
    }
    std::vector<std::uint8_t> open{t.number};
    while (!open.empty()) {
        t = readTag();
        if (t.opening) {
            if (open.size() >= kMaxDepth) fail("constructed data nested too deep");
            open.push_back(t.number);
        } else if (t.closing) {
            if (t.number != open.back()) fail("a closing tag that does not match its opening tag");
            open.pop_back();
        } else if (t.context || t.number != apptag::Boolean) {
            take(t.length);
        }
    }
}

// Peeks before reading so the closing tag stays for the caller's expectClosing; running out of
// data first is an error.
std::vector<Value> Decoder::valuesUntilClosing(std::uint8_t number) {
    std::vector<Value> values;
    for (;;) {
        if (atEnd()) fail("a closing tag missing");
        const Tag t = peekTag();
        if (t.isClosing(number)) return values;
        if (t.context) {
            skipElement();
        } else {
            values.push_back(appValue());
        }
    }
}

} // namespace tessivor::bacnet::discovery
