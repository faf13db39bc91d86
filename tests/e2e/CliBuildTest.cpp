/*
 * Runs the tessivor-cli build command end to end on temporary project folders and checks its exit
 * code, its single summary line on stdout, its stderr and the bank files it leaves in bin. One
 * test ties the summary numbers to the files actually written. Others check that a failing build
 * makes no bin folder or keeps earlier bank files byte for byte, and the last covers usage errors.
 */
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// Two levels above the test data folder; a trailing separator in TESSIVOR_TEST_DATA would make
// parent_path drop only that separator and shift this by one level.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Reads four bytes starting at o as a little-endian 32-bit value: the loop goes from the highest
// byte down, so bytes 0x42 0x0E 0x00 0x00 give 0x0E42 = 3650. bytes.at throws std::out_of_range
// when fewer than o + 4 bytes exist.
std::uint32_t u32At(const std::string& bytes, std::size_t o) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(o + static_cast<std::size_t>(i)));
    return v;
}

TEST(CliBuild, EmptyProjectSummaryLine) {
    TempDir dir;
    const auto r = runProgram("tessivor-cli", {"build", dir.path().string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "built bank1_bytes=2048 bank2_bytes=49373 bacnet_records=0 publish_topics=0 subscribe_topics=0 "
                     "checksum=3666\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fs::file_size(dir / "bin/bank1.bin"), 2048u);
    EXPECT_EQ(fs::file_size(dir / "bin/bank2.bin"), 49373u);
}

TEST(CliBuild, DemoProjectSummaryMatchesTheFiles) {
    TempDir dir;
    fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
    const auto r = runProgram("tessivor-cli", {"build", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // regex_match must cover the whole output, trailing newline included, so any extra line fails
    // the test.
    ASSERT_TRUE(std::regex_match(r.out, m,
                                 std::regex("built bank1_bytes=(\\d+) bank2_bytes=(\\d+) bacnet_records=6 "
                                            "publish_topics=3 subscribe_topics=2 checksum=(\\d+)\n")))
        << r.out;
    const std::string bank1 = readFile(dir / "bin/bank1.bin"), bank2 = readFile(dir / "bin/bank2.bin");
    EXPECT_EQ(m[1].str(), std::to_string(bank1.size()));
    EXPECT_EQ(m[2].str(), std::to_string(bank2.size()));
    // The reported checksum must equal the word stored at offset 0x7FC of bank1.
    EXPECT_EQ(m[3].str(), std::to_string(u32At(bank1, 0x7FC)));
}

TEST(CliBuild, StoppedBuildWritesNothing) {
    TempDir fresh;
    writeFile(fresh / "BACnet_Master_Access.xml", "<BACnet_Master_Access><BACnet_Read/></BACnet_Master_Access>");
    const auto r = runProgram("tessivor-cli", {"build", fresh.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // rfind with start 0 can only match at position 0, so this tests that stderr begins with
    // "error: ".
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("BACnet_Master_Access.xml"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("BACnet_Write"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(fresh / "bin"));

    // A project built before keeps its bank files when the next build stops.
    TempDir built;
    ASSERT_EQ(runProgram("tessivor-cli", {"build", built.path().string()}).exitCode, 0);
    const std::string bank1 = readFile(built / "bin/bank1.bin"), bank2 = readFile(built / "bin/bank2.bin");
    // The closing tag does not match the opening one, so ParGen.xml no longer parses and the build
    // stops.
    writeFile(built / "ParGen.xml", "<Par_Gen><BACnet_Master_Type>1</Par_Gen>");
    const auto broken = runProgram("tessivor-cli", {"build", built.path().string()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err.rfind("error: ", 0), 0u) << broken.err;
    EXPECT_NE(broken.err.find("ParGen.xml"), std::string::npos) << broken.err;
    EXPECT_EQ(readFile(built / "bin/bank1.bin"), bank1);
    EXPECT_EQ(readFile(built / "bin/bank2.bin"), bank2);
}

TEST(CliBuild, UsageAndMissingFolder) {
    // Too few or too many arguments exit with 2, unlike a missing folder, which exits with 1.
    EXPECT_EQ(runProgram("tessivor-cli", {"build"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"build", "a", "b"}).exitCode, 2);
    TempDir dir;
    const auto missing = runProgram("tessivor-cli", {"build", (dir / "no-such-project").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("error: ", 0), 0u);
    EXPECT_NE(runProgram("tessivor-cli", {"--help"}).out.find("build PROJECT_DIR"), std::string::npos);
}

} // namespace
