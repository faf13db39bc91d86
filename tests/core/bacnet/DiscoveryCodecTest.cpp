// The BACnet encoding of discovery against byte sequences written out by
// hand from the encoding rules: tags, lengths, BVLC and NPDU headers, the
// APDU headers and the services' data, both ways.
#include <gtest/gtest.h>

#include "bacnet/discovery/Pdu.hpp"

#include <string>

namespace {

using namespace tessivor::bacnet::discovery;

// Keeps only hexadecimal digits, so spaces and separators in the literals are ignored, then turns
// each pair into one byte.
Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // The i + 1 bound drops a trailing unpaired digit, and empty text yields empty Bytes.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(DiscoveryCodec, WhoIsWithAndWithoutRange) {
    // Without a range Who-Is is only the two header bytes; both limits are left out together.
    EXPECT_EQ(whoIs(std::nullopt), hex("10 08"));
    EXPECT_EQ(whoIs(InstanceRange{3, 3}), hex("10 08 09 03 19 03"));
    // kMaxInstance needs three content bytes (3F FF FF), so the second context tag's length field
    // is 3 (1B) while the first, for 0, stays 1 (09).
    EXPECT_EQ(whoIs(InstanceRange{0, kMaxInstance}), hex("10 08 09 00 1B 3F FF FF"));
    // 1000 is 03 E8 in two bytes and 70000 is 01 11 70 in three, so the two tag bytes carry
    // lengths 2 (0A) and 3 (1B).
    EXPECT_EQ(whoIs(InstanceRange{1000, 70000}), hex("10 08 0A 03 E8 1B 01 11 70"));
    // As datagrams: the length counts the whole datagram.
    EXPECT_EQ(encodeDatagram(whoIs(InstanceRange{3, 3}), false, false), hex("81 0A 00 0C 01 00 10 08 09 03 19 03"));
    // The broadcast flag sets function 0B, and the length drops to 8 with the bare Who-Is.
    EXPECT_EQ(encodeDatagram(whoIs(std::nullopt), true, false), hex("81 0B 00 08 01 00 10 08"));

    EXPECT_EQ(decodeWhoIs(hex("09 03 19 03")), (InstanceRange{3, 3}));
    // Empty service data decodes to "no range" rather than failing.
    EXPECT_EQ(decodeWhoIs({}), std::nullopt);
}

TEST(DiscoveryCodec, IAmBothWays) {
    const Bytes bytes = hex("10 00 C4 02 00 00 03 22 01 E0 91 03 21 63");
    // The object identifier 02 00 00 03 packs type 8 (device) above the 22-bit instance 3. 480 is
    // the unsigned 01 E0, and 99 is 63.
    EXPECT_EQ(iAm({3, 480, segmentation::None, 99}), bytes);
    // decodeApdu strips the two header bytes, so apdu.data starts at the object identifier.
    const Apdu apdu = decodeApdu(bytes);
    EXPECT_EQ(apdu.type, pdu::UnconfirmedRequest);
    EXPECT_EQ(apdu.service, service::IAm);
    EXPECT_EQ(decodeIAm(apdu.data), (IAm{3, 480, segmentation::None, 99}));
    // An I-Am for an object that is not a device is refused.
    EXPECT_THROW(decodeIAm(hex("C4 00 00 00 03 22 01 E0 91 03 21 63")), DecodeError);
}

