/*
 * Tests the CSV import and export of the editors' tables, running planTableImport,
 * applyTableImport and exportTableCsv against an mqtt::TopicEditor or a bacnet::AccessEditor.
 * Import is two steps: planTableImport reads the bytes, detects delimiter and encoding and counts
 * or refuses rows without touching the editor. applyTableImport then writes a plan, and only an
 * accepted one. A plan carries either a whole-file refusal or a list of refused rows, each with
 * line, column and field. Exports are read back with readCsv or re-imported, so the two directions
 * are checked against each other.
 */
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "bacnet/AccessEditor.hpp"
#include "grid/TableCsv.hpp"
#include "mqtt/TopicEditor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace tessivor;
using namespace tessivor::grid;
using tessivor::test::readFile;

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Folder of spreadsheet-saved fixture files; TESSIVOR_TEST_DATA comes from the build as the test
// data root.
const fs::path kCsvData = fs::path(TESSIVOR_TEST_DATA) / "csv";

// Table index passed to the import and export calls to pick the publish table of a TopicEditor.
constexpr int kPublish = 0;

// The header an export writes for the publish table, in column order; positions in it are the
// indices the typing test reads from rows, for example 12 for OnTimer.
const std::vector<std::string> kPublishHeader = {
    "Topic", "Retained", "QoS",      "DataType", "Dimension", "Position", "IPAddress", "FormatHex",
    "InputTemplate", "Template", "OnChange", "OnCMD", "OnTimer", "Time", "Mnemonic"};

// The four rows of the sheet LibreOffice saved the fixtures from.
const Rows kSheetRows = {
    {"plant/ahu1/supply_temp", "N", "1", "Float", "4", "0", "", "N", "",
     "{\"value\": $VALUE$,\n\"unit\": \"\xC2\xB0" "C\"}", "Y", "N", "Y", "60000", "Zuluft Temperatur, K\xC3\xBC" "che"},
    {"plant/ahu1/fan", "Y", "0", "Int", "1", "4", "", "N", "", "$VALUE$", "Y", "N", "N", "",
     "L\xC3\xBC" "fter \"Ein/Aus\""},
    {"plant/ahu1/setpoint", "N", "2", "Float", "4", "5", "", "N", "", "$VALUE$", "N", "Y", "N", "",
     "Sollwert 21,5 \xC2\xB0" "C; \xE2\x82\xAC Kosten"},
    {"plant/ahu1/alarm", "N", "0", "String", "20", "9", "", "N", "", "$VALUE$", "Y", "N", "N", "",
     "St\xC3\xB6rung"},
};

// tableCsvRows gives the header first, as the spreadsheet test checks with front(), so erasing the
// first element leaves only data rows.
Rows dataRows(const TableEditor& e, int t) {
    Rows rows = tableCsvRows(e, t);
    rows.erase(rows.begin());
    return rows;
}

// A publish row the check passes.
void topicRow(TextGrid& g, int row, const std::string& topic, const std::string& position) {
    namespace a = mqtt::attr;
    // The initializer list takes its element type from the first pair, std::pair of key and
    // std::string, so the "N" literals convert to strings. A key is set only where the grid has
    // that column (columnOf returns -1 otherwise), so the helper fits publish and subscribe grids
    // alike.
    for (const auto& [key, value] : {std::pair{a::Topic, topic}, {a::Retained, "N"}, {a::QoS, "1"}, {a::DataType, "Int"},
                                     {a::Dimension, "2"}, {a::Position, position}, {a::FormatHex, "N"},
                                     {a::OnChange, "N"}, {a::OnCMD, "N"}, {a::OnTimer, "N"}})
        if (g.columnOf(key) >= 0) g.set(row, key, value);
}

} // namespace

