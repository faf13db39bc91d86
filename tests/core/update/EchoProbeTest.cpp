// The real echo probe. Echo requests go to 127.0.0.1 only: of this
// machine, or of a network namespace that the test creates in a child
// process and that vanishes with it.
#include "update/EchoProbe.hpp"
#include "update/ReachabilityTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tessivor::update;
using namespace std::chrono_literals;
using Clock = ReachabilityTest::Clock;
using R = ReachabilityTest::Result;

namespace {

struct Outcome {
    R result;
    Clock::duration elapsed;
};

// Runs a whole test against the real clock, stepping every 10 ms.
Outcome probeLoopback(EchoProbe& probe) {
    ReachabilityTest test(probe);
    test.start("127.0.0.1", Clock::now());
    while (test.step(Clock::now())) std::this_thread::sleep_for(10ms);
    return {test.result(), test.elapsed()};
}

// Child exit codes.
enum : int {
    kReachable = 0,
    kNotFound = 1,
    kBadAddress = 2,
    kCannotProbe = 3,
    kNoRoute = 4,
    kTooSlow = 10,
    kWrongMethod = 11,
    kUnclearMessage = 12,
    kSetupFailed = 13,
    kNoNamespace = 77,
};

int codeOf(const Outcome& o) {
    if (o.elapsed > 6500ms) return kTooSlow;
    switch (o.result) {
    case R::Reachable: return kReachable;
    case R::NotFound: return kNotFound;
    case R::BadAddress: return kBadAddress;
    case R::NoRoute: return kNoRoute;
    default: return kCannotProbe;
    }
}

bool writeProc(const char* file, const char* text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
    ::close(fd);
    return ok;
}

bool loopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return ok;
}

// Takes the raw-socket capability out of this process's effective set.
bool dropRawSocketCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a child process inside a fresh network namespace (only
// its own loopback, down, and no route) and returns the child's exit code.
// The namespace ends with the child; an alarm ends a child that hangs.
int inOwnNetworkNamespace(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(kNoNamespace);
        int code = kSetupFailed;
        try {
            code = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#define SKIP_WITHOUT_NAMESPACE(code)                                                                                   \
    if ((code) == kNoNamespace) GTEST_SKIP() << "this machine does not allow a network namespace"

} // namespace

TEST(EchoProbe, LoopbackAnswers) {
    std::unique_ptr<LinuxEchoProbe> probe;
    try {
        probe = std::make_unique<LinuxEchoProbe>();
    } catch (const ProbeUnavailable& e) {
        GTEST_SKIP() << e.what();
    }
    const Outcome o = probeLoopback(*probe);
    EXPECT_EQ(o.result, R::Reachable);
    EXPECT_LT(o.elapsed, 1s);
}

TEST(EchoProbe, NoRouteIsAnErrorNotAHang) {
    // The namespace's loopback is down: there is no route to 127.0.0.1.
    const int code = inOwnNetworkNamespace([] {
        try {
            LinuxEchoProbe probe;
            return codeOf(probeLoopback(probe));
        } catch (const ProbeUnavailable&) {
            return int(kCannotProbe);
        }
    });
    SKIP_WITHOUT_NAMESPACE(code);
    EXPECT_TRUE(code == kNoRoute || code == kCannotProbe) << code;
}

TEST(EchoProbe, SilentHostIsNotFoundAfterAboutFiveSeconds) {
    const int code = inOwnNetworkNamespace([] {
        if (!loopbackUp() || !writeProc("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1")) return int(kSetupFailed);
        try {
            LinuxEchoProbe probe;
            const Outcome o = probeLoopback(probe);
            return o.elapsed < 5000ms ? int(kTooSlow) : codeOf(o);
        } catch (const ProbeUnavailable&) {
            return int(kCannotProbe);
        }
    });
    SKIP_WITHOUT_NAMESPACE(code);
    if (code == kCannotProbe) GTEST_SKIP() << "echo requests are not allowed here";
    EXPECT_EQ(code, kNotFound);
}

TEST(EchoProbe, EchoSocketWhenTheGroupMayUseIt) {
    // Without the raw-socket capability, but with the group allowed to use
    // echo sockets, the probe works unprivileged.
    const int code = inOwnNetworkNamespace([] {
        if (!loopbackUp()) return int(kSetupFailed);
        const std::string range = std::to_string(::getegid()) + " " + std::to_string(::getegid());
        if (!writeProc("/proc/sys/net/ipv4/ping_group_range", range.c_str()) || !dropRawSocketCapability())
            return int(kSetupFailed);
        LinuxEchoProbe probe;
        if (probe.method() != LinuxEchoProbe::Method::Datagram) return int(kWrongMethod);
        return codeOf(probeLoopback(probe));
    });
    SKIP_WITHOUT_NAMESPACE(code);
    EXPECT_EQ(code, kReachable);
}

TEST(EchoProbe, NeitherSocketAllowedIsExplained) {
    // A fresh namespace lets no group use echo sockets; without the
    // capability the probe cannot be opened and says how to allow it.
    const int code = inOwnNetworkNamespace([] {
        if (!writeProc("/proc/sys/net/ipv4/ping_group_range", "1 0") || !dropRawSocketCapability())
            return int(kSetupFailed);
        try {
            LinuxEchoProbe probe;
            return int(kWrongMethod);
        } catch (const ProbeUnavailable& e) {
            const std::string text = e.what();
            const bool clear = text.find("net.ipv4.ping_group_range") != std::string::npos &&
                               text.find("cap_net_raw") != std::string::npos;
            return clear ? int(kCannotProbe) : int(kUnclearMessage);
        }
    });
    SKIP_WITHOUT_NAMESPACE(code);
    EXPECT_EQ(code, kCannotProbe);
}
