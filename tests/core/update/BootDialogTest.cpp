/*
 * Tests the boot and update dialog logic: splitting and parsing IPv4 address text, finding and
 * launching Ethernet_Update, reporting its outcome, and the BootDialog flow from the remembered
 * choices, through a reachability test, to finishUpdate. The flow tests share a Fixture whose
 * BootState refers to the fixture's own lastIp, updateOption and readBack, so a test reads those
 * members to see what the dialog stored. Reachability runs on InstantProbe, a scripted EchoProbe,
 * stepped on a synthetic clock, so no network or real time is involved. ScriptedDialogs records
 * each message shown, letting tests check its kind and text.
 */
#include "update/BootDialog.hpp"

#include "lang/StringTable.hpp"

#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

using namespace tessivor::update;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// splitAddress trims blanks around each part and keeps digits as typed, leading zeros included. It
// refuses a wrong part count, an empty part, a blank inside a part, a sign, a non-digit, and any
// value above 255, even one too long for an integer.
TEST(SplitAddress, Cases) {
    struct Case {
        const char* text;
        std::optional<AddressParts> parts;
    };
    const Case cases[] = {
        {"192.168.2.205", AddressParts{"192", "168", "2", "205"}},
        {"  10 . 0 .7. 21  ", AddressParts{"10", "0", "7", "21"}},
        {"007.000.1.255", AddressParts{"007", "000", "1", "255"}}, // kept as typed
        {"0.0.0.0", AddressParts{"0", "0", "0", "0"}},
        {"192.168.2", std::nullopt},       // three parts
        {"192.168.2.205.7", std::nullopt}, // five parts
        {"192.168.2.256", std::nullopt},   // a part above 255
        {"192.168.300.1", std::nullopt},
        {"192..2.205", std::nullopt}, // an empty part
        {"192.168.2.", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"192.168.2.2 5", std::nullopt}, // a blank inside a part
        {"+1.2.3.4", std::nullopt},
        {"-1.2.3.4", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"1.2.3.99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(splitAddress(c.text), c.parts) << '"' << c.text << '"';
}

// parseIpv4 is stricter than splitAddress: it allows no surrounding blanks and refuses a leading
// zero such as 010, a hexadecimal part and an over-long part.
TEST(ParseIpv4, OnlyUnambiguousDottedDecimal) {
    EXPECT_EQ(parseIpv4("127.0.0.1"), (Ipv4Address{127, 0, 0, 1}));
    EXPECT_EQ(parseIpv4("255.255.0.9"), (Ipv4Address{255, 255, 0, 9}));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "010.0.0.1", "1.2.3.4 ", " 1.2.3.4", "1..3.4",
                            "localhost", "1.2.3.0x1", "1.2.3.1000"})
        EXPECT_EQ(parseIpv4(bad), std::nullopt) << '"' << bad << '"';
}

// With a null PATH, the updater beside the configurator is used. The job file becomes its only
// argument just when it lies outside the updater's folder.
TEST(UpdaterLaunch, JobFilePassedOnlyWhenNotBesideTheUpdater) {
    TempDir exe, data;
    const UpdaterLaunch beside = updaterLaunch(exe.path(), exe / kJobFileName, nullptr);
    EXPECT_EQ(beside.program, exe / "Ethernet_Update");
    EXPECT_TRUE(beside.arguments.empty());
    const UpdaterLaunch apart = updaterLaunch(exe.path(), data / kJobFileName, nullptr);
    EXPECT_EQ(apart.arguments, std::vector<std::string>{(data / kJobFileName).string()});
}

TEST(UpdaterLaunch, BesideTheConfiguratorElseOnThePath) {
    TempDir exe, notRunnable, relative, onPath;
    // Writes a shell-script updater into the folder and gives it the permissions passed.
    const auto updater = [](const fs::path& dir, fs::perms mode) {
        tessivor::test::writeFile(dir / "Ethernet_Update", "#!/bin/sh\n");
        fs::permissions(dir / "Ethernet_Update", mode);
    };
    const fs::perms runnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
    const fs::path job = exe / kJobFileName;
    // A relative folder of the PATH (here one that holds an updater) is
    // never searched: it would depend on the current folder.
    updater(relative.path(), runnable);
    // The PATH holds, in order: a relative folder, an empty entry from the doubled colon, a folder
    // whose updater cannot run, and the folder with a runnable updater.
    const std::string path =
        fs::relative(relative.path()).string() + "::" + notRunnable.path().string() + ":" + onPath.path().string();

    // Nowhere: the one beside the configurator, which the launch reports missing.
    EXPECT_EQ(updaterLaunch(exe.path(), job, path.c_str()).program, exe / "Ethernet_Update");

    // The first runnable one of the PATH; the job file is then its argument.
    updater(notRunnable.path(), fs::perms::owner_read | fs::perms::owner_write);
    updater(onPath.path(), runnable);
    const UpdaterLaunch found = updaterLaunch(exe.path(), job, path.c_str());
    EXPECT_EQ(found.program, onPath / "Ethernet_Update");
    EXPECT_EQ(found.arguments, std::vector<std::string>{job.string()});

    // The one beside the configurator comes first.
    updater(exe.path(), runnable);
    const UpdaterLaunch beside = updaterLaunch(exe.path(), job, path.c_str());
    EXPECT_EQ(beside.program, exe / "Ethernet_Update");
    EXPECT_TRUE(beside.arguments.empty());
}

