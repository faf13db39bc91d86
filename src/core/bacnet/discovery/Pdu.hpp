#pragma once
// The layers of a BACnet/IP datagram and the services of discovery:
// BVLC (the BACnet/IP header), NPDU (the network header, with the
// addresses of devices behind a router), APDU headers (confirmed and
// unconfirmed requests, acknowledgements, segments, errors, rejects,
// aborts), and the service data of Who-Is, I-Am, ReadProperty and
// ReadPropertyMultiple. Requests and answers both ways, so that the
// tests and the fuzzing can play the device.
#include "bacnet/discovery/Codec.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivor::bacnet::discovery {

// ---------------------------------------------------------------- BVLC

namespace bvlc {
inline constexpr std::uint8_t Type = 0x81;
inline constexpr std::uint8_t Result = 0x00, ForwardedNpdu = 0x04, DistributeBroadcast = 0x09, OriginalUnicast = 0x0A,
                              OriginalBroadcast = 0x0B;
} // namespace bvlc

// A network address of a device behind a router (DNET/DADR, SNET/SADR).
struct RemoteAddress {
    std::uint16_t network = 0;
    Bytes mac; // empty: broadcast on that network
    bool operator==(const RemoteAddress&) const = default;
};

// One datagram, decoded down to its APDU.
struct Datagram {
    std::uint8_t function = 0;
    // Forwarded-NPDU: the B/IP address of the original sender.
    std::optional<std::array<std::uint8_t, 6>> forwardedFrom;
    bool networkMessage = false; // a network-layer message, no APDU
    bool expectingReply = false;
    std::optional<RemoteAddress> destination;
    std::optional<RemoteAddress> source;
    Bytes apdu;
};

// A BVLC + NPDU + `apdu` datagram: Original-Unicast-NPDU, or
// Original-Broadcast-NPDU when `broadcast`; the NPDU addresses
// `destination` through a router when given.
Bytes encodeDatagram(ByteView apdu, bool broadcast, bool expectingReply,
                     const std::optional<RemoteAddress>& destination = std::nullopt,
                     const std::optional<RemoteAddress>& source = std::nullopt);
// Decodes a datagram; nothing when it is not a BACnet/IP datagram carrying
// an NPDU (BVLC results, other functions). Throws DecodeError for a
// malformed one.
std::optional<Datagram> decodeDatagram(ByteView bytes);

// ---------------------------------------------------------------- APDU

namespace pdu {
inline constexpr std::uint8_t ConfirmedRequest = 0, UnconfirmedRequest = 1, SimpleAck = 2, ComplexAck = 3,
                              SegmentAck = 4, Error = 5, Reject = 6, Abort = 7;
}
namespace service {
inline constexpr std::uint8_t IAm = 0, WhoIs = 8;                           // unconfirmed
inline constexpr std::uint8_t ReadProperty = 12, ReadPropertyMultiple = 14; // confirmed
} // namespace service
namespace abortreason {
inline constexpr std::uint8_t Other = 0, BufferOverflow = 1, SegmentationNotSupported = 4, TsmTimeout = 10,
                              ApduTooLong = 11;
}
namespace rejectreason {
inline constexpr std::uint8_t Other = 0, BufferOverflow = 1, UnrecognizedService = 9;
}
namespace errorclass {
inline constexpr std::uint32_t Device = 0, Object = 1, Property = 2, Resources = 3, Services = 5;
}
namespace errorcode {
inline constexpr std::uint32_t Other = 0, UnknownObject = 31, UnknownProperty = 32, InvalidArrayIndex = 42,
                               OptionalFunctionalityNotSupported = 45, AbortBufferOverflow = 51,
                               AbortSegmentationNotSupported = 54, RejectBufferOverflow = 59,
                               RejectUnrecognizedService = 67, ServiceRequestDenied = 29;
}
namespace segmentation {
inline constexpr std::uint32_t Both = 0, Transmit = 1, Receive = 2, None = 3;
}

// Largest APDU a BACnet/IP device accepts.
inline constexpr std::uint32_t kMaxApduIp = 1476;
// The 4-bit code of a maximum APDU length, and the length of a code.
std::uint8_t maxApduCode(std::uint32_t length);
std::uint32_t maxApduLength(std::uint8_t code);

