/*
 * Checks whether one IPv4 device answers ICMP echo requests on Linux, and vets the address it is
 * given. The constructor opens the socket once; each send builds one request with a new sequence
 * number and forgets earlier replies, and replied then drains the socket without blocking until it
 * finds the reply matching the latest target, identifier and sequence number. parseIpv4 and
 * notOneDevice check a typed address before any of this.
 */
#include "update/EchoProbe.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tessivor::update {

std::optional<Ipv4Address> parseIpv4(std::string_view text) {
    Ipv4Address address{};
    std::size_t part = 0;
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = text.find('.', pos);
        const std::string_view digits =
            text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // Testing part == 4 here also keeps the write below inside the four bytes.
        if (part == 4 || digits.empty() || digits.size() > 3) return std::nullopt;
        if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return std::nullopt;
        address[part++] = static_cast<std::uint8_t>(value);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    if (part != 4) return std::nullopt;
    return address;
}

std::optional<std::string> notOneDevice(const Ipv4Address& a) {
    if (a[0] == 0) return "this network";
    if (a == Ipv4Address{255, 255, 255, 255}) return "broadcast";
    if (a[0] >= 224 && a[0] <= 239) return "multicast";
    if (a[0] >= 240) return "reserved";
    return std::nullopt;
}

std::string probeUnavailableMessage(std::string_view datagramError, std::string_view rawError) {
    std::string text = "The device cannot be tested: this program may not send ICMP echo requests (echo socket: ";
    text += datagramError;
    text += "; raw socket: ";
    text += rawError;
    text += ").\nTo allow it, let the user's group use echo sockets, for example with\n"
            "  sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
            "(a file in /etc/sysctl.d/ keeps the setting), or give the program the capability with\n"
            "  setcap cap_net_raw+ep <path of the program>";
    return text;
}

namespace {

// The Internet checksum: 16-bit big-endian words summed, carries folded back in, and the result
// complemented; an odd last byte counts as the high byte of a word.
std::uint16_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

std::string errorText(int error) { return std::strerror(error); }

} // namespace

LinuxEchoProbe::LinuxEchoProbe() {
    // An echo socket needs no privilege where the user's group is allowed
    // to use one; a raw socket needs the network capability.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ >= 0) {
        method_ = Method::Datagram;
    } else {
        // errno is saved before the second socket call replaces it, so the message can give both
        // reasons.
        const int datagramError = errno;
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ < 0) throw ProbeUnavailable(probeUnavailableMessage(errorText(datagramError), errorText(errno)));
        method_ = Method::Raw;
    }
    // Random starting values for the identifier and sequence number keep replies to another run of
    // the program from matching by default.
    std::random_device rd;
    id_ = static_cast<std::uint16_t>(rd());
    sequence_ = static_cast<std::uint16_t>(rd());
}

LinuxEchoProbe::~LinuxEchoProbe() {
    if (fd_ >= 0) ::close(fd_);
}

void LinuxEchoProbe::send(const Ipv4Address& address) {
    // A new sequence number makes any reply to an earlier request fail the match in replied().
    ++sequence_;
    target_ = address;
    replied_ = false;

    std::vector<std::uint8_t> packet(kPacketSize, 0);
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    packet[4] = static_cast<std::uint8_t>(id_ >> 8);
    packet[5] = static_cast<std::uint8_t>(id_);
    packet[6] = static_cast<std::uint8_t>(sequence_ >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence_);
    // The payload bytes are their own offsets truncated to 8 bits; the checksum is computed while
    // bytes 2 and 3 are still zero, then stored in them.
    for (std::size_t i = 8; i < packet.size(); ++i) packet[i] = static_cast<std::uint8_t>(i);
    const std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr.s_addr, address.data(), 4);
    const ssize_t sent =
        ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        // The reason alone: the dialog names the address ("No answer from
        // 10.1.2.3 (Network is unreachable)").
        throw Error(errorText(errno));
    }
}

bool LinuxEchoProbe::replied() {
    // Reads everything that has arrived: replies to earlier requests and,
    // on a raw socket, every other ICMP message of the machine are passed
    // over.
    std::uint8_t buffer[kPacketSize + 128];
    // Once the reply is found, later calls return true without reading until the next send.
    while (!replied_) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            throw Error("The echo reply cannot be read: " + errorText(errno));
        }
        std::size_t offset = 0;
        if (method_ == Method::Raw) {
            if (got < 1) continue;
            // A raw socket hands over the IP header first; its length is the low nibble of the
            // first byte in 32-bit words, e.g. 0x45 gives 20 bytes.
            offset = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            if (std::memcmp(&from.sin_addr.s_addr, target_.data(), 4) != 0) continue;
        }
        // Anything too short to hold the 8-byte ICMP header is skipped.
        if (static_cast<std::size_t>(got) < offset + 8) continue;
        const std::uint8_t* icmp = buffer + offset;
        if (icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) continue;
        // The kernel gives an echo socket its own identifier and only
        // delivers the replies that carry it.
        const std::uint16_t id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
        if (method_ == Method::Raw && id != id_) continue;
        const std::uint16_t sequence = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        if (sequence == sequence_) replied_ = true;
    }
    return replied_;
}

} // namespace tessivor::update
