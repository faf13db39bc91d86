#include "grid/GridOps.hpp"

#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::grid {

RowTexts& Row_Clipboard() {
    static RowTexts clipboard;
    return clipboard;
}

namespace {
void copyRow(TextGrid& grid, int from, int to) {
    for (int c = 1; c < grid.columnCount(); ++c) grid.set(to, c, grid.at(from, c));
}
} // namespace

bool isDataRow(const TextGrid& grid, int row) { return row >= 1 && row < grid.rowCount(); }

void Grid_Delete_Row(TextGrid& grid, int row) {
    if (!isDataRow(grid, row)) return;
    for (int i = row; i <= grid.rowCount() - 2; ++i) copyRow(grid, i + 1, i);
    grid.clearRow(grid.rowCount() - 1);
}

void Grid_Insert_Row(TextGrid& grid, int row, bool tickFirst) {
    if (!isDataRow(grid, row)) return;
    for (int i = grid.rowCount() - 2; i >= row; --i) copyRow(grid, i, i + 1);
    grid.clearRow(row);
    if (tickFirst) grid.set(row, 1, "Y");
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
    if (static_cast<int>(clipboard.size()) != grid.dataColumnCount()) {
        dialogs.error(lang::Msg(kMsgCopyMismatch));
        return PasteResult::Mismatch;
    }
    bool inUse = false;
    for (int c = 1; c < grid.columnCount() && !inUse; ++c)
        inUse = !grid.isCheckBox(c) && !trimView(grid.at(row, c)).empty();
    if (inUse && !dialogs.askYesNo(lang::Msg(kMsgRowInUse))) return PasteResult::Declined;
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
        return {row < grid.rowCount() - 1 ? row + 1 : 1, first, true};
    }
    return {row, col, true};
}

} // namespace tessivor::grid
