#include "update/Updater.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <unordered_map>

namespace tessivor::update {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

namespace {

// A request counts as lost when a request sent this many datagrams after it
// has been answered (replies come back in the order the device got the
// requests).
constexpr std::uint64_t kFastResendAfter = 2;

// The largest file a single operation transfers (the biggest memory bank).
constexpr std::size_t kMaxFileSize = 16u << 20;

std::string hex(std::uint32_t v, int digits = 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

struct Updater::Pending {
    Command command{};
    std::uint16_t port = 0;
    std::vector<std::uint8_t> payload;
    int retries = 0;
    std::size_t tag = 0; // the caller's own number (a block's offset)

    int sends = 0;
    Clock::time_point sentAt;
    Clock::time_point deadline;
    microseconds rto{};
    std::uint64_t sendIndex = 0;
    bool done = false;
};

Updater::Updater(Job job, UpdaterOptions options, UpdateProgress& progress)
    : job_(std::move(job)), options_(options), progress_(progress) {}

void Updater::checkFiles() const {
    int index = 0;
    for (const JobOperation& op : job_.operations) {
        ++index;
        std::error_code ec;
        const std::string where = "operation " + std::to_string(index) + ": ";
        if (!fs::is_regular_file(op.file, ec))
            throw UpdateFailed(where + "the file \"" + op.file.string() + "\" (Ope_FileName) does not exist");
        const auto size = fs::file_size(op.file, ec);
        if (ec) throw UpdateFailed(where + "cannot read \"" + op.file.string() + "\": " + ec.message());
        if (size == 0) throw UpdateFailed(where + "the file \"" + op.file.string() + "\" is empty");
        if (size > kMaxFileSize)
            throw UpdateFailed(where + "the file \"" + op.file.string() + "\" is larger than " +
                               std::to_string(kMaxFileSize) + " bytes");
    }
}

microseconds Updater::timeout() const {
    if (srtt_ <= 0) return options_.firstTimeout;
    const double t = srtt_ + 4 * rttvar_;
    const double lo = static_cast<double>(microseconds(options_.minTimeout).count());
    const double hi = static_cast<double>(microseconds(options_.maxTimeout).count());
    return microseconds(static_cast<std::int64_t>(std::clamp(t, lo, hi)));
}

void Updater::sampleRtt(microseconds rtt) {
    const double r = static_cast<double>(rtt.count());
    if (srtt_ <= 0) {
        srtt_ = r;
        rttvar_ = r / 2;
    } else {
        rttvar_ = 0.75 * rttvar_ + 0.25 * std::abs(srtt_ - r);
        srtt_ = 0.875 * srtt_ + 0.125 * r;
    }
}

void Updater::pipeline(std::vector<Pending>& requests, const std::string& what,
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
    std::unordered_map<std::uint32_t, Transmission> bySeq;
    const auto send = [&](std::size_t index) {
        Pending& p = requests[index];
        if (p.sends == 0)
            p.rto = timeout();
        else
            ++stats_.retransmissions;
        const std::uint32_t seq = nextSeq_++;
        const auto bytes = encode({static_cast<std::uint8_t>(p.command), session_, seq, p.payload});
        socket_.sendTo(job_.ip, p.port, bytes);
        ++stats_.datagramsSent;
        ++p.sends;
        p.sentAt = Clock::now();
        p.deadline = p.sentAt + p.rto;
        p.sendIndex = ++sendCounter_;
        bySeq[seq] = {index, p.sendIndex, p.sentAt};
    };
    const auto giveUp = [&](const Pending& p) {
        if (p.command == Command::Hello || p.command == Command::GoToBoot)
            throw UpdateFailed("the device at " + job_.ipAddressDev + " does not answer on port " +
                               std::to_string(p.port) + " (" + std::to_string(p.sends) + " attempts)");
        throw UpdateFailed("the device stopped answering during " + what + " (" + std::to_string(p.sends) +
                           " attempts)");
    };

    std::vector<std::size_t> inflight;
    std::size_t next = 0, remaining = requests.size();
    while (remaining > 0) {
        while (inflight.size() < window_ && next < requests.size()) {
            send(next);
            inflight.push_back(next);
            ++next;
        }
        if (cancelled_) throw UpdateFailed("cancelled by the user");
        auto now = Clock::now();
        if (now > deadline_)
            throw UpdateFailed("the update did not finish within its time limit of " +
                               std::to_string(options_.timeLimit.count()) + " s (during " + what + ")");
        auto earliest = Clock::time_point::max();
        for (std::size_t i : inflight) earliest = std::min(earliest, requests[i].deadline);
        const auto wait = std::max(microseconds(0), std::chrono::duration_cast<microseconds>(earliest - now));

        // Answers waiting in the socket are all taken before any time-out is
        // looked at: after a pause of the updater itself they are not lost.
        if (auto r = socket_.receive(wait)) {
            // Only the device's own answers count.
            if (r->fromIp != job_.ip) continue;
            const auto d = decode(r->bytes);
            if (!d) {
                ++stats_.damagedReplies;
                continue;
            }
            const auto it = bySeq.find(d->seq);
            if (d->session != session_ || it == bySeq.end()) continue;
            const Transmission answered = it->second;
            const std::size_t index = answered.request;
            Pending& p = requests[index];
            if (p.done || r->fromPort != p.port || d->type != (static_cast<std::uint8_t>(p.command) | kReplyFlag))
                continue;
            if (d->payload.empty()) {
                ++stats_.damagedReplies;
                continue;
            }
            const auto status = static_cast<Status>(d->payload[0]);
            if (status != Status::Ok) throw UpdateFailed(what + ": " + statusText(status));
            sampleRtt(std::chrono::duration_cast<microseconds>(Clock::now() - answered.sentAt));
            onReply(p, *d);
            p.done = true;
            --remaining;
            inflight.erase(std::find(inflight.begin(), inflight.end(), index));
            // Requests sent well before this answered one were lost: resend them
            // now rather than at their time-out.
            for (std::size_t i : inflight) {
                Pending& q = requests[i];
                if (q.sendIndex + kFastResendAfter <= answered.sendIndex) {
                    if (q.sends > q.retries) giveUp(q);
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
        std::optional<std::size_t> oldest;
        for (std::size_t i : inflight) {
            const Pending& q = requests[i];
            if (now >= q.deadline && (!oldest || q.sendIndex < requests[*oldest].sendIndex)) oldest = i;
        }
        if (oldest) {
            Pending& q = requests[*oldest];
            if (q.sends > q.retries) giveUp(q);
            q.rto = std::min(q.rto * 2, microseconds(options_.maxTimeout));
            send(*oldest);
            for (std::size_t i : inflight) {
                Pending& o = requests[i];
                if (i != *oldest && now >= o.deadline) o.deadline = now + o.rto;
            }
        }
    }
}

Datagram Updater::request(Command c, std::uint16_t port, std::vector<std::uint8_t> payload, int retries,
                          const std::string& what) {
    std::vector<Pending> one(1);
    one[0].command = c;
    one[0].port = port;
    one[0].payload = std::move(payload);
    one[0].retries = retries;
    Datagram reply;
    const std::size_t window = window_;
    window_ = 1;
    try {
        pipeline(one, what, [&](Pending&, const Datagram& d) { reply = d; });
    } catch (...) {
        window_ = window;
        throw;
    }
    window_ = window;
    return reply;
}

void Updater::openSession(const JobOperation& op) {
    std::random_device rd;
    do session_ = static_cast<std::uint16_t>(rd());
    while (session_ == 0);
    PayloadWriter w;
    for (std::uint16_t code : job_.protections) w.u16(code);
    w.u32(job_.addressProtection).u8(op.protectionEnabled ? 1 : 0);
    const Datagram reply = request(Command::Hello, op.port, w.take(), options_.sessionRetries, "the session start");
    PayloadReader r(reply.payload);
    r.u8();
    const auto version = r.u8(), window = r.u8();
    const auto block = r.u16();
    if (!r.ok() || *window == 0 || *block == 0)
        throw UpdateFailed("the device's answer to the session start is not readable");
    window_ = std::min<std::size_t>(options_.window, *window);
    block_ = std::min<std::size_t>(kMaxBlock, *block);
    sessionOpen_ = true;
    progress_.message("session started: boot loader version " + std::to_string(*version) + ", " +
                      std::to_string(window_) + " blocks of " + std::to_string(block_) + " bytes in flight");
}

void Updater::runOperation(const JobOperation& op, int index, int count) {
    const std::string data = readFileBytes(op.file);
    const auto bytes = bytesOf(data);
    const std::string name = op.file.filename().string();
    const std::string where = "operation " + std::to_string(index) + " (" + name + ")";
    progress_.operation(index, count, name + " to " + hex(op.startAddress, 5) + ", bank " + std::to_string(op.bankType),
                        data.size());
    progress_.message("operation " + std::to_string(index) + "/" + std::to_string(count) + ": " + op.file.string() +
                      " (" + std::to_string(data.size()) + " bytes) to " + hex(op.startAddress, 5) + ", bank " +
                      std::to_string(op.bankType));

    if (op.goToBootBefore) {
        session_ = 0;
        request(Command::GoToBoot, job_.applicationPort, {}, options_.sessionRetries, where + ", go to boot");
        sessionOpen_ = false;
        progress_.message("  the application restarts into the boot loader");
    }
    if (op.goToAppBefore && sessionOpen_) {
        request(Command::GoToApp, op.port, {}, options_.retries, where + ", go to application");
        sessionOpen_ = false;
    }
    if (!sessionOpen_) openSession(op);

    PayloadWriter erase;
    erase.u8(op.bankType)
        .u8(op.memoryType)
        .u8(op.eraseMemory ? 1 : 0)
        .u32(op.startAddress)
        .u32(static_cast<std::uint32_t>(data.size()));
    request(Command::Erase, op.port, erase.take(), options_.retries, where + ", erase");
    progress_.message(op.eraseMemory ? "  bank erased" : "  range erased");

    // Write the blocks, a window at a time.
    std::vector<Pending> blocks;
    for (std::size_t off = 0; off < data.size(); off += block_) {
        Pending p;
        p.command = Command::Write;
        p.port = op.port;
        p.retries = options_.retries;
        p.tag = off;
        const std::size_t n = std::min(block_, data.size() - off);
        p.payload = PayloadWriter().u32(static_cast<std::uint32_t>(off)).bytes(bytes.subspan(off, n)).take();
        blocks.push_back(std::move(p));
    }
    std::size_t done = 0;
    pipeline(blocks, where + ", write", [&](Pending& p, const Datagram& d) {
        PayloadReader r(d.payload);
        r.u8();
        const auto off = r.u32();
        if (!r.ok() || *off != p.tag) throw UpdateFailed(where + ": the device acknowledged the wrong block");
        done += p.payload.size() - 4;
        stats_.bytesWritten += p.payload.size() - 4;
        progress_.bytes(done, data.size());
    });

    const std::uint32_t crc = crc32(bytes);
    const Datagram verified =
        request(Command::Verify, op.port, PayloadWriter().u32(static_cast<std::uint32_t>(data.size())).u32(crc).take(),
                options_.retries, where + ", CRC check");
    (void)verified;
    progress_.message("  written, CRC-32 " + hex(crc, 8) + " verified by the device");

    if (op.readBack) {
        progress_.message("  reading back");
        std::vector<Pending> reads;
        for (std::size_t off = 0; off < data.size(); off += block_) {
            Pending p;
            p.command = Command::Read;
            p.port = op.portSec;
            p.retries = options_.retries;
            p.tag = off;
            const std::size_t n = std::min(block_, data.size() - off);
            p.payload = PayloadWriter()
                            .u8(op.bankType)
                            .u32(op.startAddress)
                            .u32(static_cast<std::uint32_t>(off))
                            .u16(static_cast<std::uint32_t>(n))
                            .take();
            reads.push_back(std::move(p));
        }
        std::size_t readDone = 0;
        pipeline(reads, where + ", read-back", [&](Pending& p, const Datagram& d) {
            PayloadReader r(d.payload);
            r.u8();
            const auto off = r.u32();
            const auto got = r.rest();
            const std::size_t n = std::min(block_, data.size() - p.tag);
            if (!r.ok() || *off != p.tag || got.size() != n)
                throw UpdateFailed(where + ": the device answered the read-back of offset " + std::to_string(p.tag) +
                                   " with the wrong block");
            for (std::size_t i = 0; i < n; ++i) {
                if (got[i] != bytes[p.tag + i]) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf,
                                  ": read-back mismatch at address 0x%05zX (byte %zu of the file): the device holds "
                                  "0x%02X, the file 0x%02X",
                                  op.startAddress + p.tag + i, p.tag + i, got[i], bytes[p.tag + i]);
                    throw UpdateFailed(where + buf);
                }
            }
            readDone += n;
            stats_.bytesRead += n;
            progress_.bytes(readDone, data.size());
        });
        progress_.message("  read back, identical to the file");
    }
    if (op.writeCss) {
        PayloadWriter w;
        w.u32(op.addressCss).u8(op.commandCss).u8(8).u32(crc).u32(static_cast<std::uint32_t>(data.size()));
        request(Command::WriteInternal, op.port, w.take(), options_.retries, where + ", check sum");
        progress_.message("  check sum stored at " + hex(op.addressCss, 5));
    }
    if (op.writeInternalData) {
        PayloadWriter w;
        w.u32(op.widAddress).u8(op.widCommand).u8(static_cast<std::uint32_t>(op.widData.size())).bytes(op.widData);
        request(Command::WriteInternal, op.port, w.take(), options_.retries, where + ", internal data");
        progress_.message("  internal data written at " + hex(op.widAddress, 5));
    }
    if (op.goToAppAfter) {
        request(Command::GoToApp, op.port, {}, options_.retries, where + ", go to application");
        sessionOpen_ = false;
        progress_.message("  the device starts its application");
    }
}

void Updater::run() {
    checkFiles();
    const auto start = Clock::now();
    deadline_ = start + options_.timeLimit;
    socket_.bind({0, 0, 0, 0}, 0);
    const int count = static_cast<int>(job_.operations.size());
    try {
        for (int i = 0; i < count; ++i) runOperation(job_.operations[static_cast<std::size_t>(i)], i + 1, count);
    } catch (const Error& e) {
        throw UpdateFailed(e.what());
    }
    stats_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace tessivor::update
