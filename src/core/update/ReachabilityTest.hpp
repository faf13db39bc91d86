#pragma once
#include "update/EchoProbe.hpp"

#include <chrono>
#include <string>

namespace tessivor::update {

// Whether a device answers at an address, by ICMP echo requests, driven
// step by step so that a window can run it from its event loop:
//
//   start(address, now); while (step(now)) { wait about 10 ms }
//
// Each attempt sends one request and lasts until its reply or 400 ms. A
// reply counts one success; the test stops after two successes, or when an
// attempt ends more than 5 s after the start. `ping_res` holds the outcome
// of the latest attempt (0 none yet, 1 reply, 2 no reply in time) and is
// never reset between attempts: the device is reachable when the latest
// attempt had its reply.
class ReachabilityTest {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAttemptTimeout{400};
    static constexpr std::chrono::milliseconds kTestDuration{5000};

    enum class Result {
        Running,
        Reachable,
        NotFound,    // no reply: message 1036, a warning
        BadAddress,  // the address cannot be used: message 1037
        NoRoute,     // a request could not be sent (no route to the address): errorText() says why
        CannotProbe, // this machine does not allow echo requests: errorText()
    };

    explicit ReachabilityTest(EchoProbe& probe) : probe_(probe) {}

    // Starts the test of `address` (the four address texts joined with
    // "."); may end at once (an address that cannot be used).
    void start(const std::string& address, Clock::time_point now);
    // Looks for the reply and starts the next attempt when one has ended;
    // returns whether the test still runs.
    bool step(Clock::time_point now);
    // Ends a running test at once, as failed; nothing more is sent.
    void abort();

    bool running() const { return result_ == Result::Running; }
    Result result() const { return result_; }
    // The text of a CannotProbe or NoRoute result.
    const std::string& errorText() const { return error_; }
    int ping_res = 0;
    int attempts() const { return attempts_; }
    Clock::duration elapsed() const { return end_ - start_; }

private:
    void beginAttempt(Clock::time_point now);
    void endAttempt(Clock::time_point now);
    // Result of a test that stops on an error: by what the latest attempt
    // saw (no reply: NotFound), else `otherwise`.
    void fail(Clock::time_point now, Result otherwise);
    void finish(Clock::time_point now);

    EchoProbe& probe_;
    Ipv4Address address_{};
    Result result_ = Result::NotFound;
    std::string error_;
    Clock::time_point start_{}, attemptStart_{}, end_{};
    int successes_ = 0;
    int attempts_ = 0;
};

} // namespace tessivor::update
