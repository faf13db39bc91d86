/*
 * Provides IPv4 text parsing, a list of this computer's broadcast-capable interfaces, readable
 * texts for addresses and answers, and the Client that talks BACnet/IP over one bound UDP socket.
 * whoIs sends one Who-Is and collects distinct I-Am answers until a deadline. request wraps
 * transaction in a retry loop, and transaction sends one confirmed request and waits for its
 * answer, joining and acknowledging segments. The shared state is the invoke ID counter, which
 * request advances between transactions, and the count of requests sent. Every wait is cut into
 * slices of at most 50 ms so the cancel flag is checked often.
 */
#include "bacnet/discovery/Client.hpp"

#include "common/Error.hpp"
#include "common/Text.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace tessivor::bacnet::discovery {

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait between two looks at the cancel flag.
constexpr std::chrono::milliseconds kSlice{50};
// Largest window of segments this client takes before acknowledging.
constexpr std::uint8_t kWindow = 16;
// Largest answer this client joins from segments.
constexpr std::size_t kMaxJoined = 1 << 20;

// Copies the four bytes as stored in sin_addr, which is in network order, so ip[0] is the first
// number of "a.b.c.d".
Ipv4 toIpv4(const sockaddr* a) {
    Ipv4 ip{};
    std::memcpy(ip.data(), &reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr, 4);
    return ip;
}

// Gives the wait for one receive: the time left to the deadline, never below zero and never above
// kSlice. For example, 120 ms left gives 50 ms, and a passed deadline gives 0.
std::chrono::microseconds until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::microseconds{0}, std::chrono::microseconds{kSlice});
}

// The sender of a datagram as a device address: the original sender of a
// forwarded one, the router's network and MAC for a routed one.
DeviceAddress senderOf(const update::Received& r, const Datagram& g) {
    DeviceAddress a{r.fromIp, r.fromPort, g.source};
    if (g.forwardedFrom) {
        const auto& f = *g.forwardedFrom;
        // The forwarded-from field holds four IP bytes, then the port high byte first; f[4] = 0xBA
        // and f[5] = 0xC0 give 47808. The routed source from g.source is kept.
        a.ip = {f[0], f[1], f[2], f[3]};
        a.port = static_cast<std::uint16_t>((f[4] << 8) | f[5]);
    }
    return a;
}

} // namespace

std::optional<Ipv4> parseIpv4(std::string_view text) {
    text = trimView(text);
    Ipv4 ip{};
    for (int i = 0; i < 4; ++i) {
        std::size_t digits = 0;
        unsigned value = 0;
        // At most three digits are read per part. A fourth digit stays in the text and then fails
        // the '.' or end check, so "1.2.3.0004" is refused. "256" is read whole and fails the
        // range check.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        ip[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        text.remove_prefix(digits);
        if (i < 3) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    // Text left after the fourth part refuses the address; for example, "1.2.3.4.5" fails here.
    if (!text.empty()) return std::nullopt;
    return ip;
}

std::vector<NetInterface> listInterfaces() {
    std::vector<NetInterface> out;
    ifaddrs* list = nullptr;
    // When getifaddrs fails, the result is an empty list rather than an error.
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        // Only interfaces that are up, can broadcast and report a broadcast address are kept, so
        // every entry has a usable broadcast field.
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
        out.push_back({i->ifa_name, toIpv4(i->ifa_addr), toIpv4(i->ifa_broadaddr)});
    }
    ::freeifaddrs(list);
    return out;
}

bool isBroadcastAddress(const Ipv4& ip, const std::vector<NetInterface>& interfaces) {
    if (ip == Ipv4{255, 255, 255, 255}) return true;
    return std::any_of(interfaces.begin(), interfaces.end(), [&](const NetInterface& i) { return i.broadcast == ip; });
}

std::string macText(const Bytes& mac) {
    std::string out;
    for (std::uint8_t b : mac) {
        char hex[4];
        // Writes two lowercase hex digits per byte with ':' between them; {0x0a, 0x1b} gives
        // "0a:1b", and an empty MAC gives an empty text.
        std::snprintf(hex, sizeof hex, "%02x", b);
        if (!out.empty()) out += ':';
        out += hex;
    }
    return out;
}

std::string addressText(const DeviceAddress& a) {
    std::string text = update::ipText(a.ip) + ":" + std::to_string(a.port);
    if (a.remote) text += " net " + std::to_string(a.remote->network) + " mac " + macText(a.remote->mac);
    return text;
}

