#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {

// Replaces `file` with `bytes` so that a crash or a full disk never leaves
// half a file behind: the bytes go to a temporary file beside it, which is
// flushed to disk and then renamed over the target. With `perms` the new
// file gets exactly those permissions (used for files that hold passwords).
// Throws tessivor::Error naming the file and the reason on any failure; the
// old file is then left as it was.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     std::optional<std::filesystem::perms> perms = std::nullopt);

// Copies `from` over `to` the same way (temporary file, flush, rename).
void copyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// Reads a whole file as bytes; throws tessivor::Error when it cannot be read.
std::string readFileBytes(const std::filesystem::path& file);

} // namespace tessivor
