// The updater against devices that misbehave (a scripted boot loader on
// 127.0.0.1): it reports success only when the device confirmed that it
// holds exactly the file, gives a slow device its time, and says why
// answers that arrive cannot be used.
#include "ScriptedDevice.hpp"
#include "TempDir.hpp"
#include "update/Updater.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::update;
using namespace std::chrono_literals;
using tessivor::test::DeviceScript;
using tessivor::test::ScriptedDevice;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

struct Quiet : UpdateProgress {
    void message(const std::string&) override {}
    void operation(int, int, const std::string&, std::size_t) override {}
    void bytes(std::size_t, std::size_t) override {}
};

// One firmware operation to the scripted device.
Job jobFor(const ScriptedDevice& device, const std::filesystem::path& file, bool readBack = false) {
    Job j;
    j.version = "1000";
    j.ipAddressDev = "127.0.0.1";
    j.ip = {127, 0, 0, 1};
    j.applicationPort = j.bootPort = j.bootPortSec = device.port();
    j.protections = kProtectionCodesIp;
    JobOperation o;
    o.port = o.portSec = device.port();
    o.file = file;
    o.startAddress = 0x08000;
    o.bankType = 1;
    o.readBack = readBack;
    o.goToAppAfter = true;
    j.operations = {o};
    return j;
}

// Time-outs a tenth of the real ones, so that a slow device costs the test
// about a second, not twelve.
UpdaterOptions quick() {
    UpdaterOptions o;
    o.maxTimeout = 100ms;
    o.commandPatience = 1500ms;
    return o;
}

std::string failureOf(const DeviceScript& script, const UpdaterOptions& options = quick()) {
    TempDir dir;
    writeFile(dir / "fw.bin", std::string(5000, 'x'));
    ScriptedDevice device(script);
    Quiet quiet;
    Updater updater(jobFor(device, dir / "fw.bin"), options, quiet);
    try {
        updater.run();
    } catch (const UpdateFailed& e) {
        return e.what();
    }
    return "success";
}

TEST(HostileDevice, NoSuccessWithoutTheDevicesConfirmation) {
    const struct {
        const char* what;
        DeviceScript script;
        const char* failure;
    } cases[] = {
        {"lying VERIFY", {.lyingVerify = true}, "operation 1 (fw.bin), CRC check: the device reports CRC-32 0x"},
        {"VERIFY without a CRC",
         {.verifyWithoutCrc = true},
         "operation 1 (fw.bin), CRC check: the device's answer carries no CRC-32, so nothing confirms that it holds "
         "the file"},
        {"truncated answers", {.truncated = true}, "the device at 127.0.0.1 answers on port "},
        {"another protocol version", {.version = 1}, "speak protocol version 1 (this program speaks version 2)"},
        {"another session", {.otherSession = true}, "belong to another session"},
    };
    for (const auto& c : cases) {
        const std::string failure = failureOf(c.script);
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
    }
    EXPECT_NE(failureOf({.truncated = true}).find("none of its answers can be used"), std::string::npos);
    EXPECT_NE(failureOf({.lyingVerify = true}).find(", the file has 0x"), std::string::npos);
}

TEST(HostileDevice, DuplicatedAnswersDoNoHarm) { EXPECT_EQ(failureOf({.duplicated = true}), "success"); }

TEST(HostileDevice, SlowEraseGetsItsTime) {
    // The erase takes longer than the resends alone would wait (17 sends
    // with the back-off capped at 100 ms last about 1.1 s)...
    EXPECT_EQ(failureOf({.eraseTime = 1200ms}), "success");
    // ...but a device that never answers is given up after the patience.
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = failureOf({.eraseNeverAnswered = true});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(failure.find("the device stopped answering during operation 1 (fw.bin), erase"), std::string::npos)
        << failure;
    EXPECT_GE(waited, 1500ms);
    EXPECT_LT(waited, 4s);
    // The real updater waits as long as the protocol promises a slow command.
    EXPECT_GE(UpdaterOptions{}.commandPatience, 12s);
}

} // namespace
