#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessivor::image {

// The parameter block: the 2048-byte communication set-up the converter
// reads, saved unchanged as bin/bank1.bin. Kept as the bytes themselves so
// that what is saved is exactly what the fields below say.
inline constexpr std::size_t kParameterBlockSize = 2048;

// Byte offsets of the fields inside the block.
namespace pb {
inline constexpr std::size_t Fixed_250000_A = 0x000; // uint32
inline constexpr std::size_t Fixed_250000_B = 0x004; // uint32
inline constexpr std::size_t Fixed_9600 = 0x00C;     // uint32
inline constexpr std::size_t IP_Address = 0x028;     // 4 octets, dotted order
inline constexpr std::size_t Subnet_Mask = 0x02C;
inline constexpr std::size_t Gateway = 0x030;
inline constexpr std::size_t Fixed_10000 = 0x034;            // uint16
inline constexpr std::size_t Fixed_10001_A = 0x036;          // uint16
inline constexpr std::size_t Fixed_10001_B = 0x038;          // uint16
inline constexpr std::size_t BACnet_Port = 0x03A;            // uint16
inline constexpr std::size_t Device_Name = 0x050;            // 16 bytes, at most 15 characters
inline constexpr std::size_t Protocol_Flags1 = 0x060;        // uint8
inline constexpr std::size_t Protocol_Flags2 = 0x061;        // uint8
inline constexpr std::size_t BACnet_Table_Address = 0x0FC;   // uint32
inline constexpr std::size_t MSTP_MAC_Address = 0x100;       // uint8
inline constexpr std::size_t MSTP_Max_Master = 0x101;        // uint8
inline constexpr std::size_t MSTP_Max_Info_Frames = 0x102;   // uint8
inline constexpr std::size_t BACnet_Table_Count = 0x104;     // uint32
inline constexpr std::size_t BACnet_TimeOut_Polling = 0x108; // uint32
inline constexpr std::size_t BACnet_Device_Instance = 0x134; // uint32
inline constexpr std::size_t Ethernet_IP_Address = 0x184;
inline constexpr std::size_t Ethernet_Subnet_Mask = 0x188;
inline constexpr std::size_t Ethernet_Gateway = 0x18C;
inline constexpr std::size_t MSTP_Baud_Rate = 0x190;        // uint32
inline constexpr std::size_t MSTP_Parity = 0x1A8;           // uint8
inline constexpr std::size_t Serial_Fixed_0 = 0x1AE;        // uint8
inline constexpr std::size_t Serial_Fixed_8 = 0x1B4;        // 8 bytes
inline constexpr std::size_t GSM_Config_Text = 0x214;       // 512 bytes
inline constexpr std::size_t WiFi_SSID = 0x47C;             // 32 bytes
inline constexpr std::size_t WiFi_PWD = 0x49C;              // 64 bytes
inline constexpr std::size_t DHCP_Flags = 0x4E8;            // uint16
inline constexpr std::size_t WiFi_EN_DHCP = 0x4EA;          // uint8
inline constexpr std::size_t WiFi_Secure_Type = 0x4EB;      // uint8
inline constexpr std::size_t WiFi_DHCP_First_IP = 0x4EC;    // uint32 (octet sum)
inline constexpr std::size_t WiFi_DHCP_Subnet_Mask = 0x4F0; // uint32 (octet sum)
inline constexpr std::size_t WiFi_Lease_Time = 0x4F4;       // uint32
inline constexpr std::size_t WiFi_Max_Client = 0x4F8;       // uint8
inline constexpr std::size_t WiFi_Type = 0x4F9;             // uint8
inline constexpr std::size_t WiFi_Channel = 0x4FA;          // uint8
inline constexpr std::size_t WiFi_Auto_Channel = 0x4FB;     // uint8
inline constexpr std::size_t WiFi_IP_Address = 0x4FC;
inline constexpr std::size_t WiFi_Subnet_Mask = 0x500;
inline constexpr std::size_t WiFi_Gateway = 0x504;
inline constexpr std::size_t WiFi2_IP_Address = 0x508;
inline constexpr std::size_t WiFi2_Subnet_Mask = 0x50C;
inline constexpr std::size_t WiFi2_Gateway = 0x510;
inline constexpr std::size_t Eth_Conn_Device_Name = 0x514; // 32 bytes, at most 31 characters
inline constexpr std::size_t Secondary_DNS = 0x53C;
inline constexpr std::size_t Primary_DNS = 0x58C;
inline constexpr std::size_t MQTT_Section_Address = 0x590; // uint32
inline constexpr std::size_t Checksum = 0x7FC;             // uint32

inline constexpr std::size_t Device_Name_Chars = 15;
inline constexpr std::size_t Eth_Conn_Device_Name_Chars = 31;
inline constexpr std::size_t WiFi_SSID_Size = 32;
inline constexpr std::size_t WiFi_PWD_Size = 64;
inline constexpr std::size_t GSM_Config_Text_Size = 512;
} // namespace pb

// Four octets of an IPv4 address as read, before they are cut to bytes.
struct Octets {
    std::int32_t o1, o2, o3, o4;
};

class ParameterBlock {
public:
    ParameterBlock() { Init_Parameter_Block(); }

    // Every byte takes its reset value: the fixed values, the default
    // BACnet address 192.168.2.205/255.255.255.0/255.255.255.255, eight
    // bytes of 8 at Serial_Fixed_8, zero elsewhere (checksum included).
    void Init_Parameter_Block();

    // Computes the checksum, copies the whole block into `bank1` from
    // `position` on and returns the position after it.
    std::size_t Store_Parameter_Block(std::size_t position, std::span<std::uint8_t> bank1);

    // Sum of the bytes 0x000..0x7FB, as stored at 0x7FC.
    std::uint32_t computeChecksum() const;

    // Values are stored truncated to the field width.
    void setU8(std::size_t offset, std::int64_t v);
    void setU16(std::size_t offset, std::int64_t v);
    void setU32(std::size_t offset, std::int64_t v);
    // Four bytes in dotted order (first octet at the lowest offset).
    void setAddress(std::size_t offset, const Octets& a);
    // octet1 + octet2*2^8 + octet3*2^16 + octet4*2^24 as one little-endian
    // number, so that an octet above 255 carries into the next byte.
    void setOctetSum(std::size_t offset, const Octets& a);
    // A text field: one byte per UTF-16 code unit (its low 8 bits), at most
    // `maxChars` of them, the rest of the `size` bytes zero.
    void setName(std::size_t offset, std::size_t size, std::size_t maxChars, std::string_view utf8);

    std::uint8_t u8(std::size_t offset) const { return bytes_[offset]; }
    std::uint16_t u16(std::size_t offset) const;
    std::uint32_t u32(std::size_t offset) const;
    std::span<const std::uint8_t, kParameterBlockSize> bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, kParameterBlockSize> bytes_{};
};

// The characters of a UTF-8 text as one byte each: the low 8 bits of each
// UTF-16 code unit (a character beyond U+FFFF gives two), at most `maxChars`.
// A byte that is not part of valid UTF-8 counts as U+FFFD.
std::string narrowToBytes(std::string_view utf8, std::size_t maxChars);

} // namespace tessivor::image
