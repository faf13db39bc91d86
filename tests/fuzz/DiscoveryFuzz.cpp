// Hostile datagrams for the BACnet discovery decoders: valid datagrams of
// every kind the client reads, mutated (bits flipped, bytes replaced,
// inserted, removed, lengths bent, tails cut) and pure noise, fed to every
// decoder, and to the client itself as answers from a device on 127.0.0.1.
// Every outcome is a value or a DecodeError; the sanitizer stage runs it
// under AddressSanitizer and UndefinedBehaviorSanitizer, where a fault ends
// the run.
//
//   discovery_fuzz SECONDS [SEED]
//
// The inputs follow from the seed alone; SECONDS bounds the run.
#include "bacnet/discovery/Discovery.hpp"
#include "update/UdpSocket.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace d = tessivor::bacnet::discovery;
using d::Bytes;

namespace {

// Each APDU is wrapped by encodeDatagram with no destination, with a source address only where one
// is passed; the last entry is a bare tag stream that is not wrapped.
std::vector<Bytes> seeds() {
    std::vector<Bytes> out;
    const auto add = [&](const Bytes& apdu, std::optional<d::RemoteAddress> source = std::nullopt) {
        out.push_back(d::encodeDatagram(apdu, false, false, std::nullopt, source));
    };
    add(d::iAm({1234, 1476, d::segmentation::Both, 260}));
    add(d::iAm({7, 480, d::segmentation::None, 5}), d::RemoteAddress{5, {0x0A}});
    add(d::whoIs(d::InstanceRange{1, 100}));
    std::vector<d::Value> list;
    // Because i stays below 50, i % 50 equals i here, so the 40 object identifiers all differ.
    for (std::uint32_t i = 0; i < 40; ++i) list.push_back(d::ObjectId{static_cast<std::uint16_t>(i % 50), i});
    d::Apdu ack;
    ack.type = d::pdu::ComplexAck;
    ack.invokeId = 3;
    ack.service = d::service::ReadProperty;
    ack.data = d::readPropertyAck({{8, 1234}, {d::prop::ObjectList, std::nullopt}, list});
    add(d::encodeApdu(ack));
    ack.data = d::readPropertyAck({{0, 1}, {d::prop::ObjectName, std::nullopt}, {d::CharString{"Raumtemperatur Süd"}}});
    add(d::encodeApdu(ack));
    ack.service = d::service::ReadPropertyMultiple;
    ack.data =
        d::readPropertyMultipleAck({{{0, 1},
                                     {{{d::prop::ObjectName, std::nullopt}, {d::CharString{"Name"}}, std::nullopt},
                                      {{d::prop::Description, std::nullopt}, {}, d::ErrorValue{2, 32}},
                                      {{d::prop::Units, std::nullopt}, {d::Enumerated{62}}, std::nullopt}}},
                                    {{8, 1234}, {{{d::prop::ObjectList, 3}, {d::ObjectId{2, 5}}, std::nullopt}}}});
    add(d::encodeApdu(ack));
    // A copy of the ReadPropertyMultiple ack marked as a segment with more to follow and window 4,
    // so the segmentation header fields are encoded and decoded.
    d::Apdu segment = ack;
    segment.segmented = true;
    segment.moreFollows = true;
    segment.window = 4;
    add(d::encodeApdu(segment));
    d::Apdu error;
    error.type = d::pdu::Error;
    error.invokeId = 3;
    error.service = d::service::ReadProperty;
    error.data = d::errorData({2, 32});
    add(d::encodeApdu(error));
    add(d::abortPdu(3, d::abortreason::SegmentationNotSupported, true));
    add(d::segmentAck(3, 1, 4, true));
    Bytes values;
    d::Encoder e;
    for (const d::Value& v : std::vector<d::Value>{d::Null{}, true, std::uint64_t{70000}, std::int64_t{-5}, 1.5f, 2.5,
                                                   d::OctetString{{1, 2}}, d::BitString{{true, false}},
                                                   d::Date{1, 2, 3, 4}, d::Time{1, 2, 3, 4}})
        e.appValue(v);
    e.opening(3);
    e.ctxUnsigned(1, 5);
    e.closing(3);
    // The application values plus an opening tag, a context value and a closing tag are pushed as
    // raw bytes, without a datagram around them.
    out.push_back(e.bytes);
    return out;
}

Bytes mutate(Bytes b, std::mt19937& rng) {
    // pick(n) draws uniformly from 0 to n-1 and returns 0 for n == 0, so an empty vector never
    // builds a distribution over 0 to -1.
    const auto pick = [&](std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // From one to four edits are made, each chosen from seven kinds.
    const int steps = 1 + static_cast<int>(pick(4));
    for (int s = 0; s < steps; ++s) {
        switch (pick(7)) {
        case 0:
            if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1:
            if (!b.empty()) b[pick(b.size())] = static_cast<std::uint8_t>(rng());
            break;
        case 2:
            // The position may equal the size, so the byte can also be appended.
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)), static_cast<std::uint8_t>(rng()));
            break;
        case 3:
            if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size())));
            break;
        // The new length is drawn from 0 to the old length, so the tail is cut, possibly down to
        // nothing.
        case 4: b.resize(pick(b.size() + 1)); break;
        case 5: // a tag byte that claims an extended length
            if (b.size() > 6) {
                // The first six bytes are never chosen; for example, a chosen byte 0x21 becomes
                // 0x25 and 0xFE or 0xFF is inserted after it.
                const std::size_t at = 6 + pick(b.size() - 6);
                b[at] = static_cast<std::uint8_t>((b[at] & 0xF8) | 5);
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at) + 1, pick(2) ? 0xFF : 0xFE);
            }
            break;
        default: // the BVLC length made right again, so the inner layers are reached
            // Case 6 lands here and writes the size big-endian into bytes 2 and 3: a 300-byte
            // vector gets 0x01 and 0x2C.
            if (b.size() >= 4 && b.size() <= 0xFFFF) {
                b[2] = static_cast<std::uint8_t>(b.size() >> 8);
                b[3] = static_cast<std::uint8_t>(b.size());
            }
            break;
        }
    }
    return b;
}

