// tessivor-cli export and import: each table of a project to a CSV file and
// back, through the editors.
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include "common/ProjectFiles.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "mqtt/TopicFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tessivor;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// The demo project, two folders above the test data folder. Its files seed each test's project, so
// only the tables under test are generated.
const fs::path kDemo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Texts a spreadsheet file makes hard: the delimiters, quotes, a line
// break, spaces at the ends, a formula, characters beyond ASCII (all of
// them in Windows-1252).
std::string awkward(int r) {
    // Cycled by row number, so every table gets each kind of text many times. The fifth entry is
    // split into two literals because a hex escape takes every hex digit that follows it, and the
    // letter after \xBC is one.
    static const char* const texts[] = {
        "Zuluft; Temperatur, \"AHU\" ",
        " Raum\n2.OG",
        "=SUM(A1:A3)",
        "-Fan",
        "K\xC3\xBC" "che \xE2\x82\xAC\xC2\xB0",
        "\tTab",
    };
    // The appended row number keeps every text distinct: awkward(7) is the second entry followed
    // by "7". Callers pass row numbers from 1 up, so the modulo never sees a negative.
    return texts[static_cast<std::size_t>(r) % std::size(texts)] + std::to_string(r);
}

// Every row of every table filled, every column used: the largest project
// the editors take, which passes the check.
void writeMaximalProject(const fs::path& dir) {
    // Only the two table files are generated. The other project file is copied unchanged from the
    // demo.
    writeFile(dir / kParGenFileName, readFile(kDemo / kParGenFileName));
    namespace a = mqtt::attr;
    mqtt::TopicTables t;
    // Rows run from 1 to Topic_Rows inclusive and every one gets a Topic, so no empty Topic ends
    // the table early.
    for (int r = 1; r <= mqtt::Topic_Rows; ++r) {
        const std::string n = std::to_string(r);
        grid::TextGrid& p = t.publish;
        p.set(r, a::Topic, "plant/ahu" + std::to_string(r % 7) + "/point" + n);
        p.set(r, a::Retained, r % 2 ? "Y" : "N");
        p.set(r, a::QoS, std::to_string(r % 3));
        p.set(r, a::DataType, r % 5 == 0 ? "String" : "Int");
        p.set(r, a::Dimension, "1");
        // Row 1024 lands at 1023, so the modulo never wraps here and every position stays below
        // 1440, the value the check refuses.
        p.set(r, a::Position, std::to_string((r - 1) % 1440));
        p.set(r, a::IPAddress, "");
        p.set(r, a::FormatHex, "N");
        p.set(r, a::InputTemplate, "");
        // Every third row (r % 3 == 0) gets a two-line JSON template with quotes, the hardest text
        // for a CSV cell.
        p.set(r, a::Template, r % 3 ? "$VALUE$" : "{\"v\":$VALUE$,\n\"d\":\"$DESC$\"}");
        p.set(r, a::OnChange, "Y");
        p.set(r, a::OnCMD, r % 4 ? "N" : "Y");
        p.set(r, a::OnTimer, r % 2 ? "Y" : "N");
        // Time is filled exactly on the rows whose OnTimer is Y, since both use r % 2.
        p.set(r, a::Time, r % 2 ? "60000" : "");
        p.set(r, a::Mnemonic, awkward(r));
        grid::TextGrid& s = t.subscribe;
        s.set(r, a::Topic, "plant/set" + n);
        s.set(r, a::Retained, "N");
        s.set(r, a::QoS, "1");
        s.set(r, a::DataType, "Int");
        s.set(r, a::Dimension, "1");
        s.set(r, a::Position, std::to_string((r - 1) % 1440));
        s.set(r, a::IPAddress, "");
        s.set(r, a::Port, "");
        s.set(r, a::EthType, "");
        s.set(r, a::InputTemplate, "");
        s.set(r, a::FormatHex, "N");
        s.set(r, a::Template, "$VALUE$");
        s.set(r, a::Mnemonic, awkward(r + 1));
    }
    t.allowCrLf = true; // the two-line templates reach the converter as they are
    writeFile(dir / kTopicFileName, mqtt::topicFileXml(t));

    namespace rc = bacnet::readcol;
    namespace wc = bacnet::writecol;
    bacnet::AccessTables b(bacnet::kMasterIp);
    for (int r = 1; r <= bacnet::kDataRows; ++r) {
        const std::string n = std::to_string(r);
        // For 512 rows this is 2 * (r - 1), so row 512 sits at 1022 and the modulo never wraps. A
        // read row and a write row with the same r share the position.
        const std::string position = std::to_string((2 * (r - 1)) % 1438);
        grid::TextGrid& g = b.read();
        g.set(r, rc::Enable, r % 9 ? "Y" : "N");
        // Devices cycle through the last octets 1 to 250: row 249 gives .250 and row 250 gives .1.
        g.set(r, rc::Device, "127.0.10." + std::to_string(r % 250 + 1));
        g.set(r, rc::ObjectType, "Analog Input");
        g.set(r, rc::Instance, n);
        g.set(r, rc::Property, "Present Value (85)");
        g.set(r, rc::NumByte, "2");
        g.set(r, rc::EnDest, "N");
        g.set(r, rc::PollTime, "1000");
        g.set(r, rc::MaxErr, "3");
        g.set(r, rc::Position, position);
        g.set(r, rc::StartBit, "0");
        g.set(r, rc::Mnemonic, awkward(r + 2));
        grid::TextGrid& w = b.write();
        w.set(r, wc::Enable, "Y");
        w.set(r, wc::Device, "127.0.11." + std::to_string(r % 250 + 1));
        w.set(r, wc::ObjectType, "Analog Value");
        w.set(r, wc::DataType, "Real");
        w.set(r, wc::Instance, n);
        w.set(r, wc::Property, "Present Value (85)");
        w.set(r, wc::Priority, "8");
        w.set(r, wc::NumByte, "2");
        w.set(r, wc::EnDest, "N");
        w.set(r, wc::Change, r % 2 ? "Y" : "N");
        w.set(r, wc::Timer, "Y");
        w.set(r, wc::PollTime, "60000");
        w.set(r, wc::MaxErr, "3");
        w.set(r, wc::Position, position);
        w.set(r, wc::StartBit, "0");
        w.set(r, wc::Mnemonic, awkward(r + 3));
    }
    writeFile(dir / kAccessFileName, bacnet::accessFileXml(b));
}

