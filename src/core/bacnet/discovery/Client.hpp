#pragma once
// A BACnet/IP client over one UDP socket: Who-Is with the I-Am answers it
// gathers, and confirmed requests with invoke IDs, an APDU timeout,
// retries and the reassembly of segmented answers. Everything is sent
// where the caller says; a broadcast only when the caller asks for one.
#include "bacnet/discovery/Pdu.hpp"
#include "update/UdpSocket.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::bacnet::discovery {

using update::Ipv4;

// The standard BACnet/IP UDP port.
inline constexpr std::uint16_t kBacnetPort = 47808;

// "a.b.c.d" (blanks around it ignored), or nothing.
std::optional<Ipv4> parseIpv4(std::string_view text);

// An IPv4 interface of this computer that can broadcast.
struct NetInterface {
    std::string name;
    Ipv4 address{};
    Ipv4 broadcast{};
};
std::vector<NetInterface> listInterfaces();
// Whether `ip` is the limited broadcast address or the broadcast address
// of one of `interfaces`.
bool isBroadcastAddress(const Ipv4& ip, const std::vector<NetInterface>& interfaces);

// Where a device is: its B/IP address and, behind a router, its network
// and MAC address there.
struct DeviceAddress {
    Ipv4 ip{};
    std::uint16_t port = kBacnetPort;
    std::optional<RemoteAddress> remote;
    bool operator==(const DeviceAddress&) const = default;
};
// "192.168.1.20:47808", with " net 5 mac 0a" for a routed device.
std::string addressText(const DeviceAddress& address);
// The MAC address as hexadecimal bytes ("0a:1b").
std::string macText(const Bytes& mac);

struct FoundDevice {
    IAm iam;
    DeviceAddress address;
    bool operator==(const FoundDevice&) const = default;
};

struct ClientOptions {
    Ipv4 bindAddress{0, 0, 0, 0};
    // The local UDP port; nothing: the BACnet port when it is free (devices
    // that answer by broadcast reach only that port), else any free port.
    std::optional<std::uint16_t> localPort;
    std::chrono::milliseconds apduTimeout{3000};
    int retries = 3;
    // Lets the socket send to broadcast addresses.
    bool broadcast = false;
};

// What a confirmed request came to.
struct Answer {
    enum class Kind { Ack, SimpleAck, Error, Reject, Abort, Timeout, Cancelled };
    Kind kind = Kind::Timeout;
    Bytes data; // Ack: the service data, segments joined
    ErrorValue error;
    std::uint8_t reason = 0; // Reject, Abort
    bool segmented = false;  // the Ack came in segments
    bool ok() const { return kind == Kind::Ack || kind == Kind::SimpleAck; }
};
// "timeout", "error property unknown-property (2, 32)", "abort ...".
std::string answerText(const Answer& answer);

class Client {
public:
    // Opens and binds the socket; throws tessivor::Error when it cannot.
    explicit Client(ClientOptions options = {});

    std::uint16_t localPort() const { return socket_.localPort(); }
    const ClientOptions& options() const { return options_; }

    // Asked between waits of at most 50 ms; true ends what runs (Cancelled).
    std::function<bool()> cancelled;

    // Sends Who-Is to `to`:`port` (Original-Broadcast-NPDU when
    // `broadcast`) and gathers the I-Am answers for `listen`: one entry per
    // device instance, in the order they answered, only instances inside
    // `range`. `found` is told of each new device. With `enough` > 0 the
    // wait ends as soon as that many devices answered.
    std::vector<FoundDevice> whoIs(const Ipv4& to, std::uint16_t port, bool broadcast,
                                   const std::optional<InstanceRange>& range, std::chrono::milliseconds listen,
                                   const std::function<void(const FoundDevice&)>& found = {}, std::size_t enough = 0);

    // One confirmed request: sent up to 1 + retries times, each time waiting
    // the APDU timeout for the answer with its invoke ID from the device's
    // address; a segmented answer is acknowledged window by window and
    // joined.
    Answer request(const DeviceAddress& device, std::uint8_t service, ByteView data);

    // Confirmed requests sent so far (each retry counts).
    std::size_t requestsSent() const { return sent_; }

private:
    bool isCancelled() const { return cancelled && cancelled(); }
    void send(const DeviceAddress& device, ByteView apdu, bool expectingReply);
    Answer transaction(const DeviceAddress& device, std::uint8_t service, ByteView data, bool& resend);

    ClientOptions options_;
    update::UdpSocket socket_;
    std::uint8_t nextInvokeId_;
    std::size_t sent_ = 0;
};

} // namespace tessivor::bacnet::discovery