// Five exports of the same four-row sheet, differing in delimiter, quoting, encoding and BOM, must
// all give the same rows.
TEST(TableCsvImport, FilesSavedByASpreadsheetGiveTheSheetsRows) {
    struct Case {
        const char* file;
        CsvDelimiter delimiter;
        const char* encoding;
    };
    const Case cases[] = {
        {"publish_libreoffice_semicolon_utf8_lf.csv", CsvDelimiter::Semicolon, "UTF-8"},
        {"publish_libreoffice_comma_all-text-quoted_utf8_lf.csv", CsvDelimiter::Comma, "UTF-8"},
        {"publish_libreoffice_semicolon_windows1252_lf.csv", CsvDelimiter::Semicolon, "windows-1252"},
        {"publish_libreoffice_tab_utf8_lf.csv", CsvDelimiter::Tab, "UTF-8"},
        {"publish_libreoffice_comma_utf8_lf_bom-added.csv", CsvDelimiter::Comma, "UTF-8 with BOM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        mqtt::TopicEditor e;
        // The last argument false plans a replace of the table's rows; true, as in later tests,
        // appends after the rows in use.
        const TableImport plan = planTableImport(e, kPublish, readFile(kCsvData / c.file), false);
        // importRefusalText lists up to the given number of refusals, so a failed assert shows
        // why.
        ASSERT_TRUE(plan.accepted()) << importRefusalText(plan, 10);
        EXPECT_EQ(plan.delimiter, c.delimiter);
        EXPECT_EQ(plan.encoding, c.encoding);
        EXPECT_EQ(plan.rowsRead, 4);
        EXPECT_EQ(plan.added, 4);
        // Planning alone must leave the editor's data rows empty.
        EXPECT_TRUE(dataRows(e, kPublish).empty()) << "planning changed the editor";
        // Only the apply step writes, and it returns true when the plan was taken.
        ASSERT_TRUE(applyTableImport(e, kPublish, plan));
        EXPECT_EQ(dataRows(e, kPublish), kSheetRows);
        EXPECT_EQ(tableCsvRows(e, kPublish).front(), kPublishHeader);
        // check() yields nothing when the table passes and otherwise something with a text,
        // printed on failure.
        EXPECT_FALSE(e.check()) << e.check()->text;
    }
}

// Row-level refusals: each bad row is reported, yet none of the file is applied.
TEST(TableCsvImport, EveryRefusedRowIsListedAndNothingChanges) {
    mqtt::TopicEditor e;
    topicRow(e.tables.publish, 1, "kept/one", "0");
    topicRow(e.tables.publish, 2, "kept/two", "2");
    // Snapshot of the two kept rows, compared after the refused apply.
    const Rows before = dataRows(e, kPublish);
    // Row 5 is blank; rows 3, 4, 6, 7 and 9 are refused, each for one reason.
    const std::string csv = "Topic;DataType;Dimension;Position;Template;Mnemonic;QoS\r\n"
                            "t/ok;Int;2;0;$VALUE$;fine;1\r\n"
                            "t/dim;Int;3;2;$VALUE$;Int takes 1, 2, 4 or 8 bytes;1\r\n"
                            ";Int;2;4;$VALUE$;no topic;1\r\n"
                            ";;;;;;\r\n"
                            "t/extra;Int;2;6;$VALUE$;x;1;surplus\r\n"
                            "t/far;Int;2;2000;$VALUE$;past the data area;1\r\n"
                            "t/ok2;Int;2;8;$VALUE$;fine;1\r\n"
                            "t/dollar;Int;2;10;$VALUE;odd dollars;1\r\n";
    // A replace plan; the file as a whole is readable, so refusal stays empty and only rows are
    // refused.
    const TableImport plan = planTableImport(e, kPublish, csv, false);
    ASSERT_FALSE(plan.refusal);
    EXPECT_FALSE(plan.accepted());
    struct Expected {
        int line;
        int column;
        const char* field;
    };
    const Expected expected[] = {
        {3, 3, "Dimension"}, {4, 1, "Topic"}, {6, 0, ""}, {7, 4, "Position"}, {9, 5, "Template"},
    };
    ASSERT_EQ(plan.refused.size(), std::size(expected)) << importRefusalText(plan, 20);
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(plan.refused[k].text);
        EXPECT_EQ(plan.refused[k].line, expected[k].line);
        EXPECT_EQ(plan.refused[k].column, expected[k].column);
        EXPECT_EQ(plan.refused[k].field, expected[k].field);
        EXPECT_FALSE(plan.refused[k].reason.empty());
        // Each refusal text starts with "Row " and its line number: rfind at position 0 is a
        // prefix test.
        EXPECT_EQ(plan.refused[k].text.rfind("Row " + std::to_string(expected[k].line), 0), 0u);
    }
    // refused[2] is the surplus-cell row, whose reason names the cell past the header.
    EXPECT_NE(plan.refused[2].reason.find("cell 8"), std::string::npos) << plan.refused[2].reason;
    EXPECT_FALSE(applyTableImport(e, kPublish, plan));
    EXPECT_EQ(dataRows(e, kPublish), before);
    // With a limit of 3 the text names the total of 5 and summarises the remaining 2.
    const std::string text = importRefusalText(plan, 3);
    EXPECT_NE(text.find("5 rows are refused"), std::string::npos) << text;
    EXPECT_NE(text.find("and 2 more"), std::string::npos) << text;
}

