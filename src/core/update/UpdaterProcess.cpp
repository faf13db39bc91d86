/*
 * Starts the external updater program and follows it until it ends. start checks that the program
 * file exists and can be executed. It then spawns the program in its own folder and its own
 * session, with stdin on /dev/null and stdout and stderr in the log file, and keeps the pid. poll
 * reaps the child without blocking and caches the result from updaterResult. windowShown scans the
 * log for the marker line. updaterResult reads success, exit code or signal from the wait status,
 * and takes the message from the log's last lines.
 */
#include "update/UpdaterProcess.hpp"

#include "common/AtomicFile.hpp"
#include "lang/StringTable.hpp"
#include "update/BootDialog.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tessivor::update {

namespace fs = std::filesystem;

namespace {

// The log is the updater's own output: read bounded, its last lines matter.
constexpr std::uintmax_t kMaxLogBytes = 4u << 20;

// Any read error counts as an empty log, so poll and windowShown continue without lines.
std::string readLog(const fs::path& file) {
    try {
        return readRegularFileBytes(file, kMaxLogBytes);
    } catch (const std::exception&) {
        return {};
    }
}

// Trailing carriage returns and blanks are trimmed and empty lines dropped; for example "a
// \r\n\nb" gives {"a", "b"}.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(start, nl - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = nl + 1;
    }
    return lines;
}

} // namespace

std::unique_ptr<UpdaterProcess> UpdaterProcess::start(const fs::path& program,
                                                      const std::vector<std::string>& arguments,
                                                      const fs::path& logFile, LaunchFailure& failure) {
    failure = {};
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
        // notFound is set only for a missing file or path component; other stat errors just carry
        // their text.
        failure.notFound = errno == ENOENT || errno == ENOTDIR;
        failure.reason = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
        failure.reason = lang::Msg(texts::NotExecutable);
        return nullptr;
    }
    // The child changes to the program's folder before it runs the program. An absolute path keeps
    // naming the program there, and it is also passed as argv[0].
    const fs::path absolute = fs::absolute(program);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The log is created or truncated as fd 1, and fd 2 is duplicated from it so both output
    // streams go to the one file.
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string folder = absolute.parent_path().string();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own, default signal handling and no blocked signals,
    // whatever the configurator itself uses.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // store owns the argument strings, so the char pointers in argv stay valid until posix_spawn
    // returns.
    std::vector<std::string> store{absolute.string()};
    store.insert(store.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, absolute.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports its error as the return value rather than in errno.
    if (error != 0) {
        failure.reason = std::strerror(error);
        return nullptr;
    }
    return std::unique_ptr<UpdaterProcess>(new UpdaterProcess(pid, logFile));
}

UpdaterProcess::~UpdaterProcess() {
    // An updater that already ended is reaped; one that still runs goes on
    // by itself (it is reaped by the system once the configurator ends).
    if (!result_) {
        int status = 0;
        ::waitpid(pid_, &status, WNOHANG);
    }
}

// Once the child was reaped, the cached result is returned and waitpid is not called again.
const std::optional<UpdaterResult>& UpdaterProcess::poll() {
    if (result_) return result_;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) result_ = updaterResult(status, readLog(log_));
    return result_;
}

bool UpdaterProcess::windowShown() const {
    // Lines are compared after trimming, so a marker line ending in "\r" still matches.
    for (const std::string& line : linesOf(readLog(log_)))
        if (line == kUpdaterWindowShownLine) return true;
    return false;
}

// Exit status 0 is the only success; a child ended by a signal keeps success false. For a failure
// the message is the last line starting with "error: ", without those 7 characters; for example
// exit 1 with a last line "error: timeout" gives "timeout". Otherwise, or when there is no such
// line, the message is the last line that is not the window marker.
UpdaterResult updaterResult(int status, const std::string& log) {
    UpdaterResult r;
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
        r.success = r.exitCode == 0;
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    const std::vector<std::string> lines = linesOf(log);
    if (!r.success) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->rfind("error: ", 0) == 0) {
                r.message = it->substr(7);
                return r;
            }
        }
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (*it == kUpdaterWindowShownLine) continue;
        r.message = *it;
        break;
    }
    return r;
}

} // namespace tessivor::update
