// What the command line does with files the user protected or linked, text
// a project file cannot hold, links out of the project and language files
// that are not files.
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

const fs::path kData = TESSIVOR_TEST_DATA;
const std::string kBigEu =
    (kData / "ede" / "big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv").string();

// A ParGen.xml that passes every check: a new project's.
std::string passingParGen() { return readFile(kData / "params/ParGen_new_project.xml"); }

// Returns the line of out that starts at the first "file: ", without its newline; on a last line
// with no newline the npos difference makes substr take the rest, and an absent file gives an
// empty string.
std::string lineOf(const std::string& out, const std::string& file) {
    const std::size_t at = out.find(file + ": ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
}

mode_t modeOf(const fs::path& p) {
    // The stat result is ignored; on failure st stays zeroed and the mode reads as 0. The mask
    // keeps the permission, setuid, setgid and sticky bits and drops the file type.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(CliFileSafety, ResaveReportsAReadOnlyFileAndKeepsIt) {
    TempDir project;
    const std::string file = passingParGen();
    writeFile(project / "ParGen.xml", file);
    ::chmod((project / "ParGen.xml").c_str(), 0444);
    // ParGen.xml was made read-only for everyone just above, so resave must fail on this file
    // without changing its text or its mode.
    const auto r = runProgram("tessivor-cli", {"resave", project.path().string()});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string line = lineOf(r.out, "ParGen.xml");
    EXPECT_EQ(line.rfind("ParGen.xml: Cannot write \"", 0), 0u) << r.out;
    EXPECT_NE(line.find("read-only"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(project / "ParGen.xml"), file);
    EXPECT_EQ(modeOf(project / "ParGen.xml"), 0444u);
    // The other files are still handled.
    EXPECT_EQ(lineOf(r.out, "MQTT_Set_Topic.xml"), "MQTT_Set_Topic.xml: missing");
}

TEST(CliFileSafety, ResaveKeepsALinkedProjectFileALink) {
    TempDir dir;
    const fs::path project = dir / "Plant";
    // The link below is relative, so it resolves from the project folder to dir/shared.
    writeFile(dir / "shared/ParGen.xml", passingParGen());
    fs::create_directories(project);
    fs::create_symlink("../shared/ParGen.xml", project / "ParGen.xml");
    const auto r = runProgram("tessivor-cli", {"resave", project.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(lineOf(r.out, "ParGen.xml"), "ParGen.xml: saved");
    EXPECT_TRUE(fs::is_symlink(project / "ParGen.xml"));
    EXPECT_EQ(fs::read_symlink(project / "ParGen.xml"), "../shared/ParGen.xml");
    // The file the link leads to was rewritten.
    EXPECT_EQ(readFile(dir / "shared/ParGen.xml").rfind("<Par_Gen>", 0), 0u);
    // The temporary was made beside the file the link leads to, and is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 1);
}

TEST(CliFileSafety, BuildReportsAReadOnlyBankFileAndKeepsBoth) {
    TempDir project;
    ASSERT_EQ(runProgram("tessivor-cli", {"build", project.path().string()}).exitCode, 0);
    // Only bank2 is made read-only; bank1 stays writable.
    const std::string bank1 = readFile(project / "bin/bank1.bin"), bank2 = readFile(project / "bin/bank2.bin");
    ::chmod((project / "bin/bank2.bin").c_str(), 0444);
    // A new ParGen makes the next image differ, so an unchanged bank shows that nothing was
    // written.
    writeFile(project / "ParGen.xml", passingParGen()); // a different image
    const auto r = runProgram("tessivor-cli", {"build", project.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: Cannot write \"", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("bank2.bin"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    // bank1 is unchanged too although it could be written: a failed bank write leaves both files
    // as they were.
    EXPECT_EQ(readFile(project / "bin/bank1.bin"), bank1);
    EXPECT_EQ(readFile(project / "bin/bank2.bin"), bank2);
}

TEST(CliFileSafety, BuildRefusesACertificateLinkedOutOfTheProject) {
    TempDir dir;
    const fs::path project = dir / "Plant";
    writeFile(dir / "home/.ssh/id_rsa", "PRIVATE KEY");
    // ParGen names client.key, which is placed under Certificates as a link to a file outside the
    // project.
    writeFile(project / "ParGen.xml", "<Par_Gen><TLS_Client_Auth_Key>client.key</TLS_Client_Auth_Key></Par_Gen>");
    fs::create_directories(project / "Certificates");
    fs::create_symlink(dir / "home/.ssh/id_rsa", project / "Certificates/client.key");
    const auto r = runProgram("tessivor-cli", {"build", project.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Certificates/client.key"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("outside the project folder"), std::string::npos) << r.err;
    // The refusal comes before any output, so no bin folder is made.
    EXPECT_FALSE(fs::exists(project / "bin"));
}

TEST(CliFileSafety, ImportEdeRefusesTextAProjectFileCannotHold) {
    TempDir project;
    // Master type 2 has no address rule of its own: only the text check stands.
    writeFile(project / "ParGen.xml", "<ParGen><BACnet_Master_Type>2</BACnet_Master_Type></ParGen>");
    TempDir files;
    // The sample EDE with one more row whose object name holds the control byte 0x01.
    writeFile(files / "control.csv", readFile(kBigEu) + "K9;1;Pu\x01mp;0;77;Hall;;;;N\n");
    // Each case gives a label, the EDE file, the device address and a part of the expected error.
    const struct {
        const char* name;
        std::string ede;
        std::string device;
        std::string errPart;
    } cases[] = {
        {"device 0x01", kBigEu, "dev\x01", "The device address holds the character U+0001"},
        {"device 0xFF", kBigEu, "\xFF", "The device address holds the byte 0xFF, which is not UTF-8"},
        {"EDE object name", (files / "control.csv").string(), "7",
         "control.csv\": line 17: the object name holds the character U+0001"},
    };
    // SCOPED_TRACE adds the label to any failure inside the loop. No case may leave
    // BACnet_Master_Access.xml behind, so a file written by one case would also fail the ones
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runProgram("tessivor-cli", {"import-ede", project.path().string(), c.ede, "--device", c.device});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(project / "BACnet_Master_Access.xml"));
    }
    // A name with letters beyond ASCII is fine.
    const auto ok =
        runProgram("tessivor-cli", {"import-ede", project.path().string(), kBigEu, "--device", "Kessel \xC3\xA9"});
    // The same import with é in the address succeeds.
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

// A character reference in a file on disk brings a character the file
// cannot hold back in: resave refuses to write it and keeps the file.
TEST(CliFileSafety, ResaveNeverWritesACharacterXmlCannotHold) {
    TempDir project;
    // &#1; in Mnemonic decodes to U+0001 when the file is read.
    const std::string file =
        "<BACnet_Master_Access><BACnet_Read><row Enable=\"Y\" IP_Address_Slave_ID=\"10.0.0.1\" "
        "Object_Type=\"Analog Input\" Instance=\"1\" Property=\"Present Value (85)\" NumByte=\"4\" "
        "Enable_Destination=\"N\" PollTime=\"1000\" MaxError=\"0\" Position=\"0\" StartBit=\"0\" "
        "Mnemonic=\"a&#1;b\"/></BACnet_Read><BACnet_Write/></BACnet_Master_Access>";
    writeFile(project / "BACnet_Master_Access.xml", file);
    const auto r = runProgram("tessivor-cli", {"resave", project.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    const std::string line = lineOf(r.out, "BACnet_Master_Access.xml");
    // The editor's OK names the cell before anything is written.
    EXPECT_NE(line.find("Row 1 of BACnet_Read, column Mnemonic"), std::string::npos) << r.out;
    EXPECT_NE(line.find("U+0001"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"), file);
    // No backup is made either, so the refusal comes before anything on disk changes.
    EXPECT_FALSE(fs::exists(project / "BACnet_Master_Access.xml.bak"));
}

TEST(CliFileSafety, LanguageFileThatIsAFifoIsRefusedAtOnce) {
    TempDir dir;
    const fs::path fifo = dir / "Deutsch.lng";
    // A named pipe in place of a language file; opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the program wait on the FIFO after all, a writer comes by after
    // a while and closes it, so that the test ends either way.
    std::promise<void> finished;
    // The thread owns the future through the init-capture. It returns at once when the test is
    // done; otherwise, after ten seconds, it opens the FIFO for writing without blocking and
    // closes it, which lets a reader waiting in open go on.
    std::thread unblock([&fifo, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
        // With O_NONBLOCK, open for writing fails when no reader has the FIFO open, so fd is
        // checked before close.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto started = std::chrono::steady_clock::now();
    const auto r = runProgram("tessivor-cli", {"strings", "--language", fifo.string()});
    const auto took = std::chrono::steady_clock::now() - started;
    // Set before join, so the thread wakes and returns instead of waiting out its ten seconds.
    finished.set_value();
    unblock.join();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Deutsch.lng"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FIFO"), std::string::npos) << r.err;
    // Five seconds lies below the ten-second fallback, so a program that waited on the FIFO fails
    // here even if the writer freed it.
    EXPECT_LT(took, std::chrono::seconds(5));
}

} // namespace
