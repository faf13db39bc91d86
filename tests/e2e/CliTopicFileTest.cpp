/*
 * Runs tessivor-cli check and resave against topic files built in a fresh temporary project from
 * small XML row fragments. file() wraps publish and subscribe rows in the root, options and
 * version comment, and topicLine() picks out the one output line about the topic file, so each
 * case compares only that line. The check tests expect reports and no writes. The resave tests
 * expect a loadable, accepted file rewritten in the editors' single-line format, and refused,
 * broken or missing files left alone. No case may leave a .bak file behind.
 */
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// The output line about the topic file, without its line end ("" if none).
std::string topicLine(const std::string& out) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("MQTT_Set_Topic.xml: ", 0) == 0) return line;
    return {};
}

// Wraps raw row strings in the root, both tables and the options, and puts the version comment
// after the root, as resave also writes it.
std::string file(const std::string& pubRows, const std::string& subRows) {
    return "<MQTT_Set_Topic><MQTT_Publish>" + pubRows + "</MQTT_Publish><MQTT_Subscribe>" + subRows +
           "</MQTT_Subscribe><MQTT_Options><Option_Allow_CR_LF>N</Option_Allow_CR_LF></MQTT_Options>"
           "</MQTT_Set_Topic><!--SW_VERSION = 1.010-->";
}

// Float with Dimension 4 passes. badFloat below, with Dimension 2, is refused.
const std::string kGoodPub =
    "<row Topic=\"plant/temp\" Retained=\"N\" QoS=\"1\" DataType=\"Float\" Dimension=\"4\" Position=\"0\" "
    "IPAddress=\"\" FormatHex=\"N\" InputTemplate=\"\" Template=\"$VALUE$\" OnChange=\"Y\" OnCMD=\"N\" "
    "OnTimer=\"N\" Time=\"\" Mnemonic=\"Temperature\"/>";
const std::string kGoodSub =
    "<row Topic=\"plant/set\" Retained=\"N\" QoS=\"0\" DataType=\"Int\" Dimension=\"2\" Position=\"10\" "
    "IPAddress=\"\" Port=\"\" EthType=\"\" InputTemplate=\"\" FormatHex=\"N\" Template=\"$VALUE$\" "
    "Mnemonic=\"Setpoint\"/>";
// A row whose Topic is empty: the table ends there, the rows below it would
// not be saved.
const std::string kNoTopic = "<row Topic=\"\" Retained=\"N\" QoS=\"0\" Mnemonic=\"\"/>";

} // namespace

