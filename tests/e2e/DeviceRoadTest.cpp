// What is on the device, and what an interrupted update leaves there: the
// real programs (tessivor-cli, Ethernet_Update, tessivor-devsim) on
// 127.0.0.1 only, ports chosen by the simulator itself. Also: every program
// that reads a file from outside refuses a FIFO and a link to /dev/zero at
// once instead of hanging or reading until the memory runs out.
#include "BackgroundProgram.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

namespace {

using namespace tessivor::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The demo project lies two folders above the test data folder, under examples/demo; every
// DataFolder::demo call copies it.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";
const fs::path kEde = fs::path(TESSIVOR_TEST_DATA) / "ede" /
                      "big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv";

// A simulated converter on free loopback ports.
struct Device {
    // The simulator keeps its memory here (bank1.bin, bank2.bin), and the tests read those files
    // straight from this folder.
    fs::path state;
    // Owns the running simulator; its output() and stop() texts are streamed into failure messages
    // so a failed assertion shows what the simulator printed.
    std::unique_ptr<BackgroundProgram> program;
    // These stay 0 when the ready line does not match, which is why every test asserts boot > 0
    // before it talks to the device.
    int app = 0, boot = 0, sec = 0;

    explicit Device(const fs::path& stateDir, std::vector<std::string> extra = {}) : state(stateDir) {
        // Port "0" for all three ports lets the simulator choose free ones; it reports them on its
        // ready line.
        std::vector<std::string> args = {"--state", state.string(),    "--app-port", "0",          "--boot-port",
                                         "0",       "--boot-port-sec", "0",          "--max-time", "120"};
        // Extra options go after the defaults, e.g. {"--delay", "3"} in the kill test.
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<BackgroundProgram>("tessivor-devsim", args);
        // Blocks for at most 10 seconds until a line starting with "ready " appears.
        const std::string ready = program->waitForLine("ready ", std::chrono::seconds(10));
        std::smatch m;
        // regex_match needs the whole line to match, so a different address or a missing port
        // leaves all three ports at 0.
        if (std::regex_match(ready, m,
                             std::regex("ready address=127.0.0.1 app_port=(\\d+) boot_port=(\\d+) "
                                        "boot_port_sec=(\\d+)")))
            app = std::stoi(m[1]), boot = std::stoi(m[2]), sec = std::stoi(m[3]);
    }
    // Only the boot port goes on the command line; the tessivor-cli commands below reach the
    // device through it alone.
    std::vector<std::string> at() const { return {"--device", "127.0.0.1", "--port", std::to_string(boot)}; }
};

// A data folder as the configurator keeps it: PROJECTS/<name> per project.
struct DataFolder {
    TempDir dir;
    // Projects live under PROJECTS/<name> so that the paths the job names keep that layout.
    fs::path project(const std::string& name) const { return dir / ("PROJECTS/" + name); }
    // The demo project, with `from` replaced by `to` in ParGen.xml, built.
    fs::path demo(const std::string& name, const std::string& from = {}, const std::string& to = {}) {
        const fs::path p = project(name);
        fs::create_directories(p);
        fs::copy(kDemo, p, fs::copy_options::recursive);
        // An empty `from` means the demo is used unchanged.
        if (!from.empty()) {
            std::string parGen = readFile(p / "ParGen.xml");
            // Only the first occurrence is replaced, and `from` must occur: find would give npos
            // and replace would then throw std::out_of_range.
            parGen.replace(parGen.find(from), from.size(), to);
            writeFile(p / "ParGen.xml", parGen);
        }
        // The build writes bin/bank1.bin and bin/bank2.bin, which the job names and the tests
        // compare against. EXPECT lets the caller go on, so a failed build shows up later as
        // missing or different banks.
        EXPECT_EQ(runProgram("tessivor-cli", {"build", p.string()}).exitCode, 0);
        return p;
    }
    // The job the update dialog writes for option Configuration.
    fs::path job(const Device& d, const std::string& name) const {
        std::string ops;
        // Two operations in a fixed order, bank1 first; the error messages below call bank2
        // "Operation 2".
        for (const char* bank : {"bank1", "bank2"}) {
            // Only bank2 gets start address 0x80000 and Ope_GoToApp_After 1, so the device goes to
            // the application once, after the whole pair. bank1 gets 0x07000 and 0.
            const bool last = std::string(bank) == "bank2";
            ops += std::string("<Operation><Ope_Protection_Enabled></Ope_Protection_Enabled>") +
                   "<Ope_GoToBoot_Before>0</Ope_GoToBoot_Before><Ope_GoToApp_Before>0</Ope_GoToApp_Before>"
                   "<Ope_IP_Address></Ope_IP_Address><Ope_Port>" +
                   std::to_string(d.boot) + "</Ope_Port><Ope_Port_Sec>" + std::to_string(d.sec) +
                   "</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>" +
                   (project(name) / "bin" / (std::string(bank) + ".bin")).string() +
                   "</Ope_FileName><Ope_Start_Address>" + (last ? "0x80000" : "0x07000") +
                   "</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type><Ope_Bank_Type>2</Ope_Bank_Type>"
                   "<Ope_Read_Back>1</Ope_Read_Back><Ope_Write_CSS>0</Ope_Write_CSS>"
                   "<Ope_Address_CSS>0x07A00</Ope_Address_CSS><Ope_Command_CSS>0x02</Ope_Command_CSS>"
                   "<Ope_Write_Internal_Data>0</Ope_Write_Internal_Data><Ope_WID_Address>0x07810</Ope_WID_Address>"
                   "<Ope_WID_Command>0x02</Ope_WID_Command><Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>"
                   "<Ope_GoToApp_After>" +
                   (last ? "1" : "0") + "</Ope_GoToApp_After></Operation>";
        }
        // Every call writes the same file at the data folder's root, so each job replaces the one
        // before.
        const fs::path file = dir / "Ethernet_Update.xml";
        // The header carries the device's application, boot and secure boot ports, so a job only
        // fits the simulator it was written for.
        writeFile(file, "<Ethernet_Update><Version>1000</Version><Title>Nalvor - RM48260 Ethernet Update</Title>"
                        "<IP_Address_Dev>127.0.0.1</IP_Address_Dev><Application_Port>" +
                            std::to_string(d.app) + "</Application_Port><Boot_Port>" + std::to_string(d.boot) +
                            "</Boot_Port><Boot_Port_Sec>" + std::to_string(d.sec) +
                            "</Boot_Port_Sec><Address_Protection>0x07800</Address_Protection><Protections>"
                            "<Protection>0x4A1</Protection><Protection>0x4A2</Protection>"
                            "<Protection>0x4A3</Protection></Protections><Operations>" +
                            ops + "</Operations></Ethernet_Update>");
        return file;
    }
};

// Returns a copy of `a` with `b` appended; used to add Device::at() to a command's own arguments.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DeviceDiff, TellsWhatTheDeviceHolds) {
    DataFolder data;
    const fs::path a = data.demo("a");
    // b differs from a only in the MQTT server port (8883 to 8884), so exactly one difference is
    // expected against a device holding a.
    const fs::path b = data.demo("b", "<MQTT_Server_Port>8883<", "<MQTT_Server_Port>8884<");
    TempDir state;
    Device device(state.path());
    // ASSERT stops the test here, so no command is ever sent to port 0.
    ASSERT_GT(device.boot, 0) << device.program->output();

