/*
 * Runs the reachability test as a small state machine: start() resets the counters and sends the
 * first request, step() polls the probe and ends an attempt on its reply or after 400 ms, and
 * endAttempt() then either finishes the test or begins the next attempt.
 */
#include "update/ReachabilityTest.hpp"

namespace tessivor::update {

void ReachabilityTest::start(const std::string& address, Clock::time_point now) {
    ping_res = 0;
    successes_ = 0;
    attempts_ = 0;
    error_.clear();
    start_ = end_ = now;
    result_ = Result::Running;
    const std::optional<Ipv4Address> parsed = parseIpv4(address);
    // Because ping_res was reset to 0 above, fail() reports BadAddress here.
    if (!parsed) return fail(now, Result::BadAddress);
    address_ = *parsed;
    beginAttempt(now);
}

void ReachabilityTest::beginAttempt(Clock::time_point now) {
    attemptStart_ = now;
    ++attempts_;
    try {
        probe_.send(address_);
    } catch (const ProbeUnavailable& e) {
        error_ = e.what();
        result_ = Result::CannotProbe;
        end_ = now;
    } catch (const std::exception& e) {
        error_ = e.what();
        fail(now, Result::NoRoute);
    }
}

bool ReachabilityTest::step(Clock::time_point now) {
    if (!running()) return false;
    bool replied = false;
    try {
        replied = probe_.replied();
    } catch (const std::exception& e) {
        error_ = e.what();
        fail(now, Result::NoRoute);
        return false;
    }
    if (replied)
        ping_res = 1;
    else if (now - attemptStart_ >= kAttemptTimeout)
        ping_res = 2;
    else
        return true;
    endAttempt(now);
    return running();
}

void ReachabilityTest::endAttempt(Clock::time_point now) {
    // Successes need not be consecutive. With no reply at all, attempts end about every 400 ms,
    // and the test stops after about 13 of them, once more than 5 s have passed, as NotFound.
    if (ping_res == 1 && ++successes_ == 2) return finish(now);
    if (now - start_ > kTestDuration) return finish(now);
    beginAttempt(now);
}

void ReachabilityTest::fail(Clock::time_point now, Result otherwise) {
    end_ = now;
    result_ = ping_res == 2 ? Result::NotFound : otherwise;
}

void ReachabilityTest::finish(Clock::time_point now) {
    end_ = now;
    result_ = ping_res == 1 ? Result::Reachable : ping_res == 2 ? Result::NotFound : Result::BadAddress;
}

void ReachabilityTest::abort() {
    if (!running()) return;
    // Decided by the latest attempt as in fail(): NotFound when it went unanswered, otherwise
    // BadAddress.
    result_ = ping_res == 2 ? Result::NotFound : Result::BadAddress;
}

} // namespace tessivor::update
