/*
 * Parses and normalises dotted IPv4 text, finds the updater program and its arguments, turns
 * launch and updater outcomes into messages, and drives the boot dialog. BootDialog holds the
 * address as four parts in ip, with option and readBack: show fills them from the saved BootState,
 * startTest builds a probe and a ReachabilityTest that step advances, and finishUpdate reads the
 * test's result, writes the choices back to the state, writes the job file and returns the launch.
 * refusalBeforeTest checks the same fields before a test.
 */
#include "update/BootDialog.hpp"

#include "common/Dialogs.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <unistd.h>

namespace tessivor::update {

namespace fs = std::filesystem;

namespace {
// Rejects as soon as the running value passes 255, so long digit strings cannot overflow; leading
// zeros are accepted, "000" and "0255" included.
bool isOctet(std::string_view part) {
    if (part.empty()) return false;
    unsigned value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return false;
    }
    return true;
}
} // namespace

// Trims the whole text, then each of the first three parts; " 10 . 0 . 0 . 1 " yields "10", "0",
// "0" and "1".
std::optional<AddressParts> splitAddress(std::string_view text) {
    AddressParts parts;
    std::string_view rest = trimView(text);
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        parts[static_cast<std::size_t>(i)] = trim(rest.substr(0, dot));
        rest = trimView(rest.substr(dot + 1));
    }
    // Everything after the third full stop forms the fourth part, so "1.2.3.4.5" leaves "4.5"
    // there and isOctet refuses it.
    parts[3] = std::string(rest);
    for (const std::string& p : parts)
        if (!isOctet(p)) return std::nullopt;
    return parts;
}

// Strips leading zeros from digit-only parts, turning an all-zero part such as "000" into "0";
// empty or non-numeric parts are kept unchanged.
AddressParts normalisedAddress(const AddressParts& parts) {
    AddressParts out = parts;
    for (std::string& p : out) {
        if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::size_t first = p.find_first_not_of('0');
        p = first == std::string::npos ? "0" : p.substr(first);
    }
    return out;
}

std::string joinAddress(const AddressParts& parts) {
    return parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
}

// The updater counts as found only if it is a regular file this process may execute, checked with
// access and X_OK.
UpdaterLaunch updaterLaunch(const fs::path& executableDir, const fs::path& jobFile, const char* searchPath) {
    const auto runnable = [](const fs::path& file) {
        std::error_code ec;
        return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
    };
    UpdaterLaunch launch;
    launch.program = executableDir / kUpdaterName;
    // The colon-separated search path is scanned only when the updater beside the executable is
    // not runnable; empty and relative entries are skipped, the first runnable one wins, and if
    // none is, program stays the path beside the executable.
    for (std::string_view rest = searchPath && !runnable(launch.program) ? searchPath : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        const fs::path folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.is_absolute() && runnable(folder / kUpdaterName)) {
            launch.program = folder / kUpdaterName;
            break;
        }
    }
    std::error_code ec;
    // equivalent fails with an error when either folder does not exist, which counts as not
    // beside, so the job file path is then passed as the argument.
    const bool beside = fs::equivalent(jobFile.parent_path(), launch.program.parent_path(), ec) && !ec;
    if (!beside) launch.arguments.push_back(jobFile.string());
    return launch;
}

std::optional<std::string> launchReport(LaunchOutcome outcome, const UpdaterLaunch& launch, std::string_view reason) {
    const std::string program = launch.program.string();
    switch (outcome) {
    case LaunchOutcome::Ended: return std::nullopt;
    case LaunchOutcome::NotFound: return lang::say(texts::UpdaterNotFound, {program});
    case LaunchOutcome::NotStarted:
        return reason.empty() ? lang::say(texts::UpdaterNotStartedNoWhy, {program})
                              : lang::say(texts::UpdaterNotStarted, {program, reason});
    case LaunchOutcome::StillRunning:
        return lang::say(texts::StillRunning, {program, std::to_string(kUpdaterWait.count())});
    }
    // Reached only for a value outside the listed outcomes.
    return std::nullopt;
}

std::string updaterResultText(const UpdaterResult& r) {
    std::string message = r.message;
    // With no message from the updater, a nonzero signal is reported before the exit code.
    if (message.empty())
        message = r.signal ? lang::say(texts::EndedBySignal, {std::to_string(r.signal)})
                           : lang::say(texts::NoMessage, {std::to_string(r.exitCode)});
    return lang::say(r.success ? texts::UpdateDone : texts::UpdateFailed, {message});
}

