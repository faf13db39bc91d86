/*
 * Tests reading and writing the MQTT topic file, which holds a publish table, a subscribe table
 * and the CR/LF option. Helpers build file text in the form the editor writes, put it in a
 * temporary directory and load it through loadTopicFile into a TopicTables. Tests then check cell
 * values, the LoadResult status, row counts and error position, and the exact bytes that
 * saveTopicFile or topicFileXml produce. Round trips must reproduce a file byte for byte. Failed
 * loads must keep the rows read before the error, and saving may keep the old file as a .bak copy.
 */
#include "TempDir.hpp"

#include "common/FileGuard.hpp"
#include "common/ProjectFiles.hpp"

#include "common/Error.hpp"
#include "grid/GridOps.hpp"
#include "mqtt/TopicFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tessivor;
using namespace tessivor::mqtt;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// True when every data cell of the row is empty.
bool rowIsEmpty(const tessivor::grid::TextGrid& g, int row) {
    // Column 0 holds the row number, which survives clearing, so the check starts at column 1.
    for (int c = 1; c < g.columnCount(); ++c)
        if (!g.at(row, c).empty()) return false;
    return true;
}

// Folder of fixture files such as fallbacks.xml, under the test data root the build passes in
// TESSIVOR_TEST_DATA.
const std::string kDataDir = std::string(TESSIVOR_TEST_DATA) + "/mqtt";

// A file as the editor writes it, from the row elements' text.
std::string topicFile(const std::string& pubRows, const std::string& subRows, const std::string& option = "N") {
    // An empty list becomes a self-closing element, e.g. list("MQTT_Publish", "") gives
    // "<MQTT_Publish/>", which is how saving writes an empty table.
    auto list = [](const char* name, const std::string& rows) {
        return rows.empty() ? "<" + std::string(name) + "/>"
                            : "<" + std::string(name) + ">" + rows + "</" + std::string(name) + ">";
    };
    // The trailing version comment is part of the saved bytes, so the byte-for-byte comparisons
    // need it here too.
    return "<MQTT_Set_Topic>" + list("MQTT_Publish", pubRows) + list("MQTT_Subscribe", subRows) +
           "<MQTT_Options><Option_Allow_CR_LF>" + option +
           "</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic><!--SW_VERSION = 1.010-->";
}

// Where two long texts first differ, for readable failures.
std::string firstDifference(const std::string& a, const std::string& b) {
    // Walks the common prefix. The result is "identical" only when both strings end at that same
    // index. For example, "abc" and "abd" give "differ at byte 2", followed by up to 60 bytes from
    // each side.
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "identical";
    return "differ at byte " + std::to_string(i) + ": \"" + a.substr(i, 60) + "\" vs \"" + b.substr(i, 60) + "\"";
}

// A publish row element with every attribute set, distinct per row.
std::string fullPubRow(int i) {
    const std::string n = std::to_string(i);
    // Values vary with i so that a misplaced row shows up. Retained alternates Y/N, QoS cycles
    // 0..2, Position is i % 1440 and the IP's last octet is i % 256. The escaping in Template and
    // Mnemonic (&quot;, &lt;, &amp;, raw '>') must match what the saver emits, because the round
    // trip compares bytes.
    return "<row Topic=\"plant/line" + n + "/value\" Retained=\"" + (i % 2 ? "Y" : "N") + "\" QoS=\"" +
           std::to_string(i % 3) + "\" DataType=\"Float\" Dimension=\"4\" Position=\"" + std::to_string(i % 1440) +
           "\" IPAddress=\"10.0.0." + std::to_string(i % 256) + "\" FormatHex=\"Y\" InputTemplate=\"in" + n +
           "\" Template=\"{&quot;v&quot;:$VALUE$,&quot;t&quot;:&quot;$TIME$&quot;}\" OnChange=\"Y\" OnCMD=\"N\" "
           "OnTimer=\"Y\" Time=\"" +
           std::to_string(1000 + i) + "\" Mnemonic=\"Sensor &lt;" + n + "> &amp; more\"/>";
}

