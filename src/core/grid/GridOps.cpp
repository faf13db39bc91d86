/*
 * Row editing on a TextGrid: deleting, inserting, copying and pasting rows, closing gaps, and
 * moving the cell on Enter. Every operation moves rows by copying cell texts between existing rows
 * over columns 1 onward, so the row count never changes and column 0 is never written.
 * Row_Clipboard is one buffer shared by Copy Row and Paste Row whenever no other clipboard is
 * passed. Paste Row reports refusals and asks before overwriting through Dialogs.
 */
#include "grid/GridOps.hpp"

#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::grid {

RowTexts& Row_Clipboard() {
    // A function-local static, created on the first call and kept for the rest of the run.
    static RowTexts clipboard;
    return clipboard;
}

namespace {
void copyRow(TextGrid& grid, int from, int to) {
    for (int c = 1; c < grid.columnCount(); ++c) grid.set(to, c, grid.at(from, c));
}
} // namespace

bool isDataRow(const TextGrid& grid, int row) { return row >= 1 && row < grid.rowCount(); }

bool rowIsBlank(const TextGrid& grid, int row) {
    for (int c = 1; c < grid.columnCount(); ++c)
        if (!grid.isCheckBox(c) && !trimView(grid.at(row, c)).empty()) return false;
    return true;
}

void Grid_Delete_Row(TextGrid& grid, int row) {
    if (!isDataRow(grid, row)) return;
    // With rowCount 5, deleting row 2 copies row 3 to 2 and row 4 to 3, then clears row 4.
    for (int i = row; i <= grid.rowCount() - 2; ++i) copyRow(grid, i + 1, i);
    grid.clearRow(grid.rowCount() - 1);
}

bool Grid_Insert_Row(TextGrid& grid, int row, bool tickFirst) {
    // The last data row must be blank, since the shift overwrites it.
    if (!isDataRow(grid, row) || !rowIsBlank(grid, grid.rowCount() - 1)) return false;
    // Copying from the bottom up moves each row before anything overwrites it.
    for (int i = grid.rowCount() - 2; i >= row; --i) copyRow(grid, i, i + 1);
    grid.clearRow(row);
    if (tickFirst) grid.set(row, 1, "Y");
    return true;
}

std::optional<RowGap> findRowGap(const TextGrid& grid, const RowInUse& inUse) {
    int lastUsed = 0;
    // The scan stops at the lowest row in use. When no row is in use, lastUsed stays 0, the loop
    // below never runs and there is no gap.
    for (int r = grid.rowCount() - 1; r >= 1 && lastUsed == 0; --r)
        if (inUse(r)) lastUsed = r;
    RowGap gap;
    for (int r = 1; r < lastUsed; ++r) {
        if (inUse(r)) {
            // Counts rows in use after the first gap above the last row in use; that last row is
            // added after the loop.
            if (gap.row != 0) ++gap.usedBelow;
            continue;
        }
        if (gap.row == 0) gap.row = r;
        // Counts every blank row not in use above the last row in use, in later gaps too. With
        // rows 1, 3 and 5 in use and rows 2 and 4 blank, the gap is row 2, usedBelow 2, blankRows
        // 2.
        if (rowIsBlank(grid, r)) ++gap.blankRows;
    }
    if (gap.row == 0) return std::nullopt;
    ++gap.usedBelow; // the last row in use
    return gap;
}

int removeBlankRows(TextGrid& grid, const RowInUse& inUse, bool tickFirst) {
    int lastUsed = 0;
    for (int r = grid.rowCount() - 1; r >= 1 && lastUsed == 0; --r)
        if (inUse(r)) lastUsed = r;
    int to = 1;
    for (int from = 1; from < grid.rowCount(); ++from) {
        // Only blank rows not in use above the last row in use are dropped. Rows below it keep
        // their content and move up with the rest: with row 2 blank and lastUsed 3, row 3 goes to
        // 2, row 4 to 3, and row 4 is freed.
        if (from < lastUsed && !inUse(from) && rowIsBlank(grid, from)) continue;
        if (from != to) copyRow(grid, from, to);
        ++to;
    }
    // `to` stands one past the last row kept, so everything from it onward has been freed.
    const int removed = grid.rowCount() - to;
    for (; to < grid.rowCount(); ++to) {
        grid.clearRow(to);
        if (tickFirst) grid.set(to, 1, "Y");
    }
    return removed;
}

bool Grid_Copy_Row(const TextGrid& grid, int row, RowTexts& clipboard) {
    if (!isDataRow(grid, row)) return false;
    clipboard.clear();
    for (int c = 1; c < grid.columnCount(); ++c) clipboard.push_back(grid.at(row, c));
    return true;
}

PasteResult Grid_Paste_Row(TextGrid& grid, int row, bool copiedHere, Dialogs& dialogs, const RowTexts& clipboard) {
    if (!isDataRow(grid, row)) return PasteResult::NoRow;
    if (!copiedHere) {
        dialogs.error(lang::Msg(kMsgNothingCopied));
        return PasteResult::NothingCopied;
    }
    // The clipboard must match the data-column count exactly; neither a longer nor a shorter one
    // is cut or padded.
    if (static_cast<int>(clipboard.size()) != grid.dataColumnCount()) {
        dialogs.error(lang::Msg(kMsgCopyMismatch));
        return PasteResult::Mismatch;
    }
    // A row in use is overwritten only after a yes; a no leaves it untouched.
    if (!rowIsBlank(grid, row) && !dialogs.askYesNo(lang::Msg(kMsgRowInUse))) return PasteResult::Declined;
    for (std::size_t k = 0; k < clipboard.size(); ++k) grid.set(row, static_cast<int>(k) + 1, clipboard[k]);
    return PasteResult::Pasted;
}

EnterKeyResult Grid_Enter_Key(const TextGrid& grid, int row, int col, int key, bool jumpEnabled) {
    if (!jumpEnabled || key != kKeyEnter) return {row, col, false};
    if (col > 0 && row > 0) {
        // The next shown column; hidden ones (the access tables' gaps, a
        // device column hidden by the master type) are stepped over, so
        // the cell never lands where the user cannot see it.
        for (int next = col + 1; next < grid.columnCount(); ++next)
            if (grid.column(next).visible) return {row, next, true};
        int first = 1;
        while (first < grid.columnCount() - 1 && !grid.column(first).visible) ++first;
        // After the last row, Enter wraps to row 1. The loop above keeps `first` no further than
        // the last column.
        return {row < grid.rowCount() - 1 ? row + 1 : 1, first, true};
    }
    // On the header row or in the row-number column, the key is swallowed but the cell stays where
    // it is.
    return {row, col, true};
}

} // namespace tessivor::grid