// Each case gets a fresh project. A missing file is no error for check, so it exits 0.
TEST(CliTopicFile, CheckReportsOkMissingRefusalAndLoadError) {
    struct Case {
        const char* name;
        std::string content; // empty: no file
        int exitCode;
        std::string line;
    };
    const std::string badFloat = "<row Topic=\"x\" Retained=\"\" QoS=\"0\" DataType=\"Float\" Dimension=\"2\" "
                                 "Position=\"0\" Mnemonic=\"\"/>";
    // In the last case row 2 has no Topic and two filled rows follow it, which is why the message
    // ends with the count 2.
    const Case cases[] = {
        {"no file", "", 0, "MQTT_Set_Topic.xml: missing"},
        {"valid", file(kGoodPub, kGoodSub), 0, "MQTT_Set_Topic.xml: OK"},
        {"refused", file(kGoodPub + badFloat, kGoodSub), 1,
         "MQTT_Set_Topic.xml: Error row 2!! [MQTT Publish] Dimension must be equal to 4 or 8"},
        {"subscribe refused",
         file(kGoodPub, kGoodSub + "<row Topic=\"y\" Retained=\"\" QoS=\"0\" DataType=\"Int\" "
                                   "Dimension=\"2\" Position=\"1440\" Mnemonic=\"\"/>"),
         1, "MQTT_Set_Topic.xml: Error row 2!! [MQTT Subscribe] Position must be beetween 0 and 1439"},
        {"a row without Topic above filled rows", file(kGoodPub + kNoTopic + kGoodPub + kGoodPub, kGoodSub), 1,
         "MQTT_Set_Topic.xml: Error row 2!! [MQTT Publish] Topic is empty in this row. A table ends at its first row "
         "without Topic, so saving now would lose the filled rows below it: 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir project;
        // Empty content means the file is not written, which makes the missing case.
        if (!c.content.empty()) writeFile(project / "MQTT_Set_Topic.xml", c.content);
        const auto r = runProgram("tessivor-cli", {"check", project.path().string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_EQ(topicLine(r.out), c.line) << r.out;
        if (!c.content.empty()) {
            // Check leaves the file byte for byte as it was and makes no backup either.
            EXPECT_EQ(readFile(project / "MQTT_Set_Topic.xml"), c.content) << "check writes nothing";
        }
        EXPECT_FALSE(fs::exists(project / "MQTT_Set_Topic.xml.bak"));
    }
}

// Row 2 lacks QoS, so loading fails. The line names the full path, the row, the attribute and how
// many rows were read before it.
TEST(CliTopicFile, CheckNamesTheFileAndRowOfALoadError) {
    TempDir project;
    // The second row has only Topic, Retained and Mnemonic.
    writeFile(project / "MQTT_Set_Topic.xml", file(kGoodPub + "<row Topic=\"t\" Retained=\"N\" Mnemonic=\"\"/>", ""));
    const auto r = runProgram("tessivor-cli", {"check", project.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    const std::string line = topicLine(r.out);
    EXPECT_NE(line.find((project / "MQTT_Set_Topic.xml").string()), std::string::npos) << line;
    EXPECT_NE(line.find("row 2 of MQTT_Publish lacks the attribute \"QoS\""), std::string::npos) << line;
    EXPECT_NE(line.find("after 1 row of MQTT_Publish"), std::string::npos) << line;
}

TEST(CliTopicFile, ResaveRewritesAHandWrittenFileInTheEditorsFormat) {
    TempDir project;
    // Declaration, indentation, a multi-line template, no OnChange and no Time.
    writeFile(project / "MQTT_Set_Topic.xml",
              "<?xml version=\"1.0\"?>\n<MQTT_Set_Topic>\n  <MQTT_Publish>\n"
              "    <row Topic=\"a\" Retained=\"Y\" QoS=\"2\" DataType=\"Int\" Dimension=\"1\" Position=\"5\"\n"
              "         Template=\"{&#13;&#10;$VALUE$&#13;&#10;}\" Mnemonic=\"m\"/>\n  </MQTT_Publish>\n"
              "  <MQTT_Subscribe/>\n  <MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options>\n"
              "</MQTT_Set_Topic>\n");
    const auto r = runProgram("tessivor-cli", {"resave", project.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(topicLine(r.out), "MQTT_Set_Topic.xml: saved");
    // The declaration and whitespace go. Absent attributes are written with their defaults
    // (OnChange, OnCMD and OnTimer N, Time empty). The escaped line breaks stay escaped, the empty
    // subscribe table closes itself, and the version comment follows.
    const std::string expected =
        "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"a\" Retained=\"Y\" QoS=\"2\" DataType=\"Int\" Dimension=\"1\" "
        "Position=\"5\" IPAddress=\"\" FormatHex=\"N\" InputTemplate=\"\" Template=\"{&#13;&#10;$VALUE$&#13;&#10;}\" "
        "OnChange=\"N\" OnCMD=\"N\" OnTimer=\"N\" Time=\"\" Mnemonic=\"m\"/></MQTT_Publish><MQTT_Subscribe/>"
        "<MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic>"
        "<!--SW_VERSION = 1.010-->";
    EXPECT_EQ(readFile(project / "MQTT_Set_Topic.xml"), expected);

    // A second resave changes nothing.
    EXPECT_EQ(runProgram("tessivor-cli", {"resave", project.path().string()}).exitCode, 0);
    EXPECT_EQ(readFile(project / "MQTT_Set_Topic.xml"), expected);
}

// Resave exits 1 for a refused or unreadable file and 0 when the file is missing, and in every
// case it writes nothing.
TEST(CliTopicFile, ResaveLeavesRefusedBrokenAndMissingFilesAlone) {
    struct Case {
        const char* name;
        std::string content;
        int exitCode;
        std::string linePrefix;
    };
    // Both load-error cases compare only up to the opening quote, which starts the quoted path
    // that a load error gives.
    const Case cases[] = {
        {"no file", "", 0, "MQTT_Set_Topic.xml: missing"},
        {"refused", file("<row Topic=\"x\" Retained=\"\" QoS=\"0\" DataType=\"\" Mnemonic=\"\"/>", ""), 1,
         "MQTT_Set_Topic.xml: Error row 1!! [MQTT Publish] Data Type must be selected"},
        {"rows lost to a load error", file(kGoodPub + "<row Topic=\"b\"/>" + kGoodPub, ""), 1,
         "MQTT_Set_Topic.xml: \""},
        {"not well-formed", "<MQTT_Set_Topic><MQTT_Publish>", 1, "MQTT_Set_Topic.xml: \""},
        {"rows a save would cut off", file(kGoodPub, kNoTopic + kGoodSub), 1,
         "MQTT_Set_Topic.xml: Error row 1!! [MQTT Subscribe] Topic is empty in this row."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir project;
        const fs::path path = project / "MQTT_Set_Topic.xml";
        if (!c.content.empty()) writeFile(path, c.content);
        const auto r = runProgram("tessivor-cli", {"resave", project.path().string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // This is a prefix match, since load-error lines go on with a path that differs per
        // temporary folder.
        EXPECT_EQ(topicLine(r.out).rfind(c.linePrefix, 0), 0u) << r.out;
        if (c.content.empty()) {
            EXPECT_FALSE(fs::exists(path)) << "resave creates no file";
        } else {
            EXPECT_EQ(readFile(path), c.content);
        }
        // No case leaves a backup behind, not even the refused ones.
        EXPECT_FALSE(fs::exists(project / "MQTT_Set_Topic.xml.bak"));
    }
}