// Subscribe rows have Port and EthType in place of the On* flags and Time, and put InputTemplate
// before FormatHex, matching the saver's subscribe order. With n = 2, Port is "502".
std::string fullSubRow(int i) {
    const std::string n = std::to_string(i);
    return "<row Topic=\"cmd/" + n + "\" Retained=\"N\" QoS=\"1\" DataType=\"Int\" Dimension=\"2\" Position=\"" + n +
           "\" IPAddress=\"192.168.1." + n + "\" Port=\"50" + n + "\" EthType=\"UDP\" InputTemplate=\"x" + n +
           "\" FormatHex=\"N\" Template=\"$VALUE$\" Mnemonic=\"Setpoint " + n + "\"/>";
}

// Keeps the loaded tables together with the load result so a test can check both.
struct Loaded {
    TopicTables tables;
    LoadResult load;
};

// Writes the text under the standard file name inside dir and loads it into default-constructed
// tables.
Loaded loadText(const TempDir& dir, const std::string& text) {
    const fs::path file = dir / kTopicFileName;
    writeFile(file, text);
    Loaded l;
    l.load = loadTopicFile(file, l.tables);
    return l;
}

} // namespace

// Fills every publish row, so the 1024 asserted below is the value of Topic_Rows.
TEST(TopicFileRoundTrip, FullPublishTableIsRewrittenByteForByte) {
    std::string pub;
    for (int i = 1; i <= Topic_Rows; ++i) pub += fullPubRow(i);
    const std::string original = topicFile(pub, fullSubRow(1) + fullSubRow(2), "Y");

    TempDir dir;
    Loaded l = loadText(dir, original);
    ASSERT_EQ(l.load.status, LoadStatus::Loaded) << l.load.message;
    // Index 0 counts publish rows and index 1 counts subscribe rows.
    EXPECT_EQ(l.load.rowsLoaded[0], 1024);
    EXPECT_EQ(l.load.rowsLoaded[1], 2);
    EXPECT_EQ(topicCount(l.tables.publish), 1024);
    EXPECT_EQ(l.tables.publish.at(1024, attr::Topic), "plant/line1024/value");
    EXPECT_EQ(l.tables.publish.at(7, attr::Mnemonic), "Sensor <7> & more");
    EXPECT_EQ(l.tables.subscribe.at(2, attr::Port), "502");
    EXPECT_TRUE(l.tables.allowCrLf);

    const fs::path file = dir / kTopicFileName;
    // Passing false asks for no backup, which the final check confirms.
    saveTopicFile(file, l.tables, false);
    EXPECT_EQ(firstDifference(readFile(file), original), "identical");

    // A second load and save, from the saved file into fresh tables, must still give the original
    // bytes.
    TopicTables again;
    ASSERT_EQ(loadTopicFile(file, again).status, LoadStatus::Loaded);
    saveTopicFile(file, again, false);
    EXPECT_EQ(firstDifference(readFile(file), original), "identical");
    EXPECT_FALSE(fs::exists(backupPath(file)));
}

