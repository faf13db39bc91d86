// Replacing files: read-only targets, links, leftovers of killed writers,
// several files replaced as one, and readers that refuse what is not a
// regular file.
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace tessivor;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// Names of the folder's direct entries, with hidden files, folders and links included. Tests
// compare them with the exact set expected, so any leftover temporary shows.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Runs f and returns the text of a tessivor Error it throws, or an empty string if f returns
// normally; other exceptions pass through.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

// Uses lstat, so a link reports its own mode rather than its target's. st_mode includes the
// file-type bits, hence the callers' & 07777; if lstat fails, the zeroed struct gives 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode;
}

// Resets the injected fault whatever the test does.
struct FaultScope {
    // The hook takes a step name and a path and returns the errno to inject there, or 0 for none.
    explicit FaultScope(testSeam::FileFault f) { testSeam::setFileFault(std::move(f)); }
    // Clearing the hook in the destructor keeps the fault from reaching later tests, even when an
    // ASSERT leaves the test early.
    ~FaultScope() { testSeam::setFileFault({}); }
};

// Runs `work` in a child process, kills it with SIGKILL after a random
// pause, and returns once it is gone.
void killDuring(const std::function<void()>& work, std::mt19937& rng, int maxMicroseconds) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child repeats work until it is killed. If work throws, _exit ends the copied test
    // process without running its destructors or exit handlers.
    if (pid == 0) {
        try {
            for (;;) work();
        } catch (...) {}
        ::_exit(3);
    }
    // The pause is drawn from 0 to maxMicroseconds with the test's seeded generator, so the kill
    // points repeat from run to run.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, maxMicroseconds)(rng)));
    ::kill(pid, SIGKILL);
    // waitpid reaps the child, so the next round starts with no writer alive.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(AtomicFile, ReadOnlyFileIsRefusedAndKept) {
    // The mode bits decide, so the refusal holds for root too.
    TempDir dir;
    // 0044 lacks only the owner's write bit and is still refused, so the check does not depend on
    // whether the process could write anyway.
    for (const mode_t mode : {0444, 0400, 0000, 0044}) {
        SCOPED_TRACE(mode);
        const fs::path file = dir / "ParGen.xml";
        writeFile(file, "OLD");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        // The error must name the file and say read-only.
        const std::string what = errorOf([&] { writeFileAtomic(file, "NEW"); });
        EXPECT_NE(what.find("ParGen.xml"), std::string::npos) << what;
        EXPECT_NE(what.find("read-only"), std::string::npos) << what;
        // The mode is left as it was, then made readable again only so the content can be checked.
        EXPECT_EQ(modeOf(file) & 07777, mode);
        ::chmod(file.c_str(), 0600);
        EXPECT_EQ(readFile(file), "OLD");
        // Only the target is in the folder, so the refused write left no temporary.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"ParGen.xml"});
    }
    // With the owner's write bit the file is replaced, keeping its mode.
    const fs::path file = dir / "ParGen.xml";
    ::chmod(file.c_str(), 0640);
    // The owner's write bit is present, so the file is replaced, and the new content keeps the old
    // mode 0640.
    writeFileAtomic(file, "NEW");
    EXPECT_EQ(readFile(file), "NEW");
    EXPECT_EQ(modeOf(file) & 07777, 0640u);
}

