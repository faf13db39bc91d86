#pragma once
// Reading of the update job file Ethernet_Update.xml, which the update
// dialog writes before it starts the updater. Every value is checked here,
// so the transfer never starts from a half-understood job.
#include "update/Protocol.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::update {

// One transfer of the job, in the order the file lists them.
struct JobOperation {
    bool protectionEnabled = false;    // Ope_Protection_Enabled (empty: 0)
    bool goToBootBefore = false;       // Ope_GoToBoot_Before
    bool goToAppBefore = false;        // Ope_GoToApp_Before
    std::uint16_t port = 0;            // Ope_Port: the boot loader's port
    std::uint16_t portSec = 0;         // Ope_Port_Sec: its second port (read-back)
    bool eraseMemory = false;          // Ope_Erase_Memory: erase the whole bank first
    std::string fileName;              // Ope_FileName as written
    std::filesystem::path file;        // the file it names on this machine
    std::uint32_t startAddress = 0;    // Ope_Start_Address
    std::uint8_t memoryType = 0;       // Ope_Memory_Type
    std::uint8_t bankType = 0;         // Ope_Bank_Type
    bool readBack = false;             // Ope_Read_Back
    bool writeCss = false;             // Ope_Write_CSS: store the file's CRC-32 and length
    std::uint32_t addressCss = 0;      // Ope_Address_CSS
    std::uint8_t commandCss = 0;       // Ope_Command_CSS
    bool writeInternalData = false;    // Ope_Write_Internal_Data
    std::uint32_t widAddress = 0;      // Ope_WID_Address
    std::uint8_t widCommand = 0;       // Ope_WID_Command
    std::vector<std::uint8_t> widData; // Ope_WID_Data
    bool goToAppAfter = false;         // Ope_GoToApp_After
};

struct Job {
    std::string version;      // Version
    std::string title;        // Title
    std::string ipAddressDev; // IP_Address_Dev, dotted
    std::array<std::uint8_t, 4> ip{};
    std::uint16_t applicationPort = 0;   // Application_Port
    std::uint16_t bootPort = 0;          // Boot_Port
    std::uint16_t bootPortSec = 0;       // Boot_Port_Sec
    std::uint32_t addressProtection = 0; // Address_Protection
    ProtectionCodes protections{};       // Protections/Protection x3
    std::vector<JobOperation> operations;
};

// The largest job file read (a job of the dialog is about 4 KiB).
inline constexpr std::uintmax_t kMaxJobFileSize = 1u << 20;

// Parses a job. Throws tessivor::Error "<label>: [Operation N: ]<element> ..."
// naming the element that is missing, appears more than once, or whose value
// is malformed or is not plain text (a comment or an element inside it, a
// reference to a character no text may hold). IP_Address_Dev must be the
// address of one device (no broadcast, multicast, 0.x.x.x or reserved
// address). `baseDir` is the job's data folder: Ope_FileName may name only
// what the update dialog writes there, bin/bank1.bin and bin/bank2.bin of a
// project of baseDir/PROJECTS and the firmware image baseDir/MASTER/
// Sim48260.sim, with no ".." and no symbolic link leading out of the project
// (or MASTER) folder; relative names are taken from baseDir, and a name
// written with backslashes that does not exist as written is read with
// slashes.
// `installedMaster` is the MASTER folder installed with the programs
// (empty for a portable build): its firmware image is sent too, as an
// installed configurator names it when the user has no copy of their own.
Job parseJob(std::string_view xml, const std::string& label, const std::filesystem::path& baseDir,
             const std::filesystem::path& installedMaster = {});
// Reads and parses a job file (base folder: the file's folder). A FIFO, a
// device or a file larger than kMaxJobFileSize is refused.
Job readJobFile(const std::filesystem::path& file, const std::filesystem::path& installedMaster = {});

// A number as the job writes it: "0x" and hexadecimal digits, or decimal
// digits; nothing when it is neither or above `max`.
std::optional<std::uint32_t> parseJobNumber(std::string_view text, std::uint32_t max);

} // namespace tessivor::update
