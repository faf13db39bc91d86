#pragma once
#include "common/Error.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor::update {

// An IPv4 address in dotted order.
using Ipv4Address = std::array<std::uint8_t, 4>;

// The address the update sends its echo requests to: exactly four dot
// separated parts, each 1 to 3 decimal digits from 0 to 255 without a
// leading zero ("0" itself is fine). A leading zero is refused because
// readers disagree on it (some take "010" as octal 8), and the updater must
// reach the very device that answered. No blanks, no host names.
std::optional<Ipv4Address> parseIpv4(std::string_view text);

// Why `address` is not the address of one device, or nothing when it is:
// "this network" (0.x.x.x), "broadcast" (255.255.255.255), "multicast"
// (224.0.0.0 to 239.255.255.255) or "reserved" (240.0.0.0 and above). An
// update sends only to one device; such an address would reach none, or
// many.
std::optional<std::string> notOneDevice(const Ipv4Address& address);

// Raised when this machine does not let the program send echo requests at
// all; the message says why and how to allow it.
class ProbeUnavailable : public Error {
public:
    using Error::Error;
};

// Sends ICMP echo requests and looks for their replies without blocking.
class EchoProbe {
public:
    virtual ~EchoProbe() = default;
    // Sends one echo request to `address`; the replies to earlier requests
    // no longer count. Throws ProbeUnavailable when echo requests cannot be
    // sent from this machine, tessivor::Error when this one cannot be sent
    // (an address that cannot be used, no route to it).
    virtual void send(const Ipv4Address& address) = 0;
    // Whether the reply to the latest request has arrived; never waits.
    virtual bool replied() = 0;
};

// The echo probe of this system: an ICMP datagram socket when the user's
// group may use one (net.ipv4.ping_group_range), else a raw ICMP socket when
// the process has the capability for it. Throws ProbeUnavailable when
// neither can be opened.
class LinuxEchoProbe : public EchoProbe {
public:
    enum class Method { Datagram, Raw };

    LinuxEchoProbe();
    ~LinuxEchoProbe() override;
    LinuxEchoProbe(const LinuxEchoProbe&) = delete;
    LinuxEchoProbe& operator=(const LinuxEchoProbe&) = delete;

    void send(const Ipv4Address& address) override;
    bool replied() override;
    Method method() const { return method_; }

    // The ICMP message size of a request, header included.
    static constexpr std::size_t kPacketSize = 1024;

private:
    int fd_ = -1;
    Method method_ = Method::Datagram;
    std::uint16_t id_ = 0;
    std::uint16_t sequence_ = 0;
    Ipv4Address target_{};
    bool replied_ = false;
};

// The message shown when neither socket can be opened.
std::string probeUnavailableMessage(std::string_view datagramError, std::string_view rawError);

} // namespace tessivor::update
