#include "common/Paths.hpp"

namespace tessivor {

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string quoted(const std::filesystem::path& file) {
    std::string out(1, '"');
    out += file.string();
    out += '"';
    return out;
}

} // namespace tessivor
