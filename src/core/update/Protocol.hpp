#pragma once
// The UDP protocol between the updater and the converter's boot loader
// (docs/update-protocol.md describes it for boot loader writers). Every
// datagram, in both directions:
//
//   0  2  magic "TU"
//   2  1  protocol version (kProtocolVersion)
//   3  1  type: a command, or a command | 0x80 for its reply
//   4  2  session: chosen by the updater in HELLO, echoed by every reply
//   6  4  sequence number of the request, echoed by its reply
//  10  2  payload length N
//  12  N  payload
//  12+N 4 CRC-32 of bytes 0 .. 11+N
//
// All numbers are little-endian. A datagram whose magic, version, length or
// CRC is wrong is dropped without a reply; the sender's time-out resends it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/UpdateJob.hpp"

namespace tessivor::update {

// Version 2 added the commit of the configuration pair (COMMIT, STATE):
// a configuration written by a version 1 updater would never become active
// in a version 2 device, so the two do not talk to each other.
inline constexpr std::uint8_t kProtocolVersion = 2;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCrcSize = 4;
inline constexpr std::size_t kMaxBlock = 1024; // payload bytes of one WRITE or READ
inline constexpr std::size_t kMaxPayload = kMaxBlock + 16;
inline constexpr std::size_t kMaxDatagram = kHeaderSize + kMaxPayload + kCrcSize;
inline constexpr std::size_t kMaxInternalData = 64;

enum class Command : std::uint8_t {
    Hello = 0x01,         // start a session: protection codes
    Erase = 0x02,         // open a target range and erase it
    Write = 0x03,         // one block into the open range
    Verify = 0x04,        // CRC-32 over the written range
    Read = 0x05,          // read back a block (read-back goes to the second boot port)
    WriteInternal = 0x06, // "write internal data": address, command byte, data
    GoToApp = 0x07,       // leave the boot loader, start the application
    GoToBoot = 0x08,      // to the application port: restart into the boot loader
    Commit = 0x09,        // make the new configuration pair active, both banks in one step
    State = 0x0A,         // which configuration pair is active, and was it committed
};
inline constexpr std::uint8_t kReplyFlag = 0x80;

// First payload byte of every reply.
enum class Status : std::uint8_t {
    Ok = 0,
    BadProtection = 1,  // protection codes of another converter variant
    NoSession = 2,      // no session open, or another session's number
    OutOfRange = 3,     // address or length outside the device's memory
    CrcMismatch = 4,    // VERIFY: the written range does not have the file's CRC
    BadRequest = 5,     // a payload the device cannot read
    NoRange = 6,        // WRITE or VERIFY without an open range
    IncompletePair = 7, // COMMIT before both banks of the pair were written and verified
};
std::string statusText(Status s);

// The protection codes a boot loader accepts, one set per converter variant:
// the numbers of the texts the update job carries (UpdateJob.hpp holds the
// one definition of both sets).
using ProtectionCodes = std::array<std::uint16_t, 3>;
namespace detail {
constexpr std::uint16_t hexCode(std::string_view text) {
    std::uint16_t value = 0;
    for (char c : text.substr(2))
        value = static_cast<std::uint16_t>(value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10));
    return value;
}
constexpr ProtectionCodes codesOf(const ProtectionSet& set) {
    return {hexCode(set[0]), hexCode(set[1]), hexCode(set[2])};
}
} // namespace detail
inline constexpr ProtectionCodes kProtectionCodesIp = detail::codesOf(kProtectionsBacnetIp);
inline constexpr ProtectionCodes kProtectionCodesMstp = detail::codesOf(kProtectionsBacnetMstp);
static_assert(kProtectionCodesIp[0] == 0x4A1 && kProtectionCodesMstp[2] == 0x4B3);

// CRC-32 as used by Ethernet and zlib (reflected, polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF). `crc` continues an earlier run.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);

struct Datagram {
    std::uint8_t type = 0;
    std::uint16_t session = 0;
    std::uint32_t seq = 0;
    std::vector<std::uint8_t> payload;
};

std::vector<std::uint8_t> encode(const Datagram& d);

// Why bytes are not a datagram this program reads.
enum class DatagramFault {
    None,
    TooShort,     // shorter than a header and a CRC
    NotProtocol,  // no "TU" magic: not this protocol at all
    OtherVersion, // another protocol version
    BadLength,    // the length field does not match the bytes
    BadCrc,       // damaged on the way
};
// Nothing when the bytes are not a whole, undamaged datagram of this
// version; `fault` (when given) then says why, and `version` which version
// the datagram claims.
std::optional<Datagram> decode(std::span<const std::uint8_t> bytes, DatagramFault* fault = nullptr,
                               std::uint8_t* version = nullptr);

// Little-endian payload building and reading.
class PayloadWriter {
public:
    PayloadWriter& u8(std::uint32_t v);
    PayloadWriter& u16(std::uint32_t v);
    PayloadWriter& u32(std::uint32_t v);
    PayloadWriter& bytes(std::span<const std::uint8_t> b);
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

class PayloadReader {
public:
    explicit PayloadReader(std::span<const std::uint8_t> p) : p_(p) {}
    // Each read fails (nothing, and ok() false) when the payload is too short.
    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::span<const std::uint8_t> rest() const { return p_.subspan(pos_); }
    bool ok() const { return ok_; }

private:
    bool need(std::size_t n);
    std::span<const std::uint8_t> p_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace tessivor::update
