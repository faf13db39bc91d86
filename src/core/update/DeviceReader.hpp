#pragma once
// What is on the device: the configuration pair a converter holds, read back
// over the update protocol (a session, STATE, READ of both banks, GO TO
// APPLICATION). Nothing is written to the device. Sends only to the address
// it is given.
#include "update/DeviceLink.hpp"
#include "update/DeviceState.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace tessivor::update {

// The boot port every update job names (Boot_Port, Ope_Port).
inline constexpr std::uint16_t kDefaultBootPort = 2008;

struct DeviceConfiguration {
    CommitState state;
    // The banks the device holds; nothing for a bank it does not hold.
    std::optional<std::string> bank1, bank2;
    ProtectionCodes acceptedCodes{}; // the variant whose protection codes opened the session
    UpdateStats stats;
};

// Reads the configuration of the device at `ip`, all commands to its boot
// port `port`. The session is opened with the first of `codes` the device
// accepts (a device of another variant refuses the others). Throws
// UpdateFailed with the reason (no answer, every code set refused, a read
// that fails, cancelled).
DeviceConfiguration readDeviceConfiguration(const Ipv4& ip, std::uint16_t port,
                                            const std::vector<ProtectionCodes>& codes, const UpdaterOptions& options,
                                            const std::atomic<bool>& cancelled);

// "BACnet/IP" or "BACnet MS/TP" for the codes of a variant, else the codes.
std::string variantName(const ProtectionCodes& codes);

} // namespace tessivor::update
