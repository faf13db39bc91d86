#include "common/ResourceFolders.hpp"

namespace tessivor {

std::optional<std::filesystem::path> ResourceFolders::find(std::string_view name) const {
    for (const std::filesystem::path& folder : folders_) {
        std::filesystem::path file = folder / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

} // namespace tessivor
