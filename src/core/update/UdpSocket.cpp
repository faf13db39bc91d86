/*
 * Wraps one IPv4 UDP socket for the updater: the constructor opens it and enlarges its buffers,
 * and the destructor closes it. sendTo() sends without reporting errors, and receive() waits up to
 * a time-out for one datagram, which it returns together with its sender.
 */
#include "update/UdpSocket.hpp"

#include "common/Error.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessivor::update {

namespace {

sockaddr_in address(const Ipv4& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The four bytes go in as written, so ip[0] becomes the first octet on the wire, in the same
    // order ipText() prints.
    std::memcpy(&a.sin_addr.s_addr, ip.data(), 4);
    return a;
}

} // namespace

std::string ipText(const Ipv4& ip) {
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

UdpSocket::UdpSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw Error(std::string("cannot create a UDP socket: ") + std::strerror(errno));
    // Room for a whole window of blocks in both directions.
    const int size = 1 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
}

void UdpSocket::bind(const Ipv4& ip, std::uint16_t port) {
    const sockaddr_in a = address(ip, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        throw Error("cannot listen on " + ipText(ip) + " port " + std::to_string(port) + ": " + std::strerror(errno));
}

std::uint16_t UdpSocket::localPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Returns 0 on failure; after bind() to port 0, it gives the port the system chose.
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void UdpSocket::sendTo(const Ipv4& ip, std::uint16_t port, std::span<const std::uint8_t> bytes) {
    const sockaddr_in a = address(ip, port);
    (void)::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

std::optional<Received> UdpSocket::receiveNow() {
    // Larger than kMaxDatagram; a longer datagram is cut to this size and then fails the length
    // check in decode().
    std::uint8_t buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    // An empty queue (EAGAIN) and any other error both give nothing.
    if (n < 0) return std::nullopt;
    Received r;
    r.bytes.assign(buf, buf + n);
    std::memcpy(r.fromIp.data(), &from.sin_addr.s_addr, 4);
    r.fromPort = ntohs(from.sin_port);
    return r;
}

std::optional<Received> UdpSocket::receive(std::chrono::microseconds timeout) {
    // A datagram already queued is returned without waiting. A negative time-out is treated as
    // zero, and even after ppoll reports data, the read may still find nothing.
    if (auto r = receiveNow()) return r;
    pollfd p{fd_, POLLIN, 0};
    const auto us = std::max<std::int64_t>(0, timeout.count());
    const timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    if (::ppoll(&p, 1, &ts, nullptr) <= 0) return std::nullopt;
    return receiveNow();
}

} // namespace tessivor::update