// topicFileXml yields the same text that saveTopicFile writes. Unset attributes appear as empty
// strings in a fixed per-table order, and values keep their spaces.
TEST(TopicFileSave, LayoutAttributeOrderAndVerbatimValues) {
    TopicTables t;
    t.publish.set(1, attr::Topic, " a ");
    t.publish.set(1, attr::Mnemonic, " kept as typed ");
    t.subscribe.set(1, attr::Topic, "s");
    t.subscribe.set(1, attr::EthType, "TCP");
    EXPECT_EQ(topicFileXml(t),
              "<MQTT_Set_Topic><MQTT_Publish><row Topic=\" a \" Retained=\"\" QoS=\"\" DataType=\"\" Dimension=\"\" "
              "Position=\"\" IPAddress=\"\" FormatHex=\"\" InputTemplate=\"\" Template=\"\" OnChange=\"\" OnCMD=\"\" "
              "OnTimer=\"\" Time=\"\" Mnemonic=\" kept as typed \"/></MQTT_Publish><MQTT_Subscribe><row Topic=\"s\" "
              "Retained=\"\" QoS=\"\" DataType=\"\" Dimension=\"\" Position=\"\" IPAddress=\"\" Port=\"\" "
              "EthType=\"TCP\" InputTemplate=\"\" FormatHex=\"\" Template=\"\" Mnemonic=\"\"/></MQTT_Subscribe>"
              "<MQTT_Options><Option_Allow_CR_LF>N</Option_Allow_CR_LF></MQTT_Options></MQTT_Set_Topic>"
              "<!--SW_VERSION = 1.010-->");
}

// Row 3 has no topic, so saving stops after row 2 and row 4 is lost. Subscribe row 1 has only
// blanks as its topic, which counts as no topic, so no subscribe row is written.
TEST(TopicFileSave, OnlyTheLeadingRunOfRowsWithATopicIsWritten) {
    TopicTables t;
    t.publish.set(1, attr::Topic, "one");
    t.publish.set(2, attr::Topic, "two");
    t.publish.set(3, attr::Mnemonic, "no topic here");
    t.publish.set(4, attr::Topic, "four");
    t.subscribe.set(1, attr::Topic, " \t ");
    t.subscribe.set(2, attr::Topic, "after blanks");

    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    saveTopicFile(file, t, false);
    TopicTables back;
    // A stale value preset in row 4 shows that loading clears rows the file does not fill.
    back.publish.set(4, attr::Topic, "stale");
    ASSERT_EQ(loadTopicFile(file, back).status, LoadStatus::Loaded);
    // topicCount counts only the leading run of rows with a topic, not every filled row.
    EXPECT_EQ(topicCount(back.publish), 2);
    EXPECT_EQ(back.publish.at(2, attr::Topic), "two");
    EXPECT_TRUE(rowIsEmpty(back.publish, 3));
    EXPECT_TRUE(rowIsEmpty(back.publish, 4)) << "loading empties rows the file does not fill";
    EXPECT_TRUE(rowIsEmpty(back.subscribe, 1));
    EXPECT_TRUE(rowIsEmpty(back.subscribe, 2));
}

// All three rows reach the grid, but the empty topic of row 2 ends the run. As a result,
// topicCount is 1 and only row "a" is saved.
TEST(TopicFileLoad, RowsAfterAnEmptyTopicLoadButAreNotSavedAgain) {
    TempDir dir;
    Loaded l = loadText(dir, topicFile("<row Topic=\"a\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>"
                                       "<row Topic=\"\" Retained=\"\" QoS=\"0\" Mnemonic=\"second\"/>"
                                       "<row Topic=\"c\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>",
                                       ""));
    ASSERT_EQ(l.load.status, LoadStatus::Loaded);
    EXPECT_EQ(l.load.rowsLoaded[0], 3);
    EXPECT_EQ(l.tables.publish.at(3, attr::Topic), "c");
    EXPECT_EQ(topicCount(l.tables.publish), 1);
    const std::string saved = topicFileXml(l.tables);
    EXPECT_NE(saved.find("Topic=\"a\""), std::string::npos);
    EXPECT_EQ(saved.find("second"), std::string::npos);
    EXPECT_EQ(saved.find("Topic=\"c\""), std::string::npos);
}

