#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tessivor::image {

// The BACnet table: 1024 records of 48 bytes at the start of bank2.bin.
inline constexpr std::size_t kBacnetRecordCount = 1024;
inline constexpr std::size_t kBacnetRecordSize = 48;
inline constexpr std::size_t kBacnetTableSize = kBacnetRecordCount * kBacnetRecordSize; // 49152
inline constexpr std::size_t kDestinationAddressSize = 8;

inline constexpr std::uint8_t kServiceReadProperty = 12;
inline constexpr std::uint8_t kServiceWriteProperty = 15;

// One access rule as the converter reads it.
struct BacnetRecord {
    std::array<std::uint8_t, 8> Slave_Address{};
    std::uint8_t Service = 0;
    std::uint8_t Data_Type = 0;
    std::uint8_t Priority = 0;
    std::uint8_t NumByte = 0;
    std::uint8_t Record_Flags = 0; // 0x02 BACnet/IP, 0x04 MS/TP, 0x08 type 2, 0x10 write on change
    std::uint8_t StartBit = 0;
    std::uint8_t Dest_Flags = 0; // 0x02 destination given
    std::uint16_t Property = 0;
    std::uint16_t Object_Type = 0;
    std::uint16_t MaxError = 0;
    std::uint16_t Position = 0;
    std::uint32_t PollTime = 0;
    std::uint32_t Instance = 0;
    std::uint16_t Destination_Network = 0;
    std::uint8_t Destination_Length = 0;
    std::array<std::uint8_t, kDestinationAddressSize> Destination_Address{};
};

// Writes one record as its 48 bytes from `position`; returns the position after it.
std::size_t writeBacnetRecord(const BacnetRecord& r, std::span<std::uint8_t> buffer, std::size_t position);

// The numbers the image carries for the names of bacnet/BacnetCatalogue.hpp
// (compared trimmed and without regard to case). Unknown property and
// object type names that hold an integer give that integer (cut to 16
// bits), others 0; an unknown data type gives 0.
std::uint16_t Property_Code(std::string_view text);
std::uint16_t Object_Type_Code(std::string_view text);
std::uint8_t Data_Type_Code(std::string_view text);

// The device address of a rule for the project's BACnet type, as the 32-bit
// number the record stores: for BACnet/IP (0) a·2^24 + b·2^16 + c·2^8 + d
// of a dotted text (0 when it is empty or has fewer than three dots), for
// MS/TP (1) the text as an integer (1 when it is not one); other types 0.
std::uint32_t Parse_Slave_Address(std::string_view text, std::int32_t bacnetType);
// The eight Slave_Address bytes for that number and type.
std::array<std::uint8_t, 8> slaveAddressBytes(std::uint32_t address, std::int32_t bacnetType);

// "a.b.c.d:port" with octets 0..255 and port 0..65535, blanks around parts allowed.
struct IpPort {
    std::uint8_t a, b, c, d;
    std::uint16_t port;
};
std::optional<IpPort> Parse_IP_Port(std::string_view text);

// Destination_Length and Destination_Address of a rule from its
// "Destination_Length" and "Destination_Address" attributes. An "M" list
// longer than 8 items keeps its first 8.
void fillDestination(BacnetRecord& r, std::string_view lengthText, std::string_view addressText);

} // namespace tessivor::image
