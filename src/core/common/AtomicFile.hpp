#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessivor {

// Replaces `file` with `bytes` so that a crash or a full disk never leaves
// half a file behind: the bytes go to a temporary file ".NAME.tmpXXXXXX"
// beside it, which is flushed to disk and then renamed over the target.
// With `perms` the new file gets exactly those permissions (used for files
// that hold passwords).
// - A file the user made read-only (no write bit for its owner) is refused,
//   never replaced.
// - When `file` is a symbolic link, the file it leads to is replaced and
//   the link stays a link.
// - Temporaries of the same file left behind by a writer that was killed
//   are removed first. A writer holds a lock on its temporary until the
//   rename, so a temporary still being written by another process is never
//   taken for a stale one.
// Throws tessivor::Error naming the file and the reason on any failure; the
// old file is then left as it was.
void writeFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     std::optional<std::filesystem::perms> perms = std::nullopt);

// One file written by writeFilesTogether.
struct FolderFile {
    std::string name; // a plain name inside the folder
    std::string_view bytes;
};

// Replaces the files `files` of `folder` as one step, so that a reader, a
// failure or a crash sees either all the old files or all the new ones,
// never a mix of both: a fresh folder ".NAME.newXXXXXX" beside `folder`
// gets the new files and a hard link (or a copy) of every other entry of
// the old folder, is flushed to disk, and is then swapped with the old
// folder in one rename; the old folder is removed afterwards. On a file
// system that cannot swap two folders, the old folder is first moved aside
// under a temporary name, so that a crash can leave the folder missing but
// never mixed. `folder` is created when missing; when it is a symbolic
// link, the folder it leads to is replaced and the link stays. A read-only
// folder or file among `files` is refused as writeFileAtomic refuses it,
// and so is a file among `files` that is a symbolic link, which could not
// be replaced together with the others. Leftovers of a killed writer are
// removed as writeFileAtomic removes them.
// Throws tessivor::Error naming the folder or file and the reason on any
// failure; the old folder is then left as it was.
void writeFilesTogether(const std::filesystem::path& folder, std::span<const FolderFile> files);

// Copies `from` over `to` the same way (temporary file, flush, rename).
void copyFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// The most bytes readRegularFileBytes reads unless told otherwise: far more
// than any file the program reads (project files, language and EDE files,
// certificates, bank files, the update job, a firmware image), far less than
// what would exhaust the memory.
inline constexpr std::uintmax_t kMaxReadBytes = 64u << 20;

// Reads a whole file that must be a regular file (after following symbolic
// links) of at most `maxBytes` bytes. This is the one reader of files that
// come from outside the program: a FIFO, a device (a link to /dev/zero), a
// socket or a folder is refused at once, instead of being read, which could
// block or never end; a larger file is refused before it is read (and so is
// one that grows past the limit while it is read). Throws tessivor::Error
// "Cannot read "FILE": WHY".
std::string readRegularFileBytes(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxReadBytes);

namespace testSeam {
// Faults a test injects into the writes above, to show what a failure
// leaves behind. The hook is called with the step ("write" before the
// bytes of a file are written, "exchange" before two folders are swapped)
// and the path concerned; a result other than 0 is the errno that step
// then fails with. An empty hook (the default) injects nothing.
using FileFault = std::function<int(std::string_view step, const std::filesystem::path& path)>;
void setFileFault(FileFault fault);
} // namespace testSeam

} // namespace tessivor
