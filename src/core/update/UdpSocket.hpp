#pragma once
// A small IPv4 UDP socket for the updater and the device simulator.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivor::update {

using Ipv4 = std::array<std::uint8_t, 4>;

std::string ipText(const Ipv4& ip);
// Whether the address is in 127.0.0.0/8.
inline bool isLoopback(const Ipv4& ip) { return ip[0] == 127; }

struct Received {
    std::vector<std::uint8_t> bytes;
    Ipv4 fromIp{};
    std::uint16_t fromPort = 0;
};

class UdpSocket {
public:
    UdpSocket(); // throws tessivor::Error
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Port 0 lets the system choose a free port; localPort() tells which.
    void bind(const Ipv4& ip, std::uint16_t port);
    std::uint16_t localPort() const;
    int fd() const { return fd_; }

    // A send that the system refuses (no route, buffer full) is treated like
    // a datagram lost on the way: the protocol's retransmission covers it.
    void sendTo(const Ipv4& ip, std::uint16_t port, std::span<const std::uint8_t> bytes);
    // Waits at most `timeout` for one datagram.
    std::optional<Received> receive(std::chrono::microseconds timeout);
    // One datagram if one is waiting, without blocking.
    std::optional<Received> receiveNow();

private:
    int fd_ = -1;
};

} // namespace tessivor::update