TEST(AtomicFile, SymbolicLinkStaysALink) {
    TempDir dir;
    fs::create_directories(dir / "shared");
    writeFile(dir / "shared/real.xml", "OLD");
    ::chmod((dir / "shared/real.xml").c_str(), 0640);
    fs::create_directories(dir / "project");
    // A relative link, resolved from the link's folder; the test checks later that its text is
    // unchanged by the write.
    fs::create_symlink("../shared/real.xml", dir / "project/ParGen.xml");      // relative
    fs::create_symlink(dir / "project/ParGen.xml", dir / "project/Again.xml"); // a link to the link

    // The write goes through the link into shared/real.xml, which keeps its mode 0640.
    writeFileAtomic(dir / "project/ParGen.xml", "NEW");
    EXPECT_TRUE(fs::is_symlink(dir / "project/ParGen.xml"));
    EXPECT_EQ(fs::read_symlink(dir / "project/ParGen.xml"), "../shared/real.xml");
    EXPECT_EQ(readFile(dir / "shared/real.xml"), "NEW");
    EXPECT_EQ(modeOf(dir / "shared/real.xml") & 07777, 0640u);
    // A chain of two links is followed to the same real file.
    writeFileAtomic(dir / "project/Again.xml", "NEWER");
    EXPECT_TRUE(fs::is_symlink(dir / "project/Again.xml"));
    EXPECT_EQ(readFile(dir / "shared/real.xml"), "NEWER");
    // The temporary was made beside the target, and nothing is left over.
    EXPECT_EQ(namesIn(dir / "shared"), std::set<std::string>{"real.xml"});
    EXPECT_EQ(namesIn(dir / "project"), (std::set<std::string>{"Again.xml", "ParGen.xml"}));

    // A read-only target behind a link is refused too.
    ::chmod((dir / "shared/real.xml").c_str(), 0444);
    // The read-only check applies to the file the link resolves to.
    EXPECT_NE(errorOf([&] { writeFileAtomic(dir / "project/ParGen.xml", "X"); }).find("read-only"), std::string::npos);
    EXPECT_EQ(readFile(dir / "shared/real.xml"), "NEWER");

    // A dangling link gets its file; a loop of links is an error.
    fs::create_symlink("made.xml", dir / "project/Dangling.xml");
    // The dangling link's target, made.xml in the link's folder, is created, and the link is kept.
    writeFileAtomic(dir / "project/Dangling.xml", "MADE");
    EXPECT_TRUE(fs::is_symlink(dir / "project/Dangling.xml"));
    EXPECT_EQ(readFile(dir / "project/made.xml"), "MADE");
    fs::create_symlink("LoopB.xml", dir / "project/LoopA.xml");
    fs::create_symlink("LoopA.xml", dir / "project/LoopB.xml");
    // A loop of links gives an error naming the path written, and the link is left as it was.
    EXPECT_NE(errorOf([&] { writeFileAtomic(dir / "project/LoopA.xml", "X"); }).find("LoopA.xml"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir / "project/LoopA.xml"));
}

TEST(AtomicFile, NextWriteRemovesOnlyStaleTemporariesOfThatFile) {
    TempDir dir;
    // A stale temporary of a.xml is named "." + "a.xml" + ".tmp" + exactly six letters or digits;
    // each name in kept breaks one part of that pattern.
    const std::vector<std::string> stale = {".a.xml.tmpAbC123", ".a.xml.tmp000000"};
    const std::vector<std::string> kept = {
        ".a.xml.tmpAbC12",     // one character short
        ".a.xml.tmpAbC1234",   // one too many
        ".a.xml.tmpAbC12_",    // not a letter or digit
        ".b.xml.tmpAbC123",    // another file's
        "a.xml.tmpAbC123",     // no leading dot
        ".a.xml.tmpAbC123.bak" // more after it
    };
    for (const std::string& n : stale) writeFile(dir / n, "left by a killed writer");
    for (const std::string& n : kept) writeFile(dir / n, "not a temporary of a.xml");
    // Only regular files count as temporaries, so a folder or a link with a matching name stays.
    fs::create_directories(dir / ".a.xml.tmpDIR123"); // a folder is no temporary file
    fs::create_symlink(dir / "target", dir / ".a.xml.tmpLINK12");
    // A temporary a live writer holds (its lock) is not stale.
    writeFile(dir / ".a.xml.tmpLive99", "being written");
    // flock works on a descriptor opened read-only; holding LOCK_EX marks the temporary as in use
    // by a live writer.
    const int live = ::open((dir / ".a.xml.tmpLive99").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // This write removes both stale files and nothing else.
    writeFileAtomic(dir / "a.xml", "A");
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"a.xml", ".a.xml.tmpDIR123", ".a.xml.tmpLINK12", ".a.xml.tmpLive99"});
    EXPECT_EQ(namesIn(dir.path()), expected);
    ::close(live);
    // Once the lock is released, the same temporary is stale and the next write removes it.
    writeFileAtomic(dir / "a.xml", "A");
    expected.erase(".a.xml.tmpLive99");
    EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST(AtomicFile, KilledWritersLeaveNoPileOfTemporaries) {
    TempDir dir;
    const fs::path file = dir / "MQTT_Set_Topic.xml";
    // Large contents make each write take long enough for a kill to land in the middle of one.
    const std::string a(200000, 'a'), b(300000, 'b');
    // With a fixed seed the 40 kill points are the same on each run.
    std::mt19937 rng(9);
    int leftovers = 0;
    for (int i = 0; i < 40; ++i) {
        killDuring(
            [&] {
                writeFileAtomic(file, a);
                writeFileAtomic(file, b);
            },
            rng, 4000);
        // Whatever the moment of the kill, the file is one whole version.
        if (fs::exists(file)) {
            // In the first round the file may not exist yet, if the child was killed before any
            // write finished.
            const std::string now = readFile(file);
            EXPECT_TRUE(now == a || now == b) << now.size();
        }
        // Any entry beside the target is something a killed writer left.
        leftovers = std::max(leftovers, static_cast<int>(namesIn(dir.path()).size()) - 1);
        // The next write removes what the killed one left.
        writeFileAtomic(file, a);
        // The write after a kill must leave only the target.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"MQTT_Set_Topic.xml"});
    }
    // At least once the kill hit a write in progress, or the test shows nothing.
    EXPECT_GT(leftovers, 0);
}

