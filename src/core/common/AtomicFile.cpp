#include "common/AtomicFile.hpp"

#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "lang/StringTable.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessivor {

namespace fs = std::filesystem;

namespace {

testSeam::FileFault& fileFault() {
    static testSeam::FileFault fault;
    return fault;
}

// The errno a test wants `step` to fail with, or 0.
int injectedFault(std::string_view step, const fs::path& path) { return fileFault() ? fileFault()(step, path) : 0; }

// Why a write failed: rows of the string table.
enum Why : int {
    FollowLink = 6381,
    FileReadOnly = 6382,
    FolderReadOnly = 6383,
    NoTemporaryFolder = 6384,
    NoTemporaryFolderOpen = 6385,
    NoTemporaryFile = 6386,
    WriteFailed = 6387,
    FlushFailed = 6388,
    CannotKeep = 6389,
    CannotMoveAside = 6390,
    CannotPutInPlace = 6391,
    NoFilePermissions = 6392,
    CloseFailed = 6393,
    RenameFailed = 6394,
    FileWhereFolder = 6395,
    LinkInFolder = 6396,
    CannotLookAtFolder = 6397,
    CannotCreateFolder = 6398,
    NoFolderPermissions = 6399,
    CannotReadFolder = 6400,
    CannotCreateFile = 6401,
    CannotReplaceFolder = 6402,
};

[[noreturn]] void fail(const fs::path& file, Why what, int err) {
    throw Error(lang::say(6362, {quoted(file), lang::say(6380, {lang::say(what), std::strerror(err)})}));
}

[[noreturn]] void refuse(const fs::path& file, const std::string& why) {
    throw Error(lang::say(6362, {quoted(file), why}));
}

// An open file descriptor, closed with the object.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports the result (a late write error shows up here).
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The permissions of a file or folder created the ordinary way.
mode_t defaultMode(mode_t requested) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return requested & ~mask;
}

// Where `file` leads once the symbolic links of its last component are
// followed: the path to replace so that a link stays a link.
fs::path followLinks(const fs::path& file) {
    fs::path p = file;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) fail(file, FollowLink, ec.value());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    fail(file, FollowLink, ELOOP);
}

// A file or folder whose owner has no write permission is one the user
// protected on purpose: it is refused, never replaced behind their back.
void refuseReadOnly(const fs::path& shown, const struct stat& st, Why what) {
    if ((st.st_mode & S_IWUSR) == 0) refuse(shown, lang::say(what));
}

// Whether `name` is exactly `prefix` followed by the six letters or digits
// that mkstemp and mkdtemp put in place of "XXXXXX".
bool isTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Removes the temporaries "<prefix>XXXXXX" of `dir` whose writer is gone.
// A writer holds an exclusive lock on its temporary from creation to
// rename, and the system drops the lock when the writer dies, so one that
// can be locked now is a leftover of a killed writer. Only regular files
// (or, with `folders`, only folders) are removed; the lock is held during
// the removal so that the two can never race.
void removeStaleTemporaries(const fs::path& dir, std::string_view prefix, bool folders) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isTemporaryName(name, prefix)) names.push_back(std::move(name));
    }
    for (const std::string& name : names) {
        const fs::path path = dir / name;
        const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // gone, or still being written
        struct stat held {
        }, now{};
        if (::fstat(fd.get(), &held) != 0 || ::lstat(path.c_str(), &now) != 0 || !sameFile(held, now)) continue;
        if (folders && S_ISDIR(held.st_mode))
            fs::remove_all(path, ec);
        else if (!folders && S_ISREG(held.st_mode))
            ::unlink(path.c_str());
    }
}

// Creates a temporary file (or folder) from `pattern`, which ends in
// "XXXXXX" and receives the name made, and takes its lock. Should a cleaner
// have removed it between its creation and the lock, another one is made.
Fd createLockedTemporary(std::string& pattern, bool folder, const fs::path& shown) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = pattern;
        Fd fd;
        if (folder) {
            if (!::mkdtemp(path.data())) fail(shown, NoTemporaryFolder, errno);
            fd = Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd) {
                const int err = errno;
                ::rmdir(path.c_str());
                fail(shown, NoTemporaryFolderOpen, err);
            }
        } else {
            fd = Fd(::mkostemp(path.data(), O_CLOEXEC));
            if (!fd) fail(shown, NoTemporaryFile, errno);
        }
        // Where the file system has no locks, the temporary goes unlocked;
        // a cleaner cannot lock it either and so leaves it alone.
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {}
        struct stat held {
        }, now{};
        if (::fstat(fd.get(), &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &now) == 0 &&
            sameFile(held, now)) {
            pattern = std::move(path);
            return fd;
        }
    }
    fail(shown, NoTemporaryFile, EAGAIN);
}

