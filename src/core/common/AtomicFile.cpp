#include "common/AtomicFile.hpp"

#include "common/Error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivor {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void fail(const fs::path& file, const std::string& what, int err) {
    throw Error("Cannot write \"" + file.string() + "\": " + what + " (" + std::strerror(err) + ")");
}

// Closes and removes the temporary file unless the rename went through.
struct TempFile {
    fs::path path;
    int fd = -1;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};
} // namespace

void writeFileAtomic(const fs::path& file, std::string_view bytes, std::optional<fs::perms> perms) {
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string tempName = file.filename().string();
    tempName.insert(0, 1, '.');
    tempName.append(".tmpXXXXXX");
    std::string pattern = (dir / tempName).string();
    TempFile tmp;
    tmp.fd = ::mkstemp(pattern.data());
    if (tmp.fd < 0) fail(file, "cannot create a temporary file", errno);
    tmp.path = pattern;

    // mkstemp creates the file for its owner only; other files get the
    // permissions a normally created file would have.
    mode_t mode;
    if (perms) {
        mode = static_cast<mode_t>(*perms) & 07777;
    } else {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
    }
    if (::fchmod(tmp.fd, mode) != 0) fail(file, "cannot set the file permissions", errno);

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(tmp.fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(file, "write failed", errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(tmp.fd) != 0) fail(file, "flush failed", errno);
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0) fail(file, "close failed", errno);
    if (::rename(tmp.path.c_str(), file.c_str()) != 0) fail(file, "rename failed", errno);
    tmp.keep = true;

    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string readFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("Cannot read \"" + file.string() + "\": " + std::strerror(errno));
    // Read in large blocks: a character-by-character read costs more than
    // parsing the file afterwards.
    std::string bytes;
    std::error_code ec;
    if (const auto size = fs::file_size(file, ec); !ec) bytes.reserve(static_cast<std::size_t>(size));
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw Error("Cannot read \"" + file.string() + "\"");
    return bytes;
}

void copyFileAtomic(const fs::path& from, const fs::path& to) {
    writeFileAtomic(to, readFileBytes(from));
}

} // namespace tessivor
