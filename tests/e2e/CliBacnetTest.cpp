/*
 * End-to-end tests that run tessivor-cli as a child process on temporary project folders and
 * compare its exit code, standard output, standard error and the files it leaves behind with exact
 * expected text. The import-ede tests feed EDE CSV files from the test data folder with a --device
 * value and read back the BACnet_Master_Access.xml the command writes. The check and resave tests
 * start from hand-written access files. writeParGen sets the BACnet master type that these
 * commands use to judge the device addresses. Each refusal asserts that the access file is absent
 * or byte-for-byte unchanged afterwards.
 */
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

// TESSIVOR_TEST_DATA is a compile-time definition, so these paths point into the source tree's
// test data rather than the working folder.
const fs::path kEde = fs::path(TESSIVOR_TEST_DATA) / "ede";
// The rule counts the import tests expect (6 read and 1 write here, 512 and 379 for the controller
// export) depend on the contents of these two files, so editing them changes those expectations.
const std::string kBigEu =
    (kEde / "big-eu-official-example-2.2_proposal-header_trailing-semicolons_8obj_lf.csv").string();
const std::string kController =
    (kEde / "controller-export_no-edeheader_no-mandatory_1774rows_latin1_crlf.csv").string();

// The output line of one project file, without its line break.
std::string lineOf(const std::string& out, const std::string& file) {
    // Searching for the name followed by ": " finds the start of that file's report line. A
    // missing line gives an empty text, so a failed comparison shows an empty line rather than
    // stray output.
    const std::size_t at = out.find(file + ": ");
    if (at == std::string::npos) return {};
    // When no line break follows, find returns npos and the length becomes huge, which substr
    // clamps to the end of the text. For example, "A: ok\nB.xml: saved\n" with "B.xml" gives at=6
    // and the break at 18, so substr(6, 12) yields "B.xml: saved".
    return out.substr(at, out.find('\n', at) - at);
}

// Type 1 accepts plain numeric Slave IDs such as "7" or "12", while type 0 makes the checks read
// the same field as an IP address and refuse "7". The trailing SW_VERSION comment matches the one
// resave appends.
void writeParGen(const TempDir& project, int masterType) {
    writeFile(project / "ParGen.xml", "<ParGen><BACnet_Master_Type>" + std::to_string(masterType) +
                                          "</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->");
}

