#pragma once
// Finding text in a table and filtering its rows: what the find box and
// the filter box of the table editors match. Both look at the cells the
// user sees as text: the shown data columns except check boxes (whose
// "Y"/"N" is no text on the screen). Matching ignores case (ASCII letters)
// and finds the text anywhere in a cell.
#include "grid/TextGrid.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace tessivor::grid {

bool textContains(std::string_view cell, std::string_view needle);
// Whether column `col` is searched.
bool isSearchedColumn(const TextGrid& grid, int col);
// Whether a data row holds `needle` in a searched column; an empty needle
// matches every row.
bool rowMatches(const TextGrid& grid, int row, std::string_view needle);

struct CellPos {
    int row = 0;
    int col = 0;
    bool operator==(const CellPos&) const = default;
};

// The next cell holding `needle` after `from` (before it, going backwards),
// row by row and in each row column by column, past the end round to the
// start; `from` itself comes last. Rows for which `rowShown` answers false
// (rows a filter hides) are passed over. Nothing when no cell matches or
// the needle is empty.
std::optional<CellPos> findCell(const TextGrid& grid, CellPos from, std::string_view needle, bool forward,
                                const std::function<bool(int row)>& rowShown = {});

} // namespace tessivor::grid
