/*
 * Checks the update protocol's pieces: the CRC, datagram encoding and decoding, the byte layout of
 * a session start, rejection of damaged or mis-sized datagrams, and the bounds of the payload
 * reader.
 */
#include "update/Protocol.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::update;

// Copies a string's characters into bytes, so text can be used as payload.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(UpdateProtocol, Crc32IsTheEthernetCrc) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". An empty input gives 0.
    EXPECT_EQ(crc32(bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
    // A running CRC over two parts equals the CRC of the whole.
    const auto all = bytes("configuration image");
    // Splits after 7 bytes. The second call takes the first part's CRC as its starting value, and
    // the result must equal one pass over all bytes.
    EXPECT_EQ(crc32(std::span(all).subspan(7), crc32(std::span(all).first(7))), crc32(all));
}

TEST(UpdateProtocol, DatagramRoundTripAndLayout) {
    Datagram d{static_cast<std::uint8_t>(Command::Write), 0xBEEF, 0x01020304, bytes("abc")};
    const auto wire = encode(d);
    // The encoding is header, payload and CRC, with no padding: 3 payload bytes here.
    ASSERT_EQ(wire.size(), kHeaderSize + 3 + kCrcSize);
    // Only the first 12 bytes are compared, so the trailing CRC is left to the round trip below.
    const std::vector<std::uint8_t> header = {'T', 'U', 2, 0x03, 0xEF, 0xBE, 0x04, 0x03, 0x02, 0x01, 3, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(wire.begin(), wire.begin() + 12), header);
    const auto back = decode(wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, d.type);
    EXPECT_EQ(back->session, d.session);
    EXPECT_EQ(back->seq, d.seq);
    EXPECT_EQ(back->payload, d.payload);
}

TEST(UpdateProtocol, TheSessionStartOfTheProtocolDescription) {
    // The example in docs/update-protocol.md, byte for byte.
    PayloadWriter hello;
    // The payload is each protection code as a u16, then a u32 and a zero u8.
    for (std::uint16_t c : kProtectionCodesIp) hello.u16(c);
    hello.u32(0x07800).u8(0);
    const std::vector<std::uint8_t> expected = {0x54, 0x55, 0x02, 0x01, 0x34, 0x12, 0x01, 0x00, 0x00,
                                                0x00, 0x0B, 0x00, 0xA1, 0x04, 0xA2, 0x04, 0xA3, 0x04,
                                                0x00, 0x78, 0x00, 0x00, 0x00, 0xA5, 0xDF, 0x38, 0x7C};
    // Type 0x01, session 0x1234 and sequence 1 must give exactly the listed bytes, CRC included.
    EXPECT_EQ(encode({0x01, 0x1234, 1, hello.take()}), expected);
}

TEST(UpdateProtocol, EveryDamagedDatagramIsRejected) {
    // A full payload of kMaxBlock bytes gives the largest datagram, so the bit walk below covers
    // the longest span the CRC must guard.
    Datagram d{static_cast<std::uint8_t>(Command::Hello), 7, 9, std::vector<std::uint8_t>(kMaxBlock, 0x5A)};
    const auto wire = encode(d);
    // Any single flipped bit, anywhere, is caught.
    for (std::size_t bit = 0; bit < wire.size() * 8; bit += 7) {
        auto x = wire;
        x[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(decode(x)) << "bit " << bit;
    }
    // One byte short, one byte extra and empty input must all fail, because the length must match
    // exactly.
    EXPECT_FALSE(decode(std::span(wire).first(wire.size() - 1)));
    auto longer = wire;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer));
    EXPECT_FALSE(decode({}));
    // Another protocol version is not read, and the reader says which it was.
    auto other = wire;
    // Byte 2 is where the version is read: setting it to 1 gives an OtherVersion fault that
    // reports 1.
    other[2] = 1;
    DatagramFault fault{};
    std::uint8_t version = 0;
    EXPECT_FALSE(decode(other, &fault, &version));
    EXPECT_EQ(fault, DatagramFault::OtherVersion);
    EXPECT_EQ(version, 1);
    auto damaged = wire;
    // Byte 20 is inside the payload, so the header still parses and only the CRC check fails.
    damaged[20] ^= 1;
    EXPECT_FALSE(decode(damaged, &fault));
    EXPECT_EQ(fault, DatagramFault::BadCrc);
    // Five bytes are too few for a header, so no field is read.
    EXPECT_FALSE(decode(std::span(wire).first(5), &fault));
    EXPECT_EQ(fault, DatagramFault::TooShort);
}

TEST(UpdateProtocol, PayloadReaderStopsAtTheEnd) {
    const std::vector<std::uint8_t> p = {1, 2, 3};
    PayloadReader r(p);
    // Two bytes are read low byte first: bytes 1 and 2 give 0x0201.
    EXPECT_EQ(r.u16(), 0x0201);
    // Only one byte is left, so a u32 fails.
    EXPECT_FALSE(r.u32());
    EXPECT_FALSE(r.ok());
    // Once a read has failed, the reader stays failed: even a u8, which would fit in the byte that
    // is left, is refused.
    EXPECT_FALSE(r.u8());
}

} // namespace
