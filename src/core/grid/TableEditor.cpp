/*
 * Implements a TableEditor's row and cell work on its TextGrid tables: gap checks, row deletion
 * and insertion, and cell editing, copying, pasting and filling. Cell edits go through
 * applyValues, which types each text with cellFromText and records a TableChange. The change is
 * applied with redo and returned inside an Edit, so undo and redo can replay its EditStep later.
 * gap() and gapRefusal() find a blank row that lies above rows in use. problems() puts that
 * refusal ahead of the table checks, and beforeCheck offers to remove such blank rows first.
 * markUnchanged stores a snapshot of every table's cells, and isModified compares against it.
 */
#include "grid/TableEditor.hpp"

#include "common/Dialogs.hpp"
#include "grid/CellText.hpp"
#include "grid/FillSeries.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>

namespace tessivor::grid {

// Falls back to table 0 when no table matches the refusal's element.
int TableEditor::tableOf(const Refusal& refusal) const {
    for (int t = 0; t < tableCount(); ++t)
        if (refusal.table == tableElement(t)) return t;
    return 0;
}

bool TableEditor::deleteRow(int t, int row, Dialogs& dialogs) { return deleteRows(t, {row}, dialogs).changed(); }

bool TableEditor::insertRow(int t, int row, Dialogs& dialogs) { return insertEmptyRow(t, row, dialogs).changed(); }

void TableEditor::copyRow(int t, int row) {
    // copiedFrom_ is updated only when the grid copy succeeds, so a failed copy keeps the earlier
    // source table.
    if (Grid_Copy_Row(table(t), row)) copiedFrom_ = t;
}

PasteResult TableEditor::pasteRow(int t, int row, Dialogs& dialogs) {
    return Grid_Paste_Row(table(t), row, copiedFrom(t), dialogs);
}

std::optional<RowGap> TableEditor::gap(int t) const {
    return findRowGap(table(t), [this, t](int row) { return rowInUse(t, row); });
}

std::optional<Refusal> TableEditor::gapRefusal() const {
    for (int t = 0; t < tableCount(); ++t)
        if (auto refusal = gapRefusal(t)) return refusal;
    return std::nullopt;
}

std::optional<Refusal> TableEditor::gapRefusal(int t) const {
    const std::optional<RowGap> g = gap(t);
    if (!g) return std::nullopt;
    const Column& key = table(t).column(keyColumn(t));
    // Shows the column's caption from the string table when it has one (headerRow >= 0), and its
    // key otherwise.
    const std::string keyName = key.headerRow >= 0 ? lang::Msg(key.headerRow) : key.key;
    Refusal refusal;
    refusal.messageRow = kMsgGapRefused;
    refusal.table = tableElement(t);
    refusal.row = g->row;
    refusal.field = key.key;
    refusal.text = lang::say(kMsgGapRefused, {std::to_string(g->row), lang::Msg(tableCaptionRow(t)), keyName,
                                              std::to_string(g->usedBelow)});
    return refusal;
}

int TableEditor::removeEmptyRows(int t) {
    return removeBlankRows(
        table(t), [this, t](int row) { return rowInUse(t, row); }, ticksNewRows());
}

Problems TableEditor::problems() const {
    // Past a gap the editor's own checks would look at rows a save drops.
    if (auto refusal = gapRefusal()) return {Problem::error(std::move(*refusal))};
    return tableProblems();
}

std::optional<Refusal> TableEditor::beforeCheck(Dialogs& dialogs) {
    for (int t = 0; t < tableCount(); ++t) {
        const std::optional<RowGap> g = gap(t);
        // With nothing to remove (the row holds values but no key) the
        // check refuses with the plain error, and the user mends the row.
        if (!g || g->blankRows == 0) continue;
        // The dereference holds because gap(t) found a gap just above. A "no" answer returns this
        // refusal and leaves the later tables unchecked.
        const Refusal refusal = *gapRefusal(t);
        dialogs.bringIntoView(refusal);
        if (!dialogs.askYesNo(refusal.text + "\n\n" + lang::Msg(kMsgGapRemoveRows))) return refusal;
        removeEmptyRows(t);
    }
    return std::nullopt;
}

bool TableEditor::isModified() const {
    // Before markUnchanged has run, the snapshot size does not match the table count, so every
    // table counts as modified.
    if (static_cast<int>(unchanged_.size()) != tableCount()) return true;
    for (int t = 0; t < tableCount(); ++t)
        if (table(t).cells() != unchanged_[static_cast<std::size_t>(t)]) return true;
    return false;
}

// ---- The spreadsheet work

namespace {

std::vector<std::string> rowTexts(const TextGrid& g, int row) {
    std::vector<std::string> texts;
    for (int c = 1; c < g.columnCount(); ++c) texts.push_back(g.at(row, c));
    return texts;
}

// Data rows only, increasing, each once.
std::vector<int> dataRows(const TextGrid& g, std::vector<int> rows) {
    std::erase_if(rows, [&g](int r) { return !isDataRow(g, r); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// "3-7, 12": the rows of a question.
std::string rowList(const std::vector<int>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(rows[i]);
        if (j > i) out += "-" + std::to_string(rows[j]);
        i = j + 1;
    }
    return out;
}

bool takesInput(const Column& c) { return !c.readOnly && c.kind != ColumnKind::RowNumber; }

} // namespace

// A cleared or new cell gets "Y" in column 1 when the editor ticks new rows, and is empty
// otherwise.
std::string TableEditor::newRowText(int, int col) const { return ticksNewRows() && col == 1 ? "Y" : std::string(); }

std::vector<std::string> TableEditor::newRow(int t) const {
    std::vector<std::string> texts;
    for (int c = 1; c < table(t).columnCount(); ++c) texts.push_back(newRowText(t, c));
    return texts;
}

// All or nothing: cells[k] takes texts[k] through cellFromText. If any cell is refused, the grid
// is left untouched, and the refusal lists up to 8 cells and then a count of the rest. Cells whose
// text does not change are left out of the change.
Edit TableEditor::applyValues(int t, const std::vector<CellPos>& cells, const std::vector<std::string>& texts) {
    TextGrid& g = table(t);
    constexpr std::size_t kListed = 8;
    std::vector<std::string> refused;
    std::size_t refusedCount = 0;
    TableChange change{t, {}, {}};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const CellPos at = cells[k];
        const Column& column = g.column(at.col);
        const CellInput in = cellFromText(column, texts[k]);
        if (!in.accepted) {
            if (++refusedCount <= kListed)
                refused.push_back(lang::say(kMsgRefusedCell, {std::to_string(at.row), columnTitle(column), in.reason}));
            continue;
        }
        // Once a refusal is seen, no more changes are collected, because the whole edit is
        // dropped.
        if (refusedCount == 0 && g.at(at.row, at.col) != in.text)
            change.cells.push_back({at.row, at.col, g.at(at.row, at.col), in.text});
    }
    Edit edit;
    if (refusedCount > 0) {
        edit.refusal = lang::Msg(kMsgNothingPasted);
        for (const std::string& line : refused) edit.refusal += "\n" + line;
        if (refusedCount > kListed)
            edit.refusal += "\n" + lang::say(kMsgMoreRefusedCells, {std::to_string(refusedCount - kListed)});
        return edit;
    }
    // redo writes the new texts into the grid, and the same change goes into the step for later
    // undo.
    change.redo(g);
    edit.step.add(std::move(change));
    return edit;
}

Edit TableEditor::setCell(int t, int row, int col, std::string_view text) {
    return setCells(t, {CellPos{row, col}}, text);
}

Edit TableEditor::setCells(int t, const std::vector<CellPos>& cells, std::string_view text) {
    const TextGrid& g = table(t);
    std::vector<CellPos> inside;
    for (const CellPos& c : cells)
        if (isDataRow(g, c.row) && c.col >= 1 && c.col < g.columnCount()) inside.push_back(c);
    return applyValues(t, inside, std::vector<std::string>(inside.size(), std::string(text)));
}

Edit TableEditor::clearCells(int t, const std::vector<CellPos>& cells) {
    TextGrid& g = table(t);
    TableChange change{t, {}, {}};
    for (const CellPos& c : cells) {
        // Read-only and row-number columns are skipped. Cleared cells get the new-row text
        // directly, without going through cellFromText.
        if (!isDataRow(g, c.row) || c.col < 1 || c.col >= g.columnCount() || !takesInput(g.column(c.col))) continue;
        std::string text = newRowText(t, c.col);
        if (g.at(c.row, c.col) != text) change.cells.push_back({c.row, c.col, g.at(c.row, c.col), std::move(text)});
    }
    change.redo(g);
    Edit edit;
    edit.step.add(std::move(change));
    return edit;
}

CellBlock TableEditor::copyCells(int t, const std::vector<int>& rows, const std::vector<int>& cols) const {
    const TextGrid& g = table(t);
    std::vector<int> shown;
    // Keeps the columns in the order given, hidden ones dropped. Rows are sorted and deduplicated
    // by dataRows.
    for (int c : cols)
        if (c >= 1 && c < g.columnCount() && g.column(c).visible) shown.push_back(c);
    CellBlock block;
    for (int r : dataRows(g, rows)) {
        std::vector<std::string>& line = block.emplace_back();
        for (int c : shown) line.push_back(g.at(r, c));
    }
    return block;
}

Edit TableEditor::pasteBlock(int t, int row, int col, const CellBlock& block) {
    const TextGrid& g = table(t);
    Edit edit;
    if (block.empty() || block.front().empty()) {
        edit.refusal = lang::Msg(kMsgNothingToPaste);
        return edit;
    }
    std::vector<int> cols;
    // The target columns are the visible columns that are not row numbers, from `col` rightwards,
    // so hidden columns are skipped over rather than filled. The block's width is taken from its
    // first line.
    for (int c = std::max(col, 1); c < g.columnCount(); ++c)
        if (g.column(c).visible && g.column(c).kind != ColumnKind::RowNumber) cols.push_back(c);
    const auto width = block.front().size();
    if (width > cols.size()) {
        edit.refusal = lang::say(kMsgPasteTooWide, {std::to_string(width), std::to_string(cols.size())});
        return edit;
    }
    const int first = std::max(row, 1);
    const int last = g.rowCount() - 1;
    const int height = static_cast<int>(block.size());
    // Example: data rows 1 to 50, first 48, height 5. The last target row would be 52, so the
    // paste is refused with height 5, start 48, room 3 and 2 rows too many.
    if (first + height - 1 > last) {
        edit.refusal = lang::say(kMsgPasteTooHigh, {std::to_string(height), std::to_string(first),
                                                    std::to_string(last - first + 1),
                                                    std::to_string(first + height - 1 - last)});
        return edit;
    }
    std::vector<CellPos> cells;
    std::vector<std::string> texts;
    cells.reserve(block.size() * width);
    texts.reserve(block.size() * width);
    for (int r = 0; r < height; ++r)
        for (std::size_t c = 0; c < width; ++c) {
            cells.push_back({first + r, cols[c]});
            texts.push_back(block[static_cast<std::size_t>(r)][c]);
        }
    return applyValues(t, cells, texts);
}

Edit TableEditor::deleteRows(int t, std::vector<int> rows, Dialogs& dialogs) {
    TextGrid& g = table(t);
    rows = dataRows(g, std::move(rows));
    Edit edit;
    if (rows.empty()) return edit;
    const std::string question =
        rows.size() == 1 ? lang::Msg(deleteQuestionRow()) + std::to_string(rows.front())
                         : lang::say(kMsgDeleteRows, {std::to_string(rows.size()), rowList(rows)});
    // A "no" answer returns an edit with no step and no refusal, so changed() is false.
    if (!dialogs.askYesNo(question)) return edit;
    RowSplice splice;
    splice.removed = rows;
    for (int r : rows) splice.removedTexts.push_back(rowTexts(g, r));
    const int k = static_cast<int>(rows.size());
    // For each deleted row a new row is added at the bottom, so the table keeps its row count. The
    // added indexes are where the new rows sit after the removal.
    for (int r = g.rowCount() - k; r < g.rowCount(); ++r) {
        splice.added.push_back(r);
        splice.addedTexts.push_back(newRow(t));
    }
    TableChange change{t, {}, {std::move(splice)}};
    change.redo(g);
    edit.step.add(std::move(change));
    return edit;
}

Edit TableEditor::insertEmptyRow(int t, int row, Dialogs& dialogs) {
    TextGrid& g = table(t);
    Edit edit;
    if (!isDataRow(g, row)) return edit;
    const int last = g.rowCount() - 1;
    // Inserting pushes the last row out, so this is allowed only when that row is blank. Otherwise
    // the user sees an error.
    if (!rowIsBlank(g, last)) {
        edit.refusal = lang::Msg(kMsgTableFull);
        dialogs.error(edit.refusal);
        return edit;
    }
    // Removes the blank last row and adds a new row at `row`, as one splice that undo can reverse.
    RowSplice splice{{last}, {rowTexts(g, last)}, {row}, {newRow(t)}};
    TableChange change{t, {}, {std::move(splice)}};
    change.redo(g);
    edit.step.add(std::move(change));
    return edit;
}

Edit TableEditor::pasteCopiedRow(int t, int row, Dialogs& dialogs) {
    Edit edit;
    // pasteRow changes the grid directly. record turns what happens during the call into the step.
    edit.step = record([&] { pasteRow(t, row, dialogs); });
    return edit;
}

Edit TableEditor::fillPositions(int t, const std::vector<int>& rows) {
    const int pos = positionColumn(t);
    const int size = sizeColumn(t);
    // Without both a position column and a size column there is nothing to fill, and an empty edit
    // is returned.
    if (pos < 1 || size < 1) return {};
    const std::vector<int> filled = dataRows(table(t), rows);
    const Series series = positionSeries(table(t), filled, pos, size, areaSize());
    // A refused series is returned as a refusal with an empty step, before any cell is touched.
    if (!series.ok()) return {{}, series.refusal};
    std::vector<CellPos> cells;
    for (int r : filled) cells.push_back({r, pos});
    return applyValues(t, cells, series.values);
}

Edit TableEditor::fillPattern(int t, const std::vector<int>& rows, int col, std::string_view pattern,
                              long long first, long long step) {
    const TextGrid& g = table(t);
    if (col < 1 || col >= g.columnCount()) return {};
    const std::vector<int> filled = dataRows(g, rows);
    const Series series = patternSeries(pattern, static_cast<int>(filled.size()), first, step);
    if (!series.ok()) return {{}, series.refusal};
    std::vector<CellPos> cells;
    for (int r : filled) cells.push_back({r, col});
    return applyValues(t, cells, series.values);
}

void TableEditor::undo(const EditStep& step) {
    // Changes are undone in reverse order, so a later change in the step is reversed before an
    // earlier one it may depend on.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) it->undo(table(it->table));
}

void TableEditor::redo(const EditStep& step) {
    for (const TableChange& change : step.changes) change.redo(table(change.table));
}

void TableEditor::markUnchanged() {
    unchanged_.clear();
    // Call this after a load or a save. isModified compares the tables against this snapshot.
    for (int t = 0; t < tableCount(); ++t) unchanged_.push_back(table(t).cells());
}

} // namespace tessivor::grid
