// The updater against the device simulator in one process, on 127.0.0.1
// with ports chosen by the system: the job options that the end-to-end tests
// do not reach, and devices that answer late or one block at a time.
#include "TempDir.hpp"
#include "update/DeviceSimulator.hpp"
#include "update/Updater.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace tessivor::update;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

struct Log : UpdateProgress {
    std::vector<std::string> lines;
    void message(const std::string& line) override { lines.push_back(line); }
    void operation(int, int, const std::string&, std::size_t) override {}
    void bytes(std::size_t, std::size_t) override {}
};

// A simulator serving on its own thread for the life of the object.
class RunningDevice {
public:
    explicit RunningDevice(SimulatorOptions o) {
        o.stateDir = state_.path();
        o.appPort = o.bootPort = o.bootPortSec = 0;
        o.maxSeconds = 30;
        sim_ = std::make_unique<DeviceSimulator>(o, [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            out_ += line + "\n";
        });
        sim_->open();
        thread_ = std::thread([this] { sim_->run(stop_); });
    }
    ~RunningDevice() { finish(); }
    std::string finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        const std::lock_guard lock(mutex_);
        return out_;
    }
    Job job(std::vector<JobOperation> ops) const {
        Job j;
        j.version = "1000";
        j.ipAddressDev = "127.0.0.1";
        j.ip = {127, 0, 0, 1};
        j.applicationPort = sim_->appPort();
        j.bootPort = sim_->bootPort();
        j.bootPortSec = sim_->bootPortSec();
        j.addressProtection = 0x07800;
        j.protections = kProtectionCodesIp;
        for (JobOperation& o : ops) {
            o.port = sim_->bootPort();
            o.portSec = sim_->bootPortSec();
        }
        j.operations = std::move(ops);
        return j;
    }
    const std::filesystem::path& state() const { return state_.path(); }

private:
    TempDir state_;
    std::unique_ptr<DeviceSimulator> sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string out_;
};

JobOperation operation(const std::filesystem::path& file, std::uint32_t start, std::uint8_t bank) {
    JobOperation o;
    o.file = file;
    o.startAddress = start;
    o.bankType = bank;
    o.readBack = true;
    return o;
}

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

TEST(Transfer, GoToBootInternalDataAndWholeBankErase) {
    TempDir files;
    writeFile(files / "a.bin", pattern(3000));
    writeFile(files / "b.bin", pattern(1500));
    RunningDevice device({});
    JobOperation a = operation(files / "a.bin", 0x07000, 2);
    a.goToBootBefore = true;
    a.writeInternalData = true;
    a.widAddress = 0x07810;
    a.widCommand = 2;
    a.widData = {0, 0, 0, 1};
    a.goToAppAfter = true; // the next operation needs a new session
    JobOperation b = operation(files / "b.bin", 0x20000, 2);
    b.eraseMemory = true; // removes a.bin's range of the same bank
    b.goToAppAfter = true;
    Log log;
    Updater updater(device.job({a, b}), {}, log);
    updater.run();
    const std::string out = device.finish();
    EXPECT_NE(out.find("the application restarted into the boot loader"), std::string::npos) << out;
    EXPECT_NE(out.find("internal data at 0x07810, command 0x02: 00 00 00 01"), std::string::npos) << out;
    EXPECT_NE(out.find("session 2: went to the application"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(device.state() / "bank1.bin"));
    EXPECT_EQ(readFile(device.state() / "bank2-0x20000.bin"), pattern(1500));
    EXPECT_EQ(updater.stats().bytesWritten, 4500u);
    EXPECT_EQ(updater.stats().bytesRead, 4500u);
}

struct Device {
    const char* name;
    int delayMs;
    std::uint8_t window;
    double loss;
};

class TransferTo : public ::testing::TestWithParam<Device> {};

TEST_P(TransferTo, EveryByteArrives) {
    const Device& d = GetParam();
    TempDir files;
    writeFile(files / "fw.bin", pattern(40 * 1024 + 17));
    SimulatorOptions o;
    o.delayMs = d.delayMs;
    o.window = d.window;
    o.loss = d.loss;
    o.seed = 99;
    RunningDevice device(o);
    JobOperation op = operation(files / "fw.bin", 0x8000, 1);
    op.goToAppAfter = true;
    Log log;
    Updater updater(device.job({op}), {}, log);
    updater.run();
    device.finish();
    EXPECT_EQ(readFile(device.state() / "firmware.bin"), pattern(40 * 1024 + 17));
    const std::string window = std::to_string(std::min<int>(d.window, 32)) + " blocks of 1024 bytes in flight";
    EXPECT_NE(log.lines.at(1).find(window), std::string::npos) << log.lines.at(1);
}

INSTANTIATE_TEST_SUITE_P(Update, TransferTo,
                         ::testing::Values(Device{"AnswersLate", 30, 32, 0}, Device{"OneBlockAtATime", 0, 1, 0},
                                           Device{"OneBlockAtATimeWithLoss", 0, 1, 0.2},
                                           Device{"LargeWindow", 0, 200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transfer, CancelStopsTheUpdate) {
    TempDir files;
    writeFile(files / "fw.bin", pattern(64 * 1024));
    SimulatorOptions o;
    o.delayMs = 50;
    RunningDevice device(o);
    Log log;
    Updater updater(device.job({operation(files / "fw.bin", 0x8000, 1)}), {}, log);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        updater.cancel();
    });
    try {
        updater.run();
        ADD_FAILURE() << "not cancelled";
    } catch (const UpdateFailed& e) {
        EXPECT_STREQ(e.what(), "cancelled by the user");
    }
    canceller.join();
}

} // namespace