// Only a normal end gives no report. Not-found and not-started both name the program in quotes and
// say the device was not updated, and a start failure also carries the reason given. The searched
// text omits its first letter, so it matches either case at the start of the sentence.
TEST(LaunchReport, FailuresAreNeverSilent) {
    const UpdaterLaunch launch{"/opt/t/Ethernet_Update", {}};
    EXPECT_EQ(launchReport(LaunchOutcome::Ended, launch), std::nullopt);
    for (LaunchOutcome o : {LaunchOutcome::NotFound, LaunchOutcome::NotStarted}) {
        const std::optional<std::string> text = launchReport(o, launch, "Permission denied");
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("\"/opt/t/Ethernet_Update\""), std::string::npos) << *text;
        EXPECT_NE(text->find("he device has not been updated."), std::string::npos) << *text;
    }
    EXPECT_NE(launchReport(LaunchOutcome::NotStarted, launch, "Permission denied")->find("Permission denied"),
              std::string::npos);
    EXPECT_EQ(*launchReport(LaunchOutcome::StillRunning, launch),
              "The updater \"/opt/t/Ethernet_Update\" is still running after 150 s; this dialog shows its result when it "
              "ends.");
}

// The updater's message follows "Update done:" or "Update failed:". Without a message, the text
// comes from the exit code, or from the signal when a signal ended the updater.
TEST(UpdaterResultText, SaysWhatTheUpdaterSaid) {
    const auto result = [](bool success, int exitCode, int signal, const char* message) {
        UpdaterResult r;
        r.success = success;
        r.exitCode = exitCode;
        r.signal = signal;
        r.message = message;
        return updaterResultText(r);
    };
    EXPECT_EQ(result(true, 0, 0, "update complete: 2 operations"), "Update done: update complete: 2 operations");
    EXPECT_EQ(result(false, 1, 0, "the device at 127.0.0.1 does not answer"),
              "Update failed: the device at 127.0.0.1 does not answer");
    EXPECT_EQ(result(false, 3, 0, ""), "Update failed: the updater ended with exit code 3 and no message");
    EXPECT_EQ(result(false, -1, 9, ""), "Update failed: the updater was ended by signal 9");
    // The last message of a log: the last error line when it failed.
    EXPECT_EQ(updaterResult(1 << 8, "operation 1\nupdate failed\nerror: no answer\n").message, "no answer");
    EXPECT_EQ(updaterResult(0, "a\nupdate complete: 1 operation\nprogress window shown\n").message,
              "update complete: 1 operation");
    // An empty log with a nonzero exit still counts as a failure.
    EXPECT_FALSE(updaterResult(1 << 8, "").success);
    EXPECT_EQ(updaterResult(9, "x").signal, 9);
}

// Leading zeros go only from parts made of digits alone ("000" becomes "0"); an empty part, or one
// with a letter or a blank, is returned unchanged.
TEST(NormalisedAddress, LeadingZerosAreDropped) {
    EXPECT_EQ(normalisedAddress({"192", "168", "002", "205"}), (AddressParts{"192", "168", "2", "205"}));
    EXPECT_EQ(normalisedAddress({"000", "00", "0", "010"}), (AddressParts{"0", "0", "0", "10"}));
    EXPECT_EQ(normalisedAddress({"", "1a", " 7", "9"}), (AddressParts{"", "1a", " 7", "9"}));
}

