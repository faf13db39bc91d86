#pragma once
// The updater's side of the protocol: runs the operations of a job against
// the boot loader at the job's IP_Address_Dev and nowhere else.
#include "update/DeviceLink.hpp"
#include "update/DeviceState.hpp"
#include "update/JobReader.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tessivor::update {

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

    // Reads every file of the job before any datagram is sent, so that the
    // device gets the files as they were at the start even when they are
    // replaced meanwhile, and checks that the job fits the device: every
    // range inside the memory map, and the two banks of the configuration
    // pair written together in one session (a converter takes them only as
    // a pair). Throws UpdateFailed. run() calls it.
    void checkFiles();
    // Runs the whole job; throws UpdateFailed with the reason. A job that
    // writes the configuration pair commits it once both banks are written
    // and verified; when the update stops before, the reason says that the
    // converter keeps its previous pair.
    void run();
    const UpdateStats& stats() const { return link_.stats(); }
    // Asks a running update, from any thread, to stop at its next step: run()
    // then throws UpdateFailed("cancelled by the user").
    void cancel() { cancelled_ = true; }

private:
    void runOperation(std::size_t index);
    void commitPair(const std::string& where, std::uint16_t port);

    Job job_;
    UpdaterOptions options_;
    UpdateProgress& progress_;
    std::atomic<bool> cancelled_{false};
    DeviceLink link_;
    std::vector<std::string> data_; // each operation's file, read before anything is sent
    bool filesRead_ = false;
    // The banks of the configuration pair verified in this session.
    std::optional<BankMark> bank1_, bank2_;
    bool pairStarted_ = false, pairCommitted_ = false;
};

} // namespace tessivor::update