// Writes all of `bytes` to `fd` and flushes them to disk.
void writeAndFlush(int fd, std::string_view bytes, const fs::path& shown) {
    if (const int err = injectedFault("write", shown)) fail(shown, WriteFailed, err);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(shown, WriteFailed, errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) fail(shown, FlushFailed, errno);
}

// Makes the renames inside `dir` durable.
void syncFolder(const fs::path& dir) {
    const Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

// Removes `path` (a temporary folder) with everything in it when the
// object goes, unless it was renamed away.
struct FolderRemover {
    fs::path path;
    ~FolderRemover() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Puts `from` into the new folder as `to`: a hard link for anything but a
// folder (a copy where links cannot be made), folders copied entry by entry.
void carryOver(const fs::path& from, const fs::path& to, const fs::path& shown) {
    struct stat st {};
    std::error_code ec;
    if (::lstat(from.c_str(), &st) != 0) {
        ec.assign(errno, std::generic_category());
    } else if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.c_str(), 0700) != 0) {
            ec.assign(errno, std::generic_category());
        } else {
            for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
                carryOver(it->path(), to / it->path().filename(), shown);
            if (!ec && ::chmod(to.c_str(), st.st_mode & 07777) != 0) ec.assign(errno, std::generic_category());
        }
    } else if (::link(from.c_str(), to.c_str()) != 0) {
        if (S_ISREG(st.st_mode))
            fs::copy_file(from, to, ec);
        else if (S_ISLNK(st.st_mode))
            fs::copy_symlink(from, to, ec);
        else
            ec.assign(errno, std::generic_category());
    }
    if (ec) refuse(shown, lang::say(CannotKeep, {from.string(), ec.message()}));
}

// Swaps the folders `fresh` and `folder` where the file system cannot do
// it in one step: the old folder is moved aside first, so that a crash in
// between leaves `folder` missing, never holding a mix of old and new.
// Afterwards `fresh` names the old folder, as after an exchange.
void swapByMovingAside(std::string& fresh, const fs::path& folder, const fs::path& shown) {
    const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
    std::string aside = (parent / ("." + folder.filename().string() + ".oldXXXXXX")).string();
    if (!::mkdtemp(aside.data())) fail(shown, NoTemporaryFolder, errno);
    // Locked, the old folder is not taken for a leftover while it is aside.
    const Fd oldLock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (oldLock) ::flock(oldLock.get(), LOCK_EX);
    if (::rename(folder.c_str(), aside.c_str()) != 0) {
        const int err = errno;
        ::rmdir(aside.c_str());
        fail(shown, CannotMoveAside, err);
    }
    if (::rename(fresh.c_str(), folder.c_str()) != 0) {
        const int err = errno;
        ::rename(aside.c_str(), folder.c_str());
        fail(shown, CannotPutInPlace, err);
    }
    fresh = std::move(aside);
}

// "it is a folder, not a regular file", and so on.
std::string notARegularFile(mode_t mode) {
    int kind = 6409; // a special file
    if (S_ISDIR(mode)) kind = 6404;
    if (S_ISFIFO(mode)) kind = 6405;
    if (S_ISCHR(mode)) kind = 6406;
    if (S_ISBLK(mode)) kind = 6407;
    if (S_ISSOCK(mode)) kind = 6408;
    return lang::say(6403, {lang::say(kind)});
}

} // namespace

void testSeam::setFileFault(FileFault fault) { fileFault() = std::move(fault); }

void writeFileAtomic(const fs::path& file, std::string_view bytes, std::optional<fs::perms> perms) {
    const fs::path target = followLinks(file);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) refuseReadOnly(file, old, FileReadOnly);

    const std::string prefix = "." + target.filename().string() + ".tmp";
    removeStaleTemporaries(dir, prefix, false);
    std::string tempPath = (dir / (prefix + "XXXXXX")).string();
    Fd fd = createLockedTemporary(tempPath, false, file);
    struct TempRemover {
        std::string path;
        ~TempRemover() {
            if (!path.empty()) ::unlink(path.c_str());
        }
    } remover{tempPath};

    // mkstemp creates the file for its owner only; other files get the
    // permissions they had, or those of a normally created file.
    const mode_t mode = perms ? static_cast<mode_t>(*perms) & 07777 : exists ? old.st_mode & 07777 : defaultMode(0666);
    if (::fchmod(fd.get(), mode) != 0) fail(file, NoFilePermissions, errno);
    writeAndFlush(fd.get(), bytes, file);

    // The lock stays with a second descriptor until the rename is done; the
    // first one is closed here so that a late write error is still seen.
    const Fd lock(::dup(fd.get()));
    if (fd.close() != 0) fail(file, CloseFailed, errno);
    if (::rename(tempPath.c_str(), target.c_str()) != 0) fail(file, RenameFailed, errno);
    remover.path.clear();
    syncFolder(dir);
}