std::string answerText(const Answer& a) {
    switch (a.kind) {
    case Answer::Kind::Ack:
    case Answer::Kind::SimpleAck: return "acknowledged";
    case Answer::Kind::Error: return "error " + errorName(a.error);
    case Answer::Kind::Reject: return "reject " + rejectReasonName(a.reason);
    case Answer::Kind::Abort: return "abort " + abortReasonName(a.reason);
    case Answer::Kind::Timeout: return "no answer";
    case Answer::Kind::Cancelled: return "cancelled";
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

Client::Client(ClientOptions options) : options_(std::move(options)) {
    // The socket needs SO_BROADCAST before the system lets it send to a broadcast address.
    if (options_.broadcast) {
        const int on = 1;
        ::setsockopt(socket_.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    if (options_.localPort) {
        socket_.bind(options_.bindAddress, *options_.localPort);
    } else {
        // With no chosen port, the BACnet port is tried first. If binding it throws
        // tessivor::Error, port 0 lets the system pick a free port, and an error from that second
        // bind reaches the caller.
        try {
            socket_.bind(options_.bindAddress, kBacnetPort);
        } catch (const Error&) {
            socket_.bind(options_.bindAddress, 0);
        }
    }
    // A random first invoke ID: late answers to an earlier run are not
    // taken for answers to this one.
    std::random_device seed;
    nextInvokeId_ = static_cast<std::uint8_t>(seed());
}

void Client::send(const DeviceAddress& device, ByteView apdu, bool expectingReply) {
    const Bytes datagram = encodeDatagram(apdu, false, expectingReply, device.remote);
    socket_.sendTo(device.ip, device.port, datagram);
}

std::vector<FoundDevice> Client::whoIs(const Ipv4& to, std::uint16_t port, bool broadcast,
                                       const std::optional<InstanceRange>& range, std::chrono::milliseconds listen,
                                       const std::function<void(const FoundDevice&)>& found, std::size_t enough) {
    // Who-Is is unconfirmed and is sent without the expecting-reply flag. I-Am answers may come
    // from any address, so senders are not filtered.
    const Bytes datagram = encodeDatagram(discovery::whoIs(range), broadcast, false);
    socket_.sendTo(to, port, datagram);
    std::vector<FoundDevice> devices;
    const auto deadline = Clock::now() + listen;
    // The loop ends at the listen deadline, on cancel, or when `enough` devices have been found.
    // An empty receive just loops so the deadline and the cancel flag are checked again.
    while (Clock::now() < deadline && !isCancelled()) {
        const std::optional<update::Received> r = socket_.receive(until(deadline));
        if (!r) continue;
        try {
            const std::optional<Datagram> g = decodeDatagram(r->bytes);
            if (!g || g->networkMessage) continue;
            const Apdu apdu = decodeApdu(g->apdu);
            if (apdu.type != pdu::UnconfirmedRequest || apdu.service != service::IAm) continue;
            FoundDevice device{decodeIAm(apdu.data), senderOf(*r, *g)};
            if (range && !range->contains(device.iam.device)) continue;
            // Duplicates are judged by device instance alone, so a second I-Am from the same
            // instance over another path is dropped and the first address is kept.
            const bool known = std::any_of(devices.begin(), devices.end(),
                                           [&](const FoundDevice& d) { return d.iam.device == device.iam.device; });
            if (known) continue;
            devices.push_back(device);
            if (found) found(device);
            if (enough > 0 && devices.size() >= enough) break;
        } catch (const DecodeError&) {
            // Not a datagram this client understands: ignored.
        }
    }
    return devices;
}

Answer Client::request(const DeviceAddress& device, std::uint8_t service, ByteView data) {
    Answer last;
    // Only a timeout is retried; retries = 3 gives at most four transactions. Any other kind of
    // answer ends the loop at once.
    for (int attempt = 0; attempt <= options_.retries; ++attempt) {
        bool resend = false;
        last = transaction(device, service, data, resend);
        if (last.kind != Answer::Kind::Timeout) break;
        // An answer that stopped half-way through its segments was aborted;
        // the next try is a new transaction.
        if (resend) ++nextInvokeId_;
    }
    // Each finished request moves the invoke ID on, wrapping from 255 to 0. A plain timeout retry
    // reuses the same ID, so a late answer to an earlier try is still accepted.
    ++nextInvokeId_;
    return last;
}

Answer Client::transaction(const DeviceAddress& device, std::uint8_t service, ByteView data, bool& resend) {
    // This ID stays fixed for the whole transaction; every answer, segment ack and abort below is
    // matched or sent with it.
    const std::uint8_t id = nextInvokeId_;
    send(device, confirmedRequest(id, service, data), true);
    ++sent_;

    Answer answer;
    bool joining = false;
    std::uint8_t lastSequence = 0;
    std::uint8_t windowStart = 0;
    std::uint8_t window = 1;
    // The deadline is pushed back by the APDU timeout after each handled answer or segment, so a
    // long segmented answer is limited per segment, not in total.
    auto deadline = Clock::now() + options_.apduTimeout;
    const auto ackSegment = [&](std::uint8_t sequence, bool negative) {
        send(device, segmentAck(id, sequence, window, negative), false);
    };
    const auto abort = [&](std::uint8_t reason) { send(device, abortPdu(id, reason, false), false); };

    while (Clock::now() < deadline) {
        if (isCancelled()) {
            if (joining) abort(abortreason::Other);
            answer.kind = Answer::Kind::Cancelled;
            return answer;
        }
        const std::optional<update::Received> r = socket_.receive(until(deadline));
        if (!r || r->fromIp != device.ip || r->fromPort != device.port) continue;
        Apdu apdu;
        try {
            const std::optional<Datagram> g = decodeDatagram(r->bytes);
            if (!g || g->networkMessage || g->source != device.remote) continue;
            apdu = decodeApdu(g->apdu);
        } catch (const DecodeError&) {
            continue;
        }
        if (apdu.invokeId != id) continue;
        switch (apdu.type) {
        case pdu::SimpleAck:
            // SimpleAck and Error must name the requested service; Reject and Abort are matched by
            // invoke ID alone.
            if (apdu.service != service) continue;
            answer.kind = Answer::Kind::SimpleAck;
            return answer;
        case pdu::Error:
            if (apdu.service != service) continue;
            answer.kind = Answer::Kind::Error;
            try {
                answer.error = decodeError(apdu.data);
            } catch (const DecodeError&) {
                answer.error = {};
            }
            if (joining) abort(abortreason::Other);
            return answer;
        case pdu::Reject:
            answer.kind = Answer::Kind::Reject;
            answer.reason = apdu.reason;
            return answer;
        case pdu::Abort:
            // An Abort not marked as coming from a server is not an answer to this request and is
            // skipped.
            if (!apdu.fromServer) continue;
            answer.kind = Answer::Kind::Abort;
            answer.reason = apdu.reason;
            return answer;
        case pdu::ComplexAck: break;
        default: continue;
        }
        if (apdu.service != service) continue;
        if (!apdu.segmented) {
            if (joining) continue; // a stray answer in the middle of the segments
            answer.kind = Answer::Kind::Ack;
            answer.data = std::move(apdu.data);
            return answer;
        }
        // A segment: the first opens the window, each in order is joined,
        // the last of a window and the last of all are acknowledged, and a
        // gap asks again from the last one received.
        if (!joining) {
            // A segmented answer must start with sequence 0; a later segment that arrives before
            // it is dropped.
            if (apdu.sequence != 0) continue;
            joining = true;
            resend = true;
            answer.segmented = true;
            answer.data = std::move(apdu.data);
            // The server's proposed window is held to the range 1 to 16, and that value goes back
            // in every SegmentAck.
            window = std::clamp<std::uint8_t>(apdu.window, 1, kWindow);
            lastSequence = 0;
            windowStart = 0;
            ackSegment(0, false);
            if (!apdu.moreFollows) {
                answer.kind = Answer::Kind::Ack;
                return answer;
            }
        } else if (apdu.sequence == static_cast<std::uint8_t>(lastSequence + 1)) {
            answer.data.insert(answer.data.end(), apdu.data.begin(), apdu.data.end());
            lastSequence = apdu.sequence;
            // The size is checked after each join. Once the joined data passes 1 MiB, the transfer
            // is aborted with BufferOverflow and the data is dropped.
            if (answer.data.size() > kMaxJoined) {
                abort(abortreason::BufferOverflow);
                answer.kind = Answer::Kind::Abort;
                answer.reason = abortreason::BufferOverflow;
                answer.data.clear();
                return answer;
            }
            if (!apdu.moreFollows) {
                ackSegment(lastSequence, false);
                answer.kind = Answer::Kind::Ack;
                return answer;
            }
            // Acknowledges the last segment of each window: with window 4 and windowStart 0,
            // segment 4 is acknowledged and windowStart becomes 4, and the next ack comes at
            // segment 8.
            if (static_cast<std::uint8_t>(lastSequence - windowStart) >= window) {
                ackSegment(lastSequence, false);
                windowStart = lastSequence;
            }
        } else {
            // For a gap or a repeated segment, the negative ack names the last segment joined,
            // asking for the ones after it.
            ackSegment(lastSequence, true);
        }
        deadline = Clock::now() + options_.apduTimeout;
    }
    // When the deadline passes during a transfer, the device is told with an Abort; resetting the
    // answer drops any partly joined data.
    if (joining) abort(abortreason::TsmTimeout);
    answer = Answer{};
    answer.kind = isCancelled() ? Answer::Kind::Cancelled : Answer::Kind::Timeout;
    return answer;
}

} // namespace tessivor::bacnet::discovery
