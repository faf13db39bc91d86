#pragma once
#include "grid/TextGrid.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::grid {

// The data cells of the last copied row, column 1 first; shared by every
// grid of every window.
using RowTexts = std::vector<std::string>;
RowTexts& Row_Clipboard();

inline constexpr int kMsgRowInUse = 1100;
inline constexpr int kMsgCopyMismatch = 1101;
inline constexpr int kMsgNothingCopied = 1102;

// The row helpers work on data rows only (1 .. rowCount() - 1). A row
// outside them (the header row, or -1 when nothing is selected) leaves the
// grid and the clipboard untouched: deleting "row 0" must never shift row 1
// away, nor a stray row number empty the last row.
bool isDataRow(const TextGrid& grid, int row);

// A row holds nothing worth keeping when none of its cells holds text
// (after trimming) apart from check boxes: ticks alone make no value. The
// same rule tells Paste Row whether a row is in use.
bool rowIsBlank(const TextGrid& grid, int row);

// Shifts the rows below `row` up one; the last row ends empty.
void Grid_Delete_Row(TextGrid& grid, int row);
// Shifts `row` and the rows below it down one and empties `row`; with
// `tickFirst` column 1 of it becomes "Y". Refused (false, nothing moves)
// when the last row is not blank: the table is full, and the shift would
// push that row out of it.
bool Grid_Insert_Row(TextGrid& grid, int row, bool tickFirst);
inline constexpr int kMsgTableFull = 6542;

// A table is the leading run of rows in use (rows whose key cell is
// filled): a row not in use ends it, and a file keeps only that run. A gap
// is such a row with rows in use below it, which a save would lose.
struct RowGap {
    int row = 0;       // the first row not in use that has rows in use below it
    int usedBelow = 0; // rows in use below it
    int blankRows = 0; // blank rows above the last row in use (removeBlankRows)
    bool operator==(const RowGap&) const = default;
};
using RowInUse = std::function<bool(int row)>;
std::optional<RowGap> findRowGap(const TextGrid& grid, const RowInUse& inUse);
// Removes the blank rows (rowIsBlank, and so not in use) that stand above
// the last row in use: the rows below them move up in their order, nothing
// else changes. The rows freed at the end are emptied, with "Y" in column 1
// when `tickFirst`. Rows not in use that hold text stay where they are.
// Returns the number of rows removed.
int removeBlankRows(TextGrid& grid, const RowInUse& inUse, bool tickFirst);
// Copies the data cells of `row` into `clipboard`. Returns false, leaving
// the clipboard as it was, when `row` is not a data row.
bool Grid_Copy_Row(const TextGrid& grid, int row, RowTexts& clipboard = Row_Clipboard());

enum class PasteResult { Pasted, NothingCopied, Mismatch, Declined, NoRow };
// Writes `clipboard` into `row`. Refuses (message 1102) unless a row was
// copied in this table, refuses (1101) a clipboard whose size is not the
// grid's data-column count, and asks (1100) before overwriting a row in use
// (one whose cells, check boxes aside, hold text). A `row` that is not a
// data row gives NoRow, silently.
PasteResult Grid_Paste_Row(TextGrid& grid, int row, bool copiedHere, Dialogs& dialogs,
                           const RowTexts& clipboard = Row_Clipboard());

// Where the Enter key takes the current cell.
struct EnterKeyResult {
    int row;
    int col;
    bool swallowed; // the key does not reach the grid
};
// With `jumpEnabled` (the setting enable_jump_field_tables) Enter moves to
// the next shown column, or to the first shown data column (column 1 unless
// it is hidden) of the next row (row 1 after the last), and is swallowed;
// otherwise the key passes unchanged. Hidden columns are stepped over
// wherever they stand.
EnterKeyResult Grid_Enter_Key(const TextGrid& grid, int row, int col, int key, bool jumpEnabled);

inline constexpr int kKeyEnter = 13;

} // namespace tessivor::grid
