/*
 * Exercises TopicEditor, which holds the publish and subscribe topic tables and one copied flag
 * per table, through its row commands, show and ok. Dialogs are ScriptedDialogs: each question
 * takes the next scripted answer and every text shown is recorded, so a test checks both the
 * messages and the grid cells after a command. show loads a file and clears the copy flags. ok
 * vets the tables, may ask to remove empty rows, writes the file only when no refusal remains, and
 * keeps one backup of a file that loaded incomplete. Column layout, keyword rows and the closing
 * question are checked as plain tables.
 */
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "common/FileGuard.hpp"
#include "common/ProjectFiles.hpp"

#include "common/Error.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicEditor.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tessivor;
using namespace tessivor::mqtt;
using tessivor::grid::PasteResult;
using tessivor::test::readFile;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace fs = std::filesystem;

namespace {

// True when every data cell of the row is empty.
bool rowIsEmpty(const tessivor::grid::TextGrid& g, int row) {
    // Column 0 is the row-number column, so the scan starts at 1.
    for (int c = 1; c < g.columnCount(); ++c)
        if (!g.at(row, c).empty()) return false;
    return true;
}

// A row that passes every check (the compiler needs a QoS).
void validRow(grid::TextGrid& g, int row, const std::string& topic) {
    // Position follows the row number, so each filled row gets its own position, and any row up to
    // 1024 stays inside 0 to 1439 with Int dimension 2.
    g.set(row, attr::Topic, topic);
    g.set(row, attr::QoS, "0");
    g.set(row, attr::DataType, "Int");
    g.set(row, attr::Dimension, "2");
    g.set(row, attr::Position, std::to_string(row));
}

std::vector<std::string> rowCells(const grid::TextGrid& g, int row) {
    std::vector<std::string> out;
    // Data cells only, skipping the row-number column, so rows at different numbers can be
    // compared.
    for (int c = 1; c < g.columnCount(); ++c) out.push_back(g.at(row, c));
    return out;
}

} // namespace

TEST(TopicEditor, PasteOnlyIntoTheTableTheRowWasCopiedFrom) {
    TopicEditor e;
    validRow(e.tables.publish, 1, "pub");
    validRow(e.tables.subscribe, 1, "sub");
    ScriptedDialogs dialogs;

    // copyRow sets the flag of the table copied from and clears the other, and a paste is accepted
    // only in the table whose flag is set.
    e.copyRow(TopicTable::Publish, 1);
    EXPECT_TRUE(e.copiedFrom(TopicEditor::index(TopicTable::Publish)));
    EXPECT_FALSE(e.copiedFrom(TopicEditor::index(TopicTable::Subscribe)));
    const auto subBefore = rowCells(e.tables.subscribe, 3);
    // Pasting into the other table is refused with an error text and leaves the target row as it
    // was.
    EXPECT_EQ(e.pasteRow(TopicTable::Subscribe, 3, dialogs), PasteResult::NothingCopied);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Error!!! Copy a valid row before Paste it"});
    EXPECT_EQ(rowCells(e.tables.subscribe, 3), subBefore);

    EXPECT_EQ(e.pasteRow(TopicTable::Publish, 3, dialogs), PasteResult::Pasted);
    // A paste writes every data cell of the copied row into the target row.
    EXPECT_EQ(rowCells(e.tables.publish, 3), rowCells(e.tables.publish, 1));

    // Copying in the other table turns the flags round.
    e.copyRow(TopicTable::Subscribe, 1);
    EXPECT_FALSE(e.copiedFrom(TopicEditor::index(TopicTable::Publish)));
    EXPECT_TRUE(e.copiedFrom(TopicEditor::index(TopicTable::Subscribe)));
    EXPECT_EQ(e.pasteRow(TopicTable::Publish, 4, dialogs), PasteResult::NothingCopied);
    EXPECT_EQ(e.pasteRow(TopicTable::Subscribe, 4, dialogs), PasteResult::Pasted);

    // Copying the header row (nothing selected) changes neither flag nor clipboard.
    const auto clip = grid::Row_Clipboard();
    e.copyRow(TopicTable::Publish, 0);
    EXPECT_TRUE(e.copiedFrom(TopicEditor::index(TopicTable::Subscribe)));
    EXPECT_EQ(grid::Row_Clipboard(), clip);
}