// Whole-file refusals, all planned as appends after one kept row.
TEST(TableCsvImport, AFileTheTableCannotTakeIsRefusedWhole) {
    struct Case {
        const char* name;
        std::string csv;
        const char* says;
    };
    std::string tooMany = "Topic;DataType;Dimension;Position\n";
    // 1024 rows: with row 1 in use, the message expects exactly one row to be left without room.
    for (int r = 0; r < 1024; ++r) tooMany += "t/" + std::to_string(r) + ";Int;1;" + std::to_string(r) + "\n";
    // Header names are matched regardless of case, so "qos" duplicates "QoS". Topic is the one
    // column a file cannot leave out.
    const Case cases[] = {
        {"empty file", "", "no rows"},
        {"a column the table does not have", "Topic;Colour\nt;red\n", "\"Colour\", is not a column"},
        {"a column named twice", "Topic;QoS;qos\nt;1;1\n", "named twice"},
        {"the key column missing", "QoS;Mnemonic\n1;x\n", "\"Topic\""},
        {"more rows than there is room for after the rows in use", tooMany, "1 rows do not fit"},
        {"a quote out of place", "Topic;Mnemonic\nt;a\"b\n", "Row 2"},
    };
    // Each case starts from a fresh editor with one kept row, so the refused apply can be checked
    // against it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mqtt::TopicEditor e;
        topicRow(e.tables.publish, 1, "kept", "0");
        const TableImport plan = planTableImport(e, kPublish, c.csv, true);
        ASSERT_TRUE(plan.refusal);
        EXPECT_NE(plan.refusal->find(c.says), std::string::npos) << *plan.refusal;
        EXPECT_FALSE(applyTableImport(e, kPublish, plan));
        EXPECT_EQ(e.tables.publish.at(1, mqtt::attr::Topic), "kept");
    }
}

// Import cells are read with the rules used for typing into a cell.
TEST(TableCsvImport, CellsGoThroughTheRulesOfTyping) {
    // What a spreadsheet user writes for a check box or a list item is taken
    // as typing takes it; what typing refuses, the import refuses.
    mqtt::TopicEditor e;
    const std::string header = "Topic;Retained;QoS;DataType;Dimension;Position;OnTimer;Time\n";
    // The two rows of csv that typing accepts; re-planned alone to see how they are normalised.
    const std::string good = "a;true;1;float;4;0;1;1000\n"
                             "d;FALSE;2; STRING ;8;8;false;\n";
    const std::string csv = header + "a;true;1;float;4;0;1;1000\n"
                                     "b; no ;1;Int;2;4;0;\n"
                                     "c;N;7;Int;2;6;0;\n"
                                     "d;FALSE;2; STRING ;8;8;false;\n";
    // Row b's " no " for Retained and row c's QoS 7 are refused; the other rows pass.
    const TableImport plan = planTableImport(e, kPublish, csv, false);
    ASSERT_EQ(plan.refused.size(), 2u) << importRefusalText(plan, 10);
    EXPECT_EQ(plan.refused[0].line, 3);
    EXPECT_EQ(plan.refused[0].field, "Retained");
    EXPECT_EQ(plan.refused[1].line, 4);
    EXPECT_EQ(plan.refused[1].field, "QoS");

    const TableImport fixed = planTableImport(e, kPublish, header + good, false);
    ASSERT_TRUE(fixed.accepted()) << importRefusalText(fixed, 10);
    // The result of apply is not checked here; the rows below show what it wrote.
    applyTableImport(e, kPublish, fixed);
    const Rows rows = dataRows(e, kPublish);
    ASSERT_EQ(rows.size(), 2u);
    // "true", "1" and "FALSE" become Y or N, and " STRING " is trimmed and given the table's
    // spelling "String". Index 12 is OnTimer.
    EXPECT_EQ(rows[0][1], "Y");
    EXPECT_EQ(rows[0][3], "Float");
    EXPECT_EQ(rows[0][12], "Y");
    EXPECT_EQ(rows[1][1], "N");
    EXPECT_EQ(rows[1][3], "String");
    EXPECT_EQ(rows[1][12], "N");
}

