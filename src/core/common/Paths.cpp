#include "common/Paths.hpp"

namespace tessivor {

namespace fs = std::filesystem;

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<fs::path> resolvedOutside(const fs::path& entry, const fs::path& folder) {
    std::error_code ec;
    // The links of the entry itself are followed one by one, so that a
    // link to a file that does not exist yet is judged by where it points:
    // writing through it would create that file.
    fs::path p = fs::absolute(entry, ec);
    if (ec) return std::nullopt;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        if (hops == 40) return std::nullopt; // a loop: reading or writing it fails on its own
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) return std::nullopt;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path real = fs::weakly_canonical(p.parent_path(), ec) / p.filename();
    if (ec) return std::nullopt;
    fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return std::nullopt;
    // Inside when the folder's components are the leading ones of the entry's.
    const fs::path relative = real.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != "..") return std::nullopt;
    return real;
}

std::string quoted(const std::filesystem::path& file) {
    std::string out(1, '"');
    out += file.string();
    out += '"';
    return out;
}

} // namespace tessivor