    // Nothing on the device yet: every field of the project is new.
    auto r = runProgram("tessivor-cli", with({"device-diff", a.string()}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(": no configuration pair\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("+ parameters.IP_Address: 192.168.10.60\n"), std::string::npos) << r.out;

    // After this update the device holds a committed pair built from project a.
    ASSERT_EQ(runProgram("Ethernet_Update", {data.job(device, "a").string(), "--console"}).exitCode, 0);
    r = runProgram("tessivor-cli", with({"device-diff", a.string()}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole output is compared, so the sizes and CRC-32 values are those of the demo build;
    // changing the demo changes this text.
    EXPECT_EQ(r.out, "device 127.0.0.1 port " + std::to_string(device.boot) +
                         ": committed pair (bank1.bin 2048 bytes, CRC-32 0x3C1AA1CE; bank2.bin 50777 bytes, CRC-32 "
                         "0x3C96F9C6)\nthe device holds this project's image\n");

    r = runProgram("tessivor-cli", with({"device-diff", b.string()}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The difference line and the count line must be adjacent.
    EXPECT_NE(r.out.find("\n~ mqtt.Server_Port: 8883 -> 8884\n1 difference\n"), std::string::npos) << r.out;
    r = runProgram("tessivor-cli", with({"device-diff", b.string(), "--json"}, device.at()));
    EXPECT_NE(r.out.find("\"commit\": {\"pair\": \"committed\", \"last_update_interrupted\": false}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"field\": \"mqtt.Server_Port\", \"device\": 8883, \"project\": 8884}"), std::string::npos)
        << r.out;
    // Parsing the whole output checks that --json prints nothing besides one JSON document.
    EXPECT_EQ(nlohmann::json::parse(r.out).at("differences").size(), 1u) << r.out;

    // Texts that need escaping, from the device and the project alike, read
    // back by a JSON parser as they are.
    const fs::path c = data.demo("c", "<MQTT_Client_ID>tessivor-demo-01<", "<MQTT_Client_ID>id&quot;b\\c&#1;\xC3\xA4<");
    r = runProgram("tessivor-cli", with({"device-diff", c.string(), "--json"}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The flag makes the test fail if the field is missing altogether, not just if its values are
    // wrong.
    bool clientIdDiffers = false;
    const nlohmann::json comparison = nlohmann::json::parse(r.out);
    for (const nlohmann::json& d : comparison.at("differences"))
        if (d.at("field") == "mqtt.ClientID") {
            clientIdDiffers = true;
            EXPECT_EQ(d.at("device"), "tessivor-demo-01");
            // The project value is the XML text after unescaping: the reference becomes byte 0x01
            // and the other bytes pass through unchanged.
            EXPECT_EQ(d.at("project"), "id\"b\\c\x01\xC3\xA4");
        }
    EXPECT_TRUE(clientIdDiffers) << r.out;

    // pull saves what the device holds; inspect reads it as the device's memory.
    TempDir pulled;
    r = runProgram("tessivor-cli", with({"pull", pulled.path().string()}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("(BACnet/IP): committed pair"), std::string::npos) << r.out;
    // pull writes the device's banks byte for byte, equal to a's build.
    EXPECT_EQ(readFile(pulled / "bank1.bin"), readFile(a / "bin/bank1.bin"));
    EXPECT_EQ(readFile(pulled / "bank2.bin"), readFile(a / "bin/bank2.bin"));
    r = runProgram("tessivor-cli", {"inspect", pulled.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("device: committed pair"), std::string::npos) << r.out;

    // Wrong usage never reaches any device.
    EXPECT_EQ(runProgram("tessivor-cli", {"device-diff", a.string()}).exitCode, 2);
    // A multicast address is refused, as is a dotted address with a zero-padded octet on the next
    // line.
    EXPECT_EQ(runProgram("tessivor-cli", {"device-diff", a.string(), "--device", "224.0.0.1"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"device-diff", a.string(), "--device", "192.168.002.1"}).exitCode, 2);
    // Port 0 is refused as well, so no program ever sends to it.
    EXPECT_EQ(
        runProgram("tessivor-cli", {"pull", pulled.path().string(), "--device", "127.0.0.1", "--port", "0"}).exitCode,
        2);
}

TEST(DeviceDiff, APairThatWasNeverCommittedIsNamed) {
    DataFolder data;
    const fs::path a = data.demo("a");
    const fs::path b = data.demo("b", "<MQTT_Server_Port>8883<", "<MQTT_Server_Port>8884<");
    // bank1 of one build beside bank2 of another, with no commit joining
    // them (the memory of an older simulator, or files copied in).
    TempDir state;
    // The state folder is filled before the simulator starts: bank1 of a and bank2 of b.
    fs::copy_file(a / "bin/bank1.bin", state / "bank1.bin");
    fs::copy_file(b / "bin/bank2.bin", state / "bank2.bin");
    auto r = runProgram("tessivor-cli", {"inspect", state.path().string()});
    // Before any simulator has run on the folder, inspect exits 0.
    EXPECT_EQ(r.exitCode, 0) << "no commit record yet: not a device's memory";
    Device device(state.path());
    ASSERT_GT(device.boot, 0) << device.program->output();
    r = runProgram("tessivor-cli", with({"device-diff", a.string()}, device.at()));
    // Exit code 1: the diff reports the unjoined pair instead of comparing fields.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find(": a bank1.bin and bank2.bin that were never committed as a pair\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("error: the device's bank1.bin and bank2.bin were never committed as a pair"),
              std::string::npos)
        << r.err;
    // The same two files now make inspect fail with exit code 1, where it exited 0 before the
    // simulator ran on the folder.
    r = runProgram("tessivor-cli", {"inspect", state.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: bank1.bin and bank2.bin were never committed as a pair"), std::string::npos) << r.err;
    // An update commits a pair again.
    ASSERT_EQ(runProgram("Ethernet_Update", {data.job(device, "a").string(), "--console"}).exitCode, 0);
    // After the update the pair is committed, and the diff is clean again.
    r = runProgram("tessivor-cli", with({"device-diff", a.string()}, device.at()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("the device holds this project's image"), std::string::npos) << r.out;
}

// Starts the updater; returns its process id.
pid_t startUpdater(const fs::path& job, const fs::path& log) {
    // The updater is spawned directly from the build's binary folder rather than through
    // runProgram, so the test holds its pid and can kill it at any moment.
    const std::string exe = (fs::path(TESSIVOR_BIN_DIR) / "Ethernet_Update").string();
    // `store` keeps the strings alive while argv points into them.
    std::vector<std::string> store{exe, job.string(), "--console"};
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The updater's stdout goes to the log file, which is created or truncated.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // stderr is then made a copy of stdout, so both streams land in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // The child gets this process's environment; the call returns as soon as the child is started,
    // without waiting for it.
    posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    // The file actions can be destroyed right after the spawn.
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(Update, KilledAtAnyMomentNeverLeavesAMixedPair) {
    // A handful of runs here; TESSIVOR_KILL_RUNS=200 runs many more by hand.
    const char* env = std::getenv("TESSIVOR_KILL_RUNS");
    // At least one run; a value atoi cannot read gives 0 and so 1 run.
    const int runs = env ? std::max(1, std::atoi(env)) : 4;
    DataFolder data;
    const fs::path projects[2] = {data.demo("a"), data.demo("b", "<MQTT_Server_Port>8883<", "<MQTT_Server_Port>8884<")};
    // banks[project][bank] are the exact bytes each build produced, for telling the old pair from
    // the new one.
    const std::string banks[2][2] = {
        {readFile(projects[0] / "bin/bank1.bin"), readFile(projects[0] / "bin/bank2.bin")},
        {readFile(projects[1] / "bin/bank1.bin"), readFile(projects[1] / "bin/bank2.bin")}};
    TempDir state;
    // Late answers stretch a transfer to a few hundred milliseconds.
    Device device(state.path(), {"--delay", "3"});
    ASSERT_GT(device.boot, 0) << device.program->output();
    // The first update runs to the end, so the device starts out holding a's committed pair
    // (current = 0).
    ASSERT_EQ(runProgram("Ethernet_Update", {data.job(device, "a").string(), "--console"}).exitCode, 0);
    // A fresh seed every run; the trace below records the delay chosen, so a failing run can be
    // told apart.
    std::mt19937 rng(std::random_device{}());
    // `current` is the project the device holds; `keptOld` counts runs where the kill left the old
    // pair.
    int current = 0, keptOld = 0;
    for (int run = 0; run < runs; ++run) {
        // The target alternates between the two projects: 1, 0, 1, ...
        const int target = 1 - current;
        // The kill falls anywhere from 0 to 400 ms after the start, inclusive, within the
        // stretched transfer.
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng));
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay.count()) + " ms");
        const pid_t pid = startUpdater(data.job(device, target ? "b" : "a"), data.dir / "updater.log");
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        // waitpid reaps the killed updater, so it is surely gone before the device is read.
        int status = 0;
        ::waitpid(pid, &status, 0);

        // The device holds one whole pair, committed: the old one, or the
        // new one when the commit came before the kill.
        TempDir pulled;
        // pull asks the simulator itself; the state folder is checked separately below.
        auto r = runProgram("tessivor-cli", with({"pull", pulled.path().string()}, device.at()));
        // On failure, stop() adds the simulator's output to the message; ASSERT ends the test,
        // since later runs depend on this one.
        ASSERT_EQ(r.exitCode, 0) << r.err << device.program->stop();
        EXPECT_NE(r.out.find(": committed pair"), std::string::npos) << r.out;
        const std::string b1 = readFile(pulled / "bank1.bin"), b2 = readFile(pulled / "bank2.bin");
        // The two projects' banks differ, so at most one of isOld and isNew can hold.
        const bool isOld = b1 == banks[current][0] && b2 == banks[current][1];
        const bool isNew = b1 == banks[target][0] && b2 == banks[target][1];
        EXPECT_TRUE(isOld || isNew) << "a mixed pair";
        // Counts only runs that kept the old pair, for the summary line.
        keptOld += isOld && !isNew;
        // The state folder shows the same, and inspect calls it committed.
        EXPECT_EQ(readFile(state / "bank1.bin"), b1);
        EXPECT_EQ(readFile(state / "bank2.bin"), b2);
        EXPECT_EQ(runProgram("tessivor-cli", {"inspect", state.path().string()}).exitCode, 0);

        // The next update succeeds.
        r = runProgram("Ethernet_Update", {data.job(device, target ? "b" : "a").string(), "--console"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err << device.program->stop();
        r = runProgram("tessivor-cli", with({"device-diff", projects[target].string()}, device.at()));
        EXPECT_NE(r.out.find("the device holds this project's image"), std::string::npos) << r.out;
        // The device now holds the target, so the next run goes back to the other project.
        current = target;
        device.program->drain();
    }
    // The summary shows whether the kills hit both sides of the commit.
    std::cout << runs << " updates killed: " << keptOld << " left the old pair, " << runs - keptOld
              << " had committed the new one\n";
}

// A FIFO or a link to /dev/zero where a program reads a file from outside.
enum class Trap { Fifo, Zero };

void lay(Trap trap, const fs::path& file) {
    // Parent folders are created because some paths, e.g. other/state, do not exist yet.
    fs::create_directories(file.parent_path());
    // Any real file is removed first: mkfifo and create_symlink both fail on an existing path.
    fs::remove(file);
    // An ASSERT inside a void function only returns from lay; the calling test goes on.
    if (trap == Trap::Fifo)
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else
        fs::create_symlink("/dev/zero", file);
}

TEST(Readers, RefuseFifoAndDeviceAtOnce) {
    for (Trap trap : {Trap::Fifo, Trap::Zero}) {
        // The error text each program must print for this kind of file.
        const std::string kind = trap == Trap::Fifo ? "it is a FIFO (named pipe), not a regular file"
                                                    : "it is a character device, not a regular file";
        // A fresh data folder for each kind of trap, so the second pass starts from unchanged
        // files.
        DataFolder data;
        const fs::path demo = data.demo("demo");
        struct Case {
            std::string what;
            fs::path file; // what becomes the trap
            std::string program;
            std::vector<std::string> args;
        };
        // `other` gets a copy of the demo's bin files, as the second folder for diff and as a
        // place for files that do not exist yet.
        TempDir other;
        fs::copy(demo / "bin", other.path(), fs::copy_options::recursive);
        // Each case names the file to turn into a trap and the command line that reads it.
        const std::vector<Case> cases = {
            {"inspect", demo / "bin/bank1.bin", "tessivor-cli", {"inspect", demo.string()}},
            {"diff", other / "bank2.bin", "tessivor-cli", {"diff", demo.string(), other.path().string()}},
            {"import-ede",
             other / "device.csv",
             "tessivor-cli",
             {"import-ede", demo.string(), (other / "device.csv").string(), "--device", "10.0.0.5"}},
            {"check", demo / "MQTT_Set_Topic.xml", "tessivor-cli", {"check", demo.string()}},
            {"job file", other / "job.xml", "Ethernet_Update", {(other / "job.xml").string(), "--console"}},
            {"simulator memory",
             other / "state/bank2.bin",
             "tessivor-devsim",
             {"--state", (other / "state").string(), "--app-port", "0", "--boot-port", "0", "--boot-port-sec", "0",
              "--max-time", "5"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what + (trap == Trap::Fifo ? ", FIFO" : ", /dev/zero"));
            // The file's content is saved so it can be put back after the case.
            const std::string before = fs::exists(c.file) ? readFile(c.file) : std::string();
            lay(trap, c.file);
            const auto start = Clock::now();
            const auto r = runProgram(c.program, c.args);
            // A program that blocked on the FIFO, or kept reading the endless device, would go
            // past 5 seconds.
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
            EXPECT_NE(r.exitCode, 0) << r.out << r.err;
            // stdout and stderr are searched together, since a program may print the reason on
            // either.
            EXPECT_NE((r.out + r.err).find(kind), std::string::npos) << r.out << r.err;
            fs::remove(c.file);
            // Only files that existed with content before are written back; the others stay
            // removed.
            if (!before.empty()) writeFile(c.file, before);
        }
        // A file the job names: the updater reads every file before it sends
        // (and a link to /dev/zero already leads out of the project).
        Device device(other / "device");
        ASSERT_GT(device.boot, 0);
        // The job built below names demo/bin/bank2.bin as operation 2.
        lay(trap, demo / "bin/bank2.bin");
        const auto r = runProgram("Ethernet_Update", {data.job(device, "demo").string(), "--console"});
        EXPECT_EQ(r.exitCode, 1);
        // The two traps fail differently: the FIFO is refused when it is read, while the link is
        // refused as a path an update does not send.
        const std::string reason =
            trap == Trap::Fifo
                ? "error: operation 2: Ope_FileName: Cannot read \"" + (demo / "bin/bank2.bin").string() + "\": " + kind
                : "Operation 2: Ope_FileName \"" + (demo / "bin/bank2.bin").string() +
                      "\" is not a file an update sends";
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        // The simulator's output holds no "session", so the updater refused before it sent
        // anything.
        EXPECT_EQ(device.program->stop().find("session"), std::string::npos); // nothing was sent
    }
}

} // namespace
