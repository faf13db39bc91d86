#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tessivor {

// True when `name` can only name an entry directly inside a folder: not
// empty, not "." or "..", and without a path separator ('/' or '\') or a
// NUL. Names taken from files or typed by the user pass this test before
// they are joined to a folder, so that they never reach outside it.
bool isPlainName(std::string_view name);

// A file's path in double quotes, as every message names a file.
std::string quoted(const std::filesystem::path& file);

} // namespace tessivor
