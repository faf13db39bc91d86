#pragma once
// The one answer to "is this project file there?" and the one guard that
// keeps a file which was not loaded in full before it is replaced.
#include <filesystem>
#include <optional>

namespace tessivor {

// Whether `file` is there. Only the system's "no such file" (the file, or a
// folder on its path, does not exist) counts as absent. Any other failure
// while looking (no permission to search a folder, a loop of symbolic
// links, an I/O error) raises tessivor::Error naming the file: a file that
// may be there is never taken as missing, so it is never overwritten as if
// it were new.
bool fileExists(const std::filesystem::path& file);

// The name the original of a file is kept under: FILE.bak beside it.
std::filesystem::path backupPath(const std::filesystem::path& file);

// Before a file that was not loaded in full is replaced: copies it, as it
// is on disk, to backupPath(file) (atomically) and returns that path, or
// nothing when there is no file. Throws tessivor::Error when the file
// cannot be looked at or read, or the copy cannot be written; the caller
// then writes nothing.
std::optional<std::filesystem::path> keepBackup(const std::filesystem::path& file);

} // namespace tessivor
