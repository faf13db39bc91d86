// The table editors' spreadsheet work on the real editors: every kind of
// edit is one step that undo takes back to the exact cells and redo does
// again; what does not fit or does not suit a cell changes nothing.
#include "ScriptedDialogs.hpp"

#include "bacnet/AccessEditor.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "grid/CellBlock.hpp"
#include "mqtt/TopicEditor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tessivor;
using namespace tessivor::grid;
using tessivor::test::ScriptedDialogs;

namespace {

namespace a = mqtt::attr;

struct Topics {
    mqtt::TopicEditor editor;
    TextGrid& pub() { return editor.table(0); }
    int col(const char* key) { return pub().columnOf(key); }
    void fill(int row, const std::string& topic, const std::string& dim = "4", const std::string& pos = "") {
        pub().set(row, a::Topic, topic);
        pub().set(row, a::QoS, "1");
        pub().set(row, a::DataType, "Int");
        pub().set(row, a::Dimension, dim);
        pub().set(row, a::Position, pos);
        pub().set(row, a::Retained, "N");
        pub().set(row, a::IPAddress, "carried" + topic); // a hidden cell moves with its row
    }
};

// Applies an edit, then checks that undo restores every cell and redo
// gives the edited cells again, twice over.
void expectExactUndoRedo(TableEditor& e, const std::function<Edit()>& edit) {
    const std::vector<std::string> before0 = e.table(0).cells();
    const std::vector<std::string> before1 = e.table(1).cells();
    const Edit done = edit();
    ASSERT_FALSE(done.refused()) << done.refusal;
    ASSERT_TRUE(done.changed());
    const std::vector<std::string> after0 = e.table(0).cells();
    const std::vector<std::string> after1 = e.table(1).cells();
    for (int round = 0; round < 2; ++round) {
        e.undo(done.step);
        ASSERT_EQ(e.table(0).cells(), before0);
        ASSERT_EQ(e.table(1).cells(), before1);
        e.redo(done.step);
        ASSERT_EQ(e.table(0).cells(), after0);
        ASSERT_EQ(e.table(1).cells(), after1);
    }
}

} // namespace

TEST(SpreadsheetEdit, EveryKindOfEditIsUndoneToTheExactCells) {
    Topics t;
    for (int r = 1; r <= 6; ++r) t.fill(r, "plant/t" + std::to_string(r), "2", std::to_string(2 * r));
    t.editor.table(1).set(1, a::Topic, "sub/one");
    ScriptedDialogs yes;
    TableEditor& e = t.editor;
    const int topic = t.col(a::Topic);

    expectExactUndoRedo(e, [&] { return e.setCell(0, 3, topic, "typed/topic"); });
    expectExactUndoRedo(e, [&] { return e.fillPositions(0, {1, 2, 3}); });
    expectExactUndoRedo(e, [&] { return e.fillPattern(0, {1, 2, 3}, t.col(a::Mnemonic), "ahu{n}", 1, 1); });
    expectExactUndoRedo(e, [&] { return e.clearCells(0, {{2, topic}, {2, t.col(a::QoS)}, {5, t.col(a::Retained)}}); });
    expectExactUndoRedo(e, [&] { return e.pasteBlock(0, 5, topic, {{"x/1", "Y", "2"}, {"x/2", "n", "0"}, {"x/3", "", "1"}}); });
    expectExactUndoRedo(e, [&] { return e.deleteRows(0, {2, 4, 5}, yes); });
    expectExactUndoRedo(e, [&] { return e.deleteRows(0, {1}, yes); });
    expectExactUndoRedo(e, [&] { return e.insertEmptyRow(0, 2, yes); });
    expectExactUndoRedo(e, [&] {
        e.copyRow(0, 1);
        return e.pasteCopiedRow(0, 8, yes);
    });
    // A change found by comparing the tables (an import, the removal of
    // empty rows) spans both tables.
    expectExactUndoRedo(e, [&] {
        return Edit{e.record([&] {
            t.pub().set(9, a::Topic, "imported");
            t.editor.table(1).set(2, a::Topic, "imported too");
        }), {}};
    });
}

