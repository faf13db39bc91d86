#pragma once
// The updater program as the update dialog follows it: started in a session
// of its own (closing the configurator, or a Ctrl-C in its terminal, never
// ends a transfer), its standard output and error written to a log file,
// watched without blocking until it ends, then its exit code and its last
// message. Works with any updater; the one of this project also tells, by a
// line of its output, when its progress window is shown.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tessivor::update {

// The line the updater writes once its progress window is shown.
inline constexpr const char* kUpdaterWindowShownLine = "progress window shown";
// The log of the last updater run, beside the job file.
inline constexpr const char* kUpdaterLogName = "Ethernet_Update.log";

// Why an updater could not be started.
struct LaunchFailure {
    bool notFound = false; // no such file (else: there, but it cannot be run)
    std::string reason;
};

// How a run ended.
struct UpdaterResult {
    bool success = false; // exit code 0
    int exitCode = -1;    // -1: ended by a signal
    int signal = 0;
    // The updater's last message: its last "error: ..." line without the
    // prefix when it failed, else its last line of output; may be empty.
    std::string message;
};

class UpdaterProcess {
public:
    // Starts `program` with `arguments`, in the program's folder, standard
    // input from /dev/null, standard output and error into `logFile`
    // (replaced). Returns the failure when it cannot be started.
    static std::unique_ptr<UpdaterProcess> start(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& logFile, LaunchFailure& failure);
    // Never kills the updater: a transfer goes on whatever happens here.
    ~UpdaterProcess();
    UpdaterProcess(const UpdaterProcess&) = delete;
    UpdaterProcess& operator=(const UpdaterProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Never waits: nothing while the updater runs, its result once it ended.
    const std::optional<UpdaterResult>& poll();
    // Whether the updater said that its window is shown.
    bool windowShown() const;
    std::chrono::steady_clock::duration running() const { return std::chrono::steady_clock::now() - started_; }
    const std::filesystem::path& logFile() const { return log_; }

private:
    UpdaterProcess(pid_t pid, std::filesystem::path log) : pid_(pid), log_(std::move(log)) {}
    pid_t pid_;
    std::filesystem::path log_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::optional<UpdaterResult> result_;
};

// The result of an updater that ended with `status` (as waitpid gives it)
// after writing `log`.
UpdaterResult updaterResult(int status, const std::string& log);

} // namespace tessivor::update
