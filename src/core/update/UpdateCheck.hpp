#pragma once
// Nothing unconfigured reaches a device: before Update Device builds an image
// for the update dialog, the project passes the check of its three files
// (the one `tessivor-cli check` runs) and the image it compiles into gives
// the converter an address and a subnet mask (0.0.0.0 would take it off the
// network).
#include <filesystem>
#include <string>
#include <vector>

namespace tessivor::update {

// Why the project cannot be loaded into a device, one line each ("FILE:
// problem"); empty when it can.
std::vector<std::string> problemsBeforeUpdate(const std::filesystem::path& projectDir);
// The message that refuses the update: a heading, then the problems.
std::string updateRefusal(const std::vector<std::string>& problems);

} // namespace tessivor::update
