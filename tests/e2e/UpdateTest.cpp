// The road from a project into a simulated converter: tessivor-cli builds
// the image, Ethernet_Update transfers it, tessivor-devsim receives it. All
// traffic stays on 127.0.0.1; every simulator is stopped by its test.
#include "BackgroundProgram.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"
#include "update/Protocol.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <regex>

namespace {

using namespace tessivor::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The same demo project as in the other end-to-end tests; every Workspace copies it.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Ports come in the ready line's order: application, boot, secure boot.
struct Ports {
    int app = 0, boot = 0, sec = 0;
};

// A simulator on free loopback ports; its ports come from its ready line.
struct Simulator {
    // Each Simulator owns its state folder; the tests read sim.state / "bank1.bin" and so on from
    // it.
    TempDir state;
    std::unique_ptr<BackgroundProgram> program;
    Ports ports;

    explicit Simulator(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "--state", state.path().string(), "--bind", "127.0.0.1",  "--app-port", "0", "--boot-port",
            "0",       "--boot-port-sec",     "0",      "--max-time", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<BackgroundProgram>("tessivor-devsim", args);
        // Ports stay {0, 0, 0} if no matching ready line comes within 10 seconds; the tests assert
        // boot > 0.
        const std::string ready = program->waitForLine("ready ", std::chrono::seconds(10));
        std::smatch m;
        if (std::regex_match(ready, m,
                             std::regex("ready address=127.0.0.1 app_port=(\\d+) boot_port=(\\d+) "
                                        "boot_port_sec=(\\d+)"))) {
            ports = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
        }
    }
    // Stops the simulator and returns its output, which the tests search for session messages.
    std::string stop() { return program->stop(); }
};

struct Op {
    fs::path file;
    // The start address and the bank type are written into the job as given, e.g. "0x07000" and
    // "2".
    const char* start;
    const char* bank;
    bool readBack = true;
    bool goToAppAfter = false;
    bool writeCss = false;
};

// Formats a protection code as 0x plus at least three uppercase hex digits, e.g. 0x4A1. The 8-byte
// buffer holds "0x" plus the four digits of any 16-bit value and the terminator.
std::string code(std::uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%03X", v);
    return buf;
}

// A job as the update dialog writes it.
std::string jobXml(const Ports& p, const std::vector<Op>& ops, const tessivor::update::ProtectionCodes& codes,
                   const std::string& ip = "127.0.0.1") {
    // Writes the job with a declaration and indentation; codes[0..2] become the three Protection
    // elements.
    std::string x = "<?xml version=\"1.0\"?>\n<Ethernet_Update>\n  <Version>1000</Version>\n"
                    "  <Title>Nalvor - RM48260 Ethernet Update</Title>\n  <IP_Address_Dev>" +
                    ip + "</IP_Address_Dev>\n  <Application_Port>" + std::to_string(p.app) +
                    "</Application_Port>\n  <Boot_Port>" + std::to_string(p.boot) + "</Boot_Port>\n  <Boot_Port_Sec>" +
                    std::to_string(p.sec) + "</Boot_Port_Sec>\n  <Address_Protection>0x07800</Address_Protection>\n" +
                    "  <Protections><Protection>" + code(codes[0]) + "</Protection><Protection>" + code(codes[1]) +
                    "</Protection><Protection>" + code(codes[2]) + "</Protection></Protections>\n  <Operations>\n";
    // One Operation per Op, in order; Ope_IP_Address stays empty unless a test edits the text.
    for (const Op& o : ops) {
        x += "    "
             "<Operation><Ope_Protection_Enabled></Ope_Protection_Enabled><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
             "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address></Ope_IP_Address><Ope_Port>" +
             std::to_string(p.boot) + "</Ope_Port><Ope_Port_Sec>" + std::to_string(p.sec) +
             "</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>" + o.file.string() +
             "</Ope_FileName><Ope_Start_Address>" + o.start +
             "</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
             "<Ope_Bank_Type>" +
             o.bank + "</Ope_Bank_Type><Ope_Read_Back>" + (o.readBack ? "1" : "0") + "</Ope_Read_Back><Ope_Write_CSS>" +
             (o.writeCss ? "1" : "0") +
             "</Ope_Write_CSS><Ope_Address_CSS>0x07A00</Ope_Address_CSS><Ope_Command_CSS>0x02</Ope_Command_CSS>"
             "<Ope_Write_Internal_Data>0</Ope_Write_Internal_Data><Ope_WID_Address>0x07810</Ope_WID_Address>"
             "<Ope_WID_Command>0x02</Ope_WID_Command><Ope_WID_Data>0x00, 0x00, 0x00, 0x01</Ope_WID_Data>"
             "<Ope_GoToApp_After>" +
             (o.goToAppAfter ? "1" : "0") + "</Ope_GoToApp_After></Operation>\n";
    }
    // Each call returns a new text; nothing is written to disk here.
    return x + "  </Operations>\n</Ethernet_Update>\n";
}

// The demo project, built, and a firmware stand-in of `firmwareBytes`.
struct Workspace {
    TempDir dir;
    fs::path project, firmware;
    // The firmware file is 64 KiB unless a size is given.
    explicit Workspace(std::size_t firmwareBytes = 64 * 1024) {
        // The project sits under PROJECTS/demo, beside MASTER, as in a data folder.
        project = dir / "PROJECTS/demo";
        fs::create_directories(project);
        fs::copy(kDemo, project, fs::copy_options::recursive);
        EXPECT_EQ(runProgram("tessivor-cli", {"build", project.string()}).exitCode, 0);
        firmware = dir / "MASTER/Sim48260.sim";
        std::string fw(firmwareBytes, '\0');
        // The fixed seed gives the same firmware bytes on every run; each 32-bit draw is cut to a
        // char.
        std::mt19937 rng(48260);
        for (char& c : fw) c = static_cast<char>(rng());
        writeFile(firmware, fw);
    }
    fs::path bank1() const { return project / "bin/bank1.bin"; }
    fs::path bank2() const { return project / "bin/bank2.bin"; }
    // The operations of an update option, as the dialog lists them.
    std::vector<Op> option(int index, bool readBack = true) const {
        const Op fw{firmware, "0x8000", "1", readBack, index == 1, true};
        const Op b1{bank1(), "0x07000", "2", readBack, false};
        const Op b2{bank2(), "0x80000", "2", readBack, true};
        if (index == 0) return {fw, b1, b2};
        if (index == 1) return {fw};
        return {b1, b2};
    }
    // Every job is written to the same file, which replaces the one before.
    fs::path job(const std::string& xml) const {
        const fs::path f = dir / "Ethernet_Update.xml";
        writeFile(f, xml);
        return f;
    }
};

ProgramResult update(const fs::path& job) { return runProgram("Ethernet_Update", {job.string(), "--console"}); }

// inspect's report without its first line (which names the folder) and
// the line of a device's commit state.
std::string inspectBody(const fs::path& dir) {
    const auto r = runProgram("tessivor-cli", {"inspect", dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Drops the first line; with no line break at all, find gives npos, npos + 1 is 0, and the
    // whole text is kept.
    std::string body = r.out.substr(r.out.find('\n') + 1);
    // Removes the device commit line and its line break, which only a device's memory has, so a
    // project folder and the simulator's state compare equal.
    if (const std::size_t at = body.find("device: "); at != std::string::npos)
        body.erase(at, body.find('\n', at) + 1 - at);
    return body;
}

class UpdateOption : public ::testing::TestWithParam<int> {};

TEST_P(UpdateOption, SimulatorMemoryEqualsTheFiles) {
    const int option = GetParam();
    Workspace w;
    // One session is allowed, so the run must fit in a single session.
    Simulator sim({"--sessions", "1"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto r = update(w.job(jobXml(sim.ports, w.option(option), tessivor::update::kProtectionCodesIp)));
    // The simulator is stopped before the assertions, so its output is available to every failure
    // message.
    const std::string simOut = sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err << simOut;
    EXPECT_NE(r.out.find("update complete: "), std::string::npos) << r.out;
    EXPECT_NE(simOut.find("session 1: went to the application"), std::string::npos) << simOut;
    // Firmware is sent by options 0 and 1, and it writes internal data at the CSS address 0x07A00.
    if (option != 2) {
        EXPECT_EQ(readFile(sim.state / "firmware.bin"), readFile(w.firmware));
        EXPECT_NE(simOut.find("internal data at 0x07A00, command 0x02:"), std::string::npos) << simOut;
    }
    // Configuration banks are sent by options 0 and 2.
    if (option != 1) {
        EXPECT_EQ(readFile(sim.state / "bank1.bin"), readFile(w.bank1()));
        EXPECT_EQ(readFile(sim.state / "bank2.bin"), readFile(w.bank2()));
        // inspect must read the simulator's memory as the same configuration as the built project.
        EXPECT_EQ(inspectBody(sim.state.path()), inspectBody(w.project));
        EXPECT_NE(runProgram("tessivor-cli", {"inspect", sim.state.path().string()}).out.find("device: committed pair"),
                  std::string::npos);
        EXPECT_NE(simOut.find("configuration image: checksum valid"), std::string::npos) << simOut;
        EXPECT_NE(simOut.find("6 BACnet records, 3 publish topics, 2 subscribe topics"), std::string::npos) << simOut;
        EXPECT_NE(simOut.find("configuration image: well-formed"), std::string::npos) << simOut;
    } else {
        // Option 1 sends firmware only, so no bank file appears in the simulator's state.
        EXPECT_FALSE(fs::exists(sim.state / "bank1.bin"));
    }
}

// Test names follow the option index: 0, 1, then 2.
INSTANTIATE_TEST_SUITE_P(Update, UpdateOption, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "FirmwareAndConfiguration" : info.param == 1 ? "Firmware" : "Configuration");
});

TEST(Update, JobFoundBesideTheProgramWithoutArguments) {
    // The update dialog starts the updater with an empty command line. (A
    // portable installation: the data folder is the program's folder.)
    Workspace w;
    Simulator sim({"--sessions", "1"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    // The updater is copied next to the data folder's job file, where it must find the job without
    // being told.
    fs::copy_file(fs::path(TESSIVOR_BIN_DIR) / "Ethernet_Update", w.dir / "Ethernet_Update");
    writeFile(w.dir / "Ethernet_Update.xml", jobXml(sim.ports, w.option(2), tessivor::update::kProtectionCodesIp));
    // The command line holds only --console, no job path.
    const auto r = runProgram((w.dir / "Ethernet_Update").string(), {"--console"});
    sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(readFile(sim.state / "bank2.bin"), readFile(w.bank2()));
}

// With 20 % of datagrams lost, the transfer must still be byte-identical and must finish within 20
// seconds.
TEST(Update, TwentyPercentLossStillByteIdentical) {
    Workspace w;
    // A fixed seed makes the losses repeatable.
    Simulator sim({"--loss", "0.2", "--seed", "7"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto start = Clock::now();
    const auto r = update(w.job(jobXml(sim.ports, w.option(0), tessivor::update::kProtectionCodesIp)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string simOut = sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err << simOut;
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(readFile(sim.state / "firmware.bin"), readFile(w.firmware));
    EXPECT_EQ(readFile(sim.state / "bank1.bin"), readFile(w.bank1()));
    EXPECT_EQ(readFile(sim.state / "bank2.bin"), readFile(w.bank2()));
    std::smatch m;
    // The updater's report must show a count of resent datagrams greater than 0.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("(\\d+) resent"))) << r.out;
    EXPECT_GT(std::stoi(m[1]), 0);
}

TEST(Update, DamagedDatagramsAreCaughtAndResent) {
    Workspace w;
    // 10 % of datagrams are damaged, with a fixed seed; both sides must notice and the data must
    // still arrive whole.
    Simulator sim({"--corrupt", "0.1", "--seed", "3"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto r = update(w.job(jobXml(sim.ports, w.option(2), tessivor::update::kProtectionCodesIp)));
    const std::string simOut = sim.stop();
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err << simOut;
    EXPECT_EQ(readFile(sim.state / "bank1.bin"), readFile(w.bank1()));
    EXPECT_EQ(readFile(sim.state / "bank2.bin"), readFile(w.bank2()));
    // The simulator's CRC check dropped damaged commands, the updater's dropped damaged answers.
    std::smatch m;
    // The simulator reports how many damaged commands it dropped.
    ASSERT_TRUE(std::regex_search(simOut, m, std::regex("received \\((\\d+) damaged, dropped\\)"))) << simOut;
    EXPECT_GT(std::stoi(m[1]), 0) << simOut;
    // The updater reports how many damaged answers it dropped.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("(\\d+) damaged answers"))) << r.out;
    EXPECT_GT(std::stoi(m[1]), 0) << r.out;
}

TEST(Update, WrongVariantIsRefused) {
    Workspace w;
    // A simulator of variant mstp refuses the IP protection codes at the start of the session.
    Simulator sim({"--variant", "mstp"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto r = update(w.job(jobXml(sim.ports, w.option(2), tessivor::update::kProtectionCodesIp)));
    const std::string simOut = sim.stop();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: the session start: the protection codes were refused"), std::string::npos) << r.err;
    EXPECT_NE(simOut.find("session refused: the protection codes 0x4A1 0x4A2 0x4A3 are not those of variant mstp"),
              std::string::npos)
        << simOut;
    // A refused session writes no bank.
    EXPECT_FALSE(fs::exists(sim.state / "bank1.bin"));
}

TEST(Update, ReadBackMismatchIsReported) {
    Workspace w;
    // The simulator answers reads with wrong data; the first mismatch is reported at byte 0 of the
    // first operation's file.
    Simulator sim({"--wrong-read-back"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto r = update(w.job(jobXml(sim.ports, w.option(2), tessivor::update::kProtectionCodesIp)));
    sim.stop();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("operation 1 (bank1.bin): read-back mismatch at address 0x07000 (byte 0 of the file)"),
              std::string::npos)
        << r.err;
}

TEST(Update, CrcMismatchIsReported) {
    Workspace w;
    // --bad-flash makes the CRC-32 of the written data differ from the updater's, and both sides
    // name it.
    Simulator sim({"--bad-flash"});
    ASSERT_GT(sim.ports.boot, 0) << sim.program->output();
    const auto r = update(w.job(jobXml(sim.ports, w.option(2), tessivor::update::kProtectionCodesIp)));
    const std::string simOut = sim.stop();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: operation 1 (bank1.bin), CRC check: the CRC-32 of the written data does not match "
                         "the file"),
              std::string::npos)
        << r.err;
    // The simulator's line gives the size, the address and the bank of what it received.
    EXPECT_NE(simOut.find("bank1.bin: 2048 bytes at 0x07000 (bank 2), CRC-32 "), std::string::npos) << simOut;
    EXPECT_NE(simOut.find("DIFFERENT from the updater's"), std::string::npos) << simOut;
}

TEST(Update, NoDeviceGivesUpWithinItsLimit) {
    Workspace w;
    // A loopback port that nobody answers on: bound here and never read,
    // so no other program can take it during the run.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in sin_port lets the system pick a free loopback port.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);

    const auto start = Clock::now();
    // All three ports point at the silent socket.
    const auto r = update(w.job(jobXml({port, port, port}, w.option(2), tessivor::update::kProtectionCodesIp)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(s);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: the device at 127.0.0.1 does not answer on port " + std::to_string(port)),
              std::string::npos)
        << r.err;
    // The updater must give up within 8 seconds.
    EXPECT_LT(seconds, 8.0);
}

TEST(Update, JobProblemsAreNamedBeforeAnythingIsSent) {
    Workspace w;
    // Port 1 on every field: each case below fails before the updater sends anything.
    const Ports p{1, 1, 1}; // nothing is sent in any case below
    struct Case {
        std::string xml;
        std::string message;
    };
    std::string missingElement = jobXml(p, w.option(2), tessivor::update::kProtectionCodesIp);
    // Removes the first Ope_Bank_Type element, which belongs to Operation 1.
    missingElement.erase(missingElement.find("<Ope_Bank_Type>"),
                         std::string("<Ope_Bank_Type>2</Ope_Bank_Type>").size());
    std::string badAddress = jobXml(p, w.option(2), tessivor::update::kProtectionCodesIp);
    // The first "0x80000" is the start address of b2, Operation 2; 7 is its length.
    badAddress.replace(badAddress.find("0x80000"), 7, "0x8000G");
    auto outside = w.option(2);
    // A file outside the project is refused, even though it exists.
    outside[1].file = "/etc/hostname";
    auto up = w.option(2);
    // A path that leaves the project through "..": secret.txt exists, so the refusal comes from
    // the path and not from a missing file.
    up[0].file = w.dir / "PROJECTS/demo/bin/../../../secret.txt";
    writeFile(w.dir / "secret.txt", "private");
    auto otherAddress = jobXml(p, w.option(2), tessivor::update::kProtectionCodesIp);
    // 33 is the length of the empty element; only the first operation gets the other address.
    otherAddress.replace(otherAddress.find("<Ope_IP_Address></Ope_IP_Address>"), 33,
                         "<Ope_IP_Address>127.0.0.2</Ope_IP_Address>");
    // Each case pairs a broken job with a part of the error text it must give.
    const std::vector<Case> cases = {
        {missingElement, "error: Ethernet_Update.xml: Operation 1: Ope_Bank_Type is missing"},
        {badAddress, "error: Ethernet_Update.xml: Operation 2: Ope_Start_Address \"0x8000G\" is not a number"},
        {jobXml(p, w.option(2), tessivor::update::kProtectionCodesIp, "127.0.0"),
         "error: Ethernet_Update.xml: IP_Address_Dev \"127.0.0\" is not an IPv4 address"},
        {otherAddress, "Ope_IP_Address \"127.0.0.2\" differs from IP_Address_Dev"},
        {jobXml(p, outside, tessivor::update::kProtectionCodesIp),
         "error: Ethernet_Update.xml: Operation 2: Ope_FileName \"/etc/hostname\" is not a file an update sends"},
        {jobXml(p, up, tessivor::update::kProtectionCodesIp),
         "Operation 1: Ope_FileName \"" + up[0].file.string() + "\" is not a file an update sends"},
        {"<Ethernet_Update><Version>1000", "not a well-formed XML file"},
    };
    // Every broken job ends with exit code 1 and its message on stderr.
    for (const Case& c : cases) {
        const auto r = update(w.job(c.xml));
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The project's own files, when they are not what they should be.
    const std::string job = jobXml(p, w.option(1), tessivor::update::kProtectionCodesIp);
    // With the firmware gone, the job names a file that does not exist.
    fs::remove(w.firmware);
    auto r = update(w.job(job));
    EXPECT_NE(r.err.find("error: operation 1: the file \"" + w.firmware.string() + "\" (Ope_FileName) does not exist"),
              std::string::npos)
        << r.err;
    // A folder at the same path is refused as not a regular file.
    fs::create_directory(w.firmware);
    r = update(w.job(job));
    EXPECT_NE(r.err.find("error: operation 1: Ope_FileName: Cannot read \"" + w.firmware.string() +
                         "\": it is a folder, not a regular file"),
              std::string::npos)
        << r.err;
    // An unknown option and two job files are usage errors with exit code 2; a job file that does
    // not exist gives 1.
    EXPECT_EQ(runProgram("Ethernet_Update", {"--bogus"}).exitCode, 2);
    EXPECT_EQ(runProgram("Ethernet_Update", {"a.xml", "b.xml", "--console"}).exitCode, 2);
    const auto none = runProgram("Ethernet_Update", {(w.dir / "nothing.xml").string(), "--console"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("does not exist"), std::string::npos);
}

} // namespace