namespace {

// Answers every request after `replyAfter`, or never; or refuses to send.
class InstantProbe : public EchoProbe {
public:
    // Answers replies to every send, Silent never replies, Refuses throws a plain Error from send,
    // and Unavailable throws ProbeUnavailable from send.
    enum Mode { Answers, Silent, Refuses, Unavailable } mode = Answers;
    // Counts send calls in every mode, including the ones that throw.
    int sent = 0;
    void send(const Ipv4Address&) override {
        ++sent;
        if (mode == Refuses) throw tessivor::Error("No route");
        if (mode == Unavailable) throw ProbeUnavailable("not allowed: net.ipv4.ping_group_range");
    }
    bool replied() override { return mode == Answers; }
};

struct Fixture : ::testing::Test {
    TempDir dir;
    std::string lastIp = "192.168.2.205";
    int updateOption = 0;
    bool readBack = true;
    // The state is declared after the three members it refers to, so they are already built when
    // it binds to them.
    BootState state{lastIp, updateOption, readBack};
    // The updater folder and the job file's folder are both the temporary folder, so the launch
    // counts as beside and takes no arguments; the MASTER folder starts with no firmware image.
    BootPaths paths{dir.path(), dir / kJobFileName, dir / "MASTER", dir / "PROJECTS" / "Plant"};
    ScriptedDialogs dialogs;
    BootDialog boot;

    // Runs the test of the address in the boxes to its end on a clock of
    // its own, 10 ms a step.
    void runTest(InstantProbe::Mode mode) {
        // The synthetic clock starts at its epoch, and a new probe in the chosen mode is made for
        // each test.
        auto now = ReachabilityTest::Clock::time_point{};
        boot.startTest(
            [mode] {
                auto p = std::make_unique<InstantProbe>();
                p->mode = mode;
                return p;
            },
            now);
        // step returns false once the test has ended; the cap of 1000 steps (10 s of test time)
        // bounds the loop, and the assertion catches a test still running after it.
        for (int i = 0; i < 1000 && boot.step(now); ++i) now += 10ms;
        ASSERT_FALSE(boot.testRunning());
    }
};

using BootDialogFlow = Fixture;

// show copies the remembered option and read-back flag into the dialog, and the address only when
// it splits.
TEST_F(BootDialogFlow, ShowTakesTheRememberedAddressWhenItSplits) {
    updateOption = 2;
    readBack = false;
    boot.show(state);
    EXPECT_EQ(boot.ip, (AddressParts{"192", "168", "2", "205"}));
    EXPECT_EQ(boot.option, 2);
    EXPECT_FALSE(boot.readBack);
    // An address that does not split, or an empty one, leaves the boxes.
    for (const char* text : {"192.168.2", "1.2.3.4.5", "1.2.3.999", ""}) {
        boot.ip = {"10", "1", "1", "9"};
        lastIp = text;
        boot.show(state);
        EXPECT_EQ(boot.ip, (AddressParts{"10", "1", "1", "9"})) << text;
    }
    // Leading zeros of a remembered address are dropped, not refused later.
    lastIp = "192.168.002.205";
    boot.show(state);
    EXPECT_EQ(boot.ip, (AddressParts{"192", "168", "2", "205"}));
}

// Without Sim48260.sim in the master folder, the option falls back to configuration only and a
// note says so. Choosing a firmware option anyway is refused before any test, and the refusal
// names the full expected path.
TEST_F(BootDialogFlow, MissingFirmwareImageIsSaidAndConfigurationChosen) {
    boot.show(state); // the remembered option: firmware and configuration
    boot.noteFirmware(paths.masterDir);
    EXPECT_EQ(boot.option, kConfigurationOnly);
    ASSERT_TRUE(boot.firmwareNote());
    EXPECT_EQ(*boot.firmwareNote(), "No firmware image: Sim48260.sim is missing");
    boot.ip = {"127", "0", "0", "1"};
    EXPECT_EQ(boot.refusalBeforeTest(paths), std::nullopt);
    boot.option = kFirmwareOnly; // chosen anyway
    EXPECT_EQ(boot.refusalBeforeTest(paths),
              "The firmware image \"" + (paths.masterDir / "Sim48260.sim").string() +
                  "\" is missing: choose Configuration, or put the firmware image there");

    // Once the image exists, the option stays firmware and configuration and no note is given.
    tessivor::test::writeFile(paths.masterDir / "Sim48260.sim", "firmware");
    boot.show(state);
    boot.noteFirmware(paths.masterDir);
    EXPECT_EQ(boot.option, kFirmwareAndConfiguration);
    EXPECT_FALSE(boot.firmwareNote());
    EXPECT_EQ(boot.refusalBeforeTest(paths), std::nullopt);
}

TEST_F(BootDialogFlow, AddressOfNoSingleDeviceIsRefusedBeforeAnythingIsSent) {
    boot.option = kConfigurationOnly;
    const struct {
        AddressParts ip;
        const char* text;
    } cases[] = {
        {{"0", "0", "0", "0"},
         "0.0.0.0 is not the address of one device (this network): enter the converter's own address"},
        {{"255", "255", "255", "255"}, "255.255.255.255 is not the address of one device (broadcast)"},
        {{"224", "0", "0", "001"}, "224.0.0.1 is not the address of one device (multicast)"},
        {{"250", "1", "1", "1"}, "250.1.1.1 is not the address of one device (reserved)"},
    };
    for (const auto& c : cases) {
        boot.ip = c.ip;
        const auto refusal = boot.refusalBeforeTest(paths);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->find(c.text), 0u) << *refusal;
    }
}

