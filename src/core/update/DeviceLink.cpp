/*
 * Runs request and answer exchanges with one device over UDP. pipeline keeps up to window_
 * requests in flight and matches each answer to the exact transmission by sequence number. It
 * derives time-outs from measured round trips and resends on time-out, or early once a later
 * transmission has been answered. request() sends a single command through the same loop with the
 * window forced to 1. openSession sets the window that later pipelines use, and start() must come
 * first because it binds the socket and fixes the job's deadline.
 */
#include "update/DeviceLink.hpp"

#include "common/Error.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <unordered_map>

namespace tessivor::update {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

namespace {

// A request counts as lost when a request sent this many datagrams after it
// has been answered (replies come back in the order the device got the
// requests).
constexpr std::uint64_t kFastResendAfter = 2;

// plural(3, "was damaged", "were damaged") gives "3 were damaged".
std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

DeviceLink::DeviceLink(Ipv4 ip, UpdaterOptions options, const std::atomic<bool>& cancelled)
    : ip_(ip), ipText_(ipText(ip)), options_(options), cancelled_(cancelled) {}

void DeviceLink::start() {
    deadline_ = Clock::now() + options_.timeLimit;
    socket_.bind({0, 0, 0, 0}, 0);
}

// Before any sample this is the fixed firstTimeout; after that it is SRTT + 4·RTTVAR clamped to
// [minTimeout, maxTimeout]. For example, srtt 2000 µs and rttvar 500 µs give 4000 µs.
microseconds DeviceLink::timeout() const {
    if (srtt_ <= 0) return options_.firstTimeout;
    const double t = srtt_ + 4 * rttvar_;
    const double lo = static_cast<double>(microseconds(options_.minTimeout).count());
    const double hi = static_cast<double>(microseconds(options_.maxTimeout).count());
    return microseconds(static_cast<std::int64_t>(std::clamp(t, lo, hi)));
}

// The first sample sets srtt to r and rttvar to r/2. Later samples blend in with gains 1/4 and
// 1/8, and rttvar is updated first because it uses the old srtt. For example, srtt 2000, rttvar
// 500 and a sample of 3000 give rttvar 625 and srtt 2125.
void DeviceLink::sampleRtt(microseconds rtt) {
    const double r = static_cast<double>(rtt.count());
    if (srtt_ <= 0) {
        srtt_ = r;
        rttvar_ = r / 2;
    } else {
        rttvar_ = 0.75 * rttvar_ + 0.25 * std::abs(srtt_ - r);
        srtt_ = 0.875 * srtt_ + 0.125 * r;
    }
}

bool DeviceLink::exhausted(const Pending& p, Clock::time_point now) const {
    // `sends` includes the first transmission, so retries 7 allows 8 sends before this can be
    // true. Other commands must also have waited commandPatience since their first send.
    if (p.sends <= p.retries) return false;
    // Without a session there may be no device at all: give up after the
    // resends. A command of an open session may take its time.
    if (p.command == Command::Hello || p.command == Command::GoToBoot) return true;
    return now - p.firstSentAt >= options_.commandPatience;
}

// Always throws. When this pipeline received any unusable datagram, the reason counts each kind;
// otherwise it is a plain no-answer message.
void DeviceLink::giveUp(const Pending& p, const std::string& what) const {
    std::string reason;
    if (unusable_.total() > 0) {
        std::vector<std::string> kinds;
        if (unusable_.otherVersion)
            kinds.push_back(plural(unusable_.otherVersion, "speaks", "speak") + " protocol version " +
                            std::to_string(unusable_.version) + " (this program speaks version " +
                            std::to_string(kProtocolVersion) + ")");
        if (unusable_.damaged)
            kinds.push_back(plural(unusable_.damaged, "was damaged", "were damaged") + " (CRC or length)");
        if (unusable_.notProtocol)
            kinds.push_back(plural(unusable_.notProtocol, "is", "are") + " not of this update protocol");
        if (unusable_.otherSession)
            kinds.push_back(plural(unusable_.otherSession, "belongs", "belong") + " to another session");
        if (unusable_.unasked)
            kinds.push_back(plural(unusable_.unasked, "answers", "answer") + " nothing that was asked");
        std::string list;
        for (std::size_t i = 0; i < kinds.size(); ++i) list += (i ? "; " : "") + kinds[i];
        reason = "the device at " + ipText_ + " answers on port " + std::to_string(p.port) +
                 ", but none of its answers can be used: of " + std::to_string(unusable_.total()) + ", " + list;
        // HELLO and GO_TO_BOOT failures are told without `what`; other commands get it as a
        // prefix.
        if (p.command != Command::Hello && p.command != Command::GoToBoot) reason = what + ": " + reason;
        throw UpdateFailed(reason);
    }
    if (p.command == Command::Hello || p.command == Command::GoToBoot)
        throw UpdateFailed("the device at " + ipText_ + " does not answer on port " + std::to_string(p.port) + " (" +
                           std::to_string(p.sends) + " attempts)");
    // Whole seconds, truncated.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - p.firstSentAt).count();
    throw UpdateFailed("the device stopped answering during " + what + " (" + std::to_string(p.sends) +
                       " attempts in " + std::to_string(waited) + " s)");
}

void DeviceLink::pipeline(std::vector<Pending>& requests, const std::string& what,
                          const std::function<void(Pending&, const Datagram&)>& onReply) {
    // Every transmission, the first and each resend, has its own sequence
    // number, so an answer tells which transmission it answers: round trips
    // are measured on resends too, and a late answer to a first transmission
    // is never taken for the loss of requests sent after it.
    struct Transmission {
        std::size_t request;
        std::uint64_t sendIndex;
        Clock::time_point sentAt;
    };
    // Entries are never erased, so even a late answer to an early transmission finds its request;
    // a repeat answer is then dropped by `done`.
    std::unordered_map<std::uint32_t, Transmission> bySeq;
    const auto send = [&](std::size_t index) {
        Pending& p = requests[index];
        // The rto comes from the current estimate only on the first send; resends keep the doubled
        // or unchanged rto.
        if (p.sends == 0)
            p.rto = timeout();
        else
            ++stats_.retransmissions;
        // nextSeq_ runs on across pipelines, so an answer left over from an earlier pipeline is
        // not in this bySeq and is counted as unasked.
        const std::uint32_t seq = nextSeq_++;
        const auto bytes = encode({static_cast<std::uint8_t>(p.command), session_, seq, p.payload});
        socket_.sendTo(ip_, p.port, bytes);
        ++stats_.datagramsSent;
        ++p.sends;
        p.sentAt = Clock::now();
        if (p.sends == 1) p.firstSentAt = p.sentAt;
        p.deadline = p.sentAt + p.rto;
        p.sendIndex = ++sendCounter_;
        bySeq[seq] = {index, p.sendIndex, p.sentAt};
    };
    // Cleared so that giveUp reports only this pipeline's datagrams.
    unusable_ = {};

    std::vector<std::size_t> inflight;
    std::size_t next = 0, remaining = requests.size();
    while (remaining > 0) {
        if (cancelled_) throw UpdateFailed("cancelled by the user");
        while (inflight.size() < window_ && next < requests.size()) {
            send(next);
            inflight.push_back(next);
            ++next;
        }
        auto now = Clock::now();
        // The wait below is at most 100 ms, so this deadline and the cancel flag are checked at
        // least that often.
        if (now > deadline_)
            throw UpdateFailed("the update did not finish within its time limit of " +
                               std::to_string(options_.timeLimit.count()) + " s (during " + what + ")");
        auto earliest = Clock::time_point::max();
        for (std::size_t i : inflight) earliest = std::min(earliest, requests[i].deadline);
        // Looked at every 100 ms at least, for a cancel.
        const auto wait =
            std::clamp(std::chrono::duration_cast<microseconds>(earliest - now), microseconds(0), microseconds(100000));

        // Answers waiting in the socket are all taken before any time-out is
        // looked at: after a pause of the updater itself they are not lost.
        if (auto r = socket_.receive(wait)) {
            // Only the device's own answers count.
            if (r->fromIp != ip_) continue;
            DatagramFault fault = DatagramFault::None;
            std::uint8_t version = 0;
            const auto d = decode(r->bytes, &fault, &version);
            if (!d) {
                ++stats_.damagedReplies;
                if (fault == DatagramFault::OtherVersion) {
                    ++unusable_.otherVersion;
                    unusable_.version = version;
                } else if (fault == DatagramFault::NotProtocol) {
                    ++unusable_.notProtocol;
                } else {
                    ++unusable_.damaged;
                }
                continue;
            }
            // The sequence number is looked up before the session is checked, so an unknown number
            // counts as unasked whatever its session.
            const auto it = bySeq.find(d->seq);
            if (it == bySeq.end()) {
                ++unusable_.unasked;
                continue;
            }
            if (d->session != session_) {
                ++unusable_.otherSession;
                continue;
            }
            const Transmission answered = it->second;
            const std::size_t index = answered.request;
            Pending& p = requests[index];
            if (p.done) continue; // a duplicate of an answer already taken
            // The answer must come from the port that was asked and carry the command's type with
            // kReplyFlag set.
            if (r->fromPort != p.port || d->type != (static_cast<std::uint8_t>(p.command) | kReplyFlag)) {
                ++unusable_.unasked;
                continue;
            }
            // The first payload byte is the status, so an empty payload counts as damaged.
            if (d->payload.empty()) {
                ++stats_.damagedReplies;
                ++unusable_.damaged;
                continue;
            }
            const auto status = static_cast<Status>(d->payload[0]);
            // RTT is sampled only on accepted answers, from the send time of the very transmission
            // answered, so resends also give true samples.
            if (status != Status::Ok && !p.anyStatus) throw DeviceRefused(what + ": " + statusText(status), status);
            sampleRtt(std::chrono::duration_cast<microseconds>(Clock::now() - answered.sentAt));
            onReply(p, *d);
            p.done = true;
            --remaining;
            // The next loop turn refills the window from `next`.
            inflight.erase(std::find(inflight.begin(), inflight.end(), index));
            // Requests sent well before this answered one were lost: resend them
            // now rather than at their time-out.
            for (std::size_t i : inflight) {
                Pending& q = requests[i];
                // For example, a request last sent as transmission 5 is resent when transmission 7
                // is answered, but not when 6 is. The resend gives it a new sendIndex, so it is
                // not resent again until later transmissions are answered.
                if (q.sendIndex + kFastResendAfter <= answered.sendIndex) {
                    if (exhausted(q, Clock::now())) giveUp(q, what);
                    send(i);
                }
            }
            continue;
        }
        // A time-out resends only the oldest request that timed out; the
        // timers of the others start again. A pause of either side (a busy
        // machine) thus costs one resend, not a whole window; requests that
        // really were lost follow by the fast resend above once the oldest
        // one is answered.
        now = Clock::now();
        // Among timed-out requests, the one with the smallest sendIndex.
        std::optional<std::size_t> oldest;
        for (std::size_t i : inflight) {
            const Pending& q = requests[i];
            if (now >= q.deadline && (!oldest || q.sendIndex < requests[*oldest].sendIndex)) oldest = i;
        }
        if (oldest) {
            Pending& q = requests[*oldest];
            if (exhausted(q, now)) giveUp(q, what);
            // Exponential back-off capped at maxTimeout: for example 20, 40, 80 ms and so on, up
            // to 1000 ms.
            q.rto = std::min(q.rto * 2, microseconds(options_.maxTimeout));
            send(*oldest);
            for (std::size_t i : inflight) {
                Pending& o = requests[i];
                // Other expired requests are not resent; each gets a full rto from now.
                if (i != *oldest && now >= o.deadline) o.deadline = now + o.rto;
            }
        }
    }
}

Datagram DeviceLink::request(Command c, std::uint16_t port, std::vector<std::uint8_t> payload, const std::string& what,
                             bool anyStatus) {
    std::vector<Pending> one(1);
    one[0].command = c;
    one[0].port = port;
    one[0].payload = std::move(payload);
    // Session commands use sessionRetries, all others use retries.
    one[0].retries = c == Command::Hello || c == Command::GoToBoot ? options_.sessionRetries : options_.retries;
    one[0].anyStatus = anyStatus;
    Datagram reply;
    const std::size_t window = window_;
    window_ = 1;
    // The caller's window is restored whether pipeline returns or throws.
    try {
        pipeline(one, what, [&](Pending&, const Datagram& d) { reply = d; });
    } catch (...) {
        window_ = window;
        throw;
    }
    window_ = window;
    return reply;
}

SessionInfo DeviceLink::openSession(std::uint16_t port, const ProtectionCodes& codes, std::uint32_t addressProtection,
                                    bool protectionEnabled) {
    std::random_device rd;
    // A random nonzero session number; goToBoot uses 0 for having no session.
    do session_ = static_cast<std::uint16_t>(rd());
    while (session_ == 0);
    PayloadWriter w;
    for (std::uint16_t code : codes) w.u16(code);
    w.u32(addressProtection).u8(protectionEnabled ? 1 : 0);
    const Datagram reply = request(Command::Hello, port, w.take(), "the session start");
    PayloadReader r(reply.payload);
    // The status byte was already checked by pipeline. Next come version (u8), window (u8) and
    // block (u16); a short reply, or a zero window or block, is refused.
    r.u8();
    const auto version = r.u8(), window = r.u8();
    const auto block = r.u16();
    if (!r.ok() || *window == 0 || *block == 0)
        throw UpdateFailed("the device's answer to the session start is not readable");
    info_.bootLoaderVersion = *version;
    // The smaller of our option and the device's offer; the block size is likewise capped at
    // kMaxBlock.
    info_.window = std::min<std::size_t>(options_.window, *window);
    info_.block = std::min<std::size_t>(kMaxBlock, *block);
    window_ = info_.window;
    sessionOpen_ = true;
    return info_;
}

void DeviceLink::goToBoot(std::uint16_t appPort, const std::string& what) {
    // The session is dropped before sending, so GO_TO_BOOT goes out with session 0 even if it
    // fails.
    session_ = 0;
    sessionOpen_ = false;
    request(Command::GoToBoot, appPort, {}, what);
}

void DeviceLink::goToApplication(std::uint16_t port, const std::string& what) {
    request(Command::GoToApp, port, {}, what);
    // Cleared only after the request succeeded; if it throws, the session still counts as open.
    sessionOpen_ = false;
}

DeviceLink::Pending DeviceLink::readRequest(std::uint8_t bank, std::uint32_t start, std::uint32_t offset,
                                            std::size_t count, std::uint16_t port) const {
    Pending p;
    p.command = Command::Read;
    p.port = port;
    p.retries = options_.retries;
    // The offset goes in tag so that onReply can place the data it reads.
    p.tag = offset;
    p.payload = PayloadWriter().u8(bank).u32(start).u32(offset).u16(static_cast<std::uint32_t>(count)).take();
    return p;
}

} // namespace tessivor::update
