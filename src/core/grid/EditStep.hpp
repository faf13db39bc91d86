#pragma once
// One step of a table editor's history: what an edit did to the cells of
// its tables, kept so that it can be taken back (undo) and done again
// (redo) exactly. A step holds only what changed: the texts of the cells
// it changed, before and after, or for a row deleted or inserted the rows
// that left and came (the rows between them only move).
#include "grid/TextGrid.hpp"

#include <string>
#include <vector>

namespace tessivor::grid {

struct CellChange {
    int row = 0;
    int col = 0;
    std::string before;
    std::string after;
    bool operator==(const CellChange&) const = default;
};

// Rows leaving a table and rows coming into it, the row count unchanged:
// the rows at `removed` (rows before the change, increasing) leave, the
// others close up, and the rows `addedTexts` come in at `added` (rows
// after the change, increasing). Delete Row removes a row and adds a new
// row at the end; Insert Row removes the last row and adds one at its row.
struct RowSplice {
    std::vector<int> removed;
    std::vector<std::vector<std::string>> removedTexts; // data cells, column 1 first
    std::vector<int> added;
    std::vector<std::vector<std::string>> addedTexts;
};

// What one step did to one table.
struct TableChange {
    int table = 0;
    std::vector<CellChange> cells; // applied after the splice, taken back before it
    std::vector<RowSplice> splices;

    bool empty() const { return cells.empty() && splices.empty(); }
    void redo(TextGrid& grid) const;
    void undo(TextGrid& grid) const;
    // The first row the change touches (rows below it may have moved too).
    int firstRow() const;
    // The last row a cell change touches, or the last row of the grid when
    // rows moved.
    int lastRow(const TextGrid& grid) const;
};

// The cells of `grid` that differ from `before` (a copy of grid.cells()
// taken before the change).
std::vector<CellChange> changedCells(const TextGrid& grid, const std::vector<std::string>& before);

// Applies a splice forwards or backwards.
void applySplice(TextGrid& grid, const RowSplice& splice, bool forward);

class EditStep {
public:
    std::vector<TableChange> changes; // one per table touched

    bool empty() const;
    void add(TableChange change);
    // Number of cells the step changed (rows moved by a splice not counted).
    std::size_t cellCount() const;
};

} // namespace tessivor::grid