// After a successful test, finishUpdate stores the address, option and read-back flag through the
// state, writes the job XML built from boot.job, shows no dialog, and returns a launch of the
// updater beside the job file.
TEST_F(BootDialogFlow, SuccessStoresTheChoicesWritesTheJobAndNamesTheUpdater) {
    boot.show(state);
    boot.ip = {"127", "0", "0", "1"};
    boot.option = 1;
    boot.readBack = false;
    boot.BACnetType = 1;
    runTest(InstantProbe::Answers);
    const std::optional<UpdaterLaunch> launch = boot.finishUpdate(state, paths, dialogs);
    ASSERT_TRUE(launch);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(lastIp, "127.0.0.1");
    EXPECT_EQ(updateOption, 1);
    EXPECT_FALSE(readBack);
    EXPECT_EQ(tessivor::test::readFile(paths.jobFile), updateJobXml(boot.job(paths)));
    EXPECT_EQ(launch->program, dir / "Ethernet_Update");
    EXPECT_TRUE(launch->arguments.empty());
}

// Each failure (no reply, a send error, an address that does not parse, a probe that cannot be
// used) shows exactly one dialog and leaves the remembered choices and the job file untouched. An
// address with 256 or an empty part is only refused at finishUpdate, as "Error!!! Check the Ip
// Address".
TEST_F(BootDialogFlow, FailedTestChangesNothingAndSaysWhy) {
    struct Case {
        InstantProbe::Mode mode;
        AddressParts ip;
        ScriptedDialogs::Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {InstantProbe::Silent, {"127", "0", "0", "1"}, ScriptedDialogs::Kind::Warning, "Device Not Found!"},
        {InstantProbe::Refuses,
         {"127", "0", "0", "1"},
         ScriptedDialogs::Kind::Error,
         "No answer from 127.0.0.1 (No route)"},
        {InstantProbe::Answers,
         {"127", "0", "0", "256"},
         ScriptedDialogs::Kind::Error,
         "Error!!! Check the Ip Address"},
        {InstantProbe::Answers, {"127", "", "0", "1"}, ScriptedDialogs::Kind::Error, "Error!!! Check the Ip Address"},
        {InstantProbe::Unavailable,
         {"127", "0", "0", "1"},
         ScriptedDialogs::Kind::Error,
         "not allowed: net.ipv4.ping_group_range"},
    };
    for (const Case& c : cases) {
        // Clearing the recorded dialogs in each case makes the size check count only that case's
        // message.
        dialogs.shown.clear();
        boot.show(state);
        boot.ip = c.ip;
        boot.option = 2;
        boot.readBack = false;
        runTest(c.mode);
        EXPECT_FALSE(boot.finishUpdate(state, paths, dialogs));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, c.kind);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(lastIp, "192.168.2.205");
        EXPECT_EQ(updateOption, 0);
        EXPECT_TRUE(readBack);
        EXPECT_FALSE(fs::exists(paths.jobFile));
    }
}

// A factory that throws ProbeUnavailable ends the test at once; finishUpdate then shows that
// exception's text as the whole message.
TEST_F(BootDialogFlow, ProbeThatCannotBeOpenedIsExplained) {
    boot.ip = {"127", "0", "0", "1"};
    boot.startTest([]() -> std::unique_ptr<EchoProbe> { throw ProbeUnavailable("allow it with ping_group_range"); },
                   {});
    EXPECT_FALSE(boot.testRunning());
    EXPECT_FALSE(boot.finishUpdate(state, paths, dialogs));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "allow it with ping_group_range");
}

TEST_F(BootDialogFlow, JobThatCannotBeWrittenLaunchesNothing) {
    boot.ip = {"127", "0", "0", "1"};
    runTest(InstantProbe::Answers);
    // A symlink pointing at itself cannot be resolved, so writing the job file beneath it fails;
    // the error names the job file and no launch is returned.
    fs::create_symlink(dir / "loop", dir / "loop");
    paths.jobFile = dir / "loop" / kJobFileName;
    EXPECT_FALSE(boot.finishUpdate(state, paths, dialogs));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_NE(dialogs.shown[0].text.find(kJobFileName), std::string::npos);
}

} // namespace
