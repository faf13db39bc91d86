#pragma once
// The BACnet/IP device emulator of tests/bacnet-peer (the @bacnet-js/client
// stack under Node.js) running beside a test: it listens on 127.0.0.1 at a
// port it chose itself and sends nowhere else. Its standard input is a
// pipe from the test; closing it (here, or by the test process ending)
// stops the emulator, which also stops on its own after a lifetime.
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

class BacnetPeer {
public:
    // Starts `node device.mjs ARGS` and waits for its "port N" line.
    explicit BacnetPeer(const std::vector<std::string>& args) {
        const std::filesystem::path script =
            std::filesystem::path(TESSIVOR_TEST_DATA).parent_path() / "bacnet-peer" / "device.mjs";
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> store{"node", script.string(), "--lifetime", "300"};
        store.insert(store.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        readPort();
    }
    ~BacnetPeer() { stop(); }
    BacnetPeer(const BacnetPeer&) = delete;
    BacnetPeer& operator=(const BacnetPeer&) = delete;

    // The emulator's UDP port on 127.0.0.1; 0 when it did not start.
    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }

    void stop() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            int status = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                ::usleep(10000);
            }
            pid_ = -1;
        }
        if (stdout_ >= 0) ::close(stdout_);
        stdout_ = -1;
    }

private:
    void readPort() {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && pid_ > 0) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(stdout_, buf, sizeof buf);
            if (n <= 0) return;
            text.append(buf, static_cast<std::size_t>(n));
            const std::size_t at = text.find("port ");
            const std::size_t nl = text.find('\n', at);
            if (at != std::string::npos && nl != std::string::npos) {
                port_ = std::stoi(text.substr(at + 5, nl - at - 5));
                return;
            }
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
};

} // namespace tessivor::test
