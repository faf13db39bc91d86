/*
 * Tests the reachability test on simulated time: a scripted probe decides when each attempt is
 * answered, and runTest advances a shared clock in 10 ms steps until the test stops. ScriptedProbe
 * holds a reference to the test's clock, so each advance in runTest is what the probe sees when
 * asked whether its latest request was answered. The cases cover the given-up time, which attempt
 * decides the result, bad addresses, requests that cannot be sent, and a probe the system forbids.
 */
#include "update/ReachabilityTest.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace tessivor::update;
using namespace std::chrono_literals;
using Clock = ReachabilityTest::Clock;

namespace {

// A device on a clock of the test's own: answers attempt n after
// delays[n] (none: it never answers), or fails to send at attempt
// `failAt`. Only the timing is scripted; no packet is sent.
class ScriptedProbe : public EchoProbe {
public:
    // `now` is held by reference and must outlive the probe; `delays` must not be empty, because
    // replied() falls back to its last entry.
    ScriptedProbe(const Clock::time_point& now, std::vector<std::optional<std::chrono::milliseconds>> delays)
        : now_(now), delays_(std::move(delays)) {}
    // Zero-based index of the send that throws: 0 fails the first request, 1 the second. The
    // default of -1 is never reached by `sent`, so no send fails.
    int failAt = -1;
    // Counts only the requests that went out, because the throw comes before the increment.
    int sent = 0;

    // Records the send time so that replied() can measure this attempt's delay against the shared
    // clock.
    void send(const Ipv4Address&) override {
        if (sent == failAt) throw tessivor::Error("Network is unreachable");
        sentAt_ = now_;
        ++sent;
    }
    bool replied() override {
        // Before any send, `sent - 1` wraps to the largest size_t, so the fallback to the last
        // delay applies.
        const std::size_t i = static_cast<std::size_t>(sent - 1);
        // Attempts past the end of the script repeat its last entry. For example, {5ms, kNever}
        // answers only the first attempt.
        const auto delay = i < delays_.size() ? delays_[i] : delays_.back();
        // An empty entry never answers. Otherwise the reply counts once the clock is at least that
        // delay past the send.
        return delay && now_ - sentAt_ >= *delay;
    }

private:
    const Clock::time_point& now_;
    std::vector<std::optional<std::chrono::milliseconds>> delays_;
    Clock::time_point sentAt_{};
};

// The test's final state, copied out so that cases can compare them after the test object is gone.
struct Outcome {
    ReachabilityTest::Result result;
    int attempts;
    std::chrono::milliseconds elapsed;
    int ping_res;
};

// Runs the test to its end, stepping every 10 ms as the window does.
Outcome runTest(ScriptedProbe& probe, Clock::time_point& now, const std::string& address = "127.0.0.1") {
    // The test is started and stepped at the same `now` the probe reads. The caller's clock is
    // left at the end time.
    ReachabilityTest test(probe);
    test.start(address, now);
    // step() is called before each advance, so its return value decides whether time moves on. The
    // cap of 100000 steps, 1000 s of simulated time, keeps a test that never stops from hanging
    // the run.
    for (int i = 0; i < 100000 && test.step(now); ++i) now += 10ms;
    EXPECT_FALSE(test.running());
    return {test.result(), test.attempts(), std::chrono::duration_cast<std::chrono::milliseconds>(test.elapsed()),
            test.ping_res};
}

} // namespace

using R = ReachabilityTest::Result;
// An empty delay: the attempt it scripts is never answered.
constexpr std::optional<std::chrono::milliseconds> kNever = std::nullopt;

// Attempts 1 and 2 are each answered 5 ms after sending, so both end on the first 10 ms step after
// their send.
TEST(ProbeTiming, TwoQuickRepliesEndTheTestAfterTwoAttempts) {
    Clock::time_point now{};
    ScriptedProbe probe(now, {5ms});
    const Outcome run = runTest(probe, now);
    EXPECT_EQ(run.result, R::Reachable);
    EXPECT_EQ(run.attempts, 2);
    EXPECT_LE(run.elapsed, 40ms);
}

