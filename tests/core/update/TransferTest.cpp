// The updater against the device simulator in one process, on 127.0.0.1
// with ports chosen by the system: the job options that the end-to-end tests
// do not reach, and devices that answer late or one block at a time.
#include "TempDir.hpp"
#include "common/Error.hpp"
#include "update/DeviceReader.hpp"
#include "update/DeviceSimulator.hpp"
#include "update/Updater.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace tessivor::update;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

// Keeps every progress message, so tests can check particular lines. The operation and byte
// counters are ignored.
struct Log : UpdateProgress {
    std::vector<std::string> lines;
    // Called on the updater's thread inside message(), so a test can act on a line while the run
    // is under way, for example to cancel it.
    std::function<void(const std::string&)> onMessage;
    void message(const std::string& line) override {
        lines.push_back(line);
        if (onMessage) onMessage(line);
    }
    void operation(int, int, const std::string&, std::size_t) override {}
    void bytes(std::size_t, std::size_t) override {}
};

// A simulator serving on its own thread for the life of the object.
class RunningDevice {
public:
    // An empty `state` gives the device a temporary folder that lives as long as the object. A
    // path given here lets a test prepare the folder first.
    explicit RunningDevice(SimulatorOptions o, const std::filesystem::path& state = {}) {
        o.stateDir = state.empty() ? state_.path() : state;
        stateDir_ = o.stateDir;
        // Port 0 on all three lets the system pick free ports. job() reads back the chosen ones.
        o.appPort = o.bootPort = o.bootPortSec = 0;
        // Limits how long the simulator may run if the stop flag is never set.
        o.maxSeconds = 30;
        // The simulator reports from its own thread, so each line is appended under the mutex that
        // finish() also takes.
        sim_ = std::make_unique<DeviceSimulator>(o, [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            out_ += line + "\n";
        });
        // open() runs before the thread starts, so the ports are bound and readable as soon as the
        // constructor returns, and open failures are thrown here.
        sim_->open();
        thread_ = std::thread([this] { sim_->run(stop_); });
    }
    // Stops and joins the serving thread even when a test ends early.
    ~RunningDevice() { finish(); }
    // Can be called more than once: after the first join the thread is no longer joinable, and the
    // collected output is returned again.
    std::string finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        const std::lock_guard lock(mutex_);
        return out_;
    }
    // Points the job at this simulator: loopback address, the ports the system chose, and the
    // protection codes and address the tests use.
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
            // Any port the caller set on an operation is replaced by the simulator's boot ports.
            o.port = sim_->bootPort();
            o.portSec = sim_->bootPortSec();
        }
        j.operations = std::move(ops);
        return j;
    }
    const std::filesystem::path& state() const { return stateDir_; }
    std::uint16_t bootPort() const { return sim_->bootPort(); }

private:
    TempDir state_;
    std::filesystem::path stateDir_;
    std::unique_ptr<DeviceSimulator> sim_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string out_;
};

// Every operation built here reads its data back after writing, so tests also check the read path.
JobOperation operation(const std::filesystem::path& file, std::uint32_t start, std::uint8_t bank) {
    JobOperation o;
    o.file = file;
    o.startAddress = start;
    o.bankType = bank;
    o.readBack = true;
    return o;
}

// Produces data that is not periodic. Byte i is i*7 plus i/251, truncated to a char, so the
// 256-byte cycle of i*7 is shifted every 251 bytes. For example, byte 1 is 7 and byte 251 is 1758
// mod 256, which is 222.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

// Two operations in bank 1: the first goes through boot entry and internal data, and the second,
// in a new session, erases the whole area before writing.
TEST(Transfer, GoToBootInternalDataAndWholeAreaErase) {
    TempDir files;
    writeFile(files / "a.bin", pattern(3000));
    writeFile(files / "b.bin", pattern(1500));
    RunningDevice device({});
    JobOperation a = operation(files / "a.bin", 0x08000, 1);
    a.goToBootBefore = true;
    a.writeInternalData = true;
    a.widAddress = 0x07810;
    a.widCommand = 2;
    a.widData = {0, 0, 0, 1};
    a.goToAppAfter = true; // the next operation needs a new session
    JobOperation b = operation(files / "b.bin", 0x20000, 1);
    b.eraseMemory = true; // removes a.bin's range of the same area
    b.goToAppAfter = true;
    Log log;
    Updater updater(device.job({a, b}), {}, log);
    updater.run();
    // finish() returns the simulator's full output, so the checks below run after the serving
    // thread has ended.
    const std::string out = device.finish();
    EXPECT_NE(out.find("the application restarted into the boot loader"), std::string::npos) << out;
    EXPECT_NE(out.find("internal data at 0x07810, command 0x02: 00 00 00 01"), std::string::npos) << out;
    EXPECT_NE(out.find("session 2: went to the application"), std::string::npos) << out;
    // The erase removed a.bin's range, so only b.bin's file remains in bank 1.
    EXPECT_FALSE(std::filesystem::exists(device.state() / "firmware.bin"));
    EXPECT_EQ(readFile(device.state() / "bank1-0x20000.bin"), pattern(1500));
    // 3000 + 1500 bytes written, and the same amount read back because every operation has
    // readBack set.
    EXPECT_EQ(updater.stats().bytesWritten, 4500u);
    EXPECT_EQ(updater.stats().bytesRead, 4500u);
}