// One import must write 6 read and 1 write rule for device 12, and the saved file must pass a
// later check.
TEST(CliImportEde, ImportsChecksAndSaves) {
    TempDir project;
    writeParGen(project, 1);
    const auto r = runProgram("tessivor-cli", {"import-ede", project.path().string(), kBigEu, "--device", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Read rules added: 6\nWrite rules added: 1\nBACnet_Master_Access.xml: saved\n");
    EXPECT_EQ(r.err, "");
    const std::string xml = readFile(project / "BACnet_Master_Access.xml");
    // rfind with a start position of 0 can only match at 0, so this asserts that the file begins
    // with the first read row.
    EXPECT_EQ(xml.rfind("<BACnet_Master_Access><BACnet_Read><row Enable=\"Y\" IP_Address_Slave_ID=\"12\" "
                        "Object_Type=\"Analog Input\" Instance=\"4123\"",
                        0),
              0u)
        << xml;
    // The last write row's Mnemonic sits right before the closing tag, so no other write row
    // follows it.
    EXPECT_NE(xml.find("Mnemonic=\"Damper - Damper in Duct 2\"/></BACnet_Write>"), std::string::npos);

    // A second import appends after the first one.
    const auto again = runProgram("tessivor-cli", {"import-ede", project.path().string(), kBigEu, "--device", "13"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The same first object must now also appear with device 13 and the position this import gives
    // it, so the rows of device 12 were kept and the new rows were added to them.
    EXPECT_NE(readFile(project / "BACnet_Master_Access.xml")
                  .find("IP_Address_Slave_ID=\"13\" Object_Type=\"Analog "
                        "Input\" Instance=\"4123\" Property=\"Present Value "
                        "(85)\" NumByte=\"4\" Enable_Destination=\"N\" "
                        "Destination_Network=\"\" Destination_Length=\"\" "
                        "Destination_Address=\"\" PollTime=\"1000\" "
                        "MaxError=\"0\" Position=\"21\""),
              std::string::npos);

    // lineOf picks this file's line out of the report for the whole project.
    const auto check = runProgram("tessivor-cli", {"check", project.path().string()});
    EXPECT_EQ(lineOf(check.out, "BACnet_Master_Access.xml"), "BACnet_Master_Access.xml: OK");
}

// Without ParGen.xml the import still runs, treats the addresses as BACnet/IP, and warns on
// stderr. The rows that fit are saved with exit code 0, and the rest are counted as not imported
// (983 read rules here) because of the row limit or the 1440-byte data area.
TEST(CliImportEde, ReportsWhatDidNotFit) {
    TempDir project; // no ParGen.xml: BACnet/IP, with a warning
    const auto r =
        runProgram("tessivor-cli", {"import-ede", project.path().string(), kController, "--device", "10.1.2.3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Read rules added: 512\nWrite rules added: 379\n"
              "Some rules were not imported because their table has no free row left or the data area of 1440 bytes "
              "is full. Read rules not imported: 983, Write rules not imported: 0\n"
              "BACnet_Master_Access.xml: saved\n");
    EXPECT_EQ(r.err, "warning: Select the BACnet Type in the \"Set Communication\" section\n");
}

// Each case must fail with the given exit code and message part, and must never create the access
// file.
TEST(CliImportEde, RefusalsSaveNothing) {
    TempDir project;
    writeParGen(project, 1);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* errPart;
    };
    TempDir files;
    // A first line with a project name, five further lines and one data line: the command reports
    // "no EDE data" for this file.
    writeFile(files / "none.csv", "PROJECT_NAME;x\na\nb\nc\nd\ne\nK;1;A;0;1\n");
    writeFile(files / "short.csv", "#mandatory\nK;1;A;0;1\n");
    const std::string dir = project.path().string();
    // Exit code 1 marks data or project faults, such as a Slave ID of 255, an unreadable file or a
    // folder that is not a project. Exit code 2 marks wrong usage, such as a missing --device
    // value or an extra argument.
    const Case cases[] = {
        {"slave id 255", {"import-ede", dir, kBigEu, "--device", "255"}, 1, "Slave ID must be between 0 and 254"},
        {"no EDE data", {"import-ede", dir, (files / "none.csv").string(), "--device", "1"}, 1, "no EDE data"},
        {"too short", {"import-ede", dir, (files / "short.csv").string(), "--device", "1"}, 1, "too short"},
        {"missing file", {"import-ede", dir, (files / "absent.csv").string(), "--device", "1"}, 1, "absent.csv"},
        {"no project", {"import-ede", (files / "nowhere").string(), kBigEu, "--device", "1"}, 1, "not a project"},
        {"no device", {"import-ede", dir, kBigEu}, 2, "usage"},
        {"device without value", {"import-ede", dir, kBigEu, "--device"}, 2, "usage"},
        {"extra argument", {"import-ede", dir, kBigEu, "x", "--device", "1"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        const auto r = runProgram("tessivor-cli", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.name << ": " << r.err;
        EXPECT_FALSE(fs::exists(project / "BACnet_Master_Access.xml")) << c.name;
    }
}

// An access file whose existing rules fail the checks, or whose XML does not parse, must stay
// exactly as it was, and no .bak copy may appear.
TEST(CliImportEde, FailingChecksOrABrokenFileKeepTheFile) {
    TempDir project;
    // An existing rule that the checks refuse (BACnet/IP without ParGen.xml).
    const std::string bad =
        "<BACnet_Master_Access><BACnet_Read><row IP_Address_Slave_ID=\"10.0.0\" Object_Type=\"Analog Input\"/>"
        "</BACnet_Read><BACnet_Write/></BACnet_Master_Access>";
    writeFile(project / "BACnet_Master_Access.xml", bad);
    auto r = runProgram("tessivor-cli", {"import-ede", project.path().string(), kBigEu, "--device", "10.0.0.5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lineOf(r.out, "BACnet_Master_Access.xml"),
              "BACnet_Master_Access.xml: Error in Read, row 1!! IP Address is not correct");
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"), bad);

    const std::string broken = "<BACnet_Master_Access><BACnet_Read>";
    writeFile(project / "BACnet_Master_Access.xml", broken);
    r = runProgram("tessivor-cli", {"import-ede", project.path().string(), kBigEu, "--device", "10.0.0.5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("BACnet_Master_Access.xml"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"), broken);
    EXPECT_FALSE(fs::exists(project / "BACnet_Master_Access.xml.bak"));
}

// With no access file, both check and resave report it as missing, and resave must not create it.
TEST(CliProjectFiles, CheckAndResaveTheAccessFile) {
    TempDir project;
    const std::string dir = project.path().string();
    auto check = runProgram("tessivor-cli", {"check", dir});
    EXPECT_EQ(lineOf(check.out, "BACnet_Master_Access.xml"), "BACnet_Master_Access.xml: missing");
    auto resave = runProgram("tessivor-cli", {"resave", dir});
    EXPECT_EQ(lineOf(resave.out, "BACnet_Master_Access.xml"), "BACnet_Master_Access.xml: missing");
    EXPECT_FALSE(fs::exists(project / "BACnet_Master_Access.xml"));

    // A hand-written file in another layout: checked with the project's
    // master type, then written back in the configurator's form.
    writeParGen(project, 1);
    // This layout has an XML declaration, indentation and no Enable, destination or Mnemonic
    // attributes. Resave fills those in with Enable="Y", Enable_Destination="N", empty destination
    // fields and Mnemonic="", drops the whitespace, and appends the SW_VERSION comment.
    writeFile(project / "BACnet_Master_Access.xml",
              "<?xml version=\"1.0\"?>\n<BACnet_Master_Access>\n <BACnet_Read>\n"
              "  <row IP_Address_Slave_ID=\"7\" Object_Type=\"Binary Input\" Instance=\"3\" "
              "Property=\"Present Value (85)\" NumByte=\"1\" PollTime=\"500\" MaxError=\"2\" Position=\"0\" "
              "StartBit=\"0\"/>\n"
              " </BACnet_Read>\n <BACnet_Write/>\n</BACnet_Master_Access>\n");
    check = runProgram("tessivor-cli", {"check", dir});
    EXPECT_EQ(lineOf(check.out, "BACnet_Master_Access.xml"), "BACnet_Master_Access.xml: OK");
    resave = runProgram("tessivor-cli", {"resave", dir});
    EXPECT_EQ(lineOf(resave.out, "BACnet_Master_Access.xml"), "BACnet_Master_Access.xml: saved");
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"),
              "<BACnet_Master_Access><BACnet_Read><row Enable=\"Y\" IP_Address_Slave_ID=\"7\" "
              "Object_Type=\"Binary Input\" Instance=\"3\" Property=\"Present Value (85)\" NumByte=\"1\" "
              "Enable_Destination=\"N\" Destination_Network=\"\" Destination_Length=\"\" Destination_Address=\"\" "
              "PollTime=\"500\" MaxError=\"2\" Position=\"0\" StartBit=\"0\" Mnemonic=\"\"/></BACnet_Read>"
              "<BACnet_Write/></BACnet_Master_Access><!--SW_VERSION = 1.010-->");

    // Refused and broken files: reported, exit code 1, nothing written.
    writeParGen(project, 0);
    // Switching to master type 0 makes the Slave ID "7" an invalid IP address, so check and resave
    // must both refuse the file and leave these exact bytes in place.
    const std::string refused = readFile(project / "BACnet_Master_Access.xml");
    check = runProgram("tessivor-cli", {"check", dir});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(lineOf(check.out, "BACnet_Master_Access.xml"),
              "BACnet_Master_Access.xml: Error in Read, row 1!! IP Address is not correct");
    resave = runProgram("tessivor-cli", {"resave", dir});
    EXPECT_EQ(resave.exitCode, 1);
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"), refused);

    // A rule without device above two rules: a save would lose them.
    writeParGen(project, 1);
    const std::string rule = "<row IP_Address_Slave_ID=\"7\" Object_Type=\"Binary Input\" Instance=\"3\" "
                             "Property=\"Present Value (85)\" NumByte=\"1\" PollTime=\"500\" MaxError=\"2\" "
                             "Position=\"0\"/>";
    // The row order is filled, empty Slave ID, filled, filled. The error names row 2 and the two
    // filled rows below it that a save would drop.
    const std::string gap = "<BACnet_Master_Access><BACnet_Read>" + rule + "<row Object_Type=\"Binary Input\"/>" +
                            rule + rule + "</BACnet_Read><BACnet_Write/></BACnet_Master_Access>";
    writeFile(project / "BACnet_Master_Access.xml", gap);
    check = runProgram("tessivor-cli", {"check", dir});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(lineOf(check.out, "BACnet_Master_Access.xml"),
              "BACnet_Master_Access.xml: Error row 2!! [BACnet Read] Slave ID is empty in this row. A table ends at "
              "its first row without Slave ID, so saving now would lose the filled rows below it: 2.");
    resave = runProgram("tessivor-cli", {"resave", dir});
    EXPECT_EQ(resave.exitCode, 1);
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"), gap);

    // A file without a BACnet_Write section is refused by both commands and kept unchanged.
    writeFile(project / "BACnet_Master_Access.xml", "<BACnet_Master_Access><BACnet_Read/></BACnet_Master_Access>");
    check = runProgram("tessivor-cli", {"check", dir});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(lineOf(check.out, "BACnet_Master_Access.xml").find("\"BACnet_Write\" is missing"), std::string::npos)
        << check.out;
    resave = runProgram("tessivor-cli", {"resave", dir});
    EXPECT_EQ(resave.exitCode, 1);
    EXPECT_EQ(readFile(project / "BACnet_Master_Access.xml"),
              "<BACnet_Master_Access><BACnet_Read/></BACnet_Master_Access>");
}

} // namespace