TEST(DiscoveryCodec, ReadPropertyRequestAndAck) {
    // Analog input 5, present value; device 1234's object-list index 0.
    EXPECT_EQ(readPropertyRequest({0, 5}, {prop::PresentValue, std::nullopt}), hex("0C 00 00 00 05 19 55"));
    // 8 << 22 | 1234 gives 02 00 04 D2.
    EXPECT_EQ(readPropertyRequest({8, 1234}, {prop::ObjectList, 0}), hex("0C 02 00 04 D2 19 4C 29 00"));
    // A confirmed request accepting segmented answers of any number of
    // segments of 1476 bytes.
    EXPECT_EQ(confirmedRequest(1, service::ReadProperty, hex("0C 00 00 00 05 19 55")),
              hex("02 75 01 0C 0C 00 00 00 05 19 55"));

    const ReadPropertyRequest rq = decodeReadPropertyRequest(hex("0C 02 00 04 D2 19 4C 29 00"));
    EXPECT_EQ(rq.object, (ObjectId{8, 1234}));
    EXPECT_EQ(rq.ref, (PropertyRef{prop::ObjectList, 0}));

    // The value sits between opening tag 3E and closing tag 3F. 44 is an application real of four
    // bytes, and 42 90 00 00 is 72.0 as an IEEE float.
    const Bytes ack = hex("0C 00 00 00 05 19 55 3E 44 42 90 00 00 3F");
    const PropertyValue v = decodeReadPropertyAck(ack);
    EXPECT_EQ(v.object, (ObjectId{0, 5}));
    ASSERT_EQ(v.values.size(), 1u);
    EXPECT_EQ(std::get<float>(v.values[0]), 72.0f);
    // Re-encoding the decoded value must reproduce the exact bytes, so encoder and decoder agree
    // on tag choice and lengths.
    EXPECT_EQ(readPropertyAck(v), ack);
}

TEST(DiscoveryCodec, ReadPropertyMultipleRequestAndAck) {
    // The property references sit between opening 1E and closing 1F. 103 is given as a bare number
    // where no prop constant is named, and encodes as 09 67.
    const Bytes request = hex("0C 00 00 00 10 1E 09 55 09 67 1F");
    EXPECT_EQ(readPropertyMultipleRequest({{{0, 16}, {{prop::PresentValue, {}}, {103, {}}}}}), request);
    const auto specs = decodeReadPropertyMultipleRequest(request);
    ASSERT_EQ(specs.size(), 1u);
    EXPECT_EQ(specs[0].refs.size(), 2u);

    // Present value 72.0, reliability 0, and the description refused
    // (property, unknown-property).
    const Bytes ack = hex("0C 00 00 00 10 1E 29 55 4E 44 42 90 00 00 4F 29 67 4E 91 00 4F"
                          " 29 1C 5E 91 02 91 20 5F 1F");
    const auto results = decodeReadPropertyMultipleAck(ack);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].results.size(), 3u);
    EXPECT_EQ(std::get<float>(results[0].results[0].values.at(0)), 72.0f);
    // 91 00 is an application Enumerated, so it decodes to Enumerated, not to an unsigned number.
    EXPECT_EQ(std::get<Enumerated>(results[0].results[1].values.at(0)).value, 0u);
    EXPECT_EQ(results[0].results[2].error, (ErrorValue{errorclass::Property, errorcode::UnknownProperty}));
    // The mixed values and error must re-encode to the same bytes.
    EXPECT_EQ(readPropertyMultipleAck(results), ack);
}

