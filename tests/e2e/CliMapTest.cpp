// map traces every byte of both data areas to its rows; check names the
// map's errors as warnings and keeps its exit code.
#include "DemoCopy.hpp"
#include "RunProgram.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using tessivor::test::DemoCopy;
using tessivor::test::kDemoProject;
using tessivor::test::runProgram;

namespace {

// The demo project with read rule 2 given an empty Position: the image
// places it at byte 0, over read rule 1.
struct SharedBytes : DemoCopy {
    // Emptying the Position of the rule whose Position is "4" moves it from bytes 4-7 onto bytes
    // 0-3. Bytes 4-7 are then read by publish 2 but written by no row.
    SharedBytes() { replace("BACnet_Master_Access.xml", "Position=\"4\"", "Position=\"\""); }
};

} // namespace

TEST(CliMap, FindingsThenOneSummaryPerArea) {
    auto r = runProgram("tessivor-cli", {"map", kDemoProject.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The demo's own findings are two notes, then one summary line per area, input first.
    EXPECT_EQ(r.out, "note input 10-11: read 5\n"
                     "note output 5: subscribe 2\n"
                     "input: 11 bytes written, 9 read, 0 conflicts\n"
                     "output: 6 bytes written, 5 read, 0 conflicts\n");

    SharedBytes d;
    r = runProgram("tessivor-cli", {"map", d.path()});
    // A conflict makes map exit 1 while still printing the full report. Input written drops from
    // 11 to 7 because bytes 4-7 lost their writer, and conflicts are counted in bytes: 0-3 gives
    // 4.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "error input 0-3: read 1, read 2\n"
                     "warning input 4-7: publish 2\n"
                     "note input 10-11: read 5\n"
                     "note output 5: subscribe 2\n"
                     "input: 7 bytes written, 9 read, 4 conflicts\n"
                     "output: 6 bytes written, 5 read, 0 conflicts\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliMap, JsonHoldsTheSameAsOneObject) {
    SharedBytes d;
    const auto r = runProgram("tessivor-cli", {"map", d.path(), "--json"});
    EXPECT_EQ(r.exitCode, 1);
    const nlohmann::json j = nlohmann::json::parse(r.out);
    // The four findings arrive in the same order as the text lines, so the conflict comes first.
    ASSERT_EQ(j.at("findings").size(), 4u);
    const nlohmann::json& conflict = j.at("findings").at(0);
    EXPECT_EQ(conflict.at("class"), "error");
    EXPECT_EQ(conflict.at("kind"), "conflict");
    EXPECT_EQ(conflict.at("area"), "input");
    EXPECT_EQ(conflict.at("first_byte"), 0);
    EXPECT_EQ(conflict.at("last_byte"), 3);
    EXPECT_EQ(conflict.at("rows"), (nlohmann::json{"read 1", "read 2"}));
    EXPECT_EQ(j.at("areas").at("input"), (nlohmann::json{{"written", 7}, {"read", 9}, {"conflicts", 4}}));
    EXPECT_EQ(j.at("errors"), true);
}

TEST(CliMap, CheckNamesTheMapsErrorsAsWarnings) {
    DemoCopy d;
    // Both bytes 0-3 writers now valid rules: the check passes, the map does not.
    d.replace("BACnet_Master_Access.xml", "Position=\"4\"", "Position=\"2\"");
    auto r = runProgram("tessivor-cli", {"check", d.path()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "ParGen.xml: OK\nMQTT_Set_Topic.xml: OK\nBACnet_Master_Access.xml: OK\n"
                     "map: warning: Input area, bytes 2-3: more than one row writes them (Read 1, Read 2)\n");
    r = runProgram("tessivor-cli", {"map", d.path()});
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 tests that the output starts with the conflict line.
    EXPECT_EQ(r.out.rfind("error input 2-3: read 1, read 2\n", 0), 0u) << r.out;
}

TEST(CliMap, RefusesWhatItCannotMap) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"no folder", {"map"}, 2},
        {"two folders", {"map", "a", "b"}, 2},
        {"unknown option", {"map", kDemoProject.string(), "--yaml"}, 2},
        {"not a folder", {"map", (kDemoProject / "ParGen.xml").string()}, 1},
    };
    // Usage mistakes exit 2 and a file given in place of a folder exits 1; none of them print to
    // standard output.
    for (const auto& c : cases) {
        const auto r = runProgram("tessivor-cli", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // A table read only in part would show bytes as free that are not.
    DemoCopy d;
    // A stray "<row" right after the opening tag spoils the subscribe table, so map refuses with
    // exit 1 and an error naming the file, and prints no partial map.
    d.replace("MQTT_Set_Topic.xml", "<MQTT_Subscribe>", "<MQTT_Subscribe><row");
    const auto r = runProgram("tessivor-cli", {"map", d.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MQTT_Set_Topic.xml"), std::string::npos) << r.err;
}