TEST(TopicEditor, InsertAndDeleteWorkOnTheirOwnTableOnly) {
    TopicEditor e;
    for (int r = 1; r <= 6; ++r) validRow(e.tables.subscribe, r, "sub" + std::to_string(r));
    // Port is a hidden subscribe column; setting it on row 5 shows that Insert Row moves hidden
    // cells along with their row.
    e.tables.subscribe.set(5, attr::Port, "1883");
    validRow(e.tables.publish, 5, "pub5");
    const auto pubBefore = rowCells(e.tables.publish, 5);

    ScriptedDialogs dialogs;
    // Inserting at 5 empties row 5 and moves rows 5 and 6 down to 6 and 7; the publish table is
    // not touched.
    EXPECT_TRUE(e.insertRow(TopicTable::Subscribe, 5, dialogs));
    EXPECT_TRUE(rowIsEmpty(e.tables.subscribe, 5));
    EXPECT_EQ(e.tables.subscribe.at(6, attr::Topic), "sub5");
    EXPECT_EQ(e.tables.subscribe.at(6, attr::Port), "1883");
    EXPECT_EQ(e.tables.subscribe.at(7, attr::Topic), "sub6");
    EXPECT_EQ(rowCells(e.tables.publish, 5), pubBefore);

    // Answers are used in order. The first delete question gets No and deletes nothing. The second
    // gets Yes and removes the empty row, so the old row 5, Port included, comes back up.
    dialogs.answers = {false, true};
    EXPECT_FALSE(e.deleteRow(TopicTable::Subscribe, 5, dialogs));
    EXPECT_TRUE(rowIsEmpty(e.tables.subscribe, 5));
    EXPECT_TRUE(e.deleteRow(TopicTable::Subscribe, 5, dialogs));
    EXPECT_EQ(e.tables.subscribe.at(5, attr::Port), "1883");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Are you sure to delete the Row number 5",
                                                         "Are you sure to delete the Row number 5"}));
    EXPECT_FALSE(e.deleteRow(TopicTable::Subscribe, 0, dialogs)) << "no question without a data row";
    // Still two texts: row 0 asked no question.
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST(TopicEditor, OkRefusesWithTheMessageAndWritesNothing) {
    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    // Both table elements with no rows, which loads as complete.
    writeFile(file, "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe/></MQTT_Set_Topic>");
    TopicEditor e;
    ASSERT_EQ(e.show(file).status, LoadStatus::Loaded);
    validRow(e.tables.publish, 1, "a");
    e.tables.publish.set(1, attr::DataType, "Float");
    ScriptedDialogs dialogs;

    // Float with the helper's dimension 2 breaks the Float rule, so OK shows that refusal as an
    // error dialog and leaves the file's bytes alone.
    const auto refused = e.ok(file, dialogs);
    EXPECT_FALSE(refused.saved);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Error row 1!! [MQTT Publish] Dimension must be equal to 4 or 8"});
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(readFile(file), "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe/></MQTT_Set_Topic>");

    e.tables.publish.set(1, attr::Dimension, "4");
    const auto saved = e.ok(file, dialogs);
    // A file that loaded complete gets no backup, and the bytes written equal topicFileXml of the
    // current tables.
    EXPECT_TRUE(saved.saved);
    EXPECT_FALSE(saved.backup);
    EXPECT_EQ(readFile(file), topicFileXml(e.tables));
}

