#pragma once
// What the converter's image takes from ParGen.xml: every value the image
// compiler reads, in its order and under its conditions, each decoded by
// its element's row (ParGen.hpp: decoding, default, field width). The
// image compiler places these values into the parameter block and the MQTT
// record; the checks run the same reading to see what the image would
// carry; the broker test connects with it.
#include "params/ParGen.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tessivor::params {

// The four octets of an address as read, before they are cut to bytes.
using Octets = std::array<std::int32_t, 4>;

// One value the image takes, as it takes it.
struct ImageRead {
    std::size_t element; // position in parGenElements()
    // Numbers and flags as the field stores them (cut to its bytes); texts
    // as read (the default of a missing one).
    std::variant<std::int64_t, std::string> value;
};

// The values of the image's fields that ParGen.xml fills; what the image
// holds without the file is the compiler's business.
struct ParGenImage {
    // Ethernet connection: the host name, DHCP_Flags (bit 0 the cable,
    // bit 1 Wi-Fi) and the DNS servers (0.0.0.0 unless enabled).
    std::string ethConnDeviceName;
    std::uint16_t dhcpFlags = 0;
    Octets primaryDns{}, secondaryDns{};

    // BACnet: the master type, the converter's own address (BACnet/IP's,
    // for MS/TP the Ethernet one; 255.255.255.255 as gateway when there is
    // none) and the BACnet set-up.
    std::int32_t masterType = 0;
    Octets ipAddress{}, subnetMask{}, gateway{};
    std::int32_t bacnetPort = 0;
    std::string deviceName;
    std::int32_t deviceInstance = 0;
    std::int32_t timeoutPolling = 0; // BACnet/IP only
    std::int32_t macAddress = 0;     // all but BACnet/IP
    std::uint32_t baudRate = 0;
    std::int32_t parity = 0, maxMaster = 0, maxInfoFrames = 0;
    // The modem's set-up text, ended by one NUL.
    std::string modemText;
    // The second Ethernet interface (0.0.0.0 for MS/TP, whose own address it is).
    Octets ethernetIp{}, ethernetMask{}, ethernetGateway{};

    // Wi-Fi: 0 access point, 1 station. The second address only for a
    // station; the DHCP server, channel and clients only for an access
    // point (0 otherwise).
    std::int32_t wifiType = 0;
    Octets wifiIp{}, wifiMask{}, wifiGateway{}, wifi2Ip{}, wifi2Mask{}, wifi2Gateway{};
    std::string ssid, wifiPassword;
    std::int32_t secureType = 0, dhcpServer = 0;
    Octets dhcpFirstIp{}, dhcpMask{}; // summed into 32 bits by the block
    std::int32_t leaseTime = 0, maxClients = 0, channel = 0;
    bool autoChannel = false;
    bool accessPoint() const { return wifiType == 0; }

    // MQTT connection.
    std::string serverUrl;
    std::int32_t serverPort = 0;
    std::string clientId;
    std::int32_t keepAlive = 0, cleanSession = 0, willFlag = 0;
    std::string willTopic, willMessage;
    std::int32_t willRetained = 0, willQos = 0, onConnect = 0;
    std::string connectionTopic, connectionMessage;
    std::int32_t connectionRetained = 0;
    std::string username, password;
    bool singleSubscribe = false;
    std::int32_t asyncSendTime = 0;

    // TLS (certificates and key as the names of files in Certificates) and NTP.
    std::int32_t tls = 0, serverAuth = 0, clientAuth = 0;
    std::string serverCertificate, caCertificate, clientCertificate, clientKey, keyPassword;
    std::string ntpServer;
    std::int32_t ntpPollTime = 0;
};

// No gateway: what the image holds when the gateway box is not ticked.
inline constexpr Octets kNoGateway{255, 255, 255, 255};

// Reads what the image takes from `texts`. With `trace`, every value read
// is noted in reading order (a value the image does not take for these
// texts, such as the access point's lease time for a station, is not).
ParGenImage readParGenImage(const ParGenTexts& texts, std::vector<ImageRead>* trace = nullptr);

// The number the image takes for element `e` (reading Integer) holding
// `text` (nothing: missing): parseInt32, the element's image default when
// it holds no number. Not cut to the field.
std::int32_t imageNumber(const Element& e, const std::optional<std::string>& text);

// A number cut to `bytes` bytes, as the image stores it.
std::int64_t cutToField(std::int64_t value, int bytes);

} // namespace tessivor::params