TEST(DiscoveryCodec, ApduHeaders) {
    struct Case {
        const char* what;
        const char* bytes;
        std::uint8_t type, invokeId, service, reason, sequence, window;
        bool segmented, more, server, negative;
    };
    // In "3C" the type 3 carries the segmented (08) and more-follows (04) bits, and in "38"
    // more-follows is clear. Sequence and window (0x10 = 16) precede the service. Reject and abort
    // put a reason where others put a service; 42 adds the negative bit 02 and 71 the server bit
    // 01.
    const Case cases[] = {
        {"simple ack", "20 07 0F", pdu::SimpleAck, 7, 15, 0, 0, 0, false, false, false, false},
        {"complex ack", "30 07 0C", pdu::ComplexAck, 7, 12, 0, 0, 0, false, false, false, false},
        {"first segment", "3C 07 00 10 0C", pdu::ComplexAck, 7, 12, 0, 0, 16, true, true, false, false},
        {"last segment", "38 07 05 10 0C", pdu::ComplexAck, 7, 12, 0, 5, 16, true, false, false, false},
        {"segment ack", "40 07 03 10", pdu::SegmentAck, 7, 0, 0, 3, 16, false, false, false, false},
        {"negative segment ack", "42 07 03 10", pdu::SegmentAck, 7, 0, 0, 3, 16, false, false, false, true},
        {"error", "50 01 0C", pdu::Error, 1, 12, 0, 0, 0, false, false, false, false},
        {"reject", "60 05 09", pdu::Reject, 5, 0, 9, 0, 0, false, false, false, false},
        {"abort by server", "71 05 04", pdu::Abort, 5, 0, 4, 0, 0, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Apdu a = decodeApdu(hex(c.bytes));
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.invokeId, c.invokeId);
        EXPECT_EQ(a.service, c.service);
        EXPECT_EQ(a.reason, c.reason);
        EXPECT_EQ(a.sequence, c.sequence);
        EXPECT_EQ(a.window, c.window);
        EXPECT_EQ(a.segmented, c.segmented);
        EXPECT_EQ(a.moreFollows, c.more);
        EXPECT_EQ(a.fromServer, c.server);
        EXPECT_EQ(a.negative, c.negative);
        // Each header must also encode back to its bytes, so every flag must survive both ways.
        EXPECT_EQ(encodeApdu(a), hex(c.bytes));
    }
    // Invoke ID 7, sequence 3, window 16 and negative give the same bytes as the
    // negative-segment-ack row.
    EXPECT_EQ(segmentAck(7, 3, 16, true), hex("42 07 03 10"));
    // A client-side abort leaves the low bit clear: 70 rather than the server's 71.
    EXPECT_EQ(abortPdu(9, abortreason::TsmTimeout, false), hex("70 09 0A"));
    EXPECT_EQ(decodeError(hex("91 02 91 20")), (ErrorValue{errorclass::Property, errorcode::UnknownProperty}));
    EXPECT_EQ(maxApduCode(1476), 5);
    EXPECT_EQ(maxApduCode(480), 3);
    // 300 matches no code's size exactly and yields 2, below the 3 for 480, so the code rounds
    // down to a size that fits.
    EXPECT_EQ(maxApduCode(300), 2);
    EXPECT_EQ(maxApduLength(5), 1476u);
}

TEST(DiscoveryCodec, NetworkHeaderOfRoutedDevices) {
    // A request to MAC 0x0A on network 5 through a router: DNET, DLEN,
    // DADR and the hop count; expecting a reply.
    const RemoteAddress device{5, {0x0A}};
    // Control byte 24 marks a destination and an expected reply. DNET 00 05, DLEN 1, DADR 0A and
    // hop count FF follow, 15 bytes in all.
    EXPECT_EQ(encodeDatagram(hex("02 75 01 0C"), false, true, device),
              hex("81 0A 00 0F 01 24 00 05 01 0A FF 02 75 01 0C"));

    // An I-Am coming back from that network names its source.
    const Bytes routed = hex("81 0A 00 18 01 08 00 05 01 0A 10 00 C4 02 00 00 03 22 01 E0 91 03 21 63");
    const std::optional<Datagram> g = decodeDatagram(routed);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->source, device);
    EXPECT_FALSE(g->destination);
    EXPECT_EQ(decodeIAm(decodeApdu(g->apdu).data).device, 3u);

    // A forwarded datagram names the original sender's B/IP address.
    const Bytes forwarded = hex("81 04 00 1A C0 A8 01 14 BA C0 01 00 10 00 C4 02 00 00 03 22 01 E0 91 03 21 63");
    const std::optional<Datagram> f = decodeDatagram(forwarded);
    ASSERT_TRUE(f && f->forwardedFrom);
    EXPECT_EQ(*f->forwardedFrom, (std::array<std::uint8_t, 6>{192, 168, 1, 20, 0xBA, 0xC0}));

    // Other BVLC functions and network messages carry no APDU.
    EXPECT_FALSE(decodeDatagram(hex("81 00 00 06 00 00")));
    EXPECT_FALSE(decodeDatagram(hex("82 0A 00 06 01 00")));
    // Control bit 80 marks a network-layer message: it decodes, but is flagged instead of read as
    // an APDU.
    EXPECT_TRUE(decodeDatagram(hex("81 0A 00 07 01 80 01"))->networkMessage);
}