TEST(SpreadsheetEdit, DeleteRowsAsksOnceAndClosesUpLikeDeleteRow) {
    Topics t;
    for (int r = 1; r <= 6; ++r) t.fill(r, "t" + std::to_string(r));
    ScriptedDialogs dialogs;
    dialogs.answers = {false};
    EXPECT_FALSE(t.editor.deleteRows(0, {5, 2, 3, 2}, dialogs).changed());
    EXPECT_EQ(t.pub().at(2, a::Topic), "t2");
    const Edit done = t.editor.deleteRows(0, {5, 2, 3, 2}, dialogs);
    EXPECT_TRUE(done.changed());
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "Are you sure to delete the 3 selected rows (2-3, 5)?");
    EXPECT_EQ(t.pub().at(1, a::Topic), "t1");
    EXPECT_EQ(t.pub().at(2, a::Topic), "t4");
    EXPECT_EQ(t.pub().at(2, a::IPAddress), "carriedt4");
    EXPECT_EQ(t.pub().at(3, a::Topic), "t6");
    EXPECT_EQ(t.pub().at(4, a::Topic), "");

    // The access rules' new rows come ticked, whichever way they come.
    bacnet::AccessEditor access;
    TextGrid& read = access.table(0);
    read.set(1, bacnet::readcol::Device, "1");
    read.set(1, bacnet::readcol::Enable, "N");
    EXPECT_TRUE(access.deleteRows(0, {1}, dialogs).changed());
    EXPECT_EQ(read.at(bacnet::kDataRows, bacnet::readcol::Enable), "Y");
    EXPECT_EQ(read.at(1, bacnet::readcol::Enable), "Y");
    read.set(3, bacnet::readcol::Device, "1");
    read.set(3, bacnet::readcol::Enable, "N");
    EXPECT_TRUE(access.clearCells(0, {{3, bacnet::readcol::Enable}, {3, bacnet::readcol::Device}}).changed());
    EXPECT_EQ(read.at(3, bacnet::readcol::Enable), "Y");
    EXPECT_EQ(read.at(3, bacnet::readcol::Device), "");
}

TEST(SpreadsheetEdit, APasteThatDoesNotFitChangesNothing) {
    Topics t;
    t.fill(1, "keep/me");
    const std::vector<std::string> before = t.pub().cells();
    const int topic = t.col(a::Topic);
    const int mnemonic = t.col(a::Mnemonic);

    // Three rows from row 1023 of 1024: one would not fit.
    const Edit tooHigh = t.editor.pasteBlock(0, 1023, topic, {{"a"}, {"b"}, {"c"}});
    EXPECT_NE(tooHigh.refusal.find("1 rows would not fit"), std::string::npos) << tooHigh.refusal;
    // Mnemonic is the last shown column: two columns from it are too many
    // (the hidden columns after it do not count).
    const Edit tooWide = t.editor.pasteBlock(0, 1, mnemonic, {{"a", "b"}});
    EXPECT_NE(tooWide.refusal.find("2 columns wide, but only 1"), std::string::npos) << tooWide.refusal;
    // Cells that do not take their value: each named, nothing pasted.
    const Edit refused = t.editor.pasteBlock(0, 1, topic, {{"x", "maybe", "7"}, {"y", "Y", "1"}});
    EXPECT_NE(refused.refusal.find("Row 1, Retained: \"maybe\""), std::string::npos) << refused.refusal;
    EXPECT_NE(refused.refusal.find("Row 1, QoS: \"7\""), std::string::npos) << refused.refusal;
    EXPECT_EQ(refused.refusal.find("Row 2"), std::string::npos) << refused.refusal;
    EXPECT_TRUE(t.editor.pasteBlock(0, 1, topic, {}).refused());
    EXPECT_EQ(t.pub().cells(), before);

    // Exactly to the last row fits; the row-number column starts at the
    // first shown column; values take the list's spelling.
    EXPECT_FALSE(t.editor.pasteBlock(0, 1023, topic, {{"a"}, {"b"}}).refused());
    EXPECT_EQ(t.pub().at(1024, a::Topic), "b");
    EXPECT_FALSE(t.editor.pasteBlock(0, 2, 0, {{"from/n", "true", "2", "float"}}).refused());
    EXPECT_EQ(t.pub().at(2, a::Topic), "from/n");
    EXPECT_EQ(t.pub().at(2, a::Retained), "Y");
    EXPECT_EQ(t.pub().at(2, a::DataType), "Float");
}

TEST(SpreadsheetEdit, ThePasteOfAThousandRowsIsOneStep) {
    Topics t;
    CellBlock block;
    for (int r = 1; r <= 1024; ++r) block.push_back({"site/p" + std::to_string(r), "N", "1", "Int", "2"});
    const Edit done = t.editor.pasteBlock(0, 1, t.col(a::Topic), parseTsv(formatTsv(block)));
    ASSERT_FALSE(done.refused()) << done.refusal;
    ASSERT_EQ(done.step.changes.size(), 1u);
    EXPECT_EQ(done.step.cellCount(), 1024u * 5u);
    EXPECT_EQ(t.pub().at(1024, a::Topic), "site/p1024");
    EXPECT_EQ(t.editor.copyCells(0, {1024}, {0, t.col(a::Topic), t.col(a::IPAddress)}),
              (CellBlock{{"site/p1024"}})); // the row number and hidden cells are not copied
    t.editor.undo(done.step);
    EXPECT_EQ(t.pub().at(1024, a::Topic), "");
}