// Joins both table files, compared before and after each import. The copied demo file is left out.
std::string projectBytes(const fs::path& dir) {
    return readFile(dir / kTopicFileName) + readFile(dir / kAccessFileName);
}

// The two bank images the build writes under bin, compared after a rebuild at the end.
std::string imageBytes(const fs::path& dir) {
    return readFile(dir / "bin" / "bank1.bin") + readFile(dir / "bin" / "bank2.bin");
}

} // namespace

// The project must pass check and build first, so any later difference comes from the CSV round
// trip and not from a project the program refuses.
TEST(CliTableCsv, EachTableOfAMaximalProjectComesBackByteForByte) {
    TempDir project;
    writeMaximalProject(project.path());
    const std::string dir = project.path().string();
    const auto check = runProgram("tessivor-cli", {"check", dir});
    ASSERT_EQ(check.exitCode, 0) << check.out << check.err;
    const auto build = runProgram("tessivor-cli", {"build", dir});
    ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
    const std::string files = projectBytes(project.path());
    const std::string image = imageBytes(project.path());

    struct Case {
        const char* table;
        std::vector<std::string> options;
        int rows;
    };
    // Each table uses its own delimiter and encoding, so every option value is used; publish takes
    // the defaults. rows is the count that both export and import must report.
    const Case cases[] = {
        {"publish", {}, 1024},
        {"subscribe", {"--delimiter", "comma", "--encoding", "utf-8"}, 1024},
        {"read", {"--delimiter", "tab", "--encoding", "windows-1252"}, 512},
        {"write", {"--encoding", "utf-8-bom", "--delimiter", "semicolon"}, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string csv = (project / (std::string(c.table) + ".csv")).string();
        std::vector<std::string> args = {"export", dir, c.table, csv};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto exported = runProgram("tessivor-cli", args);
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(exported.out, "rows exported: " + std::to_string(c.rows) + "\n");

        // Import gets no options, so it has to read whatever delimiter and encoding export wrote.
        const auto imported = runProgram("tessivor-cli", {"import", dir, c.table, csv});
        ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
        // Only the MQTT tables have 1024 rows, so the count tells which file the import saves.
        const std::string file = c.rows == 1024 ? kTopicFileName : kAccessFileName;
        EXPECT_EQ(imported.out, "rows read: " + std::to_string(c.rows) + "\nadded: 0\nchanged: 0\nremoved: 0\nunchanged: " +
                                    std::to_string(c.rows) + "\n" + file + ": saved\n");
        EXPECT_EQ(imported.err, "");
        // Comparing with == inside EXPECT_TRUE keeps a failure report to the short message instead
        // of printing both files.
        EXPECT_TRUE(projectBytes(project.path()) == files) << "the table file changed";
    }
    // A fresh build from the re-imported files must give the same bank bytes.
    ASSERT_EQ(runProgram("tessivor-cli", {"build", dir}).exitCode, 0);
    EXPECT_TRUE(imageBytes(project.path()) == image) << "the image changed";
}

// Imports a publish CSV with --append onto the demo topic file. Three of its four rows are bad, so
// the whole import must be refused.
TEST(CliTableCsv, ARefusedImportListsEveryRowAndWritesNothing) {
    TempDir project;
    writeFile(project / kParGenFileName, readFile(kDemo / kParGenFileName));
    writeFile(project / kTopicFileName, readFile(kDemo / kTopicFileName));
    const std::string before = readFile(project / kTopicFileName);
    // CSV row 1 is the header, so the data rows are 2 to 5. a/bad has Dimension 3 for Int, the
    // fourth row has no Topic, and a/far has Position 1440.
    writeFile(project / "in.csv", "\xEF\xBB\xBFTopic;DataType;Dimension;Position;QoS\r\n"
                                  "a/ok;Int;2;0;0\r\n"
                                  "a/bad;Float;3;2;0\r\n"
                                  ";Int;2;4;0\r\n"
                                  "a/far;Int;2;1440;0\r\n");
    const auto r = runProgram("tessivor-cli", {"import", project.path().string(), "publish",
                                               (project / "in.csv").string(), "--append"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    // Appended rows also carry their table row: CSV row 3 is table row 5 and row 5 is table row 6,
    // since the Topic-less row 4 takes none. Reasons after the colon are not compared.
    const std::vector<std::string> expected = {
        "rows read: 4",
        "Row 3 (table row 5), column 3 (Dimension): ",
        "Row 4, column 1 (Topic): Topic is empty",
        "Row 5 (table row 6), column 4 (Position): ",
        "MQTT_Set_Topic.xml: not saved, 3 rows refused",
    };
    // Each search starts where the last match ended, so the lines must appear in this order.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = r.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << r.out;
        if (found != std::string::npos) at = found + line.size();
    }
    // A refused import leaves the topic file byte for byte as it was.
    EXPECT_EQ(readFile(project / kTopicFileName), before);
}

// Usage errors exit with 2. A missing project, a missing CSV or an unknown column exit with 1.
// Each expected message is matched as a substring of stderr.
TEST(CliTableCsv, WrongUseAndUnreadableInputAreToldApart) {
    TempDir project;
    writeFile(project / kParGenFileName, readFile(kDemo / kParGenFileName));
    writeFile(project / kAccessFileName, readFile(kDemo / kAccessFileName));
    // A header that names a column the read table lacks.
    writeFile(project / "bad.csv", "Enable;Colour\nY;red\n");
    const std::string dir = project.path().string();
    const std::string out = (project / "out.csv").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* err;
    };
    const Case cases[] = {
        {{"export", dir, "topics", out}, 2, "TABLE must be publish, subscribe, read or write"},
        {{"export", dir, "read", out, "--delimiter", "pipe"}, 2, "--delimiter must be comma, semicolon or tab"},
        {{"export", dir, "read", out, "--encoding", "latin1"}, 2, "--encoding must be"},
        {{"export", dir, "read"}, 2, "expected PROJECT_DIR TABLE FILE"},
        {{"import", dir, "read", out, "--replace"}, 2, "unexpected option"},
        {{"import", (project / "nowhere").string(), "read", out}, 1, "is not a project folder"},
        {{"import", dir, "read", (project / "missing.csv").string()}, 1, "missing.csv"},
        {{"import", dir, "read", (project / "bad.csv").string()}, 1, "\"Colour\", is not a column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 1]);
        const auto r = runProgram("tessivor-cli", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // No export case gets far enough to create out.csv.
    EXPECT_FALSE(fs::exists(out));
    // No import case touches the access file either.
    EXPECT_EQ(readFile(project / kAccessFileName), readFile(kDemo / kAccessFileName));
}