// Every decoder on one input; only DecodeError may come out.
void decodeAll(const Bytes& bytes) {
    // The guard swallows only DecodeError, so any other exception leaves decodeAll and ends the
    // run; each decoder below gets its own guard, so one throwing does not keep the rest from
    // running.
    const auto guard = [](auto&& f) {
        try {
            f();
        } catch (const d::DecodeError&) {}
    };
    guard([&] {
        // Only a datagram that decodes and is not a network message has an APDU; that APDU's data
        // then goes to every service decoder whatever its PDU type or service, so each decoder
        // also meets payloads of the wrong kind.
        if (const auto g = d::decodeDatagram(bytes); g && !g->networkMessage) {
            const d::Apdu a = d::decodeApdu(g->apdu);
            guard([&] { d::decodeIAm(a.data); });
            guard([&] { d::decodeWhoIs(a.data); });
            guard([&] { d::decodeReadPropertyAck(a.data); });
            guard([&] { d::decodeReadPropertyMultipleAck(a.data); });
            guard([&] { d::decodeReadPropertyRequest(a.data); });
            guard([&] { d::decodeReadPropertyMultipleRequest(a.data); });
            guard([&] { d::decodeError(a.data); });
        }
    });
    // The same bytes also go straight to the lower-layer decoders, skipping the datagram layer, so
    // the raw tag stream of the last seed reaches them too.
    guard([&] { d::decodeApdu(bytes); });
    guard([&] { d::decodeReadPropertyAck(bytes); });
    guard([&] { d::decodeReadPropertyMultipleAck(bytes); });
    guard([&] {
        d::Decoder dec(bytes);
        while (!dec.atEnd()) dec.skipElement();
    });
    guard([&] {
        d::Decoder dec(bytes);
        while (!dec.atEnd()) dec.appValue();
    });
    guard([&] { d::decodeCharacterString(bytes); });
    // This call is outside every guard, so any exception from it ends the run.
    d::cleanDeviceText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The client reading a device whose every answer is mutated.
void clientAgainstHostileDevice(std::mt19937& rng, const std::vector<Bytes>& answers, int rounds) {
    // Port 0 lets the kernel choose the device's port; target then names that port on 127.0.0.1.
    tessivor::update::UdpSocket device;
    device.bind({127, 0, 0, 1}, 0);
    d::ClientOptions o;
    o.bindAddress = {127, 0, 0, 1};
    o.localPort = 0;
    // A 5 ms timeout with no retries keeps every read short when answers are garbled or missing.
    o.apduTimeout = std::chrono::milliseconds(5);
    o.retries = 0;
    d::Client client(o);
    const d::FoundDevice target{{1234, 1476, d::segmentation::Both, 1},
                                {{127, 0, 0, 1}, device.localPort(), std::nullopt}};
    std::atomic<bool> stop{false};
    std::thread answerer([&] {
        // The thread draws one seed from rng and then uses only its own generator.
        std::mt19937 local(rng());
        while (!stop) {
            const auto r = device.receive(std::chrono::milliseconds(5));
            if (!r) continue;
            std::uint8_t invoke = 0;
            try {
                // When the request cannot be decoded, invoke stays 0.
                invoke = d::decodeApdu(d::decodeDatagram(r->bytes)->apdu).invokeId;
            } catch (...) {}
            // One to three replies go back for each request.
            const int replies = 1 + static_cast<int>(local() % 3);
            for (int i = 0; i < replies; ++i) {
                Bytes reply = answers[local() % answers.size()];
                if (reply.size() > 7) reply[7] = invoke; // aim at the open transaction
                // Three replies in four are mutated; one in four is sent unchanged.
                if (local() % 4 != 0) reply = mutate(reply, local);
                device.sendTo(r->fromIp, r->fromPort, reply);
            }
        }
    });
    for (int i = 0; i < rounds; ++i) d::readDeviceObjects(client, target);
    // The answerer sees stop within one 5 ms receive timeout and then joins.
    stop = true;
    answerer.join();
}

} // namespace

int main(int argc, char** argv) {
    // By default the run lasts 5 seconds with seed 26.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 26u);
    const std::vector<Bytes> corpus = seeds();
    // The decoder phase gets 80% of the time; the client phase follows it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 0.8);
    std::size_t inputs = 0;
    for (const Bytes& s : corpus) decodeAll(s);
    while (std::chrono::steady_clock::now() < end) {
        // The clock is checked only after each batch of 1000 inputs, so this phase can pass its
        // bound by up to one batch.
        for (int i = 0; i < 1000; ++i, ++inputs) {
            // About one input in 16 is noise of 0 to 63 random bytes.
            if (rng() % 16 == 0) {
                Bytes noise(rng() % 64);
                for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
                decodeAll(noise);
            } else {
                decodeAll(mutate(corpus[rng() % corpus.size()], rng));
            }
        }
    }
    // This gives four hostile reads per second, at least one: 2.5 seconds gives 10 rounds, and 0.1
    // seconds gives 1.
    const int rounds = std::max(1, static_cast<int>(seconds * 4));
    clientAgainstHostileDevice(rng, corpus, rounds);
    std::printf("%zu inputs decoded, %d hostile reads\n", inputs, rounds);
    return 0;
}
