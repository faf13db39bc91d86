#pragma once
#include <string_view>

namespace tessivor {

// Identity of the converter model and of this program.
inline constexpr std::string_view SW_Code = "RM48260";
inline constexpr std::string_view SW_Desc = "BACnet Master / MQTT - Converter";
inline constexpr std::string_view Main_Title = "Nalvor - Configurator RM48260 - BACnet Master / MQTT ";
// The program's version: the one place it is written. The build reads it
// from here for the package and its metadata.
inline constexpr std::string_view Program_Version = "1.010";
// Comment written after the root element of every project file.
inline constexpr std::string_view SW_Version_Comment = "SW_VERSION = 1.010";
static_assert(SW_Version_Comment.ends_with(Program_Version), "the project files name the program's version");

} // namespace tessivor