TEST(SpreadsheetEdit, FillSeries) {
    Topics t;
    t.fill(1, "a", "4", "10");
    t.fill(2, "b", "2");
    t.fill(3, "c", "8");
    t.fill(4, "d", "1");
    EXPECT_TRUE(t.editor.fillPositions(0, {2, 3, 4}).changed());
    EXPECT_EQ(t.pub().at(2, a::Position), "14");
    EXPECT_EQ(t.pub().at(3, a::Position), "16");
    EXPECT_EQ(t.pub().at(4, a::Position), "24");
    // Row 1 starts the area; a row follows the row above, filled or not.
    EXPECT_TRUE(t.editor.fillPositions(0, {1, 3}).changed());
    EXPECT_EQ(t.pub().at(1, a::Position), "0");
    EXPECT_EQ(t.pub().at(3, a::Position), "16");

    // Refusals name the row; nothing changes.
    const std::vector<std::string> before = t.pub().cells();
    t.pub().set(5, a::Topic, "e");
    t.pub().set(6, a::Topic, "f");
    t.pub().set(6, a::Dimension, "4");
    const Edit noSize = t.editor.fillPositions(0, {6});
    EXPECT_NE(noSize.refusal.find("Row 5 has no Position"), std::string::npos) << noSize.refusal;
    t.pub().set(5, a::Position, "1436");
    EXPECT_NE(t.editor.fillPositions(0, {6}).refusal.find("Row 5 has no byte count (Dimension)"), std::string::npos);
    t.pub().set(5, a::Dimension, "2");
    EXPECT_NE(t.editor.fillPositions(0, {6}).refusal.find("Row 6 would start at byte 1438 with 4 bytes"),
              std::string::npos);
    t.pub().set(6, a::Dimension, "2");
    EXPECT_TRUE(t.editor.fillPositions(0, {6}).changed());
    EXPECT_EQ(t.pub().at(6, a::Position), "1438");

    const int topic = t.col(a::Topic);
    EXPECT_TRUE(t.editor.fillPattern(0, {2, 3, 4}, topic, "plant/ahu{n}/temp", 1, 1).changed());
    EXPECT_EQ(t.pub().at(2, a::Topic), "plant/ahu1/temp");
    EXPECT_EQ(t.pub().at(4, a::Topic), "plant/ahu3/temp");
    EXPECT_TRUE(t.editor.fillPattern(0, {2, 3}, topic, "p{n:3}", 8, 2).changed());
    EXPECT_EQ(t.pub().at(2, a::Topic), "p008");
    EXPECT_EQ(t.pub().at(3, a::Topic), "p010");
    EXPECT_NE(t.editor.fillPattern(0, {2}, topic, "plant/ahu/temp", 1, 1).refusal.find("has no {n}"),
              std::string::npos);

    // The access tables' positions follow NByte; past the last of 1440
    // positions nothing is filled.
    bacnet::AccessEditor access;
    TextGrid& write = access.table(1);
    write.set(1, bacnet::writecol::Position, "1430");
    write.set(1, bacnet::writecol::NumByte, "4");
    write.set(2, bacnet::writecol::NumByte, "4");
    write.set(3, bacnet::writecol::NumByte, "4");
    EXPECT_TRUE(access.fillPositions(1, {2}).changed());
    EXPECT_EQ(write.at(2, bacnet::writecol::Position), "1434");
    EXPECT_TRUE(access.fillPositions(1, {3}).refused());
    EXPECT_EQ(write.at(3, bacnet::writecol::Position), "");
}

TEST(SpreadsheetEdit, FindAndFilterMatchWhatTheUserSees) {
    Topics t;
    t.fill(1, "plant/AHU1/temp");
    t.fill(2, "plant/boiler");
    t.pub().set(2, a::Mnemonic, "Ahu feed");
    t.fill(4, "site/ahu2");
    const TextGrid& g = t.pub();
    const int topic = t.col(a::Topic);
    const int mnemonic = t.col(a::Mnemonic);

    EXPECT_TRUE(rowMatches(g, 1, "ahu"));
    EXPECT_TRUE(rowMatches(g, 2, "AHU"));
    EXPECT_FALSE(rowMatches(g, 3, "ahu"));
    EXPECT_TRUE(rowMatches(g, 3, ""));
    EXPECT_FALSE(rowMatches(g, 2, "carried")); // a hidden column is not searched
    t.pub().set(1, a::Retained, "Y");
    EXPECT_FALSE(rowMatches(g, 1, "y")); // nor is a check box's "Y"

    EXPECT_EQ(findCell(g, {1, topic}, "ahu", true), (CellPos{2, mnemonic}));
    EXPECT_EQ(findCell(g, {2, mnemonic}, "ahu", true), (CellPos{4, topic}));
    EXPECT_EQ(findCell(g, {4, topic}, "ahu", true), (CellPos{1, topic})); // round past the end
    EXPECT_EQ(findCell(g, {1, topic}, "ahu", false), (CellPos{4, topic}));
    EXPECT_EQ(findCell(g, {1, topic}, "ahu", true, [](int row) { return row != 2; }), (CellPos{4, topic}));
    EXPECT_EQ(findCell(g, {1, topic}, "boiler", true), (CellPos{2, topic}));
    EXPECT_EQ(findCell(g, {2, topic}, "boiler", true), (CellPos{2, topic})); // the only one: itself
    EXPECT_FALSE(findCell(g, {1, topic}, "chiller", true));
    EXPECT_FALSE(findCell(g, {1, topic}, "", true));
}
