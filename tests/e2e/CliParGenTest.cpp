/*
 * Runs tessivor-cli check and resave on ParGen.xml files written into temporary folders, most
 * derived from the new-project data file by string replacement. check must report without ever
 * changing the file. resave rewrites a passing file into its saved form with mode 0600, leaves
 * refused or missing files exactly as they were, and gives the same exit code as check. hasLine
 * matches whole output lines, so an expected line cannot pass as the prefix of a longer one.
 */
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string kNewProjectFile = std::string(TESSIVOR_TEST_DATA) + "/params/ParGen_new_project.xml";

// The new-project file passes every check.
std::string passingFile() { return readFile(kNewProjectFile); }

// The new-project file with an empty poll time.
std::string withoutPollTime() {
    // The exact element text must be present in the data file; it is replaced by an empty
    // self-closing element, which the check refuses.
    std::string xml = readFile(kNewProjectFile);
    const std::string poll = "<NTP_Poll_Time>1000</NTP_Poll_Time>";
    xml.replace(xml.find(poll), poll.size(), "<NTP_Poll_Time/>");
    return xml;
}

// The leading "\n" lets the first line match; the trailing one requires every matched line, the
// last included, to end with a newline.
bool hasLine(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(CliParGen, CheckReportsOnParGen) {
    struct Case {
        const char* what;
        // With no file, the folder holds no ParGen.xml, and check reports "missing" with exit 0.
        std::optional<std::string> file; // nothing: no ParGen.xml
        int exitCode;
        std::string line;
    };
    const Case cases[] = {
        {"missing file is no failure", std::nullopt, 0, "ParGen.xml: missing"},
        {"passing file", passingFile(), 0, "ParGen.xml: OK"},
        {"new project without poll time", withoutPollTime(), 1,
         "ParGen.xml: Error NTP!! Poll Time must be between 0 and 10000000 seconds"},
        {"every refusal, one per line", "<Par_Gen><Ethernet_IP2>256</Ethernet_IP2></Par_Gen>", 1,
         "ParGen.xml: Error Ethernet!! IP Address 2 must be between 0 and 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.file) writeFile(dir / "ParGen.xml", *c.file);
        const auto r = runProgram("tessivor-cli", {"check", dir.path().string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        EXPECT_TRUE(hasLine(r.out, c.line)) << r.out;
        // check never writes.
        EXPECT_EQ(fs::exists(dir / "ParGen.xml"), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(readFile(dir / "ParGen.xml"), *c.file);
        }
    }
}

TEST(CliParGen, CheckReportsAFileThatIsNotXml) {
    TempDir dir;
    // The unclosed NTP_Poll_Time makes the file malformed; the message quotes its full path, and
    // the exit code is 1.
    writeFile(dir / "ParGen.xml", "<Par_Gen><NTP_Poll_Time>60</Par_Gen>");
    const auto r = runProgram("tessivor-cli", {"check", dir.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("ParGen.xml: \"" + (dir / "ParGen.xml").string() + "\" is not well-formed XML"),
              std::string::npos)
        << r.out;
}

TEST(CliParGen, Usage) {
    // Too few or too many arguments exit 2; a folder that does not exist exits 1.
    EXPECT_EQ(runProgram("tessivor-cli", {"check"}).exitCode, 2);
    EXPECT_EQ(runProgram("tessivor-cli", {"resave", "a", "b"}).exitCode, 2);
    TempDir dir;
    EXPECT_EQ(runProgram("tessivor-cli", {"check", (dir / "none").string()}).exitCode, 1);
}

TEST(CliParGen, ResaveBringsAnOldFileUpToDate) {
    TempDir dir;
    // Declaration in front, line breaks between the elements, an index
    // outside its list (of an element the image does not read), a missing
    // element whose default the window and the image share, and an unknown
    // element.
    std::string xml = "<?xml version=\"1.0\"?>\r\n" + passingFile();
    const auto replace = [&xml](const std::string& from, const std::string& to) {
        xml.replace(xml.find(from), from.size(), to);
    };
    // The index 7 lies outside its list and sits among CRLF line breaks. The expected output shows
    // that resave drops the declaration and the breaks and writes index 0.
    replace("<Select_Device>0</Select_Device>", "\r\n  <Select_Device>7</Select_Device>\r\n  ");
    // The password's UTF-8 bytes for "ä" must come through resave unchanged.
    replace("<MQTT_Password/>", "<MQTT_Password>p\xC3\xA4ss</MQTT_Password>\r\n  ");
    // MQTT_ASync_Send_Time is swapped for an unknown element: resave drops Old_Element and writes
    // the missing one empty, not with the value 10 it had before.
    replace("<MQTT_ASync_Send_Time>10</MQTT_ASync_Send_Time>", "<Old_Element>1</Old_Element>");
    writeFile(dir / "ParGen.xml", xml);
    ::chmod((dir / "ParGen.xml").c_str(), 0644);
    const auto r = runProgram("tessivor-cli", {"resave", dir.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(hasLine(r.out, "ParGen.xml: saved")) << r.out;

    const std::string saved = readFile(dir / "ParGen.xml");
    EXPECT_EQ(saved.rfind("<Par_Gen><Select_Device>0</Select_Device>", 0), 0u) << saved;
    EXPECT_NE(saved.find("<MQTT_Password>p\xC3\xA4ss</MQTT_Password>"), std::string::npos);
    EXPECT_NE(saved.find("<MQTT_ASync_Send_Time/>"), std::string::npos); // Missing, not New
    EXPECT_EQ(saved.find("Old_Element"), std::string::npos);
    struct stat st {};
    ::stat((dir / "ParGen.xml").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second resave changes nothing.
    EXPECT_EQ(runProgram("tessivor-cli", {"resave", dir.path().string()}).exitCode, 0);
    // Resaving a file that resave already wrote must give the same bytes.
    EXPECT_EQ(readFile(dir / "ParGen.xml"), saved);
}

TEST(CliParGen, ResaveLeavesRefusedAndMissingFilesAlone) {
    TempDir refused;
    const std::string file = withoutPollTime();
    writeFile(refused / "ParGen.xml", file);
    auto r = runProgram("tessivor-cli", {"resave", refused.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(hasLine(r.out, "ParGen.xml: Error NTP!! Poll Time must be between 0 and 10000000 seconds")) << r.out;
    // A refused file is left byte for byte as it was, and resave exits 1 with the same line check
    // prints.
    EXPECT_EQ(readFile(refused / "ParGen.xml"), file);

    TempDir missing;
    r = runProgram("tessivor-cli", {"resave", missing.path().string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(hasLine(r.out, "ParGen.xml: missing")) << r.out;
    EXPECT_FALSE(fs::exists(missing / "ParGen.xml"));
}

// BACnet_Master_Type with a text the parameter window cannot show: the
// compiler reads the number, the window would write "0". check and resave
// say so and change nothing, instead of passing or rewriting the type. A
// text that is no number is BACnet/IP for both.
TEST(CliParGen, MasterTypeTheWindowCannotShowIsReported) {
    struct Case {
        const char* text;
        int exitCode;
        std::string line;
    };
    // " 12 " and "+5" are refused with exit 1; "x" (no number, BACnet/IP for both readers) and "1"
    // pass.
    const Case cases[] = {
        {" 12 ", 1,
         "ParGen.xml: the element BACnet_Master_Type holds \" 12 \", which the window cannot show; saving from the "
         "window would write \"0\""},
        {"+5", 1,
         "ParGen.xml: the element BACnet_Master_Type holds \"+5\", which the window cannot show; saving from the "
         "window would write \"0\""},
        {"x", 0, "ParGen.xml: OK"},
        {"1", 0, "ParGen.xml: OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        std::string xml = passingFile();
        const std::string element = "<BACnet_Master_Type>0</BACnet_Master_Type>";
        ASSERT_NE(xml.find(element), std::string::npos);
        xml.replace(xml.find(element), element.size(),
                    "<BACnet_Master_Type>" + std::string(c.text) + "</BACnet_Master_Type>");
        writeFile(dir / "ParGen.xml", xml);
        const auto check = runProgram("tessivor-cli", {"check", dir.path().string()});
        EXPECT_EQ(check.exitCode, c.exitCode) << check.out;
        EXPECT_TRUE(hasLine(check.out, c.line)) << check.out;
        const auto resave = runProgram("tessivor-cli", {"resave", dir.path().string()});
        EXPECT_EQ(resave.exitCode, c.exitCode) << resave.out;
        // For refused texts, resave must print the same line and leave the file's bytes intact;
        // for passing texts only its exit code is checked.
        if (c.exitCode != 0) {
            EXPECT_TRUE(hasLine(resave.out, c.line)) << resave.out;
            EXPECT_EQ(readFile(dir / "ParGen.xml"), xml);
        }
    }
}