// A hand-written file: declaration and comment before the root, indented,
// other element names for the rows, attributes missing.
TEST(TopicFileLoad, FallbacksForMissingAttributes) {
    TopicTables t;
    // Only Topic, Retained, QoS and Mnemonic are required on a row, as the error test below shows.
    // This fixture omits the others.
    const LoadResult load = loadTopicFile(kDataDir + "/fallbacks.xml", t);
    ASSERT_EQ(load.status, LoadStatus::Loaded) << load.message;
    ASSERT_EQ(load.rowsLoaded[0], 2);
    ASSERT_EQ(load.rowsLoaded[1], 1);

    const grid::TextGrid& pub = t.publish;
    // Row 1 carries only the strict attributes.
    EXPECT_EQ(pub.at(1, attr::Topic), "bare");
    EXPECT_EQ(pub.at(1, attr::Retained), "");
    EXPECT_EQ(pub.at(1, attr::QoS), "1");
    // Missing Y/N flag attributes load as "N", while the other optional attributes load empty.
    for (const char* a : {attr::FormatHex, attr::OnChange, attr::OnCMD, attr::OnTimer})
        EXPECT_EQ(pub.at(1, a), "N") << a;
    for (const char* a : {attr::DataType, attr::Dimension, attr::Position, attr::IPAddress, attr::InputTemplate,
                          attr::Template, attr::Time})
        EXPECT_EQ(pub.at(1, a), "") << a;
    // Row 2 has everything but OnChange and Time; unknown attributes are ignored.
    EXPECT_EQ(pub.at(2, attr::OnChange), "N");
    EXPECT_EQ(pub.at(2, attr::Time), "");
    EXPECT_EQ(pub.at(2, attr::OnTimer), "Y");
    EXPECT_EQ(pub.at(2, attr::Template), "$VALUE$");

    const grid::TextGrid& sub = t.subscribe;
    // The subscribe table falls back to "N" for FormatHex as well.
    EXPECT_EQ(sub.at(1, attr::FormatHex), "N");
    for (const char* a : {attr::DataType, attr::Dimension, attr::Position, attr::IPAddress, attr::Port, attr::EthType,
                          attr::InputTemplate, attr::Template})
        EXPECT_EQ(sub.at(1, a), "") << a;
    EXPECT_FALSE(t.allowCrLf) << "no MQTT_Options: unchecked";

    // Saved back, the fallbacks are written out.
    const std::string saved = topicFileXml(t);
    EXPECT_NE(saved.find("<row Topic=\""
                         "bare\" Retained=\"\" QoS=\"1\" DataType=\"\" Dimension=\"\" Position=\"\" "
                         "IPAddress=\"\" FormatHex=\"N\" InputTemplate=\"\" Template=\"\" OnChange=\"N\" OnCMD=\"N\" "
                         "OnTimer=\"N\" Time=\"\" Mnemonic=\"\"/>"),
              std::string::npos)
        << saved;
}