TEST(DiscoveryCodec, ExtendedTagsAndLengths) {
    Encoder e;
    // 300 characters plus the character-set byte make 301. Over 253, that length is marked by FE
    // and written as two bytes 01 2D before the set byte 00.
    e.appCharString(std::string(300, 'x'));
    EXPECT_EQ(Bytes(e.bytes.begin(), e.bytes.begin() + 5), hex("75 FE 01 2D 00"));
    Encoder f;
    // Lengths above 4 but at most 253 go in one byte after the tag: 11 is 0B.
    f.appCharString(std::string(10, 'y'));
    EXPECT_EQ(Bytes(f.bytes.begin(), f.bytes.begin() + 3), hex("75 0B 00"));
    Encoder g;
    // Tag numbers above 14 set the tag digit to F, and the number follows in its own byte: 14 is
    // 20.
    g.opening(20);
    g.ctxUnsigned(20, 1);
    g.closing(20);
    EXPECT_EQ(g.bytes, hex("FE 14 F9 14 01 FF 14"));

    Decoder d(g.bytes);
    // The decoder reads in the same order as the encoder wrote, and atEnd confirms nothing is left
    // over.
    d.expectOpening(20);
    EXPECT_EQ(d.ctxUnsigned(20), 1u);
    d.expectClosing(20);
    EXPECT_TRUE(d.atEnd());
    Decoder big(e.bytes);
    EXPECT_EQ(std::get<CharString>(big.appValue()).utf8, std::string(300, 'x'));
}

TEST(DiscoveryCodec, PrimitiveValuesRoundTrip) {
    const std::vector<Value> values = {
        Null{},
        true,
        false,
        std::uint64_t{0},
        std::uint64_t{255},
        std::uint64_t{65536},
        std::uint64_t{0xFFFFFFFFFFull},
        std::int64_t{-1},
        std::int64_t{-129},
        std::int64_t{127},
        1.5f,
        -2.25,
        OctetString{{1, 2, 3}},
        CharString{"Raumtemperatur Süd"},
        BitString{{true, false, true}},
        Enumerated{62},
        Date{126, 5, 17, 7},
        Time{23, 59, 58, 99},
        ObjectId{48, kMaxInstance},
    };
    for (const Value& v : values) {
        Encoder e;
        // Each value must decode to the same variant alternative and value, and consume every
        // byte.
        e.appValue(v);
        Decoder d(e.bytes);
        EXPECT_EQ(d.appValue(), v);
        EXPECT_TRUE(d.atEnd());
    }
    // Minimal lengths: 255 in one byte, -129 in two.
    Encoder e;
    e.appUnsigned(255);
    e.appSigned(-129);
    // 255 needs no sign room, so one byte, FF. -129 is below one byte's -128, so two bytes, FF 7F
    // in two's complement.
    EXPECT_EQ(e.bytes, hex("21 FF 32 FF 7F"));
    // Bit 14 (ReadPropertyMultiple) of the services a device supports.
    BitString services;
    services.bits.assign(15, false);
    services.bits[14] = true;
    Encoder b;
    b.appBitString(services.bits);
    // 15 bits take two bytes, and the leading 01 counts the one unused bit. Bits are numbered from
    // the first byte's top bit, so bit 14 is 02 in the second byte.
    EXPECT_EQ(b.bytes, hex("83 01 00 02"));
}

