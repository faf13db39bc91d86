#pragma once
#include "common/ProjectFiles.hpp"
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessivor::update {

// The update job file Ethernet_Update.xml: what the updater program reads to
// transfer the firmware image and the configuration image to the converter.
//
// Layout (UTF-8, with an XML declaration, indented by two blanks):
//
//   Ethernet_Update
//     Version "1000", Title, IP_Address_Dev, Application_Port "10000",
//     Boot_Port "2008", Boot_Port_Sec "2007", Address_Protection "0x07800",
//     Protections   three Protection elements (see below)
//     Operations    one Operation per file to transfer:
//                   option 0: firmware, bank 1, bank 2
//                   option 1: firmware
//                   option 2: bank 1, bank 2
//
// Each Operation holds, in this order: Ope_Protection_Enabled (empty),
// Ope_GoToBoot_Before, Ope_GoToApp_Before, Ope_IP_Address (empty), Ope_Port,
// Ope_Port_Sec, Ope_Erase_Memory, Ope_FileName, Ope_Start_Address,
// Ope_Memory_Type, Ope_Bank_Type, Ope_Read_Back, Ope_Write_CSS,
// Ope_Address_CSS, Ope_Command_CSS, Ope_Write_Internal_Data, Ope_WID_Address,
// Ope_WID_Command, Ope_WID_Data, Ope_GoToApp_After. Only the last operation
// of a job sends the converter back to its application (Ope_GoToApp_After
// "1").
//
// Protection codes. The boot loader of each converter variant accepts a job
// only when it carries that variant's three codes, each "0x" followed by
// three hexadecimal digits. The BACnet/IP variant and the BACnet MS/TP
// variant have one set each; a job built for an MS/TP project (BACnet master
// type 1) carries the MS/TP set, every other type the BACnet/IP set. These
// are the values this project assigns to the two variants; the updater and
// the device simulator accept exactly these and nothing else.
using ProtectionSet = std::array<std::string_view, 3>;
inline constexpr ProtectionSet kProtectionsBacnetIp = {"0x4A1", "0x4A2", "0x4A3"};
inline constexpr ProtectionSet kProtectionsBacnetMstp = {"0x4B1", "0x4B2", "0x4B3"};

// The protection set of a project's BACnet master type: 1 is MS/TP, every
// other value BACnet/IP.
const ProtectionSet& protectionsFor(int bacnetType);

inline constexpr const char* kJobFileName = kUpdateJobFileName;
// The firmware image named in every firmware operation, in the MASTER folder.
inline constexpr const char* kFirmwareImageName = "Sim48260.sim";

// Update options, the positions of the dialog's option list.
enum UpdateOption : int { kFirmwareAndConfiguration = 0, kFirmwareOnly = 1, kConfigurationOnly = 2 };

struct UpdateJob {
    std::string address; // "a.b.c.d", the four address texts joined
    int option = kFirmwareAndConfiguration;
    bool readBack = true;
    int bacnetType = 0;
    std::filesystem::path masterDir;  // holds the firmware image
    std::filesystem::path projectDir; // holds bin/bank1.bin and bin/bank2.bin
};

// The job file's bytes. An option outside 0..2 is refused with
// tessivor::Error.
std::string updateJobXml(const UpdateJob& job);
// Writes the job file atomically; throws tessivor::Error naming the file on
// failure, leaving an earlier job file as it was.
void writeUpdateJob(const UpdateJob& job, const std::filesystem::path& file);

} // namespace tessivor::update
