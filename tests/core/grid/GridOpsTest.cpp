#include "ScriptedDialogs.hpp"

#include "grid/GridOps.hpp"
#include "grid/TextGrid.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tessivor;
using namespace tessivor::grid;
using tessivor::test::ScriptedDialogs;

namespace {

// Five data rows; two shown data columns and a shown check box, then a
// hidden text column and a hidden check box carried with the row.
Column col(const char* key, ColumnKind kind, bool visible = true) {
    Column c;
    c.key = key;
    c.kind = kind;
    c.visible = visible;
    return c;
}

TextGrid smallGrid() {
    return TextGrid(6, {
                           col("", ColumnKind::RowNumber),
                           col("Name", ColumnKind::Text),
                           col("Tick", ColumnKind::CheckBox),
                           col("Kind", ColumnKind::DropDown),
                           col("Carried", ColumnKind::Text, false),
                           col("CarriedTick", ColumnKind::CheckBox, false),
                       });
}

void fillRow(TextGrid& g, int row, const std::string& tag) {
    g.set(row, 1, "name" + tag);
    g.set(row, 2, "Y");
    g.set(row, 3, "A");
    g.set(row, 4, "carried" + tag);
    g.set(row, 5, "N");
}

std::vector<std::string> rowCells(const TextGrid& g, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < g.columnCount(); ++c) out.push_back(g.at(row, c));
    return out;
}

std::vector<std::string> expectedRow(int row, const std::string& tag) {
    return {std::to_string(row), "name" + tag, "Y", "A", "carried" + tag, "N"};
}

std::vector<std::string> emptyRow(int row) { return {std::to_string(row), "", "", "", "", ""}; }

// Every cell of the grid, header row included, for "nothing changed" checks.
std::vector<std::vector<std::string>> snapshot(const TextGrid& g) {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < g.rowCount(); ++r) out.push_back(rowCells(g, r));
    return out;
}

} // namespace

TEST(GridDeleteRow, ShiftsRowsUpWithTheirHiddenCellsAndEmptiesTheLastRow) {
    TextGrid g = smallGrid();
    fillRow(g, 1, "1");
    fillRow(g, 2, "2");
    fillRow(g, 3, "3");
    Grid_Delete_Row(g, 1);
    EXPECT_EQ(rowCells(g, 1), expectedRow(1, "2"));
    EXPECT_EQ(rowCells(g, 2), expectedRow(2, "3"));
    EXPECT_EQ(rowCells(g, 3), emptyRow(3));
    EXPECT_EQ(rowCells(g, 5), emptyRow(5));
}

TEST(GridDeleteRow, LastRowIsOnlyEmptied) {
    TextGrid g = smallGrid();
    fillRow(g, 4, "4");
    fillRow(g, 5, "5");
    Grid_Delete_Row(g, 5);
    EXPECT_EQ(rowCells(g, 4), expectedRow(4, "4"));
    EXPECT_EQ(rowCells(g, 5), emptyRow(5));
}

TEST(GridInsertRow, ShiftsRowsDownIntoAnEmptyLastRow) {
    TextGrid g = smallGrid();
    fillRow(g, 2, "2");
    fillRow(g, 4, "4");
    EXPECT_TRUE(Grid_Insert_Row(g, 2, false));
    EXPECT_EQ(rowCells(g, 2), emptyRow(2));
    EXPECT_EQ(rowCells(g, 3), expectedRow(3, "2"));
    EXPECT_EQ(rowCells(g, 4), emptyRow(4));
    EXPECT_EQ(rowCells(g, 5), expectedRow(5, "4"));
}

// A full table: the last row would be pushed out, so nothing moves. Ticks
// alone hold no value and do not fill a row.
TEST(GridInsertRow, RefusedWhileTheLastRowHoldsText) {
    for (int col : {1, 3, 4}) {
        SCOPED_TRACE(col);
        TextGrid g = smallGrid();
        fillRow(g, 2, "2");
        g.set(5, col, "x");
        const auto before = snapshot(g);
        EXPECT_FALSE(Grid_Insert_Row(g, 2, true));
        EXPECT_EQ(snapshot(g), before);
    }
    TextGrid g = smallGrid();
    g.set(5, 2, "Y");
    g.set(5, 5, "Y");
    g.set(5, 1, "  ");
    EXPECT_TRUE(Grid_Insert_Row(g, 1, false));
}