TEST(DiscoveryCodec, CharacterSets) {
    struct Case {
        const char* what;
        const char* content;
        std::string utf8;
    };
    const Case cases[] = {
        {"UTF-8", "00 53 C3 BC 64", "Süd"},
        {"not UTF-8: Windows-1252", "00 53 FC 64", "Süd"},
        {"UCS-2", "04 00 53 00 FC 00 64", "Süd"},
        {"UCS-4", "03 00 00 00 53 00 00 00 FC 00 01 F6 00", "Sü\xF0\x9F\x98\x80"},
        {"ISO 8859-1", "05 53 FC 64", "Süd"},
        {"double-byte set", "01 53 FC 64",
         "S\xEF\xBF\xBD"
         "d"},
        {"UCS-4 out of range", "03 00 11 00 00", "\xEF\xBF\xBD"},
        {"empty", "00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first byte names the character set. Invalid UTF-8 is read as Windows-1252, and UCS-2
        // and UCS-4 are big-endian. Characters that cannot be decoded become U+FFFD (EF BF BD),
        // and a lone set byte gives an empty string.
        EXPECT_EQ(decodeCharacterString(hex(c.content)), c.utf8);
    }
}

TEST(DiscoveryCodec, MalformedInputIsRefused) {
    struct Case {
        const char* what;
        const char* bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"length beyond the end", "75 10 00 41"},
        {"extended length beyond the end", "75 FF FF FF FF FF 00"},
        {"extended tag number cut off", "F9"},
        {"unsigned of nine bytes", "25 09 01 02 03 04 05 06 07 08 09"},
        {"unsigned without content", "20"},
        {"real of two bytes", "42 00 00"},
        {"application tag as opening tag", "2E"},
        {"bit string with too many unused bits", "82 08 00"},
        {"reserved application tag", "D1 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = hex(c.bytes);
        Decoder d(bytes);
        EXPECT_THROW(d.appValue(), DecodeError);
    }
    EXPECT_THROW(decodeReadPropertyAck(hex("0C 00 00 00 05 19 55 3E 44 42 90 00 00")), DecodeError) << "no closing tag";
    EXPECT_THROW(decodeReadPropertyAck(hex("0C 00 00 00 05 19 55 3E 1F")), DecodeError)
        << "closing tag without opening";
    EXPECT_THROW(decodeReadPropertyAck(hex("0C 00 00 00 05 19 55 3E 3F 00")), DecodeError) << "bytes after the end";
    EXPECT_THROW(decodeReadPropertyMultipleAck(hex("0C 00 00 00 10 1E 29 55 5E 91 02 5F")), DecodeError)
        << "error without its code";
    // The BVLC length 0x20 claims 32 bytes where 8 are present.
    EXPECT_THROW(decodeDatagram(hex("81 0A 00 20 01 00 10 08")), DecodeError) << "BVLC length too long";
    EXPECT_THROW(decodeDatagram(hex("81 0A 00 06 01 00")), DecodeError) << "NPDU without APDU";
    // The source specifier gives an SLEN of 0, so there is no MAC address.
    EXPECT_THROW(decodeDatagram(hex("81 0A 00 09 01 08 00 05 00")), DecodeError) << "source without MAC";
    EXPECT_THROW(decodeApdu(hex("30 07")), DecodeError) << "complex ack cut off";
    EXPECT_THROW(decodeApdu(hex("80 00")), DecodeError) << "unknown APDU type";

    // Constructed data nested deeper than any property value is refused
    // rather than followed.
    Bytes deep = hex("0C 00 00 00 05 19 55 3E");
    // 40 nested opening and closing context tags 0 sit inside the value's tag 3 pair.
    for (int i = 0; i < 40; ++i) deep.push_back(0x0E);
    for (int i = 0; i < 40; ++i) deep.push_back(0x0F);
    deep.push_back(0x3F);
    EXPECT_THROW(decodeReadPropertyAck(deep), DecodeError);
    // Shallow context-tagged data inside a value is skipped.
    const PropertyValue v = decodeReadPropertyAck(hex("0C 00 00 00 05 19 55 3E 0E 19 01 0F 21 05 3F"));
    ASSERT_EQ(v.values.size(), 1u);
    EXPECT_EQ(std::get<std::uint64_t>(v.values[0]), 5u);
}

} // namespace