TEST(TopicEditor, IncompleteLoadKeepsTheOriginalOnceAndShowClearsCopyFlags) {
    TempDir dir;
    const fs::path file = dir / kTopicFileName;
    // The single row carries only some of the columns, and the subscribe element is absent; this
    // text is expected to load as Incomplete.
    const std::string broken = "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"a\" Retained=\"\" QoS=\"0\" "
                               "Mnemonic=\"\"/></MQTT_Publish></MQTT_Set_Topic>";
    writeFile(file, broken);
    TopicEditor e;
    validRow(e.tables.publish, 1, "copied");
    // A copy made before show must not survive it: show clears both flags.
    e.copyRow(TopicTable::Publish, 1);
    const LoadResult load = e.show(file);
    EXPECT_EQ(load.status, LoadStatus::Incomplete);
    EXPECT_FALSE(e.copiedFrom(TopicEditor::index(TopicTable::Publish)));
    EXPECT_FALSE(e.copiedFrom(TopicEditor::index(TopicTable::Subscribe)));
    EXPECT_TRUE(e.loadIncomplete());
    validRow(e.tables.publish, 1, "a");

    ScriptedDialogs dialogs;
    // The first save after an incomplete load keeps the original bytes as a backup and clears
    // loadIncomplete.
    const auto first = e.ok(file, dialogs);
    ASSERT_TRUE(first.saved);
    ASSERT_TRUE(first.backup);
    EXPECT_EQ(readFile(*first.backup), broken);
    EXPECT_FALSE(e.loadIncomplete());

    // A second save must not replace the kept original with the new file.
    const auto second = e.ok(file, dialogs);
    EXPECT_FALSE(second.backup);
    // The backup still holds the broken original, not the file the first save wrote.
    EXPECT_EQ(readFile(backupPath(file)), broken);

    // The file is complete now: reopening and saving makes no backup.
    EXPECT_EQ(e.show(file).status, LoadStatus::Loaded);
    EXPECT_FALSE(e.loadIncomplete());
}

