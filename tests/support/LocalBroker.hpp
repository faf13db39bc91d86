#pragma once
// A real MQTT broker (Debian's mosquitto) for tests: it listens on 127.0.0.1
// only, on free ports chosen here together, and never outlives the test: the
// object stops it, and the broker is killed with the test process if that
// dies first. Plus a runner for the openssl command that makes the test
// certificates.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessivor::test {

// The first of `names` found in the program folders, or nothing.
inline std::optional<std::filesystem::path> findProgram(const std::string& name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin", "/bin"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// Runs `program` with `args` (no shell), its output into `log`; returns its
// exit code, -1 when it could not be run or ran longer than `limit`.
inline int runTool(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& log, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::vector<std::string> store{program.string()};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// TCP ports of 127.0.0.1 chosen together: each number comes from a socket
// bound to port 0, and every socket stays bound until release(), so the
// numbers are distinct and the kernel hands none of them to anyone else
// meanwhile. Release them just before the program that takes them starts.
class PortReservation {
public:
    explicit PortReservation(int count) {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
                if (fd >= 0) ::close(fd);
                release();
                ports_.clear();
                return;
            }
            fds_.push_back(fd);
            ports_.push_back(ntohs(a.sin_port));
        }
    }
    ~PortReservation() { release(); }
    PortReservation(const PortReservation&) = delete;
    PortReservation& operator=(const PortReservation&) = delete;

    // Empty when the sockets could not be bound.
    const std::vector<int>& ports() const { return ports_; }
    void release() {
        for (int fd : fds_) ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
    std::vector<int> ports_;
};

// A TCP port of 127.0.0.1 that refuses every connection for as long as the
// object lives: its socket is bound but never listens, so the kernel answers
// a connection attempt with a reset and no other program can take the port.
class ClosedLoopbackPort {
public:
    ClosedLoopbackPort() : reservation_(1) {}
    int port() const { return reservation_.ports().empty() ? -1 : reservation_.ports()[0]; }

private:
    PortReservation reservation_;
};

inline bool loopbackPortAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class LocalBroker {
public:
    // The broker's configuration for the given ports: its listener lines
    // must bind 127.0.0.1 to exactly these ports.
    using Config = std::function<std::string(const std::vector<int>& ports)>;

    // The broker program, or nothing when mosquitto is not installed.
    static std::optional<std::filesystem::path> program() { return findProgram("mosquitto"); }

    // Starts mosquitto with the configuration `config` makes for `portCount`
    // fresh ports and waits until it runs and every port accepts
    // connections. A port taken by another program between its choice and
    // the broker's bind ("Address already in use") does not fail the test:
    // the broker is started again on fresh ports, a few times at most.
    // started() says whether it ran; ports() gives the ports it listens on.
    LocalBroker(const std::filesystem::path& dir, const Config& config, int portCount = 1) : log_(dir / "broker.log") {
        constexpr int kAttempts = 5;
        for (int attempt = 0; attempt < kAttempts && !started_; ++attempt) {
            PortReservation reservation(portCount);
            if (static_cast<int>(reservation.ports().size()) != portCount) return;
            ports_ = reservation.ports();
            if (!start(dir, config(ports_), reservation)) {
                if (log().find("Address already in use") == std::string::npos) return;
            }
        }
    }
    ~LocalBroker() { stop(); }
    LocalBroker(const LocalBroker&) = delete;
    LocalBroker& operator=(const LocalBroker&) = delete;

    bool started() const { return started_; }
    const std::vector<int>& ports() const { return ports_; }
    int port(std::size_t i = 0) const { return ports_.at(i); }
    std::string log() const {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
    }

private:
    // One attempt: the reserved ports are released just before the broker
    // starts. True when it runs; false when it ended or never said it runs.
    bool start(const std::filesystem::path& dir, const std::string& config, PortReservation& reservation) {
        const auto exe = program();
        if (!exe) return false;
        const std::filesystem::path conf = dir / "broker.conf";
        // Run as root, the broker would switch to its own user, and a change
        // of user clears the signal that kills it with the test: it keeps
        // the test's user instead.
        std::ofstream(conf) << (::geteuid() == 0 ? "user root\n" : "") << config;
        std::vector<std::string> store{exe->string(), "-c", conf.string()};
        std::vector<char*> argv;
        for (std::string& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        reservation.release();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            if (::getppid() != parent) ::_exit(1);
            const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        // The broker says it runs once every listener is open; until then a
        // port that accepts may still be another program's.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            bool all = log().find(" running") != std::string::npos;
            for (int p : ports_) all = all && loopbackPortAccepts(p);
            if (all) {
                started_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        return false;
    }

    std::vector<int> ports_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    bool started_ = false;
};

} // namespace tessivor::test
