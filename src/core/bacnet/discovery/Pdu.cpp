/*
 * Encodes and decodes the layers of a BACnet/IP message: the BVLC header and NPDU of a datagram,
 * the APDU header of each PDU type, and the service data of Who-Is, I-Am, ReadProperty,
 * ReadPropertyMultiple and Error. It also turns abort, reject, error and segmentation codes into
 * readable names. Decoding runs from the outside in: decodeDatagram yields the APDU bytes,
 * decodeApdu splits the header from the service data, and a service decoder reads that data.
 * Encoding runs the other way. Malformed input throws DecodeError through fail, while
 * decodeDatagram returns nothing for a datagram of another BVLC type or function.
 */
#include "bacnet/discovery/Pdu.hpp"

#include <algorithm>

namespace tessivor::bacnet::discovery {

namespace {

constexpr std::uint8_t kNpduVersion = 0x01;
// Bits of the NPDU control byte: network-layer message, destination present, source present, and a
// reply expected.
constexpr std::uint8_t kNetworkMessage = 0x80, kHasDestination = 0x20, kHasSource = 0x08, kExpectingReply = 0x04;
// Hop count sent with every datagram that names a destination; this is the largest value the byte
// holds.
constexpr std::uint8_t kHopCount = 255;

// Each malformed-input path in this file ends here, so callers catch a single exception type.
[[noreturn]] void fail(const char* why) { throw DecodeError(why); }

// Network byte order: high byte first.
void putU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The high byte is read in its own statement so that it is read before the low one; the order of
// two d.byte() calls inside one expression would not be fixed.
std::uint16_t u16(Decoder& d) {
    const std::uint16_t high = d.byte();
    return static_cast<std::uint16_t>((high << 8) | d.byte());
}

// Writes the network number, one length byte and then the MAC bytes, in the order readAddress
// reads them back.
void putAddress(Bytes& out, const RemoteAddress& a) {
    putU16(out, a.network);
    out.push_back(static_cast<std::uint8_t>(a.mac.size()));
    out.insert(out.end(), a.mac.begin(), a.mac.end());
}

// Reads the network number, the MAC length, then that many MAC bytes.
RemoteAddress readAddress(Decoder& d) {
    RemoteAddress a;
    a.network = u16(d);
    const ByteView mac = d.take(d.byte());
    a.mac.assign(mac.begin(), mac.end());
    return a;
}

// Writes the property under propertyTag and the array index under the next tag only when an index
// is set. ReadProperty uses tags 1 and 2, a ReadPropertyMultiple request uses 0 and 1, and its ack
// uses 2 and 3.
void encodeRef(Encoder& e, std::uint8_t propertyTag, const PropertyRef& ref) {
    e.ctxEnumerated(propertyTag, ref.property);
    if (ref.index) e.ctxUnsigned(static_cast<std::uint8_t>(propertyTag + 1), *ref.index);
}

// An index is present only when the next item carries the index tag. An index that does not fit 32
// bits is refused rather than cut short.
PropertyRef decodeRef(Decoder& d, std::uint8_t propertyTag) {
    PropertyRef ref;
    ref.property = d.ctxEnumerated(propertyTag);
    const auto indexTag = static_cast<std::uint8_t>(propertyTag + 1);
    if (d.nextIsContext(indexTag)) {
        const std::uint64_t index = d.ctxUnsigned(indexTag);
        if (index > 0xFFFFFFFFu) fail("an array index out of range");
        ref.index = static_cast<std::uint32_t>(index);
    }
    return ref;
}

// Service decoders call this last so that trailing bytes make the whole message fail.
void requireEnd(const Decoder& d) {
    if (!d.atEnd()) fail("bytes after the end of the service data");
}

// For example ("tsm-timeout", 10) gives "tsm-timeout (10)".
std::string numbered(const char* name, unsigned number) {
    return std::string(name) + " (" + std::to_string(number) + ")";
}

} // namespace

// ---------------------------------------------------------------- BVLC, NPDU

Bytes encodeDatagram(ByteView apdu, bool broadcast, bool expectingReply,
                     const std::optional<RemoteAddress>& destination, const std::optional<RemoteAddress>& source) {
    // BVLC header: type, function (broadcast or unicast), and two length bytes that are filled in
    // once the datagram is complete.
    Bytes out{bvlc::Type, broadcast ? bvlc::OriginalBroadcast : bvlc::OriginalUnicast, 0, 0};
    out.push_back(kNpduVersion);
    // The control byte records which optional parts follow, so it must agree with the pushes
    // below.
    std::uint8_t control = expectingReply ? kExpectingReply : 0;
    if (destination) control |= kHasDestination;
    if (source) control |= kHasSource;
    out.push_back(control);
    if (destination) putAddress(out, *destination);
    if (source) putAddress(out, *source);
    // The hop count follows the addresses and is present only when a destination is.
    if (destination) out.push_back(kHopCount);
    out.insert(out.end(), apdu.begin(), apdu.end());
    // The BVLC length counts the whole datagram, header included. A Who-Is without a range is 4
    // BVLC bytes, 2 NPDU bytes and a 2-byte APDU, so 8: out[2] = 0 and out[3] = 8.
    out[2] = static_cast<std::uint8_t>(out.size() >> 8);
    out[3] = static_cast<std::uint8_t>(out.size());
    return out;
}

// Returns nothing for a datagram of another BVLC type or for a BVLC function other than the four
// handled. It throws for a BACnet/IP datagram whose inner layers are malformed.
std::optional<Datagram> decodeDatagram(ByteView bytes) {
    Decoder d(bytes);
    if (d.byte() != bvlc::Type) return std::nullopt;
    Datagram g;
    g.function = d.byte();
    const std::uint16_t length = u16(d);
    // The length must match the received byte count exactly; both shorter and longer are refused.
    if (length != bytes.size()) fail("a BVLC length that differs from the datagram's");
    switch (g.function) {
    // A Forwarded-NPDU carries the 6-byte BACnet/IP address (IP and port) of the node that first
    // sent it, before the NPDU.
    case bvlc::ForwardedNpdu: {
        std::array<std::uint8_t, 6> from{};
        const ByteView b = d.take(6);
        std::copy(b.begin(), b.end(), from.begin());
        g.forwardedFrom = from;
        break;
    }
    case bvlc::OriginalUnicast:
    case bvlc::OriginalBroadcast:
    case bvlc::DistributeBroadcast: break;
    default: return std::nullopt;
    }
    // Only NPDU version 1 is understood.
    if (d.byte() != kNpduVersion) fail("an NPDU of an unknown version");
    const std::uint8_t control = d.byte();
    g.networkMessage = (control & kNetworkMessage) != 0;
    g.expectingReply = (control & kExpectingReply) != 0;
    if (control & kHasDestination) g.destination = readAddress(d);
    if (control & kHasSource) {
        g.source = readAddress(d);
        // A source address must carry a MAC, or the answer could not be routed back to the sender.
        if (g.source->mac.empty()) fail("a source address without its MAC address");
    }
    // The hop count comes after both addresses and is skipped.
    if (control & kHasDestination) d.byte(); // hop count
    // Network-layer messages carry no APDU. Only the message type is read, plus the 2-byte vendor
    // id that follows types 0x80 and above. Their content is not parsed and apdu stays empty.
    if (g.networkMessage) {
        if (d.byte() >= 0x80) d.take(2); // message type; vendor of a proprietary one
        return g;
    }
    // Everything left is the APDU; an application message without one is refused.
    const ByteView rest = d.take(d.left());
    if (rest.empty()) fail("an NPDU without its APDU");
    g.apdu.assign(rest.begin(), rest.end());
    return g;
}

// ---------------------------------------------------------------- APDU

std::uint8_t maxApduCode(std::uint32_t length) {
    // Picks the largest code whose length does not exceed the given one. For example, 1000 bytes
    // gives code 3 (480), and anything under 50 gives code 0.
    constexpr std::uint32_t lengths[] = {50, 128, 206, 480, 1024, 1476};
    std::uint8_t code = 0;
    for (std::uint8_t i = 0; i < 6; ++i)
        if (length >= lengths[i]) code = i;
    return code;
}

std::uint32_t maxApduLength(std::uint8_t code) {
    constexpr std::uint32_t lengths[] = {50, 128, 206, 480, 1024, 1476};
    // Codes beyond the table are read as the smallest size, 50.
    return code < 6 ? lengths[code] : 50;
}

// The PDU type is the high nibble of the first byte, and the low nibble holds flags that depend on
// the type. The types that carry service data have it copied into data. SimpleAck, SegmentAck,
// Reject and Abort have none, and any bytes after their header are not read.
Apdu decodeApdu(ByteView bytes) {
    Decoder d(bytes);
    Apdu a;
    const std::uint8_t first = d.byte();
    a.type = static_cast<std::uint8_t>(first >> 4);
    const auto rest = [&] {
        const ByteView r = d.take(d.left());
        a.data.assign(r.begin(), r.end());
    };
    switch (a.type) {
    case pdu::ConfirmedRequest: {
        // First-byte flags: segmented message, more segments follow, segmented response accepted.
        a.segmented = (first & 0x08) != 0;
        a.moreFollows = (first & 0x04) != 0;
        a.segmentedResponseAccepted = (first & 0x02) != 0;
        const std::uint8_t sizes = d.byte();
        // The second byte holds the maximum segment count in bits 4-6 and the max-APDU code in the
        // low nibble.
        a.maxSegments = static_cast<std::uint8_t>((sizes >> 4) & 0x07);
        a.maxApdu = sizes & 0x0F;
        a.invokeId = d.byte();
        // Sequence number and window size are present only in a segmented message.
        if (a.segmented) {
            a.sequence = d.byte();
            a.window = d.byte();
        }
        a.service = d.byte();
        rest();
        break;
    }
    case pdu::UnconfirmedRequest:
        a.service = d.byte();
        rest();
        break;
    case pdu::SimpleAck:
        a.invokeId = d.byte();
        a.service = d.byte();
        break;
    case pdu::ComplexAck:
        // A ComplexAck has no size byte: the invoke id follows the first byte directly.
        a.segmented = (first & 0x08) != 0;
        a.moreFollows = (first & 0x04) != 0;
        a.invokeId = d.byte();
        if (a.segmented) {
            a.sequence = d.byte();
            a.window = d.byte();
        }
        a.service = d.byte();
        rest();
        break;
    case pdu::SegmentAck:
        // Negative acknowledgment and sent-by-server flags.
        a.negative = (first & 0x02) != 0;
        a.fromServer = (first & 0x01) != 0;
        a.invokeId = d.byte();
        a.sequence = d.byte();
        a.window = d.byte();
        break;
    case pdu::Error:
        a.invokeId = d.byte();
        a.service = d.byte();
        rest();
        break;
    case pdu::Reject:
        a.invokeId = d.byte();
        a.reason = d.byte();
        break;
    case pdu::Abort:
        a.fromServer = (first & 0x01) != 0;
        a.invokeId = d.byte();
        a.reason = d.byte();
        break;
    // Any other type makes the whole datagram fail.
    default: fail("an APDU of an unknown type");
    }
    return a;
}

// Mirror of decodeApdu. data is appended after the header whatever the type, so it should be empty
// for the header-only types.
Bytes encodeApdu(const Apdu& a) {
    Bytes out;
    std::uint8_t first = static_cast<std::uint8_t>(a.type << 4);
    switch (a.type) {
    case pdu::ConfirmedRequest:
        if (a.segmented) first |= 0x08;
        if (a.moreFollows) first |= 0x04;
        if (a.segmentedResponseAccepted) first |= 0x02;
        out.push_back(first);
        out.push_back(static_cast<std::uint8_t>(((a.maxSegments & 0x07) << 4) | (a.maxApdu & 0x0F)));
        out.push_back(a.invokeId);
        if (a.segmented) {
            out.push_back(a.sequence);
            out.push_back(a.window);
        }
        out.push_back(a.service);
        break;
    case pdu::UnconfirmedRequest: out = {first, a.service}; break;
    case pdu::SimpleAck: out = {first, a.invokeId, a.service}; break;
    case pdu::ComplexAck:
        if (a.segmented) first |= 0x08;
        if (a.moreFollows) first |= 0x04;
        out.push_back(first);
        out.push_back(a.invokeId);
        if (a.segmented) {
            out.push_back(a.sequence);
            out.push_back(a.window);
        }
        out.push_back(a.service);
        break;
    case pdu::SegmentAck:
        if (a.negative) first |= 0x02;
        if (a.fromServer) first |= 0x01;
        out = {first, a.invokeId, a.sequence, a.window};
        break;
    case pdu::Error: out = {first, a.invokeId, a.service}; break;
    case pdu::Reject: out = {first, a.invokeId, a.reason}; break;
    // The Abort's sent-by-server flag goes into bit 0 of the first byte.
    case pdu::Abort: out = {static_cast<std::uint8_t>(first | (a.fromServer ? 1 : 0)), a.invokeId, a.reason}; break;
    default: break;
    }
    out.insert(out.end(), a.data.begin(), a.data.end());
    return out;
}

// Always tells the server that a segmented response is accepted. maxApdu is given in bytes and
// sent as its code, so 1476 is sent as 5.
Bytes confirmedRequest(std::uint8_t invokeId, std::uint8_t service, ByteView data, std::uint32_t maxApdu) {
    Apdu a;
    a.type = pdu::ConfirmedRequest;
    a.segmentedResponseAccepted = true;
    a.maxSegments = 7; // more than 64 segments
    a.maxApdu = maxApduCode(maxApdu);
    a.invokeId = invokeId;
    a.service = service;
    a.data.assign(data.begin(), data.end());
    return encodeApdu(a);
}

// A segment acknowledgment for the given invoke id, confirming the sequence number and granting
// the window size.
Bytes segmentAck(std::uint8_t invokeId, std::uint8_t sequence, std::uint8_t window, bool negative) {
    Apdu a;
    a.type = pdu::SegmentAck;
    a.negative = negative;
    a.invokeId = invokeId;
    a.sequence = sequence;
    a.window = window;
    return encodeApdu(a);
}

// An Abort for the given invoke id; fromServer marks it as sent by the server side.
Bytes abortPdu(std::uint8_t invokeId, std::uint8_t reason, bool fromServer) {
    Apdu a;
    a.type = pdu::Abort;
    a.fromServer = fromServer;
    a.invokeId = invokeId;
    a.reason = reason;
    return encodeApdu(a);
}

// ---------------------------------------------------------------- Who-Is, I-Am

Bytes whoIs(const std::optional<InstanceRange>& range) {
    // With no range the request is the 2-byte header alone and asks every device. With a range,
    // the low and high limits follow under context tags 0 and 1.
    Encoder e;
    e.raw(static_cast<std::uint8_t>(pdu::UnconfirmedRequest << 4));
    e.raw(service::WhoIs);
    if (range) {
        e.ctxUnsigned(0, range->low);
        e.ctxUnsigned(1, range->high);
    }
    return e.bytes;
}

std::optional<InstanceRange> decodeWhoIs(ByteView data) {
    Decoder d(data);
    // Empty service data means a Who-Is for all devices. Otherwise both limits must be present,
    // with nothing after them.
    if (d.atEnd()) return std::nullopt;
    InstanceRange r;
    const std::uint64_t low = d.ctxUnsigned(0);
    const std::uint64_t high = d.ctxUnsigned(1);
    requireEnd(d);
    // Limits above the largest instance are refused before the narrowing casts.
    if (low > kMaxInstance || high > kMaxInstance) fail("a Who-Is limit out of range");
    r.low = static_cast<std::uint32_t>(low);
    r.high = static_cast<std::uint32_t>(high);
    return r;
}

Bytes iAm(const IAm& iam) {
    Encoder e;
    e.raw(static_cast<std::uint8_t>(pdu::UnconfirmedRequest << 4));
    e.raw(service::IAm);
    // I-Am fields in order, each with an application tag: device object id, max APDU length,
    // segmentation, vendor id.
    e.appObjectId({objtype::Device, iam.device});
    e.appUnsigned(iam.maxApdu);
    e.appEnumerated(iam.segmentation);
    e.appUnsigned(iam.vendor);
    return e.bytes;
}

IAm decodeIAm(ByteView data) {
    Decoder d(data);
    IAm iam;
    const ObjectId id = d.appObjectId();
    // An I-Am must name a Device object.
    if (id.type != objtype::Device) fail("an I-Am for an object that is not a device");
    iam.device = id.instance;
    const std::uint64_t maxApdu = d.appUnsigned();
    // An oversized max-APDU value is clamped to 32 bits rather than refused.
    iam.maxApdu = static_cast<std::uint32_t>(std::min<std::uint64_t>(maxApdu, 0xFFFFFFFFu));
    iam.segmentation = d.appEnumerated();
    const std::uint64_t vendor = d.appUnsigned();
    // Vendor identifiers are 16-bit, so larger values are refused.
    if (vendor > 0xFFFF) fail("a vendor identifier out of range");
    iam.vendor = static_cast<std::uint32_t>(vendor);
    return iam;
}

// ---------------------------------------------------------------- ReadProperty

Bytes readPropertyRequest(ObjectId object, PropertyRef ref) {
    // Object id under context tag 0, then the property and its optional index under tags 1 and 2.
    Encoder e;
    e.ctxObjectId(0, object);
    encodeRef(e, 1, ref);
    return e.bytes;
}

ReadPropertyRequest decodeReadPropertyRequest(ByteView data) {
    Decoder d(data);
    ReadPropertyRequest r;
    r.object = d.ctxObjectId(0);
    r.ref = decodeRef(d, 1);
    requireEnd(d);
    return r;
}

Bytes readPropertyAck(const PropertyValue& v) {
    Encoder e;
    e.ctxObjectId(0, v.object);
    encodeRef(e, 1, v.ref);
    // The value list is enclosed by opening and closing tag 3, and any number of values may lie
    // between them.
    e.opening(3);
    for (const Value& value : v.values) e.appValue(value);
    e.closing(3);
    return e.bytes;
}

// Reads the same layout as readPropertyAck and refuses any bytes after closing tag 3.
PropertyValue decodeReadPropertyAck(ByteView data) {
    Decoder d(data);
    PropertyValue v;
    v.object = d.ctxObjectId(0);
    v.ref = decodeRef(d, 1);
    d.expectOpening(3);
    v.values = d.valuesUntilClosing(3);
    d.expectClosing(3);
    requireEnd(d);
    return v;
}

// ---------------------------------------------------------------- ReadPropertyMultiple

Bytes readPropertyMultipleRequest(const std::vector<ReadAccessSpec>& specs) {
    // Each spec is its object id under context tag 0 followed by its property references between
    // opening and closing tag 1. Inside that list the references use tags 0 and 1.
    Encoder e;
    for (const ReadAccessSpec& s : specs) {
        e.ctxObjectId(0, s.object);
        e.opening(1);
        for (const PropertyRef& ref : s.refs) encodeRef(e, 0, ref);
        e.closing(1);
    }
    return e.bytes;
}

std::vector<ReadAccessSpec> decodeReadPropertyMultipleRequest(ByteView data) {
    Decoder d(data);
    std::vector<ReadAccessSpec> specs;
    // A do-while, so the request must hold at least one spec.
    do {
        ReadAccessSpec s;
        s.object = d.ctxObjectId(0);
        d.expectOpening(1);
        while (!d.nextIsClosing(1)) s.refs.push_back(decodeRef(d, 0));
        d.expectClosing(1);
        // A spec that names no property is refused.
        if (s.refs.empty()) fail("a list of objects to read names an object without a property");
        specs.push_back(std::move(s));
    } while (!d.atEnd());
    return specs;
}

// For each object: its id under tag 0, then between tags 1 each property reference under tags 2
// and 3. Each reference is followed either by its values inside tag 4 or by its error class and
// code inside tag 5.
Bytes readPropertyMultipleAck(const std::vector<ReadAccessResult>& results) {
    Encoder e;
    for (const ReadAccessResult& r : results) {
        e.ctxObjectId(0, r.object);
        e.opening(1);
        for (const PropertyResult& p : r.results) {
            encodeRef(e, 2, p.ref);
            if (p.error) {
                e.opening(5);
                e.appEnumerated(p.error->errorClass);
                e.appEnumerated(p.error->errorCode);
                e.closing(5);
            } else {
                e.opening(4);
                for (const Value& value : p.values) e.appValue(value);
                e.closing(4);
            }
        }
        e.closing(1);
    }
    return e.bytes;
}

// Unlike the request decoder, empty data yields an empty list. Any property result without opening
// tag 4 must be an error inside tag 5, or decoding fails.
std::vector<ReadAccessResult> decodeReadPropertyMultipleAck(ByteView data) {
    Decoder d(data);
    std::vector<ReadAccessResult> results;
    while (!d.atEnd()) {
        ReadAccessResult r;
        r.object = d.ctxObjectId(0);
        d.expectOpening(1);
        while (!d.nextIsClosing(1)) {
            PropertyResult p;
            p.ref = decodeRef(d, 2);
            if (d.nextIsOpening(4)) {
                d.expectOpening(4);
                p.values = d.valuesUntilClosing(4);
                d.expectClosing(4);
            } else {
                d.expectOpening(5);
                ErrorValue err;
                err.errorClass = d.appEnumerated();
                err.errorCode = d.appEnumerated();
                d.expectClosing(5);
                p.error = err;
            }
            r.results.push_back(std::move(p));
        }
        d.expectClosing(1);
        results.push_back(std::move(r));
    }
    return results;
}

// ---------------------------------------------------------------- errors

Bytes errorData(ErrorValue error) {
    // Error service data: error class, then error code, both application-tagged enumerations.
    Encoder e;
    e.appEnumerated(error.errorClass);
    e.appEnumerated(error.errorCode);
    return e.bytes;
}

ErrorValue decodeError(ByteView data) {
    Decoder d(data);
    ErrorValue err;
    err.errorClass = d.appEnumerated();
    err.errorCode = d.appEnumerated();
    return err;
}

// Indexed by the reason number, and reasons past the table read as proprietary. Reason 4 gives
// "segmentation-not-supported (4)" and reason 200 gives "proprietary (200)".
std::string abortReasonName(std::uint8_t reason) {
    static constexpr const char* names[] = {"other",
                                            "buffer-overflow",
                                            "invalid-apdu-in-this-state",
                                            "preempted-by-higher-priority-task",
                                            "segmentation-not-supported",
                                            "security-error",
                                            "insufficient-security",
                                            "window-size-out-of-range",
                                            "application-exceeded-reply-time",
                                            "out-of-resources",
                                            "tsm-timeout",
                                            "apdu-too-long"};
    return numbered(reason < std::size(names) ? names[reason] : "proprietary", reason);
}

// Same scheme as abortReasonName; reasons 10 and above read as proprietary.
std::string rejectReasonName(std::uint8_t reason) {
    static constexpr const char* names[] = {"other",
                                            "buffer-overflow",
                                            "inconsistent-parameters",
                                            "invalid-parameter-data-type",
                                            "invalid-tag",
                                            "missing-required-parameter",
                                            "parameter-out-of-range",
                                            "too-many-arguments",
                                            "undefined-enumeration",
                                            "unrecognized-service"};
    return numbered(reason < std::size(names) ? names[reason] : "proprietary", reason);
}

// Class name, code name and both numbers. A class of 8 or more reads "proprietary", and any code
// not listed here reads "code", so the numbers in brackets stay the only exact record.
std::string errorName(ErrorValue error) {
    static constexpr const char* classes[] = {"device",   "object",   "property", "resources",
                                              "security", "services", "vt",       "communication"};
    const char* cls = error.errorClass < std::size(classes) ? classes[error.errorClass] : "proprietary";
    const char* code = "";
    switch (error.errorCode) {
    case errorcode::Other: code = "other"; break;
    case errorcode::ServiceRequestDenied: code = "service-request-denied"; break;
    case errorcode::UnknownObject: code = "unknown-object"; break;
    case errorcode::UnknownProperty: code = "unknown-property"; break;
    case errorcode::InvalidArrayIndex: code = "invalid-array-index"; break;
    case errorcode::OptionalFunctionalityNotSupported: code = "optional-functionality-not-supported"; break;
    case errorcode::AbortBufferOverflow: code = "abort-buffer-overflow"; break;
    case errorcode::AbortSegmentationNotSupported: code = "abort-segmentation-not-supported"; break;
    case errorcode::RejectBufferOverflow: code = "reject-buffer-overflow"; break;
    case errorcode::RejectUnrecognizedService: code = "reject-unrecognized-service"; break;
    default: code = "code"; break;
    }
    return std::string(cls) + " " + code + " (" + std::to_string(error.errorClass) + ", " +
           std::to_string(error.errorCode) + ")";
}

// Segmentation values outside the four known ones are shown as their number.
std::string segmentationName(std::uint32_t s) {
    switch (s) {
    case segmentation::Both: return "both";
    case segmentation::Transmit: return "transmit";
    case segmentation::Receive: return "receive";
    case segmentation::None: return "none";
    default: return std::to_string(s);
    }
}

} // namespace tessivor::bacnet::discovery