TEST(AtomicFile, InjectedWriteFailureKeepsTheOldFile) {
    TempDir dir;
    writeFile(dir / "a.xml", "OLD");
    {
        // The test relies on the hook being asked with the target's path at the write step; ENOSPC
        // there must fail the whole replacement.
        FaultScope fault([](std::string_view step, const fs::path& p) {
            return step == "write" && p.filename() == "a.xml" ? ENOSPC : 0;
        });
        const std::string what = errorOf([&] { writeFileAtomic(dir / "a.xml", "NEW"); });
        // The error names the file and carries the system's text for the errno.
        EXPECT_NE(what.find("a.xml"), std::string::npos) << what;
        EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
    }
    // The failure leaves the old content and no temporary.
    EXPECT_EQ(readFile(dir / "a.xml"), "OLD");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.xml"});
}

// --- several files replaced together ---

const FolderFile kNew[] = {{"bank1.bin", "NEW-1"}, {"bank2.bin", "NEW-2"}};

TEST(FilesTogether, NewFolderThenReplacementKeepingOtherEntries) {
    TempDir dir;
    // The folder does not exist yet; it is created with both files, and nothing is left beside it.
    writeFilesTogether(dir / "bin", kNew);
    EXPECT_EQ(readFile(dir / "bin/bank1.bin"), "NEW-1");
    EXPECT_EQ(readFile(dir / "bin/bank2.bin"), "NEW-2");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bin"});

    // Other entries of the folder stay, with their contents and modes.
    writeFile(dir / "bin/notes.txt", "mine");
    ::chmod((dir / "bin/notes.txt").c_str(), 0600);
    writeFile(dir / "bin/old/firmware.sim", "SIM");
    fs::create_symlink("notes.txt", dir / "bin/link.txt");
    ::chmod((dir / "bin/bank2.bin").c_str(), 0640);
    ::chmod((dir / "bin").c_str(), 0750);
    const FolderFile next[] = {{"bank1.bin", "B1"}, {"bank2.bin", "B2"}};
    // Only the listed files are replaced. notes.txt, the subfolder old and the link stay with
    // their contents and modes, bank2.bin keeps the 0640 given to it, and the folder keeps its
    // 0750.
    writeFilesTogether(dir / "bin", next);
    EXPECT_EQ(readFile(dir / "bin/bank1.bin"), "B1");
    EXPECT_EQ(readFile(dir / "bin/bank2.bin"), "B2");
    EXPECT_EQ(readFile(dir / "bin/notes.txt"), "mine");
    EXPECT_EQ(modeOf(dir / "bin/notes.txt") & 07777, 0600u);
    EXPECT_EQ(readFile(dir / "bin/old/firmware.sim"), "SIM");
    EXPECT_EQ(fs::read_symlink(dir / "bin/link.txt"), "notes.txt");
    EXPECT_EQ(modeOf(dir / "bin/bank2.bin") & 07777, 0640u);
    EXPECT_EQ(modeOf(dir / "bin") & 07777, 0750u);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bin"});
}