TEST(GridInsertRow, TickFirstPutsYInColumnOneOnly) {
    TextGrid g = smallGrid();
    fillRow(g, 1, "1");
    Grid_Insert_Row(g, 1, true);
    EXPECT_EQ(rowCells(g, 1), (std::vector<std::string>{"1", "Y", "", "", "", ""}));
    EXPECT_EQ(rowCells(g, 2), expectedRow(2, "1"));
}

// The header row and rows outside the grid (-1 when nothing is selected)
// are not rows the helpers may touch: each call leaves everything as it was.
TEST(GridRowHelpers, RowsOutsideTheDataRowsChangeNothing) {
    for (int row : {-1, 0, 6, 100}) {
        SCOPED_TRACE(row);
        TextGrid g = smallGrid();
        for (int r = 1; r <= 5; ++r) fillRow(g, r, std::to_string(r));
        const auto before = snapshot(g);

        Grid_Delete_Row(g, row);
        EXPECT_EQ(snapshot(g), before);
        Grid_Insert_Row(g, row, true);
        EXPECT_EQ(snapshot(g), before);

        RowTexts clip{"kept"};
        EXPECT_FALSE(Grid_Copy_Row(g, row, clip));
        EXPECT_EQ(clip, RowTexts{"kept"});

        ScriptedDialogs dialogs;
        RowTexts full{"x", "Y", "B", "c", "Y"};
        EXPECT_EQ(Grid_Paste_Row(g, row, true, dialogs, full), PasteResult::NoRow);
        EXPECT_EQ(snapshot(g), before);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST(GridCopyRow, CopiesEveryDataCellHiddenOnesIncludedColumnOneFirst) {
    TextGrid g = smallGrid();
    fillRow(g, 3, "3");
    RowTexts clip{"old", "stuff"};
    EXPECT_TRUE(Grid_Copy_Row(g, 3, clip));
    EXPECT_EQ(clip, (RowTexts{"name3", "Y", "A", "carried3", "N"}));
}

namespace {
struct PasteCase {
    const char* name;
    bool copiedHere;
    RowTexts clipboard;
    // Target row content before the paste: {column, text} pairs.
    std::vector<std::pair<int, std::string>> target;
    std::vector<bool> answers;
    PasteResult result;
    std::vector<std::string> messages; // boxes shown, in order
    bool changed;
};
} // namespace

TEST(GridPasteRow, RefusalsQuestionAndOverwrite) {
    const RowTexts good{"new", "N", "B", "newCarried", "Y"};
    const std::string ask = "Row Already used. Do you want to overwrite the values?";
    const PasteCase cases[] = {
        {"nothing copied here",
         false,
         good,
         {},
         {},
         PasteResult::NothingCopied,
         {"Error!!! Copy a valid row before Paste it"},
         false},
        {"row from a grid with other columns",
         true,
         {"a", "b", "c"},
         {},
         {},
         PasteResult::Mismatch,
         {"Error in the Copy values!!! Copy a valid row before Paste it"},
         false},
        {"empty row: no question", true, good, {}, {}, PasteResult::Pasted, {}, true},
        {"only check boxes set, hidden one too: no question",
         true,
         good,
         {{2, "Y"}, {5, "Y"}},
         {},
         PasteResult::Pasted,
         {},
         true},
        {"blank-only text counts as empty", true, good, {{1, "  "}, {2, "N"}}, {}, PasteResult::Pasted, {}, true},
        {"drop-down set: question, Yes", true, good, {{3, "A"}}, {true}, PasteResult::Pasted, {ask}, true},
        {"hidden text set: question, No",
         true,
         good,
         {{4, "x"}, {2, "Y"}},
         {false},
         PasteResult::Declined,
         {ask},
         false},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextGrid g = smallGrid();
        for (const auto& [col, text] : c.target) g.set(2, col, text);
        const auto before = snapshot(g);
        ScriptedDialogs dialogs;
        dialogs.answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(Grid_Paste_Row(g, 2, c.copiedHere, dialogs, c.clipboard), c.result);
        EXPECT_EQ(dialogs.texts(), c.messages);
        if (c.changed) {
            EXPECT_EQ(rowCells(g, 2), (std::vector<std::string>{"2", "new", "N", "B", "newCarried", "Y"}));
            auto after = snapshot(g);
            after[2] = before[2];
            EXPECT_EQ(after, before) << "only the target row changes";
        } else {
            EXPECT_EQ(snapshot(g), before);
        }
    }
}

TEST(GridPasteRow, MessageBoxKinds) {
    TextGrid g = smallGrid();
    g.set(1, 1, "used");
    ScriptedDialogs dialogs;
    Grid_Paste_Row(g, 1, false, dialogs, RowTexts(5));
    Grid_Paste_Row(g, 1, true, dialogs, RowTexts(4));
    Grid_Paste_Row(g, 1, true, dialogs, RowTexts(5));
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Kind::Error);
    EXPECT_EQ(dialogs.shown[2].kind, ScriptedDialogs::Kind::Question);
}

TEST(GridPasteRow, ClipboardSurvivesAPasteAndTheSharedOneIsUsedByDefault) {
    TextGrid g = smallGrid();
    fillRow(g, 1, "1");
    ASSERT_TRUE(Grid_Copy_Row(g, 1));
    EXPECT_EQ(Row_Clipboard(), (RowTexts{"name1", "Y", "A", "carried1", "N"}));
    ScriptedDialogs dialogs;
    EXPECT_EQ(Grid_Paste_Row(g, 4, true, dialogs), PasteResult::Pasted);
    EXPECT_EQ(Grid_Paste_Row(g, 5, true, dialogs), PasteResult::Pasted);
    EXPECT_EQ(rowCells(g, 4), expectedRow(4, "1"));
    EXPECT_EQ(rowCells(g, 5), expectedRow(5, "1"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(GridEnterKey, Navigation) {
    // Shown columns: 0 to 3; columns 4 and 5 are hidden. Rows 1 to 5.
    const TextGrid g = smallGrid();
    struct Case {
        const char* name;
        int row, col, key;
        bool jump;
        EnterKeyResult expected;
    };
    const Case cases[] = {
        {"option off: key reaches the grid", 2, 1, kKeyEnter, false, {2, 1, false}},
        {"other key", 2, 1, 'a', true, {2, 1, false}},
        {"next column", 2, 1, kKeyEnter, true, {2, 2, true}},
        {"last shown column: next row", 2, 3, kKeyEnter, true, {3, 1, true}},
        {"last cell: back to row 1", 5, 3, kKeyEnter, true, {1, 1, true}},
        {"header cell: swallowed, stays", 0, 2, kKeyEnter, true, {0, 2, true}},
        {"row-number cell: swallowed, stays", 3, 0, kKeyEnter, true, {3, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnterKeyResult r = Grid_Enter_Key(g, c.row, c.col, c.key, c.jump);
        EXPECT_EQ(r.row, c.expected.row);
        EXPECT_EQ(r.col, c.expected.col);
        EXPECT_EQ(r.swallowed, c.expected.swallowed);
    }
}

// Hidden columns between shown ones (the access tables' gaps before the
// Mnemonic, a device column hidden by the master type) are stepped over.
TEST(GridEnterKey, StepsOverHiddenColumnsAmongShownOnes) {
    const TextGrid g(4, {
                            col("", ColumnKind::RowNumber),
                            col("Device", ColumnKind::Text, false),
                            col("Type", ColumnKind::Text),
                            col("Bit", ColumnKind::DropDown),
                            col("Gap1", ColumnKind::Text, false),
                            col("Gap2", ColumnKind::Text, false),
                            col("Mnemonic", ColumnKind::Text),
                        });
    const struct {
        const char* name;
        int row, col;
        EnterKeyResult expected;
    } cases[] = {
        {"over the gaps to the last column", 2, 3, {2, 6, true}},
        {"last column: first shown column of the next row", 2, 6, {3, 2, true}},
        {"last cell: back to row 1", 3, 6, {1, 2, true}},
        {"from a hidden cell: the next shown one", 1, 1, {1, 2, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EnterKeyResult r = Grid_Enter_Key(g, c.row, c.col, kKeyEnter, true);
        EXPECT_EQ(r.row, c.expected.row);
        EXPECT_EQ(r.col, c.expected.col);
        EXPECT_TRUE(r.swallowed);
    }
}

// The one reading of a check-box cell, for windows, checks and compiler.
TEST(CheckBoxCell, TickedOnlyForY) {
    for (const char* ticked : {"Y", "y", " Y", "y ", "\tY\r\n"})
        EXPECT_TRUE(tessivor::grid::isTicked(ticked)) << ticked;
    for (const char* unticked : {"", "N", "n", " ", "YES", "1", "x", "Y Y"})
        EXPECT_FALSE(tessivor::grid::isTicked(unticked)) << unticked;
}

namespace {
// A table of 5 rows described by one letter per row: 'K' a row in use (its
// key Name filled), 'b' a blank row, 't' a row of ticks only (blank too),
// 'v' a row without key that holds a value.
TextGrid tableOf(const std::string& rows) {
    TextGrid g = smallGrid();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        switch (rows[i]) {
        case 'K': fillRow(g, r, std::to_string(r)); break;
        case 't': g.set(r, 2, "Y"); break;
        case 'v': g.set(r, 4, "carried" + std::to_string(r)); break;
        default: break;
        }
    }
    return g;
}
bool keyed(const TextGrid& g, int row) { return !g.at(row, 1).empty(); }
} // namespace

TEST(GridRowGap, FirstRowNotInUseWithRowsInUseBelow) {
    struct Case {
        const char* rows;
        std::optional<RowGap> gap;
    };
    const Case cases[] = {
        {"KKK", std::nullopt},      // a leading run, nothing below
        {"", std::nullopt},         // an empty table
        {"KKbvb", std::nullopt},    // nothing in use below the run
        {"KbKKK", RowGap{2, 3, 1}}, // an inserted row
        {"bKbtK", RowGap{1, 2, 3}}, // rows of ticks count as blank
        {"KvKbK", RowGap{2, 2, 1}}, // a cleared key: not blank
        {"KvbbK", RowGap{2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const TextGrid g = tableOf(c.rows);
        EXPECT_EQ(findRowGap(g, [&](int r) { return keyed(g, r); }), c.gap);
    }
}

TEST(GridRowGap, RemovingBlankRowsMovesTheRestUpAndKeepsValues) {
    struct Case {
        const char* rows;
        int removed;
        const char* after; // the rows afterwards, in the same letters ('b' for any blank row)
    };
    const Case cases[] = {
        {"KbKKK", 1, "KKKKb"},
        {"bKbtK", 3, "KKbbb"},
        {"KvbbK", 2, "KvKbb"}, // the row holding a value stays
        {"KKbvb", 0, "KKbvb"}, // nothing in use below: nothing moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        TextGrid g = tableOf(c.rows);
        const auto before = snapshot(g);
        EXPECT_EQ(removeBlankRows(
                      g, [&](int r) { return keyed(g, r); }, false),
                  c.removed);
        std::string after;
        for (int r = 1; r <= 5; ++r) after += keyed(g, r) ? 'K' : (rowIsBlank(g, r) ? 'b' : 'v');
        EXPECT_EQ(after, c.after);
        // The freed rows at the end are new, empty rows.
        for (int r = 6 - c.removed; r <= 5; ++r) EXPECT_EQ(rowCells(g, r), emptyRow(r));
        if (c.removed == 0) {
            EXPECT_EQ(snapshot(g), before);
        }
    }
    // Every cell moves with its row, carried ones included.
    TextGrid g = tableOf("KbKKK");
    removeBlankRows(
        g, [&](int r) { return keyed(g, r); }, false);
    EXPECT_EQ(rowCells(g, 2), expectedRow(2, "3"));
    EXPECT_EQ(rowCells(g, 4), expectedRow(4, "5"));
}
