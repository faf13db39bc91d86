#pragma once
// A program of build/bin running beside the test (the device simulator),
// its standard output read through a pipe. The destructor stops it
// (SIGTERM, then SIGKILL after a grace period) so that no test leaves a
// server behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tessivor::test {

class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args) {
#ifdef TESSIVOR_BIN_DIR
        const std::filesystem::path exe = std::filesystem::path(TESSIVOR_BIN_DIR) / program;
#else
        const std::filesystem::path exe = program;
#endif
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<std::string> argvStore{exe.string()};
        argvStore.insert(argvStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argvStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~BackgroundProgram() { stop(); }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool running() const { return pid_ > 0; }

    // Reads output until a line starting with `prefix` arrives or `timeout`
    // passes; returns that line (empty when it did not come).
    std::string waitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::size_t start = 0;
            while (true) {
                const std::size_t nl = output_.find('\n', start);
                if (nl == std::string::npos) break;
                if (output_.compare(start, prefix.size(), prefix) == 0) return output_.substr(start, nl - start);
                start = nl + 1;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return {};
        }
    }

    // Stops the program and returns everything it wrote.
    std::string stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < end && readSome(100)) {}
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        while (fd_ >= 0 && readSome(0)) {}
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return output_;
    }

    const std::string& output() const { return output_; }
    // Takes what the program has written so far, without waiting: a program
    // that writes much (a simulator over many sessions) would otherwise
    // block once the pipe is full.
    void drain() {
        while (readSome(0)) {}
    }

private:
    // False at the end of the output or when nothing came within `ms`.
    bool readSome(int ms) {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

} // namespace tessivor::test
