/*
 * Replays and takes back the recorded changes of an edit on a TextGrid. On redo, a TableChange
 * applies its row splices first and then its cell changes. On undo, it takes the cell changes back
 * in reverse order before reversing the splices, so each cell change meets the row layout it was
 * recorded against. A splice copies the data rows out, drops and inserts rows in that copy, and
 * writes every data row back. EditStep gathers one TableChange per table and keeps out the empty
 * ones.
 */
#include "grid/EditStep.hpp"

#include <algorithm>

namespace tessivor::grid {

namespace {

std::vector<std::string> takeRow(TextGrid& grid, int row) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(grid.dataColumnCount()));
    // Columns 1 onward only; column 0 is never saved or restored.
    for (int c = 1; c < grid.columnCount(); ++c) texts.push_back(grid.at(row, c));
    return texts;
}

void putRow(TextGrid& grid, int row, const std::vector<std::string>& texts) {
    for (int c = 1; c < grid.columnCount(); ++c) {
        const auto k = static_cast<std::size_t>(c - 1);
        // When the saved texts are shorter than the row, the remaining columns are emptied.
        grid.set(row, c, k < texts.size() ? texts[k] : std::string());
    }
}

// Removes the rows `out` (increasing) and puts `inTexts` at the rows `in`
// (increasing, rows of the result).
void splice(TextGrid& grid, const std::vector<int>& out, const std::vector<int>& in,
            const std::vector<std::vector<std::string>>& inTexts) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<std::size_t>(grid.rowCount()));
    std::size_t o = 0;
    // Row 0, the header, is never moved. `out` must be increasing, because a single index `o`
    // walks it alongside `r`.
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (o < out.size() && out[o] == r) {
            ++o;
            continue;
        }
        rows.push_back(takeRow(grid, r));
    }
    for (std::size_t k = 0; k < in.size(); ++k) {
        // Positions in `in` are rows of the result, so inserting in increasing order puts each row
        // at its final index. A position past the end appends. For example, with [A, C] left and
        // `in` = {2}, B goes to index 1, giving [A, B, C].
        const auto at = std::min(static_cast<std::size_t>(in[k] - 1), rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), inTexts[k]);
    }
    // The row count stays the same: surplus rows past the last data row are dropped, and data rows
    // left without a text are emptied.
    for (int r = 1; r < grid.rowCount(); ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        putRow(grid, r, k < rows.size() ? rows[k] : std::vector<std::string>());
    }
}

} // namespace

void applySplice(TextGrid& grid, const RowSplice& s, bool forward) {
    // Backwards, the roles swap: the added rows leave, and the removed rows return at their old
    // positions with their saved texts.
    if (forward)
        splice(grid, s.removed, s.added, s.addedTexts);
    else
        splice(grid, s.added, s.removed, s.removedTexts);
}

void TableChange::redo(TextGrid& grid) const {
    for (const RowSplice& s : splices) applySplice(grid, s, true);
    for (const CellChange& c : cells) grid.set(c.row, c.col, c.after);
}

void TableChange::undo(TextGrid& grid) const {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) grid.set(it->row, it->col, it->before);
    for (auto it = splices.rbegin(); it != splices.rend(); ++it) applySplice(grid, *it, false);
}

int TableChange::firstRow() const {
    // 0 stands for "none yet", since data rows start at 1.
    int first = 0;
    const auto consider = [&first](int row) { first = first == 0 ? row : std::min(first, row); };
    for (const CellChange& c : cells) consider(c.row);
    for (const RowSplice& s : splices) {
        if (!s.removed.empty()) consider(s.removed.front());
        if (!s.added.empty()) consider(s.added.front());
    }
    // A change that touches no row reports row 1.
    return first == 0 ? 1 : first;
}

int TableChange::lastRow(const TextGrid& grid) const {
    // A splice can shift every row below it, so the range runs to the last row.
    if (!splices.empty()) return grid.rowCount() - 1;
    int last = 1;
    for (const CellChange& c : cells) last = std::max(last, c.row);
    return last;
}

std::vector<CellChange> changedCells(const TextGrid& grid, const std::vector<std::string>& before) {
    std::vector<CellChange> out;
    const std::vector<std::string>& now = grid.cells();
    // cells() is read row-major with columnCount entries per row: with 5 columns, index 12 is row
    // 2, column 2.
    const auto cols = static_cast<std::size_t>(grid.columnCount());
    // Only indices present in both vectors are compared, so cells past the shorter one never count
    // as changed.
    for (std::size_t i = 0; i < now.size() && i < before.size(); ++i)
        if (now[i] != before[i])
            out.push_back({static_cast<int>(i / cols), static_cast<int>(i % cols), before[i], now[i]});
    return out;
}

bool EditStep::empty() const {
    return std::all_of(changes.begin(), changes.end(), [](const TableChange& c) { return c.empty(); });
}

void EditStep::add(TableChange change) {
    // Empty changes are not stored, so `changes` holds only tables that were actually touched.
    if (!change.empty()) changes.push_back(std::move(change));
}

std::size_t EditStep::cellCount() const {
    std::size_t n = 0;
    // Only cell changes count; rows moved by a splice add nothing.
    for (const TableChange& c : changes) n += c.cells.size();
    return n;
}

} // namespace tessivor::grid