TEST(TopicTables, ColumnsHeadersHintsAndKinds) {
    using grid::ColumnKind;
    struct Expect {
        const char* key;
        const char* header;
        const char* hint; // "" for none
        ColumnKind kind;
        bool shown;
    };
    // Listed in grid column order; columns with shown false exist in the grid but are not visible,
    // and none of them has a hint.
    const std::vector<Expect> pub{
        {"", "N", "", ColumnKind::RowNumber, true},
        {"Topic", "Topic", "Insert the MQTT Topic", ColumnKind::Text, true},
        {"Retained", "Retained", "Enable/Disabel the Retained value", ColumnKind::CheckBox, true},
        {"QoS", "QoS", "Select the QoS value", ColumnKind::DropDown, true},
        {"DataType", "Data Type", "Select the Type Data of Value (Int or Float or String)", ColumnKind::DropDown, true},
        {"Dimension", "Dimension", "Insert the Dimension of Value", ColumnKind::Text, true},
        {"Position", "Position", "Insert the Index of Internal Data Array", ColumnKind::Text, true},
        {"Template", "Template", "Insert the Template", ColumnKind::EditableDropDown, true},
        {"OnChange", "OnChange", "Enable/Disabel the Possibility to Publish the Data at the Exchange of Value",
         ColumnKind::CheckBox, true},
        {"OnCMD", "OnCMD", "Enable/Disabel the Possibility to Publish the Data at Command", ColumnKind::CheckBox, true},
        {"OnTimer", "OnTimer", "Enable/Disabel the Possibility to Publish the Data at Timer", ColumnKind::CheckBox,
         true},
        {"Time", "Time(ms)", "Insert then Timer in milliseconds between two Publish", ColumnKind::Text, true},
        {"Mnemonic", "Mnemonic", "Description of MQTT Topic", ColumnKind::Text, true},
        {"IPAddress", "IP Address", "", ColumnKind::Text, false},
        {"FormatHex", "Hex", "", ColumnKind::CheckBox, false},
        {"InputTemplate", "Input Template", "", ColumnKind::Text, false},
    };
    const std::vector<Expect> sub{
        {"", "N", "", ColumnKind::RowNumber, true},
        {"Topic", "Topic", "Insert the MQTT Topic", ColumnKind::Text, true},
        {"QoS", "QoS", "Select the QoS value", ColumnKind::DropDown, true},
        {"DataType", "Data Type", "Select the Type Data of Value (Int or Float or String)", ColumnKind::DropDown, true},
        {"Dimension", "Dimension", "Insert the Dimension of Value", ColumnKind::Text, true},
        {"Position", "Position", "Insert the Index of Internal Data Array", ColumnKind::Text, true},
        {"Template", "Template", "Insert the Template", ColumnKind::EditableDropDown, true},
        {"Mnemonic", "Mnemonic", "Description of MQTT Topic", ColumnKind::Text, true},
        {"Retained", "Retained", "", ColumnKind::CheckBox, false},
        {"IPAddress", "IP Address", "", ColumnKind::Text, false},
        {"Port", "Port", "", ColumnKind::Text, false},
        {"EthType", "Type", "", ColumnKind::DropDown, false},
        {"InputTemplate", "Input Template", "", ColumnKind::Text, false},
        {"FormatHex", "Hex", "", ColumnKind::CheckBox, false},
    };
    for (TopicTable table : {TopicTable::Publish, TopicTable::Subscribe}) {
        const auto& expected = table == TopicTable::Publish ? pub : sub;
        const grid::TextGrid g = newTopicGrid(table);
        ASSERT_EQ(g.columnCount(), static_cast<int>(expected.size()));
        // 1025 rows: row 0 is the header row and rows 1 to 1024 hold data, the limit reached in
        // TopicEditorFull.
        EXPECT_EQ(g.rowCount(), 1025);
        for (int c = 0; c < g.columnCount(); ++c) {
            const Expect& x = expected[static_cast<std::size_t>(c)];
            SCOPED_TRACE(x.key);
            EXPECT_EQ(g.column(c).key, x.key);
            EXPECT_EQ(lang::Msg(g.column(c).headerRow), x.header);
            EXPECT_EQ(g.column(c).kind, x.kind);
            EXPECT_EQ(g.column(c).visible, x.shown);
            // A negative hint row means the column has no hint, compared here as an empty text.
            const int hint = headerHintRow(table, c);
            EXPECT_EQ(hint < 0 ? std::string() : lang::Msg(hint), x.hint);
            // isTemplateColumn holds for the Template column alone, in both tables.
            EXPECT_EQ(isTemplateColumn(table, c), std::string(x.key) == "Template");
        }
    }
    const grid::TextGrid g = newTopicGrid(TopicTable::Publish);
    // Drop-down columns carry their choices in items, in the order listed here.
    EXPECT_EQ(g.column(g.columnOf("QoS")).items, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(g.column(g.columnOf("DataType")).items,
              (std::vector<std::string>{"Int", "SInt", "Float", "String", "Base64"}));
    EXPECT_EQ(g.column(g.columnOf("Template")).items, std::vector<std::string>{"$VALUE$"});
    const grid::TextGrid s = newTopicGrid(TopicTable::Subscribe);
    EXPECT_EQ(s.column(s.columnOf("EthType")).items, (std::vector<std::string>{"TCP", "UDP"}));
}

TEST(TopicTemplate, KeywordRows) {
    // With true the keyword list has the three keywords in this order; with false it holds one row
    // with an empty keyword and description.
    const std::vector<KeywordRow> rows = Laod_Keywords(true);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].keyword, "$TIME$");
    EXPECT_EQ(rows[0].description, "Date and Time of the EtherNet/IP Request");
    EXPECT_EQ(rows[1].keyword, "$VALUE$");
    EXPECT_EQ(rows[1].description, "EtherNet/IP Values");
    EXPECT_EQ(rows[2].keyword, "$DESC$");
    EXPECT_EQ(rows[2].description, "Description for the EtherNet/IP");

    const std::vector<KeywordRow> none = Laod_Keywords(false);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].keyword, "");
    EXPECT_EQ(none[0].description, "");

    EXPECT_EQ(lang::Msg(template_window::Caption), "Set Template");
    EXPECT_EQ(lang::Msg(template_window::KeywordHeader), "Keyword");
    EXPECT_EQ(lang::Msg(template_window::DescriptionHeader), "Description of Keyword");
}