// Counts compare the planned table with the current one row by row.
TEST(TableCsvImport, ReplaceAndAppendTellWhatChanges) {
    mqtt::TopicEditor e;
    topicRow(e.tables.publish, 1, "same", "0");
    topicRow(e.tables.publish, 2, "old", "2");
    topicRow(e.tables.publish, 3, "gone", "4");
    const std::string header = "Topic;Retained;QoS;DataType;Dimension;Position;FormatHex;OnChange;OnCMD;OnTimer\n";
    const std::string csv = header + "same;N;1;Int;2;0;N;N;N;N\n" + "new;N;1;Int;2;2;N;N;N;N\n";

    // Replace: row 1 "same" matches (unchanged), row 2 "old" becomes "new" (changed), row 3 "gone"
    // has no file row (removed). Total 0, 1, 1, 1.
    const TableImport replace = planTableImport(e, kPublish, csv, false);
    ASSERT_TRUE(replace.accepted()) << importRefusalText(replace, 10);
    EXPECT_EQ((std::vector<int>{replace.added, replace.changed, replace.removed, replace.unchanged}),
              (std::vector<int>{0, 1, 1, 1}));
    // Summary format: rows read, the detected encoding and delimiter, then the four counts.
    EXPECT_EQ(importSummaryText(replace),
              "2 rows read (UTF-8, semicolon-separated).\nAdded: 0, changed: 1, removed: 1, unchanged: 1.");

    // The replace plan was never applied, so the table still holds three rows; appending one gives
    // 1 added and 3 unchanged.
    const TableImport append = planTableImport(e, kPublish, header + "more;N;1;Int;2;6;N;N;N;N\n", true);
    ASSERT_TRUE(append.accepted()) << importRefusalText(append, 10);
    EXPECT_EQ((std::vector<int>{append.added, append.changed, append.removed, append.unchanged}),
              (std::vector<int>{1, 0, 0, 3}));
    ASSERT_TRUE(applyTableImport(e, kPublish, append));
    // Appended rows go after the last row in use, here row 4, and row 3 is kept.
    EXPECT_EQ(e.tables.publish.at(3, mqtt::attr::Topic), "gone");
    EXPECT_EQ(e.tables.publish.at(4, mqtt::attr::Topic), "more");
}

// Columns the file lacks are filled as an absent attribute is when the table file loads.
TEST(TableCsvImport, ColumnsTheFileLacksGetWhatTheTableFileGivesAnAbsentAttribute) {
    // A point list with the access rules' essentials only: Enable ticked,
    // Enable_Destination unticked, as a rule without those attributes loads.
    bacnet::AccessEditor e;
    // The trailing commas of a spreadsheet's unnamed, empty columns are no column.
    const std::string csv = "IP_Address_Slave_ID,Object_Type,Instance,Property,NumByte,PollTime,MaxError,Position,"
                            "StartBit,,\n"
                            "192.168.10.5,Analog Input,3,Present Value (85),4,1000,3,0,0,,\n";
    // Table 0 of the access editor is its read table, reached below through e.tables.read().
    const TableImport plan = planTableImport(e, 0, csv, false);
    ASSERT_TRUE(plan.accepted()) << importRefusalText(plan, 10);
    ASSERT_TRUE(applyTableImport(e, 0, plan));
    const TextGrid& read = e.tables.read();
    // Enable and EnDest are not in the file, so they get the defaults Y and N.
    EXPECT_EQ(read.at(1, bacnet::readcol::Enable), "Y");
    EXPECT_EQ(read.at(1, bacnet::readcol::EnDest), "N");
    EXPECT_EQ(read.at(1, bacnet::readcol::Device), "192.168.10.5");
    // The rows emptied by the import are new rows: Enable ticked.
    EXPECT_EQ(read.at(2, bacnet::readcol::Enable), "Y");
    // Rows past the import keep the new-row default, and the whole editor still passes its check.
    EXPECT_FALSE(e.check()) << e.check()->text;

    // An empty row of an export (its Enable ticked, nothing else) is left
    // out, as the editor's OK would close it up.
    for (int c = 1; c < read.columnCount(); ++c) e.tables.read().set(3, c, read.at(1, c));
    // Row 3 copies row 1 but with its own device and position, leaving row 2 with only its Enable
    // tick.
    e.tables.read().set(3, bacnet::readcol::Device, "192.168.10.6");
    e.tables.read().set(3, bacnet::readcol::Position, "4");
    // The export runs to the last filled row, so row 2 is written in its place: 3 data rows.
    const TableExport out = exportTableCsv(e, 0, CsvDelimiter::Semicolon, CsvEncoding::Utf8);
    EXPECT_EQ(out.rows, 3);
    const TableImport again = planTableImport(e, 0, out.bytes, false);
    ASSERT_TRUE(again.accepted()) << importRefusalText(again, 10);
    // On re-import the near-empty row 2 is dropped, so 2 rows are read and row 3's device moves up
    // to row 2.
    EXPECT_EQ(again.rowsRead, 2);
    applyTableImport(e, 0, again);
    EXPECT_EQ(e.tables.read().at(2, bacnet::readcol::Device), "192.168.10.6");
}

