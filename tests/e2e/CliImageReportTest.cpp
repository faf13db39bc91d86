/*
 * Runs tessivor-cli inspect and diff end to end on copies of the demo project built into temporary
 * folders. Each test copies the demo, runs build, then checks the text or JSON report, the exit
 * code and standard error. Image bytes are changed in place to provoke checksum and size errors.
 * Reports are matched by substring, so wording around the checked phrases may change without
 * failing a test.
 */
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

namespace {

using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// Two levels above TESSIVOR_TEST_DATA, then examples/demo; the tests only copy it and never build
// in this folder.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Copies the demo into the empty temporary folder and builds it there, which yields the
// bin/bank1.bin and bin/bank2.bin files that inspect and diff read.
void builtDemo(const TempDir& dir) {
    fs::copy(kDemo, dir.path(), fs::copy_options::recursive);
    ASSERT_EQ(runProgram("tessivor-cli", {"build", dir.path().string()}).exitCode, 0);
}

TEST(CliInspect, ReportOfABuiltProject) {
    TempDir dir;
    builtDemo(dir);
    const auto r = runProgram("tessivor-cli", {"inspect", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("bank1.bin: 2048 bytes, checksum "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(valid)"), std::string::npos);
    EXPECT_NE(r.out.find("6 BACnet records"), std::string::npos);
    EXPECT_NE(r.out.find("3 publish and 2 subscribe topics"), std::string::npos);
    EXPECT_NE(r.out.find("parameters.IP_Address"), std::string::npos);
    EXPECT_NE(r.out.find("\"broker.example.com\""), std::string::npos);
    EXPECT_NE(r.out.find("problems: none\n"), std::string::npos);
    // Secrets stay masked unless asked for.
    EXPECT_EQ(r.out.find("demo-password"), std::string::npos);
    EXPECT_EQ(r.out.find("demo-wifi-key"), std::string::npos);
    // inspect takes either the project folder or its bin folder directly; secrets appear only with
    // --show-secrets.
    const auto shown = runProgram("tessivor-cli", {"inspect", (dir / "bin").string(), "--show-secrets"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.out.find("demo-password"), std::string::npos);
}

TEST(CliInspect, JsonForScripts) {
    TempDir dir;
    builtDemo(dir);
    const auto r = runProgram("tessivor-cli", {"inspect", dir.path().string(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_NE(r.out.find("\"valid\": true"), std::string::npos);
    EXPECT_NE(r.out.find("\"bank1_bytes\": 2048"), std::string::npos);
    EXPECT_NE(r.out.find("\"parameters.BACnet_Port\": 47808"), std::string::npos);
    EXPECT_NE(r.out.find("\"parameters.IP_Address\": \"192.168.10.60\""), std::string::npos);
    EXPECT_NE(r.out.find("\"mqtt.publish[0].Output_Template\": \"{\\\"value\\\":$VALUE$,"), std::string::npos);
    EXPECT_NE(r.out.find("\"problems\": []"), std::string::npos);
}

TEST(CliInspect, DamagedAndMissingImages) {
    TempDir dir;
    builtDemo(dir);
    std::string bank1 = readFile(dir / "bin/bank1.bin");
    // Raising one byte at offset 0x100 keeps bank1 at 2048 bytes but breaks its checksum: exit 1,
    // the error on standard error, and the report still printed on standard output marked INVALID.
    bank1[0x100] = static_cast<char>(bank1[0x100] + 1);
    writeFile(dir / "bin/bank1.bin", bank1);
    const auto r = runProgram("tessivor-cli", {"inspect", dir.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: bank1.bin: checksum"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("(INVALID)"), std::string::npos);

    // Cutting bank2 to 1000 bytes is reported by its size rather than by its checksum.
    writeFile(dir / "bin/bank2.bin", readFile(dir / "bin/bank2.bin").substr(0, 1000));
    const auto cut = runProgram("tessivor-cli", {"inspect", dir.path().string()});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("bank2.bin is 1000 bytes"), std::string::npos) << cut.err;

    TempDir empty;
    const auto none = runProgram("tessivor-cli", {"inspect", empty.path().string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("holds no bank1.bin or bank2.bin"), std::string::npos) << none.err;

    // Usage mistakes exit 2, while damaged or missing images exit 1.
    EXPECT_EQ(runProgram("tessivor-cli", {"inspect"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"inspect", empty.path().string(), "--xml"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"diff", empty.path().string()}).exitCode, 2);
}

TEST(CliDiff, WhatChangedBetweenTwoBuilds) {
    TempDir before, after;
    builtDemo(before);
    fs::copy(kDemo, after.path(), fs::copy_options::recursive);
    std::string parGen = readFile(after / "ParGen.xml");
    // 23 is the length of "<MQTT_Server_Port>8883<" (18 characters of tag, 4 digits, 1 bracket);
    // the closing "<" keeps a longer number such as 88830 from matching.
    parGen.replace(parGen.find("<MQTT_Server_Port>8883<"), 23, "<MQTT_Server_Port>8884<");
    writeFile(after / "ParGen.xml", parGen);
    ASSERT_EQ(runProgram("tessivor-cli", {"build", after.path().string()}).exitCode, 0);

    const auto r = runProgram("tessivor-cli", {"diff", before.path().string(), after.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Exact output: one "~" line per changed field giving before -> after, then the count.
    EXPECT_EQ(r.out, "~ mqtt.Server_Port: 8883 -> 8884\n1 difference\n");

    // A project compared with its own bin folder gives no differences and exit 0.
    const auto same = runProgram("tessivor-cli", {"diff", before.path().string(), (before / "bin").string()});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.out, "no differences\n");

    const auto json = runProgram("tessivor-cli", {"diff", before.path().string(), after.path().string(), "--json"});
    EXPECT_NE(json.out.find("{\"field\": \"mqtt.Server_Port\", \"before\": 8883, \"after\": 8884}"), std::string::npos)
        << json.out;
}

} // namespace
