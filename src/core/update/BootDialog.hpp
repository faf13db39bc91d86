#pragma once
#include "update/EchoProbe.hpp"
#include "update/ReachabilityTest.hpp"
#include "update/UpdateJob.hpp"
#include "update/UpdaterProcess.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::update {

inline constexpr int kMsgDeviceNotFound = 1036;
inline constexpr int kMsgCheckAddress = 1037;

// The update dialog's texts beyond its captions and hints (string-table rows).
namespace texts {
enum : int {
    CompareButton = 1040,
    CompareHint = 1041,
    FirmwareMissingNote = 1042, // %1 the firmware image
    FirmwareMissing = 1043,     // %1 the firmware image
    NoAnswer = 1044,            // %1 address, %2 why
    NotOneDevice = 1045,        // %1 address, %2 what it is
    Waiting = 6280,             // %1 seconds
    WaitCancelHint = 1047,
    UpdaterRunning = 1048,
    UpdateDone = 1049,        // %1 the updater's last message
    UpdateFailed = 1050,      // %1 the updater's last message
    NoMessage = 1051,         // %1 exit code
    EndedBySignal = 1052,     // %1 signal number
    UpdaterNotFound = 6284,         // %1 program
    UpdaterNotStarted = 6285,       // %1 program, %2 why
    UpdaterNotStartedNoWhy = 6286,  // %1 program
    StillRunning = 6287,            // %1 program, %2 seconds
    ReadingDevice = 1056,     // %1 address
    CompareFailed = 1057,     // %1 why
    ProjectRefused = 1058,
    AddressZero = 1059, // %1 file, %2 element
    MaskZero = 1060,    // %1 file, %2 element
    CloseButton = 1061,
    ResultName = 1062,
    WaitName = 6281,
    NotExecutable = 6282,
};
} // namespace texts

using AddressParts = std::array<std::string, 4>;

// The remembered address split into the four address boxes: the text is
// trimmed and cut at its first three dots; every part, trimmed, must be a
// decimal integer from 0 to 255. The parts are kept as trimmed text, not
// re-formatted ("007" stays "007"). nullopt when the text does not split
// into exactly four such parts.
std::optional<AddressParts> splitAddress(std::string_view text);
// The parts with the leading zeros of a number dropped ("002" gives "2",
// "000" gives "0"); other texts stay as they are. An address reads as the
// decimal numbers it shows, in the boxes, the test and the job alike.
AddressParts normalisedAddress(const AddressParts& parts);
// The four address texts joined with ".".
std::string joinAddress(const AddressParts& parts);

// The updater program, and how long the update waits for it to end before
// it carries on and leaves it running.
inline constexpr const char* kUpdaterName = "Ethernet_Update";
inline constexpr std::chrono::seconds kUpdaterWait{150};

struct UpdaterLaunch {
    std::filesystem::path program;
    // Empty when the job file lies beside the updater, where it looks for
    // it by name; otherwise the job file's path, as the single argument.
    std::vector<std::string> arguments;
};
// The updater is the executable Ethernet_Update beside the configurator
// (in `executableDir`), else the first one in the folders of `searchPath`
// (the PATH variable; only absolute folders, never the current one), else
// the one beside the configurator, whose launch then reports it missing.
UpdaterLaunch updaterLaunch(const std::filesystem::path& executableDir, const std::filesystem::path& jobFile,
                            const char* searchPath = std::getenv("PATH"));

// How the launch of the updater went.
enum class LaunchOutcome { Ended, StillRunning, NotFound, NotStarted };
// What the user is told after the launch: nothing when the updater ended
// within the wait; the path and `reason` when it could not be started; a
// notice when it still runs after the wait.
std::optional<std::string> launchReport(LaunchOutcome outcome, const UpdaterLaunch& launch,
                                        std::string_view reason = {});
// The dialog's line about an updater that ended: "Update done: ..." with its
// last message, or "Update failed: ..." with its error.
std::string updaterResultText(const UpdaterResult& result);

// The process-wide values the update dialog reads at each showing and sets
// after a successful test.
struct BootState {
    std::string& Last_IP_Address;
    int& Update_Option;
    bool& Read_Back;
};

struct BootPaths {
    std::filesystem::path executableDir; // where the updater lies
    std::filesystem::path jobFile;       // Ethernet_Update.xml in the data folder
    std::filesystem::path masterDir;
    std::filesystem::path projectDir;
};

// The update dialog's state and decisions, without the window: the window
// shows the fields, runs step() from its event loop while testRunning(),
// and launches what finishUpdate() returns.
class BootDialog {
public:
    using ProbeFactory = std::function<std::unique_ptr<EchoProbe>()>;

    AddressParts ip{"0", "0", "0", "0"};
    int option = kFirmwareAndConfiguration;
    bool readBack = true;
    // Set before each showing: the project's BACnet master type and the
    // kind of update (1: over Ethernet, the only kind).
    int BACnetType = 0;
    int Form_Type = 1;

    // Showing: the remembered address when it splits into four parts,
    // normalised (otherwise the boxes keep their texts), the last option and
    // Read Back.
    void show(const BootState& state);
    // After show(): whether the firmware image of `masterDir` is there. When
    // it is missing, an option that includes it gives way to Configuration,
    // and firmwareNote() says so beside the options.
    void noteFirmware(const std::filesystem::path& masterDir);
    const std::optional<std::string>& firmwareNote() const { return firmwareNote_; }
    // Before the test: an address that is not one device's, or an option
    // that needs the missing firmware image. The error to show; then nothing
    // is sent.
    std::optional<std::string> refusalBeforeTest(const BootPaths& paths) const;

    // The update button: starts the reachability test of the address in
    // the boxes with a probe from `factory`.
    void startTest(const ProbeFactory& factory, ReachabilityTest::Clock::time_point now);
    bool testRunning() const { return test_ && test_->running(); }
    // Advances the test; returns whether it still runs.
    bool step(ReachabilityTest::Clock::time_point now);
    // Ends a running test without any result (the dialog was closed).
    void abortTest();
    const ReachabilityTest* test() const { return test_ ? &*test_ : nullptr; }

    // After the test. When it failed: shows message 1036 (a warning), 1037,
    // "no answer from ADDRESS (why)" when a request could not be sent, or why
    // echo requests cannot be sent (errors), changes nothing and
    // returns nullopt. When it succeeded: stores the address, the option and
    // Read Back in `state`, writes the job file and returns the updater to
    // launch; a job file that cannot be written is shown as an error and
    // nothing is launched.
    std::optional<UpdaterLaunch> finishUpdate(const BootState& state, const BootPaths& paths, Dialogs& dialogs);

    // The job of the dialog's current values.
    UpdateJob job(const BootPaths& paths) const;

private:
    std::unique_ptr<EchoProbe> probe_;
    std::optional<ReachabilityTest> test_;
    std::string probeError_;
    std::optional<std::string> firmwareNote_;
};

} // namespace tessivor::update
