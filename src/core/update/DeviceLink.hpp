#pragma once
// The updater's side of one conversation with a boot loader: sessions,
// requests with their time-outs and resends, a window of requests in flight.
// Sends only to the address it was made for, and takes answers only from
// there. The Updater and the device reader talk through it.
#include "update/Protocol.hpp"
#include "update/UdpSocket.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessivor::update {

// A failed update or device read; the message is the one reason shown to
// the user.
class UpdateFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request the device answered with a status other than 0.
class DeviceRefused : public UpdateFailed {
public:
    DeviceRefused(const std::string& what, Status status) : UpdateFailed(what), status_(status) {}
    Status status() const { return status_; }

private:
    Status status_;
};

struct UpdaterOptions {
    std::size_t window = 32;                    // requests in flight (the device may ask for fewer)
    std::chrono::milliseconds firstTimeout{20}; // before the first round-trip time is measured
    std::chrono::milliseconds minTimeout{1};
    std::chrono::milliseconds maxTimeout{1000}; // back-off ceiling
    int sessionRetries = 7;                     // resends of HELLO and GO_TO_BOOT before giving up
    int retries = 16;                           // resends of any other request before giving up...
    // ...and no sooner than this after its first transmission: a boot loader
    // that erases or writes slowly answers a command when it is done.
    std::chrono::milliseconds commandPatience{12000};
    std::chrono::seconds timeLimit{120}; // the whole job
};

struct UpdateStats {
    std::size_t bytesWritten = 0;
    std::size_t bytesRead = 0;
    std::size_t datagramsSent = 0;
    std::size_t retransmissions = 0;
    std::size_t damagedReplies = 0;
    double seconds = 0;
};

// What the boot loader said when the session started.
struct SessionInfo {
    std::uint8_t bootLoaderVersion = 0;
    std::size_t window = 1;
    std::size_t block = kMaxBlock;
};

class DeviceLink {
public:
    // One request of a pipeline.
    struct Pending {
        Command command{};
        std::uint16_t port = 0;
        std::vector<std::uint8_t> payload;
        int retries = 0;
        std::size_t tag = 0;    // the caller's own number (a block's offset)
        bool anyStatus = false; // a reply with a status other than 0 goes to the caller too

        int sends = 0;
        std::chrono::steady_clock::time_point firstSentAt, sentAt, deadline;
        std::chrono::microseconds rto{};
        std::uint64_t sendIndex = 0;
        bool done = false;
    };

    DeviceLink(Ipv4 ip, UpdaterOptions options, const std::atomic<bool>& cancelled);

    // Binds the socket (any local port) and starts the job's time limit.
    void start();

    // Sends HELLO with the protection codes; a session is then open.
    SessionInfo openSession(std::uint16_t port, const ProtectionCodes& codes, std::uint32_t addressProtection,
                            bool protectionEnabled);
    // GO TO BOOT to the running application (no session).
    void goToBoot(std::uint16_t appPort, const std::string& what);
    // GO TO APPLICATION: the session ends.
    void goToApplication(std::uint16_t port, const std::string& what);
    bool sessionOpen() const { return sessionOpen_; }
    const SessionInfo& session() const { return info_; }

    // One request alone; returns its reply (status 0 unless `anyStatus`).
    Datagram request(Command c, std::uint16_t port, std::vector<std::uint8_t> payload, const std::string& what,
                     bool anyStatus = false);
    // The requests with up to a window of them in flight; `onReply` gets
    // each answer once.
    void pipeline(std::vector<Pending>& requests, const std::string& what,
                  const std::function<void(Pending&, const Datagram&)>& onReply);
    // A READ request of `count` bytes at `offset` of the range at (bank,
    // start), sent to `port`.
    Pending readRequest(std::uint8_t bank, std::uint32_t start, std::uint32_t offset, std::size_t count,
                        std::uint16_t port) const;

    UpdateStats& stats() { return stats_; }
    const UpdateStats& stats() const { return stats_; }
    int retries() const { return options_.retries; }
    const std::string& address() const { return ipText_; }

private:
    std::chrono::microseconds timeout() const;
    void sampleRtt(std::chrono::microseconds rtt);
    bool exhausted(const Pending& p, std::chrono::steady_clock::time_point now) const;
    [[noreturn]] void giveUp(const Pending& p, const std::string& what) const;

    Ipv4 ip_;
    std::string ipText_;
    UpdaterOptions options_;
    const std::atomic<bool>& cancelled_;
    UdpSocket socket_;
    UpdateStats stats_;
    SessionInfo info_;
    std::uint16_t session_ = 0;
    bool sessionOpen_ = false;
    std::uint32_t nextSeq_ = 1;
    std::size_t window_ = 1;
    std::chrono::steady_clock::time_point deadline_;
    // Round-trip estimate (RFC 6298 style), in microseconds; 0: none yet.
    double srtt_ = 0, rttvar_ = 0;
    std::uint64_t sendCounter_ = 0;

    // Datagrams that came from the device's address and the port asked,
    // but could not be used: told when the device seems not to answer.
    struct Unusable {
        std::size_t otherVersion = 0, damaged = 0, notProtocol = 0, otherSession = 0, unasked = 0;
        std::uint8_t version = 0;
        std::size_t total() const { return otherVersion + damaged + notProtocol + otherSession + unasked; }
    } unusable_;
};

} // namespace tessivor::update
