/*
 * Keeps the 2048-byte parameter block as raw bytes. Setters write little-endian fields at fixed
 * offsets through LeWriter, and u16 and u32 read them back. Text fields pass through
 * narrowToBytes, which decodes UTF-8 and keeps one byte per UTF-16 code unit. Init_Parameter_Block
 * gives every byte its reset value. Store_Parameter_Block sets the checksum last, then copies the
 * block into bank1.
 */
#include "image/ParameterBlock.hpp"

#include "image/LittleEndian.hpp"

namespace tessivor::image {

void ParameterBlock::Init_Parameter_Block() {
    // Zeroing first leaves every field not set below at zero, the checksum included.
    bytes_.fill(0);
    setU32(pb::Fixed_250000_A, 250000);
    setU32(pb::Fixed_250000_B, 250000);
    setU32(pb::Fixed_9600, 9600);
    setAddress(pb::IP_Address, {192, 168, 2, 205});
    setAddress(pb::Subnet_Mask, {255, 255, 255, 0});
    setAddress(pb::Gateway, {255, 255, 255, 255});
    setU16(pb::Fixed_10000, 10000);
    setU16(pb::Fixed_10001_A, 10001);
    setU16(pb::Fixed_10001_B, 10001);
    // This writes 8 into bytes 0x1B4 to 0x1BB.
    for (std::size_t i = 0; i < 8; ++i) setU8(pb::Serial_Fixed_8 + i, 8);
}

std::uint32_t ParameterBlock::computeChecksum() const {
    std::uint32_t sum = 0;
    // The checksum's own four bytes are left out of the sum, so storing it does not change it. The
    // largest possible sum, 2044 * 255 = 521220, fits in 32 bits.
    for (std::size_t i = 0; i < pb::Checksum; ++i) sum += bytes_[i];
    return sum;
}

std::size_t ParameterBlock::Store_Parameter_Block(std::size_t position, std::span<std::uint8_t> bank1) {
    // The checksum is computed here, not in the setters, so it covers every change made since the
    // reset.
    setU32(pb::Checksum, computeChecksum());
    LeWriter out(bank1, position);
    out.bytes(bytes_.data(), bytes_.size());
    return out.position();
}

void ParameterBlock::setU8(std::size_t offset, std::int64_t v) {
    // As the header states, only the low byte is kept: setU8(o, 300) stores 44, and -1 stores 255.
    LeWriter(bytes_, offset).u8(static_cast<std::uint32_t>(v));
}
void ParameterBlock::setU16(std::size_t offset, std::int64_t v) {
    LeWriter(bytes_, offset).u16(static_cast<std::uint32_t>(v));
}
void ParameterBlock::setU32(std::size_t offset, std::int64_t v) {
    LeWriter(bytes_, offset).u32(static_cast<std::uint32_t>(v));
}

void ParameterBlock::setAddress(std::size_t offset, const Octets& a) {
    LeWriter out(bytes_, offset);
    out.u8(static_cast<std::uint32_t>(a.o1));
    out.u8(static_cast<std::uint32_t>(a.o2));
    out.u8(static_cast<std::uint32_t>(a.o3));
    out.u8(static_cast<std::uint32_t>(a.o4));
}

void ParameterBlock::setOctetSum(std::size_t offset, const Octets& a) {
    // Computed in 64 bits and cut to 32, as the converter's 32-bit sum wraps.
    const std::int64_t sum =
        std::int64_t{a.o1} + std::int64_t{a.o2} * 0x100 + std::int64_t{a.o3} * 0x10000 + std::int64_t{a.o4} * 0x1000000;
    setU32(offset, sum);
}

void ParameterBlock::setName(std::size_t offset, std::size_t size, std::size_t maxChars, std::string_view utf8) {
    // The limit is the smaller of maxChars and size, so the text never runs past the field.
    const std::string narrow = narrowToBytes(utf8, maxChars < size ? maxChars : size);
    LeWriter out(bytes_, offset);
    out.text(narrow);
    // narrow.size() is at most size, so this difference cannot wrap. The zeros also erase any
    // longer text written earlier.
    out.zeros(size - narrow.size());
}

std::uint16_t ParameterBlock::u16(std::size_t offset) const {
    // Unlike u8, .at throws std::out_of_range when the field runs past the block.
    return static_cast<std::uint16_t>(bytes_.at(offset) | bytes_.at(offset + 1) << 8);
}

std::uint32_t ParameterBlock::u32(std::size_t offset) const {
    return static_cast<std::uint32_t>(bytes_.at(offset)) | static_cast<std::uint32_t>(bytes_.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes_.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(bytes_.at(offset + 3)) << 24;
}

namespace {
// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input gives
// U+FFFD and consumes one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    // The caller keeps i below s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    // The lead byte's high bits give the sequence length and its payload bits. A stray
    // continuation byte (10xxxxxx) or a byte of 0xF8 or above falls to the else branch.
    if ((b0 & 0xE0) == 0xC0)
        len = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        len = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        len = 4, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return U'\uFFFD';
    }
    // This catches a sequence cut short by the end of the text.
    if (i + len > s.size()) {
        ++i;
        return U'\uFFFD';
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded again on
        // its own.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        cp = cp << 6 | (b & 0x3F);
    }
    // This rejects overlong forms such as C0 80 (value 0, below min 0x80), values beyond U+10FFFF,
    // and surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        ++i;
        return U'\uFFFD';
    }
    i += len;
    return cp;
}
} // namespace

std::string narrowToBytes(std::string_view utf8, std::size_t maxChars) {
    std::string out;
    std::size_t i = 0;
    // maxChars counts output bytes, and each output byte is one UTF-16 code unit.
    while (i < utf8.size() && out.size() < maxChars) {
        const char32_t cp = nextCodePoint(utf8, i);
        if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            // U+1F600 gives v = 0xF600, so the high unit is 0xD83D, stored as 0x3D, and the low
            // unit is 0xDE00, stored as 0x00.
            out += static_cast<char>(static_cast<std::uint8_t>(0xD800 + (v >> 10)));
            // When only one byte of room is left, the low half is dropped and the text ends with
            // the high half alone.
            if (out.size() < maxChars) out += static_cast<char>(static_cast<std::uint8_t>(0xDC00 + (v & 0x3FF)));
        } else {
            // U+00E9 gives 0xE9, and U+FFFD from malformed input gives 0xFD.
            out += static_cast<char>(static_cast<std::uint8_t>(cp));
        }
    }
    return out;
}

} // namespace tessivor::image
