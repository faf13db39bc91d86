// The two bank files are one image: a save that fails leaves both old files
// as they were, whether the disk is full or a write fails.
#include "ImageProject.hpp"
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace tessivor::test;
using tessivor::Error;
using tessivor::image::ImageCompiler;
namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A project whose first build fits anywhere; `grow` then gives it a
// certificate that makes bank2.bin about 450 kB.
void smallProject(ImageProject& p) {
    p.parGen(el("TLS_Server_Auth_Certificate", "ca.pem") + el("MQTT_Server_Port", "1883"));
    p.certificate("ca.pem", "SMALL\n");
}
void grow(ImageProject& p) { p.certificate("ca.pem", std::string(400 * 1024, 'C')); }

// Saves a first image, then tries a second one that fails (`arm` sets the
// fault up); both old files must be exactly as they were and no temporary
// folder may stay behind.
void expectOldPairKept(ImageProject& p, const std::function<void()>& arm, const std::string& messagePart) {
    ImageCompiler c(p.dir.path());
    c.Build_Image();
    c.Write_Bank_Files();
    writeFile(p.dir / "bin/notes.txt", "kept");
    const std::string bank1 = readFile(p.dir / "bin/bank1.bin"), bank2 = readFile(p.dir / "bin/bank2.bin");
    const auto before = namesIn(p.dir.path());

    grow(p);
    c.Build_Image();
    arm();
    try {
        c.Write_Bank_Files();
        ADD_FAILURE() << "the save did not fail";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(messagePart), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(p.dir / "bin/bank1.bin"), bank1);
    EXPECT_EQ(readFile(p.dir / "bin/bank2.bin"), bank2);
    EXPECT_EQ(readFile(p.dir / "bin/notes.txt"), "kept");
    EXPECT_EQ(namesIn(p.dir.path()), before);
}

TEST(BankFiles, FailedWriteOfEitherFileKeepsTheOldPair) {
    for (const char* failing : {"bank1.bin", "bank2.bin"}) {
        SCOPED_TRACE(failing);
        ImageProject p;
        smallProject(p);
        const auto arm = [&] {
            tessivor::testSeam::setFileFault([&](std::string_view step, const fs::path& path) {
                return step == "write" && path.filename() == failing ? ENOSPC : 0;
            });
        };
        expectOldPairKept(p, arm, std::strerror(ENOSPC));
        tessivor::testSeam::setFileFault({});
        // The next save goes through and replaces both.
        ImageCompiler c(p.dir.path());
        c.Build_Image();
        c.Write_Bank_Files();
        EXPECT_GT(fs::file_size(p.dir / "bin/bank2.bin"), 400u * 1024);
        EXPECT_EQ(readFile(p.dir / "bin/notes.txt"), "kept");
    }
}

// A small tmpfs of its own, in a mount namespace of this process, so that
// the disk really runs full. Skipped where the machine does not allow it.
TEST(BankFiles, FullDiskKeepsTheOldPair) {
    TempDir mountPoint;
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=700k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    {
        // The project's files are made elsewhere and copied onto the small
        // file system, where it is built.
        ImageProject p;
        const fs::path project = mountPoint / "Plant";
        smallProject(p);
        fs::copy(p.dir.path(), project, fs::copy_options::recursive);
        ImageCompiler c(project);
        c.Build_Image();
        c.Write_Bank_Files();
        writeFile(project / "bin/notes.txt", "kept");
        const std::string bank1 = readFile(project / "bin/bank1.bin"), bank2 = readFile(project / "bin/bank2.bin");

        writeFile(project / "Certificates/ca.pem", std::string(400 * 1024, 'C'));
        c.Build_Image();
        try {
            c.Write_Bank_Files();
            ADD_FAILURE() << "the disk did not run full";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bank2.bin"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readFile(project / "bin/bank1.bin"), bank1);
        EXPECT_EQ(readFile(project / "bin/bank2.bin"), bank2);
        EXPECT_EQ(readFile(project / "bin/notes.txt"), "kept");
        EXPECT_EQ(namesIn(project), (std::set<std::string>{"Certificates", "ParGen.xml", "bin"}));

        // With room again the same image is saved.
        writeFile(project / "Certificates/ca.pem", std::string(100 * 1024, 'C'));
        c.Build_Image();
        c.Write_Bank_Files();
        EXPECT_EQ(fs::file_size(project / "bin/bank2.bin"), c.bank2().size());
        fs::remove_all(project);
    }
}

TEST(BankFiles, ReadOnlyBankFileIsNotReplaced) {
    ImageProject p;
    ImageCompiler c(p.dir.path());
    c.Build_Image();
    c.Write_Bank_Files();
    ::chmod((p.dir / "bin/bank1.bin").c_str(), 0444);
    const std::string bank1 = readFile(p.dir / "bin/bank1.bin"), bank2 = readFile(p.dir / "bin/bank2.bin");
    p.parGen(el("MQTT_Server_Port", "8883"));
    c.Build_Image();
    try {
        c.Write_Bank_Files();
        ADD_FAILURE() << "a read-only bank file was replaced";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("bank1.bin"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(p.dir / "bin/bank1.bin"), bank1);
    EXPECT_EQ(readFile(p.dir / "bin/bank2.bin"), bank2);
}

} // namespace
