/*
 * Keeps what the broker test window shows: the constructor lists every stage as waiting, report()
 * moves one line to the state of each listener report, and cancelRequested() and finish() track
 * the test's end. lineText(), summary() and button() only read that state, so they may be called
 * at any point between these calls.
 */
#include "mqtt/CheckProgress.hpp"

#include "lang/StringTable.hpp"
#include "mqtt/CheckTexts.hpp"

#include <algorithm>

namespace tessivor::mqtt {

using texts::say;

CheckProgress::CheckProgress(const ConnectionSettings& settings, const BrokerCheckOptions& options)
    : server_(settings.server), port_(std::to_string(settings.port)),
      clientId_(options.clientId.empty() ? checkClientId(settings.clientId) : options.clientId), running_(true) {
    for (Stage stage : kStages) lines_.push_back({stage, LineState::Waiting, {}, {}});
}

void CheckProgress::report(const StageReport& r) {
    const auto line =
        std::find_if(lines_.begin(), lines_.end(), [&](const ProgressLine& l) { return l.stage == r.stage; });
    // A report for a stage that is not in the list is ignored.
    if (line == lines_.end()) return;
    switch (r.state) {
    case StageState::Running: line->state = LineState::Running; break;
    case StageState::Passed: line->state = LineState::Passed; break;
    case StageState::Failed: line->state = LineState::Failed; break;
    case StageState::Skipped: line->state = LineState::Skipped; break;
    case StageState::Cancelled: line->state = LineState::Cancelled; break;
    }
    // Each report replaces the line's message and details, so the last report of a stage wins.
    line->message = r.message;
    line->details = r.details;
}

void CheckProgress::cancelRequested() {
    // A press after finish() changes nothing, so the button stays Close.
    if (running_) cancelling_ = true;
}

void CheckProgress::finish(CheckOutcome outcome) {
    running_ = false;
    cancelling_ = false;
    outcome_ = outcome;
    for (ProgressLine& l : lines_) {
        // A stage still running when the test ends was cut short.
        if (l.state == LineState::Running)
            l.state = outcome == CheckOutcome::Cancelled ? LineState::Cancelled : LineState::Failed;
        if (l.state == LineState::Waiting) l.state = LineState::NotRun;
    }
}

std::string CheckProgress::lineText(std::size_t i) const {
    const ProgressLine& l = lines_.at(i);
    // The row is LineWaiting plus the state's position, so the rows after LineWaiting must follow
    // LineState's order; for example Passed (2) reads row 2506.
    const std::string state = lang::Msg(texts::LineWaiting + static_cast<int>(l.state));
    std::string text = say(texts::LineFormat, {stageTitle(l.stage), state});
    // A cancelled stage's message only repeats its state.
    if (!l.message.empty() && l.state != LineState::Cancelled) text += "\n" + l.message;
    for (const std::string& d : l.details) text += "\n    " + d;
    return text;
}

std::string CheckProgress::summary() const {
    if (running_)
        return cancelling_ ? say(texts::SummaryEnding) : say(texts::SummaryRunning, {server_, port_, clientId_});
    switch (outcome_) {
    case CheckOutcome::Passed: return say(texts::SummaryPassed);
    case CheckOutcome::Cancelled: return say(texts::SummaryCancelled);
    case CheckOutcome::Failed: break;
    }
    // Names the first failed line; if no line failed, both values are empty.
    for (const ProgressLine& l : lines_)
        if (l.state == LineState::Failed) return say(texts::SummaryFailed, {stageTitle(l.stage), l.message});
    return say(texts::SummaryFailed, {"", ""});
}

ProgressButton CheckProgress::button() const {
    if (!running_) return ProgressButton::Close;
    return cancelling_ ? ProgressButton::Cancelling : ProgressButton::Cancel;
}

} // namespace tessivor::mqtt