TEST(ProbeTiming, SilentDeviceIsGivenUpAfterFiveSeconds) {
    Clock::time_point now{};
    ScriptedProbe probe(now, {kNever});
    const Outcome run = runTest(probe, now);
    EXPECT_EQ(run.result, R::NotFound);
    EXPECT_EQ(run.ping_res, 2);
    // Attempts of 400 ms each; the one that ends past 5 s is the last.
    EXPECT_GT(run.elapsed, 5000ms);
    EXPECT_LE(run.elapsed, 5400ms);
    // 12 silent attempts end at 4800 ms and the 13th at 5200 ms, the first past 5 s.
    EXPECT_EQ(run.attempts, 13);
}

TEST(ProbeTiming, LatestAttemptDecides) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::chrono::milliseconds>> delays;
        R result;
        int attempts;
    };
    // After one quick reply the first attempt ends about 10 ms in. Thirteen silent attempts then
    // finish at about 5210 ms, so the count is 14. A 410 ms reply misses the 400 ms limit and
    // counts as silence.
    const Case cases[] = {
        {"one reply, then silence", {5ms, kNever}, R::NotFound, 14},
        {"replies with a lost one between", {5ms, kNever, 5ms}, R::Reachable, 3},
        {"slow replies just inside the time-out", {390ms}, R::Reachable, 2},
        {"replies just too late", {410ms, kNever}, R::NotFound, 13},
        {"silent until the last attempt",
         {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever, 5ms},
         R::Reachable,
         14},
    };
    // Each case gets its own clock starting at zero, so elapsed times do not carry over between
    // cases.
    for (const Case& c : cases) {
        Clock::time_point now{};
        ScriptedProbe probe(now, c.delays);
        const Outcome run = runTest(probe, now);
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(run.attempts, c.attempts) << c.what;
    }
}

// Out-of-range octets, empty octets, too few or too many parts, and a host name are all refused
// before any request is sent and before any time passes.
TEST(ProbeTiming, AddressThatCannotBeUsedEndsAtOnce) {
    for (const char* address : {"127.0.0.256", "127..0.1", "127.0.0", "host.example", "127.0.0.1.1"}) {
        Clock::time_point now{};
        ScriptedProbe probe(now, {5ms});
        const Outcome run = runTest(probe, now, address);
        EXPECT_EQ(run.result, R::BadAddress) << address;
        EXPECT_EQ(probe.sent, 0) << address;
        EXPECT_EQ(run.elapsed, 0ms) << address;
    }
}

TEST(ProbeTiming, FailedRequestStopsTheTest) {
    // A request that cannot be sent: "no answer from ADDRESS (why)", unless
    // the latest attempt had already gone unanswered (then 1036).
    struct Case {
        int failAt;
        std::vector<std::optional<std::chrono::milliseconds>> delays;
        R result;
    };
    // A failure on the first send gives NoRoute. A failure on the second gives NotFound only if
    // the first attempt went unanswered.
    const Case cases[] = {{0, {5ms}, R::NoRoute}, {1, {kNever}, R::NotFound}, {1, {5ms, kNever}, R::NoRoute}};
    for (const Case& c : cases) {
        Clock::time_point now{};
        ScriptedProbe probe(now, c.delays);
        probe.failAt = c.failAt;
        const Outcome run = runTest(probe, now);
        EXPECT_EQ(run.result, c.result) << c.failAt;
        EXPECT_LT(run.elapsed, 1000ms);
    }
}

// The probe throws on its first send, and start() alone ends the test without any step. The
// exception's text becomes errorText().
TEST(ProbeTiming, ProbeForbiddenByTheSystemIsItsOwnResult) {
    class Forbidden : public EchoProbe {
        void send(const Ipv4Address&) override { throw ProbeUnavailable("not allowed"); }
        bool replied() override { return false; }
    } probe;
    ReachabilityTest test(probe);
    test.start("127.0.0.1", Clock::time_point{});
    EXPECT_FALSE(test.running());
    EXPECT_EQ(test.result(), R::CannotProbe);
    EXPECT_EQ(test.errorText(), "not allowed");
}
