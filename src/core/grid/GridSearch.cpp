/*
 * Searches a TextGrid for text: the find box steps from cell to cell with findCell, and the filter
 * keeps the rows for which rowMatches holds. All three matching functions go through
 * isSearchedColumn, so they skip the same columns: column 0, hidden columns, check boxes and row
 * numbers. They also go through textContains, which matches a substring and ignores ASCII case.
 * Row 0 is never searched; data rows run from 1 to rowCount() - 1.
 */
#include "grid/GridSearch.hpp"

#include <algorithm>
#include <cctype>

namespace tessivor::grid {

namespace {
// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept. Letters outside ASCII are compared as they stand.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
} // namespace

bool textContains(std::string_view cell, std::string_view needle) {
    // An empty needle matches any cell, the empty cell included.
    if (needle.empty()) return true;
    const auto it = std::search(cell.begin(), cell.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lower(a) == lower(b); });
    return it != cell.end();
}

bool isSearchedColumn(const TextGrid& grid, int col) {
    // Column 0 and indexes past the last column are never searched, so callers may pass any int.
    if (col < 1 || col >= grid.columnCount()) return false;
    const Column& c = grid.column(col);
    return c.visible && c.kind != ColumnKind::CheckBox && c.kind != ColumnKind::RowNumber;
}

bool rowMatches(const TextGrid& grid, int row, std::string_view needle) {
    if (needle.empty()) return true;
    for (int c = 1; c < grid.columnCount(); ++c)
        if (isSearchedColumn(grid, c) && textContains(grid.at(row, c), needle)) return true;
    return false;
}

std::optional<CellPos> findCell(const TextGrid& grid, CellPos from, std::string_view needle, bool forward,
                                const std::function<bool(int row)>& rowShown) {
    if (needle.empty()) return std::nullopt;
    // Row 0 is not counted, so `rows` is the number of data rows.
    const int rows = grid.rowCount() - 1;
    const int cols = grid.columnCount();
    if (rows < 1) return std::nullopt;
    // Cells are numbered row by row over the data rows; the search walks
    // every cell once, starting next to `from`.
    const long total = static_cast<long>(rows) * cols;
    const int startRow = std::clamp(from.row, 1, rows);
    const int startCol = std::clamp(from.col, 0, cols - 1);
    // Example: with 3 data rows and 4 columns (total 12), from {2,1} gives start 5. Going forward,
    // k = 1 gives i = 6, which is row 2, col 2. Going backward from start 0, k = 1 gives (-1 % 12
    // + 12) % 12 = 11, which is row 3, col 3.
    const long start = static_cast<long>(startRow - 1) * cols + startCol;
    for (long k = 1; k <= total; ++k) {
        // Adding total before the second % keeps i in 0..total-1 when start - k is negative. At k
        // = total, i equals start, so `from` is checked last.
        const long i = ((forward ? start + k : start - k) % total + total) % total;
        const int row = static_cast<int>(i / cols) + 1;
        const int col = static_cast<int>(i % cols);
        if (!isSearchedColumn(grid, col)) continue;
        // An empty std::function converts to false, so with no rowShown every row is searched.
        if (rowShown && !rowShown(row)) continue;
        if (textContains(grid.at(row, col), needle)) return CellPos{row, col};
    }
    return std::nullopt;
}

} // namespace tessivor::grid
