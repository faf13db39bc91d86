#pragma once
// A stand-in MQTT broker on 127.0.0.1 that plays one scripted behaviour for
// its clients: it accepts the CONNECT and then answers each SUBSCRIBE as
// told (late, with a packet that breaks the protocol, or by closing the
// connection). For the faults a real broker cannot be made to show on
// demand; it stops with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tessivor::test {

class ScriptedBroker {
public:
    enum class OnSubscribe {
        // Each SUBACK goes out `subackGap` after the one before it (the
        // first `subackGap` after the first SUBSCRIBE).
        AnswerSlowly,
        // A packet of the reserved type 0, which no broker may send.
        BreakTheProtocol,
        // The connection is closed without a word.
        Close,
    };

    explicit ScriptedBroker(OnSubscribe behaviour, std::chrono::milliseconds subackGap = std::chrono::milliseconds(0))
        : behaviour_(behaviour), gap_(subackGap) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd_, 4);
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedBroker() {
        stop_ = true;
        thread_.join();
        ::close(listenFd_);
    }
    ScriptedBroker(const ScriptedBroker&) = delete;
    ScriptedBroker& operator=(const ScriptedBroker&) = delete;

    int port() const { return port_; }
    // SUBSCRIBE packets received so far.
    int subscribes() const { return subscribes_; }
    // The flags byte of the CONNECT received (bit 2: a will), -1 before.
    int connectFlags() const { return connectFlags_; }

private:
    using Clock = std::chrono::steady_clock;

    // One client after the other (the check's TCP stage connects first,
    // on its own, and closes again).
    void serve() {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) client(fd);
        }
    }

    void client(int fd) {
        std::vector<std::uint8_t> in;
        std::vector<std::pair<Clock::time_point, std::vector<std::uint8_t>>> due; // SUBACKs to send
        Clock::time_point nextSuback{};
        bool open = true;
        while (!stop_ && open) {
            for (auto it = due.begin(); it != due.end();) {
                if (Clock::now() < it->first) break;
                send(fd, it->second);
                it = due.erase(it);
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.insert(in.end(), buf, buf + n);
            // Whole packets: fixed header, remaining length, body.
            for (;;) {
                std::size_t used = 1, length = 0;
                int shift = 0;
                bool complete = false;
                while (used < in.size() && used <= 4) {
                    const std::uint8_t b = in[used++];
                    length |= std::size_t(b & 0x7F) << shift;
                    shift += 7;
                    if (!(b & 0x80)) {
                        complete = true;
                        break;
                    }
                }
                if (!complete || in.size() < used + length) break;
                const std::uint8_t type = in[0] & 0xF0;
                const std::vector<std::uint8_t> body(in.begin() + static_cast<long>(used),
                                                     in.begin() + static_cast<long>(used + length));
                in.erase(in.begin(), in.begin() + static_cast<long>(used + length));
                if (type == 0x10) { // CONNECT: protocol name, level, then the flags
                    const std::size_t nameLength = body.size() >= 2 ? (std::size_t(body[0]) << 8 | body[1]) : 0;
                    if (body.size() > nameLength + 3) connectFlags_ = body[nameLength + 3];
                    send(fd, {0x20, 0x02, 0x00, 0x00});
                } else if (type == 0x80) { // SUBSCRIBE
                    ++subscribes_;
                    if (behaviour_ == OnSubscribe::Close) {
                        open = false;
                        break;
                    }
                    if (behaviour_ == OnSubscribe::BreakTheProtocol) {
                        send(fd, {0x00, 0x00});
                        continue;
                    }
                    std::vector<std::uint8_t> ack{0x90, 0x00, body.at(0), body.at(1)};
                    for (std::size_t i = 2; i + 2 <= body.size();) {
                        const std::size_t topic = std::size_t(body[i]) << 8 | body[i + 1];
                        i += 2 + topic + 1;
                        ack.push_back(0x00);
                    }
                    ack[1] = static_cast<std::uint8_t>(ack.size() - 2); // at most 64 topics a packet
                    const Clock::time_point start = std::max(Clock::now(), nextSuback);
                    nextSuback = start + gap_;
                    due.emplace_back(nextSuback, std::move(ack));
                } else if (type == 0xC0) { // PINGREQ
                    send(fd, {0xD0, 0x00});
                } else if (type == 0xE0) { // DISCONNECT
                    open = false;
                    break;
                }
            }
        }
        ::close(fd);
    }

    static void send(int fd, const std::vector<std::uint8_t>& bytes) {
        (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    OnSubscribe behaviour_;
    std::chrono::milliseconds gap_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> subscribes_{0};
    std::atomic<int> connectFlags_{-1};
    std::thread thread_;
};

} // namespace tessivor::test
