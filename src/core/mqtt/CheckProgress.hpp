#pragma once
// What the connection test window shows while a test runs, without pixels:
// one line per stage that ticks off as the stage reports arrive, a summary
// line, and what the window's one button does (Cancel while the test runs,
// Close once it has ended).
#include "mqtt/BrokerCheck.hpp"

#include <string>
#include <vector>

namespace tessivor::mqtt {

enum class LineState { Waiting, Running, Passed, Failed, Skipped, Cancelled, NotRun };

struct ProgressLine {
    Stage stage = Stage::Files;
    LineState state = LineState::Waiting;
    std::string message;
    std::vector<std::string> details;
};

enum class ProgressButton {
    Cancel,     // the test runs: pressing ends it
    Cancelling, // Cancel was pressed; the button waits for the test's end
    Close,      // the test has ended
};

class CheckProgress {
public:
    CheckProgress() = default;
    // A test of `settings` with `options` about to start: every stage waits.
    CheckProgress(const ConnectionSettings& settings, const BrokerCheckOptions& options);

    // A stage started or ended (the listener's report).
    void report(const StageReport& report);
    // Cancel was pressed while the test runs.
    void cancelRequested();
    // The test has ended: the stages it never reached are "not run".
    void finish(CheckOutcome outcome);

    bool running() const { return running_; }
    const std::vector<ProgressLine>& lines() const { return lines_; }
    // "TCP connection: passed", then the message and the details, one a line.
    std::string lineText(std::size_t line) const;
    // One sentence on where the test stands.
    std::string summary() const;
    ProgressButton button() const;

private:
    std::vector<ProgressLine> lines_;
    std::string target_; // "host port N as ID"
    std::string server_, port_, clientId_;
    bool running_ = false;
    bool cancelling_ = false;
    CheckOutcome outcome_ = CheckOutcome::Passed;
};

} // namespace tessivor::mqtt
