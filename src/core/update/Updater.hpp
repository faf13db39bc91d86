#pragma once
// The updater's side of the protocol: runs the operations of a job against
// the boot loader at the job's IP_Address_Dev and nowhere else.
#include "update/JobReader.hpp"
#include "update/Protocol.hpp"
#include "update/UdpSocket.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace tessivor::update {

// A failed update; the message is the one reason shown to the user.
class UpdateFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UpdaterOptions {
    std::size_t window = 32;                    // requests in flight (the device may ask for fewer)
    std::chrono::milliseconds firstTimeout{20}; // before the first round-trip time is measured
    std::chrono::milliseconds minTimeout{1};
    std::chrono::milliseconds maxTimeout{1000}; // back-off ceiling
    int sessionRetries = 7;                     // resends of HELLO and GO_TO_BOOT before giving up
    int retries = 16;                           // resends of any other request
    std::chrono::seconds timeLimit{120};        // the whole job
};

struct UpdateStats {
    std::size_t bytesWritten = 0;
    std::size_t bytesRead = 0;
    std::size_t datagramsSent = 0;
    std::size_t retransmissions = 0;
    std::size_t damagedReplies = 0;
    double seconds = 0;
};

// What the updater reports while it works.
struct UpdateProgress {
    virtual ~UpdateProgress() = default;
    // A line of the log ("operation 1/3: ...", "written, CRC-32 verified").
    virtual void message(const std::string& line) = 0;
    // Operation `index` (from 1) of `count` starts: `what` names it.
    virtual void operation(int index, int count, const std::string& what, std::size_t totalBytes) = 0;
    // Bytes of the current operation sent (or read back) so far; called for
    // every block, so a receiver shows only the steps it wants.
    virtual void bytes(std::size_t done, std::size_t total) = 0;
};

class Updater {
public:
    Updater(Job job, UpdaterOptions options, UpdateProgress& progress);

    // Checks that every file of the job exists and fits, before any datagram
    // is sent. Throws UpdateFailed.
    void checkFiles() const;
    // Runs the whole job; throws UpdateFailed with the reason.
    void run();
    const UpdateStats& stats() const { return stats_; }
    // Asks a running update, from any thread, to stop at its next step: run()
    // then throws UpdateFailed("cancelled by the user").
    void cancel() { cancelled_ = true; }

private:
    struct Pending;
    void openSession(const JobOperation& op);
    void runOperation(const JobOperation& op, int index, int count);
    Datagram request(Command c, std::uint16_t port, std::vector<std::uint8_t> payload, int retries,
                     const std::string& what);
    void pipeline(std::vector<Pending>& requests, const std::string& what,
                  const std::function<void(Pending&, const Datagram&)>& onReply);
    std::chrono::microseconds timeout() const;
    void sampleRtt(std::chrono::microseconds rtt);

    Job job_;
    UpdaterOptions options_;
    UpdateProgress& progress_;
    UdpSocket socket_;
    UpdateStats stats_;
    std::uint16_t session_ = 0;
    bool sessionOpen_ = false;
    std::uint32_t nextSeq_ = 1;
    std::size_t window_ = 1;
    std::size_t block_ = kMaxBlock;
    std::chrono::steady_clock::time_point deadline_;
    // Round-trip estimate (RFC 6298 style), in microseconds; 0: none yet.
    double srtt_ = 0, rttvar_ = 0;
    std::uint64_t sendCounter_ = 0;
    std::atomic<bool> cancelled_{false};
};

} // namespace tessivor::update
