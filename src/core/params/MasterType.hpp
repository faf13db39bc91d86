#pragma once
// The one reader of BACnet_Master_Type, the project's BACnet master type
// (0 BACnet/IP, 1 BACnet MS/TP; the converter knows further types that the
// parameter window cannot select). The main window, the access editor and
// the image compiler all take the type through here, so that they always
// agree on it.
#include "common/Result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

#include <pugixml.hpp>

namespace tessivor::params {

inline constexpr const char* kMasterTypeElement = "BACnet_Master_Type";
// The type taken when the file, the element or a number in it is missing.
inline constexpr std::int32_t kDefaultMasterType = 0;

// The master type the root of a ParGen.xml holds: the text of its child
// BACnet_Master_Type read as the image reads it (imageNumber: blanks around
// it and a sign are accepted), kDefaultMasterType when it holds no such
// number; nothing when there is no such child.
std::optional<std::int32_t> masterTypeIn(pugi::xml_node root);

// Reads the master type of a ParGen.xml into `type` (kDefaultMasterType
// unless Loaded). Never throws:
//   Missing  no file, or no BACnet_Master_Type in it (the message says which)
//   Failed   the file cannot be looked at or read, or is not well-formed XML
//            (the message names the file and the position)
//   Loaded   `type` holds masterTypeIn(root)
LoadResult readMasterType(const std::filesystem::path& parGenFile, std::int32_t& type);

} // namespace tessivor::params