void BootDialog::show(const BootState& state) {
    // An empty or unparsable saved address leaves ip as it was.
    if (!state.Last_IP_Address.empty())
        if (const std::optional<AddressParts> parts = splitAddress(state.Last_IP_Address))
            ip = normalisedAddress(*parts);
    option = state.Update_Option;
    readBack = state.Read_Back;
    firmwareNote_.reset();
}

void BootDialog::noteFirmware(const fs::path& masterDir) {
    const fs::path image = masterDir / kFirmwareImageName;
    std::error_code ec;
    if (fs::is_regular_file(image, ec)) {
        firmwareNote_.reset();
        return;
    }
    firmwareNote_ = lang::say(texts::FirmwareMissingNote, {std::string(kFirmwareImageName)});
    // Without the firmware image, the option is forced to configuration only.
    option = kConfigurationOnly;
}

std::optional<std::string> BootDialog::refusalBeforeTest(const BootPaths& paths) const {
    const AddressParts parts = normalisedAddress(ip);
    // An address that parseIpv4 rejects is not refused here; only a parsed address that
    // notOneDevice objects to is.
    if (const auto address = parseIpv4(joinAddress(parts)))
        if (const auto why = notOneDevice(*address))
            return lang::say(texts::NotOneDevice, {joinAddress(parts), *why});
    if (option != kConfigurationOnly) {
        const fs::path image = paths.masterDir / kFirmwareImageName;
        std::error_code ec;
        if (!fs::is_regular_file(image, ec)) return lang::say(texts::FirmwareMissing, {quoted(image)});
    }
    return std::nullopt;
}

void BootDialog::startTest(const ProbeFactory& factory, ReachabilityTest::Clock::time_point now) {
    // The test is cleared before the probe because the test is built on *probe_; if the factory
    // throws ProbeUnavailable, no test exists and finishUpdate reports probeError_.
    ip = normalisedAddress(ip);
    test_.reset();
    probe_.reset();
    probeError_.clear();
    try {
        probe_ = factory();
    } catch (const ProbeUnavailable& e) {
        probeError_ = e.what();
        return;
    }
    test_.emplace(*probe_);
    test_->start(joinAddress(ip), now);
}

bool BootDialog::step(ReachabilityTest::Clock::time_point now) { return test_ && test_->step(now); }

void BootDialog::abortTest() {
    if (test_) test_->abort();
}

UpdateJob BootDialog::job(const BootPaths& paths) const {
    UpdateJob job;
    job.address = joinAddress(ip);
    job.option = option;
    job.readBack = readBack;
    job.bacnetType = BACnetType;
    job.masterDir = paths.masterDir;
    job.projectDir = paths.projectDir;
    return job;
}

std::optional<UpdaterLaunch> BootDialog::finishUpdate(const BootState& state, const BootPaths& paths,
                                                      Dialogs& dialogs) {
    using Result = ReachabilityTest::Result;
    // Without a test, as after a failed probe creation, the result counts as CannotProbe.
    const Result result = test_ ? test_->result() : Result::CannotProbe;
    switch (result) {
    case Result::Reachable: break;
    case Result::NotFound: dialogs.warning(lang::Msg(kMsgDeviceNotFound)); return std::nullopt;
    case Result::CannotProbe: dialogs.error(test_ ? test_->errorText() : probeError_); return std::nullopt;
    case Result::NoRoute:
        dialogs.error(lang::say(texts::NoAnswer, {joinAddress(ip), test_->errorText()}));
        return std::nullopt;
    // A test still running is reported like a bad address.
    case Result::Running:
    case Result::BadAddress: dialogs.error(lang::Msg(kMsgCheckAddress)); return std::nullopt;
    }

    // The choices are stored in the state only after the device answered, and before the job file
    // is written.
    state.Last_IP_Address = joinAddress(ip);
    state.Update_Option = option;
    state.Read_Back = readBack;
    try {
        writeUpdateJob(job(paths), paths.jobFile);
    } catch (const Error& e) {
        dialogs.error(e.what());
        return std::nullopt;
    }
    return updaterLaunch(paths.executableDir, paths.jobFile);
}

} // namespace tessivor::update