void writeFilesTogether(const fs::path& folderPath, std::span<const FolderFile> files) {
    const fs::path folder = followLinks(folderPath);
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");

    // What is there now, and whether it may be replaced.
    struct stat st {};
    bool exists = false;
    mode_t folderMode = defaultMode(0777);
    std::vector<mode_t> modes(files.size(), defaultMode(0666));
    if (::lstat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) refuse(folderPath, lang::say(FileWhereFolder));
        refuseReadOnly(folderPath, st, FolderReadOnly);
        exists = true;
        folderMode = st.st_mode & 07777;
        for (std::size_t i = 0; i < files.size(); ++i) {
            struct stat fileSt {};
            if (::lstat((folder / files[i].name).c_str(), &fileSt) != 0) continue;
            if (S_ISLNK(fileSt.st_mode))
                refuse(folderPath / files[i].name, lang::say(LinkInFolder, {folderPath.string()}));
            refuseReadOnly(folderPath / files[i].name, fileSt, FileReadOnly);
            modes[i] = fileSt.st_mode & 07777;
        }
    } else if (errno != ENOENT) {
        fail(folderPath, CannotLookAtFolder, errno);
    } else {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) refuse(folderPath, lang::say(CannotCreateFolder, {parent.string(), ec.message()}));
    }

    const std::string name = folder.filename().string();
    removeStaleTemporaries(parent, "." + name + ".new", true);
    removeStaleTemporaries(parent, "." + name + ".old", true);
    std::string fresh = (parent / ("." + name + ".newXXXXXX")).string();
    const Fd lock = createLockedTemporary(fresh, true, folderPath);
    // Whatever `fresh` names at the end (the unfinished new folder, or the
    // old one after the swap) goes.
    FolderRemover remover{fresh};
    if (::fchmod(lock.get(), folderMode) != 0) fail(folderPath, NoFolderPermissions, errno);

    if (exists) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            bool replaced = false;
            for (const FolderFile& f : files) replaced = replaced || f.name == entry;
            if (!replaced) carryOver(it->path(), fs::path(fresh) / entry, folderPath);
        }
        if (ec) refuse(folderPath, lang::say(CannotReadFolder, {ec.message()}));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path shown = folderPath / files[i].name;
        Fd fd(::openat(lock.get(), files[i].name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) fail(shown, CannotCreateFile, errno);
        if (::fchmod(fd.get(), modes[i]) != 0) fail(shown, NoFilePermissions, errno);
        writeAndFlush(fd.get(), files[i].bytes, shown);
        if (fd.close() != 0) fail(shown, CloseFailed, errno);
    }
    if (::fsync(lock.get()) != 0) fail(folderPath, FlushFailed, errno);

    if (!exists) {
        if (::rename(fresh.c_str(), folder.c_str()) != 0) fail(folderPath, CannotPutInPlace, errno);
    } else {
        int err = injectedFault("exchange", folderPath);
        if (err == 0 && ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
            err = errno;
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EXDEV) {
            // The file system cannot exchange these two folders.
            swapByMovingAside(fresh, folder, folderPath);
            remover.path = fresh;
        } else if (err != 0) {
            fail(folderPath, CannotReplaceFolder, err);
        }
    }
    syncFolder(parent);
}

std::string readRegularFileBytes(const fs::path& file, std::uintmax_t maxBytes) {
    const auto cannot = [&](const std::string& why) { return Error(lang::say(6360, {quoted(file), why})); };
    // Looked at before it is opened: opening some devices already does
    // something, and a FIFO would wait for a writer.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw cannot(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw cannot(notARegularFile(st.st_mode));
    const Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) throw cannot(std::strerror(errno));
    // It may have been replaced in between.
    if (::fstat(fd.get(), &st) != 0) throw cannot(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw cannot(notARegularFile(st.st_mode));
    const auto tooLarge = [&](std::uintmax_t size) {
        return cannot(lang::say(6413, {std::to_string(size), std::to_string(maxBytes)}));
    };
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) throw tooLarge(static_cast<std::uintmax_t>(st.st_size));

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw cannot(std::strerror(errno));
        }
        if (n == 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) throw tooLarge(bytes.size()); // it grew while being read
    }
    return bytes;
}

void copyFileAtomic(const fs::path& from, const fs::path& to) { writeFileAtomic(to, readRegularFileBytes(from)); }

} // namespace tessivor