TEST(FilesTogether, FailuresLeaveTheOldFolderAsItWas) {
    struct Case {
        const char* name;
        const char* step;
        const char* file; // the write that fails ("" for the swap)
        int error;
    };
    // Faults at the write of the first file, the write of the second file, or the exchange of the
    // folders; an empty file name matches any path at that step.
    const Case cases[] = {
        {"first file", "write", "bank1.bin", ENOSPC},
        {"second file", "write", "bank2.bin", ENOSPC},
        {"swap", "exchange", "", EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const FolderFile old[] = {{"bank1.bin", "OLD-1"}, {"bank2.bin", "OLD-2"}};
        writeFilesTogether(dir / "bin", old);
        writeFile(dir / "bin/notes.txt", "mine");
        // Captures c by reference, and the scope clears the hook at the end of each case.
        FaultScope fault([&](std::string_view step, const fs::path& p) {
            return step == c.step && (*c.file == '\0' || p.filename() == c.file) ? c.error : 0;
        });
        const std::string what = errorOf([&] { writeFilesTogether(dir / "bin", kNew); });
        // Each error must carry the errno's text, and the old pair, notes.txt and no temporary
        // folder must remain.
        EXPECT_NE(what.find(std::strerror(c.error)), std::string::npos) << what;
        EXPECT_EQ(readFile(dir / "bin/bank1.bin"), "OLD-1");
        EXPECT_EQ(readFile(dir / "bin/bank2.bin"), "OLD-2");
        EXPECT_EQ(namesIn(dir / "bin"), (std::set<std::string>{"bank1.bin", "bank2.bin", "notes.txt"}));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bin"}); // no temporary folder left
    }
}

TEST(FilesTogether, FileSystemWithoutExchangeMovesTheOldFolderAside) {
    TempDir dir;
    const FolderFile old[] = {{"bank1.bin", "OLD-1"}, {"bank2.bin", "OLD-2"}};
    writeFilesTogether(dir / "bin", old);
    writeFile(dir / "bin/notes.txt", "mine");
    // EINVAL at the exchange step makes the exchange unusable. The write must still end with the
    // new pair, notes.txt kept, and no folder left set aside.
    FaultScope fault([](std::string_view step, const fs::path&) { return step == "exchange" ? EINVAL : 0; });
    writeFilesTogether(dir / "bin", kNew);
    EXPECT_EQ(readFile(dir / "bin/bank1.bin"), "NEW-1");
    EXPECT_EQ(readFile(dir / "bin/bank2.bin"), "NEW-2");
    EXPECT_EQ(readFile(dir / "bin/notes.txt"), "mine");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bin"});
}

TEST(FilesTogether, ReadOnlyOrLinkedFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> prepare;
        const char* messagePart;
    };
    // Each case adds one cause for refusal on top of a valid old pair, together with the part the
    // error text must contain.
    const Case cases[] = {
        {"read-only bank file", [](const TempDir& d) { ::chmod((d / "bin/bank2.bin").c_str(), 0444); }, "read-only"},
        {"read-only folder", [](const TempDir& d) { ::chmod((d / "bin").c_str(), 0555); }, "read-only"},
        {"bank file is a link",
         [](const TempDir& d) {
             writeFile(d / "elsewhere.bin", "X");
             fs::remove(d / "bin/bank1.bin");
             fs::create_symlink(d / "elsewhere.bin", d / "bin/bank1.bin");
         },
         "symbolic link"},
        {"a file where the folder should be",
         [](const TempDir& d) {
             fs::remove_all(d / "bin");
             writeFile(d / "bin", "a file");
         },
         "bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const FolderFile old[] = {{"bank1.bin", "OLD-1"}, {"bank2.bin", "OLD-2"}};
        writeFilesTogether(dir / "bin", old);
        c.prepare(dir);
        std::map<std::string, std::string> before;
        // Snapshot of every regular file's content under the temporary folder; is_regular_file
        // follows links, so a linked bank file is read through its link.
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (fs::is_regular_file(e.path())) before[e.path().string()] = readFile(e.path());
        const std::string what = errorOf([&] { writeFilesTogether(dir / "bin", kNew); });
        EXPECT_NE(what.find(c.messagePart), std::string::npos) << what;
        std::map<std::string, std::string> after;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (fs::is_regular_file(e.path())) after[e.path().string()] = readFile(e.path());
        // A refused write changes no file anywhere under the temporary folder.
        EXPECT_EQ(after, before);
        ::chmod((dir / "bin").c_str(), 0755);
    }
}

TEST(FilesTogether, LinkedFolderStaysALink) {
    TempDir dir;
    fs::create_directories(dir / "share/plant-bin");
    fs::create_directories(dir / "project");
    fs::create_symlink("../share/plant-bin", dir / "project/bin");
    // The link to the folder is kept and the new files go into the folder it points to. share
    // holds nothing besides plant-bin, so no temporary or old folder is left beside the real
    // folder.
    writeFilesTogether(dir / "project/bin", kNew);
    EXPECT_TRUE(fs::is_symlink(dir / "project/bin"));
    EXPECT_EQ(readFile(dir / "share/plant-bin/bank1.bin"), "NEW-1");
    EXPECT_EQ(readFile(dir / "share/plant-bin/bank2.bin"), "NEW-2");
    EXPECT_EQ(namesIn(dir / "share"), std::set<std::string>{"plant-bin"});
}

// A kill at any moment leaves one whole pair in the folder: the old one or
// the new one. The next write removes what the killed writer left.
TEST(FilesTogether, KillAtAnyMomentLeavesOneWholePair) {
    TempDir dir;
    // The two versions differ in content and in size, so a mixed pair of one old and one new file
    // would be caught.
    const std::string a1(2048, '1'), a2(400000, '2'), b1(2048, 'x'), b2(300000, 'y');
    const FolderFile a[] = {{"bank1.bin", a1}, {"bank2.bin", a2}};
    const FolderFile b[] = {{"bank1.bin", b1}, {"bank2.bin", b2}};
    writeFilesTogether(dir / "bin", a);
    writeFile(dir / "bin/notes.txt", "mine");
    std::mt19937 rng(7);
    int leftovers = 0;
    for (int i = 0; i < 40; ++i) {
        killDuring(
            [&] {
                writeFilesTogether(dir / "bin", b);
                writeFilesTogether(dir / "bin", a);
            },
            rng, 6000);
        // After each kill both files must come from the same write, and notes.txt must be
        // untouched.
        const std::string one = readFile(dir / "bin/bank1.bin"), two = readFile(dir / "bin/bank2.bin");
        EXPECT_TRUE((one == a1 && two == a2) || (one == b1 && two == b2)) << one.size() << " " << two.size();
        EXPECT_EQ(readFile(dir / "bin/notes.txt"), "mine");
        leftovers = std::max(leftovers, static_cast<int>(namesIn(dir.path()).size()) - 1);
        // The next full write clears whatever the killed one left beside bin.
        writeFilesTogether(dir / "bin", a);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"bin"});
    }
    // If there were never any leftovers, every kill missed a write and the rounds proved nothing.
    EXPECT_GT(leftovers, 0);
}