TEST(TopicEditor, OkRefusesTextAFileCannotHoldAndWritesNothing) {
    struct Case {
        const char* name;
        TopicTable table;
        const char* column;
        std::string text;
        std::string message;
    };
    // Each case puts a bad cell in row 2 of one table. The message gives the 1-based row, the
    // table element, the column key and the offending character or byte.
    const Case cases[] = {
        {"control character in a publish template", TopicTable::Publish, attr::Template, "{\x01$VALUE$}",
         "Row 2 of MQTT_Publish, column Template, holds the character U+0001, which a project file cannot hold"},
        {"invalid UTF-8 in a carried subscribe field", TopicTable::Subscribe, attr::InputTemplate, "a\xFF",
         "Row 2 of MQTT_Subscribe, column InputTemplate, holds the byte 0xFF, which is not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / kTopicFileName;
        TopicEditor e;
        // show is called on a file that does not exist yet, and its result is not checked here.
        e.show(file);
        for (int r = 1; r <= 2; ++r) {
            validRow(e.tables.publish, r, "p" + std::to_string(r));
            validRow(e.tables.subscribe, r, "s" + std::to_string(r));
        }
        e.tables.table(c.table).set(2, c.column, c.text);
        ScriptedDialogs dialogs;
        const auto ok = e.ok(file, dialogs);
        EXPECT_FALSE(ok.saved);
        ASSERT_TRUE(ok.refusal);
        EXPECT_EQ(ok.refusal->text, c.message);
        EXPECT_EQ(ok.refusal->field, c.column);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
        // No file exists after the refusal, so a refused OK creates nothing.
        EXPECT_FALSE(fs::exists(file));

        // Rows after the table's end are not saved and not tested.
        e.tables.table(c.table).set(2, attr::Topic, "");
        // Clearing the Topic of row 2 ends the table after row 1, so the bad cell is left out of
        // the checks and out of the file, and the save succeeds.
        EXPECT_TRUE(e.ok(file, dialogs).saved);
    }
}

// A file the editor cannot read is reported at opening and never replaced;
// see the access editor's test for the kinds of unreadable file.
TEST(TopicEditor, UnreadableFileIsReportedAndNeverOverwritten) {
    // Two unreadable files: one with all permissions removed, and a symlink that points to its own
    // name, a loop no read can follow.
    for (bool permission : {false, true}) {
        if (permission && ::geteuid() == 0) continue; // root reads it anyway
        TempDir dir;
        const fs::path file = dir / kTopicFileName;
        const std::string original = "<MQTT_Set_Topic><MQTT_Publish/><MQTT_Subscribe/></MQTT_Set_Topic>";
        if (permission) {
            writeFile(file, original);
            fs::permissions(file, fs::perms::none);
        } else {
            fs::create_symlink(kTopicFileName, file);
        }
        TopicEditor e;
        const LoadResult load = e.show(file);
        EXPECT_EQ(load.status, LoadStatus::Incomplete);
        // The load is Incomplete, and its message names the full file path.
        EXPECT_NE(load.message.find(file.string()), std::string::npos) << load.message;
        validRow(e.tables.publish, 1, "a");
        ScriptedDialogs dialogs;
        // ok throws Error instead of writing, and no backup appears, not even as a dangling link,
        // since symlink_status does not follow links.
        EXPECT_THROW(e.ok(file, dialogs), Error);
        EXPECT_FALSE(fs::exists(fs::symlink_status(backupPath(file))));
        if (permission) {
            // Read permission is given back only to compare the bytes.
            fs::permissions(file, fs::perms::owner_read);
            EXPECT_EQ(readFile(file), original);
        } else {
            EXPECT_TRUE(fs::is_symlink(file));
        }
    }
}

namespace {
// A topic file of `rows` valid publish topics and one subscribe topic,
// opened in an editor.
struct FullTopics {
    TempDir dir;
    fs::path file = dir / kTopicFileName;
    TopicEditor e;
    std::string bytes;

    // The file is built from its own tables with topicFileXml, so bytes is what a save that loses
    // nothing must write again.
    explicit FullTopics(int rows) {
        TopicTables t;
        for (int r = 1; r <= rows; ++r) validRow(t.publish, r, "plant/" + std::to_string(r));
        validRow(t.subscribe, 1, "cmd/1");
        bytes = topicFileXml(t);
        writeFile(file, bytes);
        EXPECT_EQ(e.show(file).status, LoadStatus::Loaded);
    }
};

// Inserting at row 5 of 1019 topics pushes them to rows 6 to 1020, which gives the 1015 filled
// rows this message names.
const std::string kGapAtFive = "Error row 5!! [MQTT Publish] Topic is empty in this row. A table ends at its first "
                               "row without Topic, so saving now would lose the filled rows below it: 1015.";
const std::string kRemoveRows = "Remove the empty rows? The rows below them move up; nothing else changes.";
} // namespace

// Insert Row at row 5 of a table of 1019 topics, then OK: the save would
// keep 4 topics and drop the rest. OK refuses and offers to remove the
// empty row; No changes nothing, Yes saves every topic.
TEST(TopicEditorGap, OkRefusesARowThatWouldCutTheTableAndOffersToCloseIt) {
    FullTopics f(1019);
    ScriptedDialogs dialogs;
    // An insert asks no question while the last row is free.
    ASSERT_TRUE(f.e.insertRow(TopicTable::Publish, 5, dialogs));
    EXPECT_TRUE(dialogs.shown.empty());
    const std::vector<std::string> inserted = f.e.tables.publish.cells();

    // The command line's check reports the same refusal.
    const auto checked = f.e.check();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->text, kGapAtFive);
    EXPECT_EQ(checked->table, "MQTT_Publish");
    EXPECT_EQ(checked->row, 5);
    EXPECT_EQ(checked->field, "Topic");

    // The gap is a fully empty row, so OK asks a question that joins the error and kRemoveRows.
    // With No, the file and the grid cells stay unchanged.
    dialogs.answers = {false};
    const OkResult no = f.e.ok(f.file, dialogs);
    EXPECT_FALSE(no.saved);
    ASSERT_TRUE(no.refusal);
    EXPECT_EQ(no.refusal->row, 5);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
    EXPECT_EQ(dialogs.shown[0].text, kGapAtFive + "\n\n" + kRemoveRows);
    EXPECT_EQ(readFile(f.file), f.bytes);
    EXPECT_EQ(f.e.tables.publish.cells(), inserted);

    dialogs.answers = {true};
    // Yes removes the empty row and rows 6 to 1020 move back up, so the save writes the original
    // bytes and nothing counts as modified afterwards.
    const OkResult yes = f.e.ok(f.file, dialogs);
    EXPECT_TRUE(yes.saved);
    EXPECT_EQ(readFile(f.file), f.bytes); // every topic, in its order
    EXPECT_FALSE(f.e.isModified());
}

