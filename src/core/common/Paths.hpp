#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {

// True when `name` can only name an entry directly inside a folder: not
// empty, not "." or "..", and without a path separator ('/' or '\') or a
// NUL. Names taken from files or typed by the user pass this test before
// they are joined to a folder, so that they never reach outside it.
bool isPlainName(std::string_view name);

// Where `entry` really is once every symbolic link on its way is followed,
// when that place lies outside `folder` (itself followed the same way):
// a project folder received from someone else may hold links to any file
// of the user's. A link is judged by where it points, even when nothing
// is there yet. Nothing when `entry` stays inside `folder`.
std::optional<std::filesystem::path> resolvedOutside(const std::filesystem::path& entry,
                                                     const std::filesystem::path& folder);

// A file's path in double quotes, as every message names a file.
std::string quoted(const std::filesystem::path& file);

} // namespace tessivor