// Rows of the other table are not checked together with the imported table's rows.
TEST(TableCsvImport, TheOtherTableOfTheFileNeitherBlocksNorHidesRefusals) {
    // A subscribe table the check refuses does not stop the publish rows
    // from being checked on their own; the file's OK still refuses it.
    mqtt::TopicEditor e;
    // Position 5000 makes the subscribe table fail the check on its own.
    topicRow(e.tables.subscribe, 1, "sub/bad", "5000");
    const TableImport plan = planTableImport(
        e, kPublish, "Topic;QoS;DataType;Dimension;Position\nok;0;Int;2;0\nbad;0;Int;2;9999\n", false);
    ASSERT_EQ(plan.refused.size(), 1u) << importRefusalText(plan, 10);
    EXPECT_EQ(plan.refused[0].line, 3);
    EXPECT_EQ(e.tables.subscribe.at(1, mqtt::attr::Position), "5000");
}

// Export writes the header of attribute names, then every row up to the last filled one.
TEST(TableCsvExport, HeaderOfAttributeNamesThenEveryRowUpToTheLastFilled) {
    mqtt::TopicEditor e;
    topicRow(e.tables.publish, 1, "a", "0");
    topicRow(e.tables.publish, 3, "c", "2"); // row 2 blank: kept in its place
    e.tables.publish.set(3, mqtt::attr::Mnemonic, "=HYPERLINK(\"x\")");
    // Utf8Bom puts the three BOM bytes first.
    const TableExport out = exportTableCsv(e, kPublish, CsvDelimiter::Semicolon, CsvEncoding::Utf8Bom);
    ASSERT_FALSE(out.refusal);
    EXPECT_EQ(out.rows, 3);
    EXPECT_EQ(out.bytes.substr(0, 3), "\xEF\xBB\xBF");
    const CsvText back = readCsv(out.bytes);
    // Header plus rows 1, 2 and 3; the blank row 2 stays a record so row 3 keeps its place.
    ASSERT_EQ(back.records.size(), 4u);
    EXPECT_EQ(back.records[0].cells, kPublishHeader);
    // A cell starting with '=' is written with a leading apostrophe so a spreadsheet reads it as
    // text.
    EXPECT_EQ(back.records[3].cells.back(), "'=HYPERLINK(\"x\")");

    // Imported again, the formula guard comes off and the blank row is left out.
    mqtt::TopicEditor again;
    const TableImport plan = planTableImport(again, kPublish, out.bytes, false);
    ASSERT_TRUE(plan.accepted()) << importRefusalText(plan, 10);
    applyTableImport(again, kPublish, plan);
    // The blank row was left out, so the former row 3 is now row 2, and the apostrophe is taken
    // off again.
    EXPECT_EQ(again.tables.publish.at(2, mqtt::attr::Mnemonic), "=HYPERLINK(\"x\")");

    e.tables.publish.set(1, mqtt::attr::Mnemonic, "\xC5\x81\xC3\xB3" "d\xC5\xBA");
    // With the Mnemonic just set, the windows-1252 export is refused as a whole, not written
    // lossily.
    const TableExport ansi = exportTableCsv(e, kPublish, CsvDelimiter::Semicolon, CsvEncoding::Windows1252);
    ASSERT_TRUE(ansi.refusal);
    // Row 2 is data row 1 after the header; column 15 is Mnemonic's 1-based place in the header.
    EXPECT_NE(ansi.refusal->find("Row 2, column 15 (Mnemonic)"), std::string::npos) << *ansi.refusal;
    EXPECT_TRUE(ansi.bytes.empty());
}