// One simulated device behaviour: reply delay, how many blocks it takes at once, and the share of
// datagrams it drops.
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
    // Forty full 1024-byte blocks plus a 17-byte tail, so the last block is partial.
    writeFile(files / "fw.bin", pattern(40 * 1024 + 17));
    SimulatorOptions o;
    o.delayMs = d.delayMs;
    o.window = d.window;
    o.loss = d.loss;
    // A fixed seed makes the losses repeat from run to run.
    o.seed = 99;
    RunningDevice device(o);
    JobOperation op = operation(files / "fw.bin", 0x8000, 1);
    op.goToAppAfter = true;
    Log log;
    Updater updater(device.job({op}), {}, log);
    updater.run();
    device.finish();
    EXPECT_EQ(readFile(device.state() / "firmware.bin"), pattern(40 * 1024 + 17));
    // The second log line must state the window, which is capped at 32 blocks. The LargeWindow
    // device offers 200 and must be reported as 32.
    const std::string window = std::to_string(std::min<int>(d.window, 32)) + " blocks of 1024 bytes in flight";
    EXPECT_NE(log.lines.at(1).find(window), std::string::npos) << log.lines.at(1);
}

// The test names come from each device's name field.
INSTANTIATE_TEST_SUITE_P(Update, TransferTo,
                         ::testing::Values(Device{"AnswersLate", 30, 32, 0}, Device{"OneBlockAtATime", 0, 1, 0},
                                           Device{"OneBlockAtATimeWithLoss", 0, 1, 0.2},
                                           Device{"LargeWindow", 0, 200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 64 KiB transfer at 50 ms per reply is still running when the cancel comes, 120 ms in from
// another thread.
TEST(Transfer, CancelStopsTheUpdate) {
    TempDir files;
    writeFile(files / "fw.bin", pattern(64 * 1024));
    SimulatorOptions o;
    o.delayMs = 50;
    RunningDevice device(o);
    Log log;
    Updater updater(device.job({operation(files / "fw.bin", 0x8000, 1)}), {}, log);
    // Captures the updater by reference. cancel() is called while run() is blocked on this thread.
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

// The configuration pair of two builds: bank1 and bank2 of each.
struct Pair {
    std::string bank1, bank2;
};
// Two builds from different tags differ in both banks: bank1 is 2048 bytes of the tag, and bank2
// is the shared pattern with byte 100 set to the tag.
Pair pairOf(char tag) {
    std::string b1(2048, tag), b2 = pattern(60000);
    b2[100] = tag;
    return {b1, b2};
}

// Both banks are type 2 and are written in one session. Only the second operation returns to the
// application, because a session break between them is refused.
std::vector<JobOperation> configuration(const TempDir& files, const Pair& p) {
    writeFile(files / "bank1.bin", p.bank1);
    writeFile(files / "bank2.bin", p.bank2);
    JobOperation b1 = operation(files / "bank1.bin", 0x07000, 2);
    JobOperation b2 = operation(files / "bank2.bin", 0x80000, 2);
    b2.goToAppAfter = true;
    return {b1, b2};
}

// Runs three updates against one simulator: pair A in full, then pair B cancelled after bank1,
// then pair B in full.
TEST(Transfer, ThePairBecomesActiveOnlyWhenBothBanksAreCommitted) {
    RunningDevice device({});
    const Pair a = pairOf('A'), b = pairOf('B');
    {
        TempDir files;
        Log log;
        Updater(device.job(configuration(files, a)), {}, log).run();
        EXPECT_EQ(log.lines.back(), "  the device starts its application");
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                            "  configuration pair committed: the converter now uses the new bank1.bin and bank2.bin"),
                  log.lines.end());
    }
    // The device's state folder holds pair A after the first update.
    EXPECT_EQ(readFile(device.state() / "bank1.bin"), a.bank1);
    EXPECT_EQ(readFile(device.state() / "bank2.bin"), a.bank2);

    // The next update stops once bank1 is written, verified and read back:
    // the device keeps pair A, says so, and answers reads with it.
    {
        TempDir files;
        Log log;
        Updater updater(device.job(configuration(files, b)), {}, log);
        // Cancels on the first read-back confirmation, which in this job is bank1's, before bank2
        // is sent.
        log.onMessage = [&](const std::string& line) {
            if (line == "  read back, identical to the file") updater.cancel();
        };
        try {
            updater.run();
            ADD_FAILURE() << "not interrupted";
        } catch (const UpdateFailed& e) {
            EXPECT_STREQ(e.what(), "cancelled by the user; the converter keeps its previous configuration (the new "
                                   "bank1.bin and bank2.bin were not committed)");
        }
    }
    // A flag that is never set, passed as the cancel flag to the reads below.
    const std::atomic<bool> never{false};
    DeviceConfiguration read =
        readDeviceConfiguration({127, 0, 0, 1}, device.bootPort(), {kProtectionCodesIp}, {}, never);
    EXPECT_EQ(read.bank1, a.bank1);
    EXPECT_EQ(read.bank2, a.bank2);
    // The device still reports a committed pair, namely A, but marks that the latest update was
    // interrupted.
    EXPECT_EQ(read.state.pair, CommitState::Pair::Committed);
    EXPECT_TRUE(read.state.interrupted);
    EXPECT_EQ(readFile(device.state() / "bank1.bin"), a.bank1);
    // The commit record on disk agrees: interrupted, and bank1's mark is that of A's 2048-byte
    // bank1.
    const auto record = parseCommitRecord(readFile(device.state() / "commit.txt"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->interrupted);
    EXPECT_EQ(record->bank1, markOf(std::span(reinterpret_cast<const std::uint8_t*>(a.bank1.data()), 2048)));

    // The next update succeeds and clears the interruption.
    {
        TempDir files;
        Log log;
        Updater(device.job(configuration(files, b)), {}, log).run();
    }
    // The same device read again after B's full update: B's data, and the interruption cleared.
    read = readDeviceConfiguration({127, 0, 0, 1}, device.bootPort(), {kProtectionCodesIp}, {}, never);
    EXPECT_EQ(read.bank1, b.bank1);
    EXPECT_EQ(read.bank2, b.bank2);
    EXPECT_FALSE(read.state.interrupted);
    // The output covers all three runs, so it contains both the refusal from the cancelled run and
    // the report of its interruption.
    const std::string out = device.finish();
    EXPECT_NE(out.find("configuration pair NOT committed: bank1.bin was written in this session but never "
                       "committed; the converter keeps its previous pair"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("the latest update was interrupted before its commit"), std::string::npos) << out;
}

// Each of the three jobs is refused by the updater itself, and the device's output afterwards
// shows that none of them opened a session.
TEST(Transfer, AJobWithHalfAPairSendsNothing) {
    RunningDevice device({});
    TempDir files;
    std::vector<JobOperation> ops = configuration(files, pairOf('A'));
    Log log;
    // Returns the error text, or "success" if the run did not throw. All calls share one Log.
    const auto failure = [&](std::vector<JobOperation> job) {
        try {
            Updater(device.job(std::move(job)), {}, log).run();
        } catch (const UpdateFailed& e) {
            return std::string(e.what());
        }
        return std::string("success");
    };
    // Only bank1: a bank without its partner is refused.
    EXPECT_EQ(failure({ops[0]}), "operation 1 writes bank1.bin, but no operation writes bank2.bin: a converter takes "
                                 "its configuration only as a pair");
    // Going to the application after bank1 would split the pair across two sessions.
    std::vector<JobOperation> split = ops;
    split[0].goToAppAfter = true;
    EXPECT_NE(failure(split).find("operation 1 ends the device's session between the two banks"), std::string::npos);
    // 2049 bytes is one more than bank1's 2048-byte block.
    JobOperation tooBig = ops[0];
    writeFile(files / "big.bin", std::string(2049, 'x'));
    tooBig.file = files / "big.bin";
    EXPECT_NE(failure({tooBig, ops[1]}).find("(2049 bytes) does not fit the device's memory at 0x07000 of bank 2"),
              std::string::npos);
    // No "session" in the simulator's output means no request reached it.
    EXPECT_EQ(device.finish().find("session"), std::string::npos); // nothing reached the device
}

TEST(Transfer, TheSimulatorKeepsToTheMemoryMap) {
    RunningDevice device({});
    const std::atomic<bool> never{false};
    // Talks to the boot port directly, bypassing the updater, so that requests the updater would
    // refuse can be sent.
    DeviceLink link({127, 0, 0, 1}, {}, never);
    link.start();
    // A session must be open before the erase and commit requests below.
    link.openSession(device.bootPort(), kProtectionCodesIp, 0x07800, false);
    // Erase payload: bank, two zero bytes, start and length. The first payload byte of the answer
    // is the status.
    const auto erase = [&](std::uint8_t bank, std::uint32_t start, std::uint32_t length) {
        const Datagram d =
            link.request(Command::Erase, device.bootPort(),
                         PayloadWriter().u8(bank).u8(0).u8(0).u32(start).u32(length).take(), "erase", true);
        return static_cast<Status>(d.payload.at(0));
    };
    // 0x08000 + 0x78000 ends at 0x80000, so the whole area is accepted and one more byte is out of
    // range.
    EXPECT_EQ(erase(1, 0x08000, 0x78000), Status::Ok); // the whole firmware area
    EXPECT_EQ(erase(1, 0x08000, 0x78001), Status::OutOfRange);
    EXPECT_EQ(erase(2, 0x20000, 16), Status::OutOfRange);   // no memory there
    EXPECT_EQ(erase(2, 0x07000, 2049), Status::OutOfRange); // bank1.bin is one 2048-byte block
    EXPECT_EQ(erase(2, 0x80010, 16), Status::OutOfRange);   // bank2.bin starts at 0x80000
    EXPECT_EQ(erase(9, 0x08000, 16), Status::OutOfRange);
    // Erases at ever new addresses keep at most one range per area.
    for (std::uint32_t a = 0x08000; a < 0x08000 + 24 * 0x1000; a += 0x1000) EXPECT_EQ(erase(1, a, 0x1000), Status::Ok);
    // No commit without both banks written and verified.
    const Datagram commit = link.request(Command::Commit, device.bootPort(),
                                         PayloadWriter().u32(1).u32(2).u32(3).u32(4).take(), "commit", true);
    // Nothing has been written in this session, so any commit is refused as an incomplete pair,
    // whatever the four values are.
    EXPECT_EQ(static_cast<Status>(commit.payload.at(0)), Status::IncompletePair);
}

TEST(Transfer, BanksThatWereNeverCommittedAreSaidSo) {
    // A state folder holding a bank1.bin and a bank2.bin that no commit
    // joined (an older simulator's, or copied in by hand).
    TempDir state;
    // The banks are written before the simulator opens, so it finds them without a commit record.
    const Pair a = pairOf('A');
    writeFile(state / "bank1.bin", a.bank1);
    writeFile(state / "bank2.bin", a.bank2);
    // Uses the prepared folder instead of a temporary one.
    RunningDevice device({}, state.path());
    const std::atomic<bool> never{false};
    const DeviceConfiguration read =
        readDeviceConfiguration({127, 0, 0, 1}, device.bootPort(), {kProtectionCodesIp}, {}, never);
    EXPECT_EQ(read.state.pair, CommitState::Pair::NeverCommitted);
    EXPECT_EQ(read.bank1, a.bank1);
    // The folder alone, read without the device, shows the same single problem.
    const auto report = pairReport(state.path());
    ASSERT_TRUE(report);
    ASSERT_EQ(report->problems.size(), 1u);
    EXPECT_NE(report->problems[0].find("bank1.bin and bank2.bin were never committed as a pair"), std::string::npos);
    EXPECT_NE(device.finish().find("were never committed as a pair"), std::string::npos);
}

TEST(Transfer, StateFilesThatAreNoRegularFilesAreRefused) {
    // A FIFO in place of bank2.bin, and a symlink to /dev/zero in place of firmware.bin, must each
    // make open() fail.
    for (const char* kind : {"fifo", "zero"}) {
        TempDir state;
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo((state / "bank2.bin").c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", state / "firmware.bin");
        SimulatorOptions o;
        o.stateDir = state.path();
        o.appPort = o.bootPort = o.bootPortSec = 0;
        // No thread and no job: only open() is under test.
        DeviceSimulator sim(o, [](const std::string&) {});
        try {
            sim.open();
            ADD_FAILURE() << kind;
        } catch (const tessivor::Error& e) {
            EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
        }
    }
}

} // namespace