TEST(TopicFileLoad, AllowCrLfOption) {
    struct Case {
        const char* name;
        std::string options;
        bool before;
        bool expected;
    };
    const std::string tail = "</MQTT_Set_Topic>";
    // Only an exact upper-case "Y" sets the option. Each case starts from the opposite value,
    // which shows that loading always overwrites allowCrLf instead of keeping it.
    const Case cases[] = {
        {"Y", "<MQTT_Options><Option_Allow_CR_LF>Y</Option_Allow_CR_LF></MQTT_Options>", false, true},
        {"lower-case y", "<MQTT_Options><Option_Allow_CR_LF>y</Option_Allow_CR_LF></MQTT_Options>", true, false},
        {"Y with blanks", "<MQTT_Options><Option_Allow_CR_LF> Y </Option_Allow_CR_LF></MQTT_Options>", true, false},
        {"N", "<MQTT_Options><Option_Allow_CR_LF>N</Option_Allow_CR_LF></MQTT_Options>", true, false},
        {"no option element", "<MQTT_Options/>", true, false},
        {"no MQTT_Options", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // This file has no version comment after the root, and it still loads.
        writeFile(dir / kTopicFileName,
                  "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe/>" + c.options + "</MQTT_Set_Topic>");
        TopicTables t;
        t.allowCrLf = c.before;
        EXPECT_EQ(loadTopicFile(dir / kTopicFileName, t).status, LoadStatus::Loaded);
        EXPECT_EQ(t.allowCrLf, c.expected);
    }
}

// A missing file gives status Missing and empties both tables, but unlike a loaded file without
// options, it leaves allowCrLf as it was.
TEST(TopicFileLoad, MissingFileEmptiesTablesAndKeepsTheCheckBox) {
    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    for (bool box : {false, true}) {
        TopicTables t;
        t.publish.set(5, attr::Topic, "left over");
        t.subscribe.set(1, attr::Port, "1883");
        t.allowCrLf = box;
        EXPECT_EQ(loadTopicFile(file, t).status, LoadStatus::Missing);
        EXPECT_TRUE(rowIsEmpty(t.publish, 5));
        EXPECT_TRUE(rowIsEmpty(t.subscribe, 1));
        EXPECT_EQ(t.allowCrLf, box);
        // Clearing keeps the row-number column.
        EXPECT_EQ(t.publish.at(5, 0), "5");

        // Saving the empty tables writes self-closing lists and the kept option.
        saveTopicFile(file, t, false);
        EXPECT_EQ(readFile(file), topicFile("", "", box ? "Y" : "N"));
        fs::remove(file);
    }
}

// Covers CRLF, a lone LF and a lone CR inside template values.
TEST(TopicFileLoad, MultiLineTemplatesSurviveSaveAndLoad) {
    TopicTables t;
    t.publish.set(1, attr::Topic, "multi");
    t.publish.set(1, attr::Template, "{\r\n  \"value\": $VALUE$,\r\n\t\"time\": \"$TIME$\"\r\n}");
    t.subscribe.set(1, attr::Topic, "in");
    t.subscribe.set(1, attr::Template, "line one\nline two\rend");

    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    saveTopicFile(file, t, false);
    const std::string bytes = readFile(file);
    // Line breaks are written as the character references &#13; and &#10;, so they survive loading
    // exactly instead of being normalised.
    EXPECT_NE(bytes.find("{&#13;&#10;  &quot;value&quot;: $VALUE$,&#13;&#10;"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "no raw line break in the file";

    TopicTables back;
    ASSERT_EQ(loadTopicFile(file, back).status, LoadStatus::Loaded);
    EXPECT_EQ(back.publish.at(1, attr::Template), t.publish.at(1, attr::Template));
    EXPECT_EQ(back.subscribe.at(1, attr::Template), t.subscribe.at(1, attr::Template));
}

// Checks that every attribute, including ones such as Port and EthType, travels with its row when
// rows are inserted or deleted.
TEST(TopicFileLoad, CarriedFieldsSurviveAndMoveWithTheirRow) {
    TempDir dir;
    Loaded l = loadText(dir, topicFile(fullPubRow(1), fullSubRow(1) + fullSubRow(2)));
    ASSERT_EQ(l.load.status, LoadStatus::Loaded);
    // After two inserts and one delete, one empty row sits at 1 and the loaded rows have moved to
    // 2 and 3.
    grid::Grid_Insert_Row(l.tables.subscribe, 1, false);
    grid::Grid_Insert_Row(l.tables.subscribe, 1, false);
    grid::Grid_Delete_Row(l.tables.subscribe, 1);
    l.tables.subscribe.set(1, attr::Topic, "new");
    l.tables.subscribe.set(1, attr::FormatHex, "Y");
    // This deletes the loaded publish row. The empty row inserted in its place must not pick up
    // any of its attributes.
    grid::Grid_Delete_Row(l.tables.publish, 1);
    grid::Grid_Insert_Row(l.tables.publish, 1, false);
    l.tables.publish.set(1, attr::Topic, "fresh");

    const fs::path file = dir / kTopicFileName;
    saveTopicFile(file, l.tables, false);
    // The expected output has the new rows with empty attributes, followed by the full subscribe
    // rows unchanged.
    EXPECT_EQ(readFile(file),
              topicFile("<row Topic=\"fresh\" Retained=\"\" QoS=\"\" DataType=\"\" Dimension=\"\" Position=\"\" "
                        "IPAddress=\"\" FormatHex=\"\" InputTemplate=\"\" Template=\"\" OnChange=\"\" OnCMD=\"\" "
                        "OnTimer=\"\" Time=\"\" Mnemonic=\"\"/>",
                        "<row Topic=\"new\" Retained=\"\" QoS=\"\" DataType=\"\" Dimension=\"\" Position=\"\" "
                        "IPAddress=\"\" Port=\"\" EthType=\"\" InputTemplate=\"\" FormatHex=\"Y\" Template=\"\" "
                        "Mnemonic=\"\"/>" +
                            fullSubRow(1) + fullSubRow(2)));
}

TEST(TopicFileLoad, ErrorsNameTheFileTheRowAndWhatIsMissing) {
    const std::string ok = "<row Topic=\"t\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>";
    std::string tooMany;
    // Builds Topic_Rows + 1 rows, one more than the table holds.
    for (int i = 0; i <= Topic_Rows; ++i) tooMany += ok;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> errorParts;
        int pubRows, subRows;
    };
    // In each case, rowsLoaded counts the rows before the failing one. The subscribe table is read
    // only after the publish table, so a publish error leaves it at 0. The message uses "1 row"
    // but "0 rows" and "2 rows".
    const Case cases[] = {
        {"publish row without QoS",
         topicFile(ok + ok + "<row Topic=\"t\" Retained=\"N\" Mnemonic=\"m\"/>" + ok, ok),
         {"row 3 of MQTT_Publish lacks the attribute \"QoS\"", "after 2 rows of MQTT_Publish and 0 rows of"},
         2,
         0},
        {"subscribe row without Retained and Mnemonic",
         topicFile(ok, ok + "<row Topic=\"x\" QoS=\"1\"/>"),
         {"row 2 of MQTT_Subscribe lacks the attributes \"Retained\", \"Mnemonic\"",
          "after 1 row of MQTT_Publish and 1 row of MQTT_Subscribe"},
         1,
         1},
        {"first row without Topic",
         topicFile("<row Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>", ""),
         {"row 1 of MQTT_Publish lacks the attribute \"Topic\"", "no rows were loaded"},
         0,
         0},
        {"no MQTT_Subscribe",
         "<MQTT_Set_Topic><MQTT_Publish>" + ok + "</MQTT_Publish></MQTT_Set_Topic>",
         {"the element MQTT_Subscribe is missing", "after 1 row of MQTT_Publish and 0 rows"},
         1,
         0},
        {"no MQTT_Publish",
         "<MQTT_Set_Topic><MQTT_Subscribe/></MQTT_Set_Topic>",
         {"the element MQTT_Publish is missing", "no rows were loaded"},
         0,
         0},
        {"not well-formed", "<MQTT_Set_Topic><MQTT_Publish>", {"is not well-formed XML", "line 1"}, 0, 0},
        {"more rows than the table has",
         topicFile(tooMany, ""),
         {"MQTT_Publish holds more than 1024 rows", "after 1024 rows of MQTT_Publish"},
         1024,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Loaded l = loadText(dir, c.text);
        // Every failure here, including malformed XML, gives Incomplete rather than Missing.
        EXPECT_EQ(l.load.status, LoadStatus::Incomplete);
        // The message must contain the full path of the file.
        EXPECT_NE(l.load.message.find((dir / kTopicFileName).string()), std::string::npos) << l.load.message;
        for (const std::string& part : c.errorParts)
            EXPECT_NE(l.load.message.find(part), std::string::npos) << l.load.message;
        EXPECT_EQ(l.load.rowsLoaded[0], c.pubRows);
        EXPECT_EQ(l.load.rowsLoaded[1], c.subRows);
        // The rows loaded before the error stay in the grid.
        EXPECT_EQ(topicCount(l.tables.publish), c.pubRows) << "the rows before the error stay";
        EXPECT_EQ(topicCount(l.tables.subscribe), c.subRows);
    }
}

TEST(TopicFileLoad, RowErrorStillTakesTheFilesOption) {
    TempDir dir;
    // Row 1 lacks Retained, QoS and Mnemonic, so no row loads. The option is still read from the
    // file.
    Loaded l = loadText(dir, topicFile("<row Topic=\"t\"/>", "", "Y"));
    EXPECT_EQ(l.load.status, LoadStatus::Incomplete);
    EXPECT_TRUE(l.tables.allowCrLf);
}

TEST(TopicFileSave, KeepsTheOriginalAsBakOnlyWhenAskedAndOnlyWhenItExists) {
    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    // Row 2 lacks attributes, so loading stops there and row "lost?" never reaches the tables. The
    // backup keeps it recoverable.
    const std::string original = topicFile("<row Topic=\"a\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/><row Topic=\"b\"/>"
                                           "<row Topic=\"lost?\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>",
                                           "");
    writeFile(file, original);
    TopicTables t;
    ASSERT_EQ(loadTopicFile(file, t).status, LoadStatus::Incomplete);

    // The result is an optional path to the backup, which is empty when no backup was made.
    const auto backup = saveTopicFile(file, t, true);
    ASSERT_TRUE(backup);
    // The backup name appends ".bak" to the full file name.
    EXPECT_EQ(*backup, dir / "MQTT_Set_Topic.xml.bak");
    EXPECT_EQ(readFile(*backup), original);
    EXPECT_EQ(readFile(file), topicFileXml(t));

    // Without the flag, or with no file to keep, no backup is made.
    fs::remove(*backup);
    EXPECT_FALSE(saveTopicFile(file, t, false));
    fs::remove(file);
    // With no existing file there is nothing to keep, so even a true flag makes no backup.
    EXPECT_FALSE(saveTopicFile(file, t, true));
    EXPECT_FALSE(fs::exists(backupPath(file)));
}

TEST(TopicFileSave, FailedBackupWritesNothing) {
    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    writeFile(file, "<broken");
    // A directory at the backup path makes copying the old file fail.
    fs::create_directory(backupPath(file)); // a folder where the backup should go
    TopicTables t;
    t.publish.set(1, attr::Topic, "new");
    // The failure surfaces as an Error, and the topic file keeps its old bytes.
    EXPECT_THROW(saveTopicFile(file, t, true), Error);
    EXPECT_EQ(readFile(file), "<broken");
}

// The result says where loading stopped, besides the message naming it.
TEST(TopicFileLoad, ResultCarriesThePositionOfTheError) {
    TempDir dir;
    Loaded broken = loadText(dir, "<MQTT_Set_Topic>\n<MQTT_Publish>\n</MQTT_Set_Topic>");
    EXPECT_EQ(broken.load.status, LoadStatus::Incomplete);
    EXPECT_EQ(broken.load.file, dir / kTopicFileName);
    EXPECT_EQ(broken.load.line, 3);
    EXPECT_GT(broken.load.column, 0);
    EXPECT_NE(broken.load.message.find("line 3"), std::string::npos) << broken.load.message;

    const std::string ok = "<row Topic=\"t\" Retained=\"\" QoS=\"0\" Mnemonic=\"\"/>";
    // For a row error, table names the element, row is the 1-based row in that table, and line
    // stays 0. Here rowsLoaded shows 1 publish row and 2 subscribe rows read before the failure.
    Loaded row = loadText(dir, topicFile(ok, ok + ok + "<row Topic=\"x\" QoS=\"1\"/>"));
    EXPECT_EQ(row.load.table, "MQTT_Subscribe");
    EXPECT_EQ(row.load.row, 3);
    EXPECT_EQ(row.load.line, 0);
    EXPECT_EQ(row.load.rowsLoaded, (std::array<int, 2>{1, 2}));
}
