#pragma once
// A simulated converter: its boot loader and the "go to boot" request of its
// application, speaking the update protocol on UDP.
//
// Its memory follows the converter's memory map (DeviceState.hpp): a range
// outside it is refused, so the simulator never holds more than the
// converter's memory. What an ERASE opens is written into a second copy:
// the firmware (and any other range) becomes what the device holds once
// VERIFY confirmed it; the configuration pair (bank1.bin, bank2.bin) only
// once COMMIT joins the two verified banks, both in one step. A session that
// ends before its commit leaves the previous pair in place and is reported
// as interrupted.
//
// The state folder shows what READ answers outside an update: one plain
// file per range the device holds (bank1.bin, bank2.bin, firmware.bin,
// exactly the bytes written) and, beside them, the commit state of the pair
// (commit.txt). The pair and its record are replaced together, so that a
// reader (or a killed simulator) never sees a mix. Faults can be injected to
// test the updater: lost, damaged and late datagrams, and wrong read-back
// data.
#include "update/DeviceState.hpp"
#include "update/Protocol.hpp"
#include "update/UdpSocket.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace tessivor::update {

struct SimulatorOptions {
    std::filesystem::path stateDir;
    Ipv4 bind{127, 0, 0, 1};
    // Port 0: any free port (the simulator reports which).
    std::uint16_t appPort = 10000;
    std::uint16_t bootPort = 2008;
    std::uint16_t bootPortSec = 2007;
    std::string variant = "ip"; // "ip" or "mstp": which protection codes are accepted
    double loss = 0;            // probability that a datagram is dropped, each direction
    double corrupt = 0;         // probability that one bit of a datagram is flipped, each direction
    int delayMs = 0;            // every answer leaves this much later
    std::uint64_t seed = 1;
    bool wrongReadBack = false; // answer read-back requests with one byte changed
    bool badFlash = false;      // keep the first byte of every range wrong (a faulty flash)
    int sessions = 0;           // stop after this many sessions ended with "go to application" (0: never)
    double maxSeconds = 0;      // stop after this long in any case (0: never)
    std::uint8_t window = 32;   // blocks in flight the simulator offers
};

// The protection codes of a variant name; nothing for an unknown name.
std::optional<ProtectionCodes> variantCodes(const std::string& variant);

class DeviceSimulator {
public:
    // `out` receives every line the simulator prints.
    DeviceSimulator(SimulatorOptions options, std::function<void(const std::string&)> out);
    ~DeviceSimulator();

    // Reads the memory of an earlier run from the state folder (refusing a
    // file that is not a regular file, or larger than its memory area) and
    // binds the three ports; throws tessivor::Error.
    void open();
    std::uint16_t appPort() const;
    std::uint16_t bootPort() const;
    std::uint16_t bootPortSec() const;
    const CommitState& commitState() const { return commit_; }

    // Serves until `stop` becomes true or a limit of the options is reached;
    // prints the summary of an unfinished session before it returns.
    void run(const std::atomic<bool>& stop);

private:
    struct Range;
    struct Outgoing;
    void loadState();
    void handle(UdpSocket& socket, const Received& r, bool appPortSocket);
    std::vector<std::uint8_t> answer(const Datagram& d, bool appPortSocket);
    std::vector<std::uint8_t> commit(PayloadReader& r);
    void sendReply(UdpSocket& socket, const Received& to, const Datagram& reply);
    void endSession(const std::string& how);
    void dropStaged();
    void activate(std::unique_ptr<Range> range);
    void saveRange(const Range& range);
    void saveCommitState();
    void imageSummary();
    std::string rangeName(std::uint8_t bank, std::uint32_t start) const;
    bool chance(double p);

    SimulatorOptions options_;
    std::function<void(const std::string&)> out_;
    ProtectionCodes codes_{};
    UdpSocket app_, boot_, bootSec_;
    std::mt19937_64 rng_;
    std::deque<std::unique_ptr<Outgoing>> outgoing_;

    // What the device holds (READ answers it, the state folder shows it),
    // by bank and start address; ranges of one area never overlap.
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::unique_ptr<Range>> held_;
    // What this session erased and writes, one range per memory area.
    std::map<const MemoryArea*, std::unique_ptr<Range>> staged_;
    Range* open_ = nullptr; // the range the last ERASE opened
    CommitState commit_;
    std::optional<std::array<std::uint32_t, 4>> committedNow_; // this session's COMMIT, for a resend

    std::uint16_t session_ = 0;
    bool inBoot_ = false;
    int sessionNumber_ = 0;
    int sessionsEnded_ = 0;
    bool sessionActive_ = false;
    std::vector<std::string> sessionLog_;
    bool sessionCommitted_ = false;
    std::string sessionEnding_;

    // Counters of the session, for its summary.
    std::size_t received_ = 0, damaged_ = 0, droppedIn_ = 0, droppedOut_ = 0, corruptedIn_ = 0, corruptedOut_ = 0,
                replies_ = 0;
};

} // namespace tessivor::update