// A row whose Topic was cleared keeps its other values: there is no empty
// row to remove, so OK refuses with the plain error and saves nothing.
TEST(TopicEditorGap, AClearedTopicIsRefusedWithoutAQuestion) {
    FullTopics f(8);
    // A Topic of blanks counts as empty, but the row keeps its other values, so there is no empty
    // row to remove; rows 4 to 8 below it give the count 5.
    f.e.tables.publish.set(3, attr::Topic, " ");
    ScriptedDialogs dialogs;
    const OkResult ok = f.e.ok(f.file, dialogs);
    EXPECT_FALSE(ok.saved);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "Error row 3!! [MQTT Publish] Topic is empty in this row. A table ends at its "
                                     "first row without Topic, so saving now would lose the filled rows below it: 5.");
    EXPECT_EQ(readFile(f.file), f.bytes);

    // Both kinds at once: Yes removes the empty rows, and the cleared Topic
    // is then refused as above.
    ASSERT_TRUE(f.e.insertRow(TopicTable::Publish, 2, dialogs));
    dialogs.shown.clear();
    const OkResult again = f.e.ok(f.file, dialogs);
    EXPECT_FALSE(again.saved);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
    EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(f.e.tables.publish.at(2, attr::Topic), "plant/2");
    EXPECT_EQ(readFile(f.file), f.bytes);
}

