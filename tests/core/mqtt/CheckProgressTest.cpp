// What the connection test window shows as the stage reports arrive.
#include "mqtt/CheckProgress.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::mqtt;

// Drives CheckProgress, the model behind the broker connection test window, by feeding it stage
// reports and then an end outcome, and reads back its seven line states, line texts, summary and
// button. Every test builds the window from the same broker settings; report and statesOf only
// shorten building reports and reading the states. A report changes the line of its stage. finish
// decides what the lines still waiting become and which button and summary remain, so each test
// calls finish after its last stage report.
ConnectionSettings broker() {
    ConnectionSettings s;
    s.server = "127.0.0.1";
    s.port = 1883;
    s.clientId = "dev1";
    return s;
}

// Message and details default to empty, so a bare running report carries only its stage and state.
StageReport report(Stage stage, StageState state, std::string message = {}, std::vector<std::string> details = {}) {
    return {stage, state, std::move(message), std::move(details)};
}

// Collects the states in line order, so one vector comparison checks all seven lines at once.
std::vector<LineState> statesOf(const CheckProgress& p) {
    std::vector<LineState> out;
    for (const ProgressLine& l : p.lines()) out.push_back(l.state);
    return out;
}

using L = LineState;

TEST(CheckProgress, StagesTickOffAndAPassedTestSaysSo) {
    CheckProgress p(broker(), {});
    EXPECT_EQ(statesOf(p), std::vector<L>(7, L::Waiting));
    // With empty options the client id shown is the broker's id with -test appended: dev1 becomes
    // dev1-test.
    EXPECT_EQ(p.summary(), "Testing 127.0.0.1 port 1883 as dev1-test ...");
    EXPECT_EQ(p.button(), ProgressButton::Cancel);
    p.report(report(Stage::Files, StageState::Running));
    // A running report changes the line text at once, before any message arrives.
    EXPECT_EQ(p.lineText(0), "Certificate files: running");
    p.report(report(Stage::Files, StageState::Passed, "TLS is off: no certificate is used"));
    p.report(report(Stage::Name, StageState::Running));
    EXPECT_EQ(statesOf(p),
              (std::vector<L>{L::Passed, L::Running, L::Waiting, L::Waiting, L::Waiting, L::Waiting, L::Waiting}));
    p.report(report(Stage::Name, StageState::Passed, "127.0.0.1", {"::1", "127.0.0.1"}));
    // A passed line shows its message on a second line and each detail on its own line, indented
    // by four spaces.
    EXPECT_EQ(p.lineText(1), "Broker name: passed\n127.0.0.1\n    ::1\n    127.0.0.1");
    for (Stage s : {Stage::Tcp, Stage::Mqtt, Stage::Subscribe}) p.report(report(s, StageState::Passed, "ok"));
    for (Stage s : {Stage::Tls, Stage::RoundTrip}) p.report(report(s, StageState::Skipped, "not asked"));
    p.finish(CheckOutcome::Passed);
    EXPECT_EQ(statesOf(p),
              (std::vector<L>{L::Passed, L::Passed, L::Passed, L::Skipped, L::Passed, L::Passed, L::Skipped}));
    EXPECT_EQ(p.summary(), "Every stage passed: the broker accepts these settings");
    EXPECT_EQ(p.button(), ProgressButton::Close);
    EXPECT_FALSE(p.running());
}

TEST(CheckProgress, AFailedStageIsNamedAndTheRestIsNotRun) {
    BrokerCheckOptions o;
    o.clientId = "probe";
    // An id given in the options replaces the derived one, so the summary shows probe and not
    // dev1-test.
    CheckProgress p(broker(), o);
    EXPECT_EQ(p.summary(), "Testing 127.0.0.1 port 1883 as probe ...");
    p.report(report(Stage::Files, StageState::Passed, "TLS is off: no certificate is used"));
    p.report(report(Stage::Name, StageState::Passed, "127.0.0.1"));
    p.report(report(Stage::Tcp, StageState::Running));
    p.report(report(Stage::Tcp, StageState::Failed, "127.0.0.1 port 1883 refuses the connection"));
    p.finish(CheckOutcome::Failed);
    // finish with Failed turns every line after the failed one from Waiting to NotRun.
    EXPECT_EQ(statesOf(p),
              (std::vector<L>{L::Passed, L::Passed, L::Failed, L::NotRun, L::NotRun, L::NotRun, L::NotRun}));
    EXPECT_EQ(p.lineText(2), "TCP connection: failed\n127.0.0.1 port 1883 refuses the connection");
    EXPECT_EQ(p.lineText(3), "TLS handshake: not run");
    // The failed summary names the stage and repeats the failed line's message.
    EXPECT_EQ(p.summary(), "TCP connection failed: 127.0.0.1 port 1883 refuses the connection");
}

TEST(CheckProgress, CancelWaitsForTheTestsEnd) {
    CheckProgress p(broker(), {});
    p.report(report(Stage::Mqtt, StageState::Running));
    p.cancelRequested();
    // A cancel request changes only the button and the summary; the check keeps running until
    // finish arrives.
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.button(), ProgressButton::Cancelling);
    EXPECT_EQ(p.summary(), "Ending the test ...");
    p.report(report(Stage::Mqtt, StageState::Cancelled, "Cancelled"));
    p.finish(CheckOutcome::Cancelled);
    EXPECT_EQ(p.lines()[4].state, L::Cancelled);
    EXPECT_EQ(p.lineText(4), "MQTT connection: cancelled"); // the message would only repeat it
    // The Subscribe line was never reported, so finish marks it NotRun.
    EXPECT_EQ(p.lines()[5].state, L::NotRun);
    EXPECT_EQ(p.summary(), "The test was cancelled");
    EXPECT_EQ(p.button(), ProgressButton::Close);
    // Cancel after the end changes nothing.
    p.cancelRequested();
    EXPECT_EQ(p.button(), ProgressButton::Close);
}

} // namespace
