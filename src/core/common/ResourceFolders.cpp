/*
 * Looks a resource name up in each folder in turn and returns the first hit.
 */
#include "common/ResourceFolders.hpp"

namespace tessivor {

std::optional<std::filesystem::path> ResourceFolders::find(std::string_view name) const {
    for (const std::filesystem::path& folder : folders_) {
        if (folder.empty()) continue; // no folder: never the current one
        std::filesystem::path file = folder / name;
        std::error_code ec;
        // The error_code overload does not throw: an unreadable folder counts as not holding the
        // file.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

} // namespace tessivor
