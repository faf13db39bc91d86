/*
 * Builds and checks the datagrams of the update protocol: encode() writes the header fields with
 * PayloadWriter, appends the payload and then the CRC-32 of everything before it. decode() reads
 * the same fields back with PayloadReader and refuses anything whose magic, version, length or CRC
 * does not match. crc32() keeps its lookup table in a function-local static built on first use.
 */
#include "update/Protocol.hpp"

namespace tessivor::update {

namespace {

// Lookup table of the reflected CRC-32: entry i is what byte i leaves after eight shift-and-XOR
// steps with polynomial 0xEDB88320.
struct CrcTable {
    std::array<std::uint32_t, 256> t{};
    CrcTable() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};

const std::uint8_t kMagic0 = 'T', kMagic1 = 'U';

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    static const CrcTable table;
    // Inverting on entry undoes the final inversion of an earlier run, so crc32(b, crc32(a))
    // equals the CRC of a followed by b; the default 0 becomes the usual initial value 0xFFFFFFFF.
    crc = ~crc;
    for (std::uint8_t b : data) crc = table.t[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string statusText(Status s) {
    switch (s) {
    case Status::Ok: return "ok";
    case Status::BadProtection: return "the protection codes were refused (the job is for another converter variant)";
    case Status::NoSession: return "the device has no session open for this update";
    case Status::OutOfRange: return "the address or length is outside the device's memory";
    case Status::CrcMismatch: return "the CRC-32 of the written data does not match the file";
    case Status::BadRequest: return "the device could not read the request";
    case Status::NoRange: return "no memory range is open for writing";
    case Status::IncompletePair:
        return "the device has not received both banks of the configuration pair (bank1.bin and bank2.bin, written "
               "and verified in this session), so it keeps its previous pair";
    }
    // A status byte outside the enumeration, cast from a reply, falls through the switch and is
    // named by its number.
    return "unknown status " + std::to_string(static_cast<int>(s));
}

std::vector<std::uint8_t> encode(const Datagram& d) {
    PayloadWriter w;
    w.u8(kMagic0).u8(kMagic1).u8(kProtocolVersion).u8(d.type).u16(d.session).u32(d.seq);
    // Payload length as two bytes; the CRC is then appended low byte first, so an empty payload
    // gives 12 + 0 + 4 = 16 bytes in all.
    w.u16(static_cast<std::uint32_t>(d.payload.size())).bytes(d.payload);
    std::vector<std::uint8_t> out = w.take();
    const std::uint32_t crc = crc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return out;
}

std::optional<Datagram> decode(std::span<const std::uint8_t> bytes, DatagramFault* fault, std::uint8_t* version) {
    const auto refuse = [&](DatagramFault why) -> std::optional<Datagram> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    // Cleared first so that a caller reading fault after a success sees None.
    if (fault) *fault = DatagramFault::None;
    if (bytes.size() < kHeaderSize + kCrcSize) return refuse(DatagramFault::TooShort);
    PayloadReader r(bytes);
    const auto m0 = r.u8(), m1 = r.u8(), v = r.u8(), type = r.u8();
    const auto session = r.u16();
    const auto seq = r.u32();
    const auto length = r.u16();
    if (!r.ok() || *m0 != kMagic0 || *m1 != kMagic1) return refuse(DatagramFault::NotProtocol);
    // Stored before the version check so that a caller can report which version a datagram of
    // another version claims.
    if (version) *version = *v;
    if (*v != kProtocolVersion) return refuse(DatagramFault::OtherVersion);
    // The size must match exactly: a 5-byte payload needs 12 + 5 + 4 = 21 bytes, and any trailing
    // or missing byte is refused.
    if (*length > kMaxPayload || bytes.size() != kHeaderSize + *length + kCrcSize)
        return refuse(DatagramFault::BadLength);
    const std::size_t end = kHeaderSize + *length;
    const std::uint32_t stored =
        static_cast<std::uint32_t>(bytes[end]) | static_cast<std::uint32_t>(bytes[end + 1]) << 8 |
        static_cast<std::uint32_t>(bytes[end + 2]) << 16 | static_cast<std::uint32_t>(bytes[end + 3]) << 24;
    if (crc32(bytes.first(end)) != stored) return refuse(DatagramFault::BadCrc);
    Datagram d;
    d.type = *type;
    d.session = *session;
    d.seq = *seq;
    d.payload.assign(bytes.begin() + kHeaderSize, bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return d;
}

PayloadWriter& PayloadWriter::u8(std::uint32_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
// Low byte first; u32 writes its low half first, so 0x11223344 becomes 44 33 22 11.
PayloadWriter& PayloadWriter::u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
PayloadWriter& PayloadWriter::u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
PayloadWriter& PayloadWriter::bytes(std::span<const std::uint8_t> b) {
    out_.insert(out_.end(), b.begin(), b.end());
    return *this;
}

bool PayloadReader::need(std::size_t n) {
    // Failure is sticky: once a read runs short, every later read fails too. Comparing n with the
    // bytes left avoids the overflow that pos_ + n could give.
    if (!ok_ || pos_ > p_.size() || n > p_.size() - pos_) ok_ = false;
    return ok_;
}
std::optional<std::uint8_t> PayloadReader::u8() {
    if (!need(1)) return std::nullopt;
    return p_[pos_++];
}
std::optional<std::uint16_t> PayloadReader::u16() {
    if (!need(2)) return std::nullopt;
    const std::uint16_t v = static_cast<std::uint16_t>(p_[pos_] | p_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}
std::optional<std::uint32_t> PayloadReader::u32() {
    if (!need(4)) return std::nullopt;
    const std::uint32_t v = static_cast<std::uint32_t>(p_[pos_]) | static_cast<std::uint32_t>(p_[pos_ + 1]) << 8 |
                            static_cast<std::uint32_t>(p_[pos_ + 2]) << 16 |
                            static_cast<std::uint32_t>(p_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

} // namespace tessivor::update
