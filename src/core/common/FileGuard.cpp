/*
 * Decides whether a file is there from stat's errno, and copies a file to FILE.bak before it is
 * replaced; keepBackup builds on fileExists and backupPath.
 */
#include "common/FileGuard.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "lang/StringTable.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tessivor {

namespace fs = std::filesystem;

bool fileExists(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return true;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return false;
    // Any other errno, such as EACCES, is raised with the quoted file and the system's text.
    throw Error(lang::say(6360, {quoted(file), std::strerror(err)}));
}

fs::path backupPath(const fs::path& file) {
    fs::path bak = file;
    // Appends to the whole name: "ParGen.xml" becomes "ParGen.xml.bak".
    bak += ".bak";
    return bak;
}

std::optional<fs::path> keepBackup(const fs::path& file) {
    if (!fileExists(file)) return std::nullopt;
    const fs::path bak = backupPath(file);
    copyFileAtomic(file, bak);
    return bak;
}

} // namespace tessivor