// --- readers ---

TEST(RegularFiles, FifoAndDeviceAreRefusedAtOnce) {
    TempDir dir;
    // Opening a FIFO for reading blocks until a writer comes, so the reader must refuse it by its
    // type; the 5-second bound below would catch a hang.
    ASSERT_EQ(::mkfifo((dir / "English.lng").c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    const std::string fifo = errorOf([&] { readRegularFileBytes(dir / "English.lng"); });
    EXPECT_NE(fifo.find("English.lng"), std::string::npos) << fifo;
    EXPECT_NE(fifo.find("FIFO"), std::string::npos) << fifo;
    // Reading /dev/zero would never end; the error calls it a character device.
    const std::string device = errorOf([] { readRegularFileBytes("/dev/zero"); });
    EXPECT_NE(device.find("character device"), std::string::npos) << device;
    // A folder and a missing path are refused as well, and the latter's error names the path.
    EXPECT_NE(errorOf([&] { readRegularFileBytes(dir.path()); }).find("folder"), std::string::npos);
    EXPECT_NE(errorOf([&] { readRegularFileBytes(dir / "none"); }).find("none"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    writeFile(dir / "real.lng", "STR1 = x\n");
    fs::create_symlink("real.lng", dir / "link.lng");
    // A link to a regular file is followed and read like the file itself.
    EXPECT_EQ(readRegularFileBytes(dir / "link.lng"), "STR1 = x\n");
    EXPECT_EQ(readRegularFileBytes(dir / "real.lng"), "STR1 = x\n");
}

TEST(RegularFiles, SizeIsBounded) {
    TempDir dir;
    writeFile(dir / "bank1.bin", std::string(2049, 'x'));
    // The bound is inclusive: 2049 bytes pass a bound of 2049 and fail one of 2048.
    EXPECT_EQ(readRegularFileBytes(dir / "bank1.bin", 2049).size(), 2049u);
    const std::string large = errorOf([&] { readRegularFileBytes(dir / "bank1.bin", 2048); });
    EXPECT_NE(large.find("it is 2049 bytes, more than the 2048 bytes such a file may have"), std::string::npos)
        << large;
    // A file whose size the system does not tell (it reads as empty in
    // stat) still stops at the bound.
    const std::string proc = errorOf([] { readRegularFileBytes("/proc/self/maps", 16); });
    // The error comes from counting what is read, since the file's reported size says nothing.
    EXPECT_NE(proc.find("more than the 16 bytes"), std::string::npos) << proc;
}

} // namespace