// An APDU's header and its service data.
struct Apdu {
    std::uint8_t type = 0;
    bool segmented = false;   // SEG
    bool moreFollows = false; // MOR
    bool segmentedResponseAccepted = false;
    bool negative = false;        // SegmentACK: NAK
    bool fromServer = false;      // SegmentACK, Abort: SRV
    std::uint8_t maxSegments = 0; // confirmed request: the 3-bit code
    std::uint8_t maxApdu = 0;     // confirmed request: the 4-bit code
    std::uint8_t invokeId = 0;
    std::uint8_t sequence = 0;
    std::uint8_t window = 0;
    std::uint8_t service = 0; // service choice; error: the service of the request
    std::uint8_t reason = 0;  // reject, abort
    Bytes data;               // service data (request, ack, error)
};
// Throws DecodeError for a malformed or truncated header.
Apdu decodeApdu(ByteView bytes);
Bytes encodeApdu(const Apdu& apdu);

// A confirmed request that accepts segmented answers of any number of
// segments up to `maxApdu` bytes each.
Bytes confirmedRequest(std::uint8_t invokeId, std::uint8_t service, ByteView data, std::uint32_t maxApdu = kMaxApduIp);
Bytes segmentAck(std::uint8_t invokeId, std::uint8_t sequence, std::uint8_t window, bool negative);
Bytes abortPdu(std::uint8_t invokeId, std::uint8_t reason, bool fromServer);

// ---------------------------------------------------------------- services

struct InstanceRange {
    std::uint32_t low = 0;
    std::uint32_t high = kMaxInstance;
    bool contains(std::uint32_t instance) const { return instance >= low && instance <= high; }
    bool operator==(const InstanceRange&) const = default;
};
// The Who-Is APDU; without a range every device answers.
Bytes whoIs(const std::optional<InstanceRange>& range);
std::optional<InstanceRange> decodeWhoIs(ByteView data);

struct IAm {
    std::uint32_t device = 0;
    std::uint32_t maxApdu = 0;
    std::uint32_t segmentation = segmentation::None;
    std::uint32_t vendor = 0;
    bool operator==(const IAm&) const = default;
};
Bytes iAm(const IAm& iam);
// The I-Am's service data; the identifier must be a Device object.
IAm decodeIAm(ByteView data);

// Property identifiers discovery reads.
namespace prop {
inline constexpr std::uint32_t Description = 28, ObjectList = 76, ObjectName = 77, ObjectType = 79, PresentValue = 85,
                               ProtocolServicesSupported = 97, Units = 117;
}
// Object type numbers discovery needs by name.
namespace objtype {
inline constexpr std::uint16_t Device = 8;
}
// Services of Protocol_Services_Supported (bit numbers).
inline constexpr std::size_t kServiceBitReadPropertyMultiple = 14;

struct PropertyRef {
    std::uint32_t property = 0;
    std::optional<std::uint32_t> index;
    bool operator==(const PropertyRef&) const = default;
};

// ReadProperty.
Bytes readPropertyRequest(ObjectId object, PropertyRef ref);
struct ReadPropertyRequest {
    ObjectId object;
    PropertyRef ref;
};
ReadPropertyRequest decodeReadPropertyRequest(ByteView data);
struct PropertyValue {
    ObjectId object;
    PropertyRef ref;
    std::vector<Value> values;
};
Bytes readPropertyAck(const PropertyValue& value);
PropertyValue decodeReadPropertyAck(ByteView data);

// ReadPropertyMultiple.
struct ReadAccessSpec {
    ObjectId object;
    std::vector<PropertyRef> refs;
};
Bytes readPropertyMultipleRequest(const std::vector<ReadAccessSpec>& specs);
std::vector<ReadAccessSpec> decodeReadPropertyMultipleRequest(ByteView data);

struct ErrorValue {
    std::uint32_t errorClass = 0;
    std::uint32_t errorCode = 0;
    bool operator==(const ErrorValue&) const = default;
};
struct PropertyResult {
    PropertyRef ref;
    std::vector<Value> values;       // when read
    std::optional<ErrorValue> error; // when refused
};
struct ReadAccessResult {
    ObjectId object;
    std::vector<PropertyResult> results;
};
Bytes readPropertyMultipleAck(const std::vector<ReadAccessResult>& results);
std::vector<ReadAccessResult> decodeReadPropertyMultipleAck(ByteView data);

// The error of an Error PDU answering ReadProperty or ReadPropertyMultiple.
Bytes errorData(ErrorValue error);
ErrorValue decodeError(ByteView data);

// Names for messages.
std::string abortReasonName(std::uint8_t reason);
std::string rejectReasonName(std::uint8_t reason);
std::string errorName(ErrorValue error);
std::string segmentationName(std::uint32_t segmentation);

} // namespace tessivor::bacnet::discovery