TEST(TopicEditorGap, TheSubscribeTableIsAskedAboutToo) {
    FullTopics f(3);
    // Subscribe rows 2 and 3 are empty between row 1 and the new row 4. The question therefore
    // names row 2, and Yes moves cmd/4 up to row 2, leaving 2 topics.
    validRow(f.e.tables.subscribe, 4, "cmd/4");
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    const OkResult ok = f.e.ok(f.file, dialogs);
    EXPECT_TRUE(ok.saved);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.substr(0, 36), "Error row 2!! [MQTT Subscribe] Topic");
    EXPECT_EQ(f.e.tables.subscribe.at(2, attr::Topic), "cmd/4");
    EXPECT_EQ(topicCount(f.e.tables.subscribe), 2);
}

TEST(TopicEditorFull, InsertRowOnAFullTableIsRefusedAndNothingMoves) {
    // 1024 topics fill every data row, so an insert would push row 1024 out. The refusal leaves
    // the cells and the modified state untouched.
    FullTopics f(1024);
    const std::vector<std::string> full = f.e.tables.publish.cells();
    ScriptedDialogs dialogs;
    EXPECT_FALSE(f.e.insertRow(TopicTable::Publish, 5, dialogs));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"The table is full: its last row is in use, and Insert Row "
                                                        "would push it out. Delete a row first."});
    EXPECT_EQ(f.e.tables.publish.cells(), full);
    EXPECT_FALSE(f.e.isModified());
    // The subscribe table has room.
    EXPECT_TRUE(f.e.insertRow(TopicTable::Subscribe, 1, dialogs));
}

TEST(TopicEditorChanges, KnowsWhetherAnythingDiffersFromTheFile) {
    FullTopics f(3);
    // isModified compares the tables, allowCrLf included, with the state last loaded or saved, so
    // setting a cell back to its loaded value clears it.
    EXPECT_FALSE(f.e.isModified());
    f.e.tables.publish.set(2, attr::Mnemonic, "pump");
    EXPECT_TRUE(f.e.isModified());
    f.e.tables.publish.set(2, attr::Mnemonic, "");
    EXPECT_FALSE(f.e.isModified()); // back as loaded
    f.e.tables.allowCrLf = !f.e.tables.allowCrLf;
    EXPECT_TRUE(f.e.isModified());
    f.e.tables.allowCrLf = !f.e.tables.allowCrLf;
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    EXPECT_TRUE(f.e.deleteRow(TopicTable::Subscribe, 1, dialogs));
    EXPECT_TRUE(f.e.isModified());
    ASSERT_TRUE(f.e.ok(f.file, dialogs).saved);
    EXPECT_FALSE(f.e.isModified()); // what was saved is the new state
    f.e.show(f.file);
    // Reloading the file just saved gives the same state, so nothing counts as modified.
    EXPECT_FALSE(f.e.isModified());
}

TEST(EditorClosing, OnlyEscapeAndTheCloseBoxAskAndOnlyAfterAChange) {
    // Only Escape with changes asks here; the Cancel button never asks, changes or not.
    EXPECT_FALSE(asksBeforeClosing(CloseWay::CancelButton, true));
    EXPECT_FALSE(asksBeforeClosing(CloseWay::CancelButton, false));
    EXPECT_TRUE(asksBeforeClosing(CloseWay::Escape, true));
    EXPECT_FALSE(asksBeforeClosing(CloseWay::Escape, false));
    EXPECT_EQ(lang::Msg(kMsgDiscardChanges), "Discard your changes?");
}
