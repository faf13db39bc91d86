#pragma once
// What every table editor shares (the topic editor, the BACnet access
// editor): fixed-size tables of text rows, the row buttons, the rule that
// no filled row is ever lost at OK, and the tracking of changes. A table
// is addressed by its index (the page order), a row by its grid row.
//
// The one OK flow (FileEditor::ok) runs, before the checks, the gap step: when
// a table has rows in use below a row that is not (an inserted empty row, a
// cleared key cell), a save would keep only the leading run and lose them.
// OK then refuses, naming the first such row and the number of rows in use
// below it, and offers to remove the empty rows; on Yes the rows move up
// and the usual check and save follow, on No nothing changes. The same
// refusal comes first in problems(), so the command line reports it too.
#include "common/FileEditor.hpp"
#include "grid/CellBlock.hpp"
#include "grid/EditStep.hpp"
#include "grid/GridOps.hpp"
#include "grid/GridSearch.hpp"
#include "grid/TextGrid.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::grid {

// The gap refusal (row, table caption, key column header, rows in use
// below) and the question that offers to remove the empty rows.
inline constexpr int kMsgGapRefused = 6540;
inline constexpr int kMsgGapRemoveRows = 6541;

// The spreadsheet work's messages.
inline constexpr int kMsgDeleteRows = 7010;       // %1: how many rows, %2: which
inline constexpr int kMsgPasteTooWide = 7011;     // %1: columns copied, %2: columns from here
inline constexpr int kMsgPasteTooHigh = 7012;     // %1: rows copied, %2: row, %3: rows that fit, %4: rows over
inline constexpr int kMsgNothingPasted = 7013;    // the refused cells follow
inline constexpr int kMsgRefusedCell = 7014;      // %1: row, %2: column header, %3: reason
inline constexpr int kMsgMoreRefusedCells = 7015; // %1: how many more
inline constexpr int kMsgNothingToPaste = 7016;

// What an edit of the spreadsheet work did: the step it made (already
// applied to the tables), or why it changed nothing.
struct Edit {
    EditStep step;       // empty when nothing changed
    std::string refusal; // set when the edit was refused
    bool refused() const { return !refusal.empty(); }
    bool changed() const { return !step.empty(); }
};

class TableEditor : public FileEditor {
public:
    // The tables, in the order of their pages.
    virtual int tableCount() const = 0;
    virtual TextGrid& table(int t) = 0;
    virtual const TextGrid& table(int t) const = 0;
    // The list element the table is stored under (MQTT_Publish,
    // BACnet_Read): refusals name their table by it.
    virtual const char* tableElement(int t) const = 0;
    // String-table row of the table's caption (its page).
    virtual int tableCaptionRow(int t) const = 0;
    // Whether the row is part of the table: its key cell is filled.
    virtual bool rowInUse(int t, int row) const = 0;
    // The key column of the table (whose empty cell ends it).
    virtual int keyColumn(int t) const = 0;
    // The columns the file stores, in the order a row element carries its
    // attributes (each column's key is its attribute name): the columns a
    // table's CSV form has.
    virtual std::vector<int> fileColumns(int t) const = 0;
    // The cell of column `col` when a row lacks its attribute, as the
    // file's loader fills it.
    virtual std::string absentCellText(int t, int col) const = 0;
    // Whether a new or emptied row starts with column 1 ticked (the access
    // rules' Enable).
    virtual bool ticksNewRows() const = 0;
    // The table of a refusal (by its list element); 0 when none matches.
    int tableOf(const Refusal& refusal) const;

    // Delete Row: asks the editor's question with the row number; on Yes
    // the rows below move up. Returns whether the row was deleted.
    bool deleteRow(int t, int row, Dialogs& dialogs);
    // Insert Row: a new row at `row`, the rows from it move down. When the
    // last row holds anything, the table is full: refused with message
    // 6542, nothing moves. Returns whether the row was inserted.
    bool insertRow(int t, int row, Dialogs& dialogs);
    // Copy Row: every column of the row, carried fields included, into
    // Row_Clipboard; remembers the table it came from.
    void copyRow(int t, int row);
    // Paste Row: Row_Clipboard into the row, only when it was copied from
    // this same table (message 1102 otherwise).
    PasteResult pasteRow(int t, int row, Dialogs& dialogs);
    // Whether the row in Row_Clipboard was copied from table `t` since the
    // last opening.
    bool copiedFrom(int t) const { return copiedFrom_ == t; }

    // The first row of table `t` that would cut rows in use off at save.
    std::optional<RowGap> gap(int t) const;
    // The gap of the first table that has one, as a refusal: the row's key
    // cell, and a text naming the row and the rows in use below it.
    std::optional<Refusal> gapRefusal() const;
    std::optional<Refusal> gapRefusal(int t) const;
    // Removes the empty rows above the last row in use of table `t` (see
    // removeBlankRows); returns how many were removed.
    int removeEmptyRows(int t);

    // ---- The spreadsheet work. Each edit below is one step of the window's
    // history: it changes the tables and returns what it changed, so that
    // undo(step) restores every cell exactly and redo(step) does it again.
    // Values go through cellFromText, as typed ones do.

    // Typing into a cell.
    Edit setCell(int t, int row, int col, std::string_view text);
    // One text into every cell given (a single copied value pasted over a
    // selection). Refused as a whole when a cell does not take it.
    Edit setCells(int t, const std::vector<CellPos>& cells, std::string_view text);
    // Delete: the cells get what a new row holds (the access rules' Enable
    // its tick, every other cell nothing). Row numbers and read-only
    // cells stay.
    Edit clearCells(int t, const std::vector<CellPos>& cells);
    // The cells of `rows` x `cols` (increasing), shown data columns only.
    CellBlock copyCells(int t, const std::vector<int>& rows, const std::vector<int>& cols) const;
    // Pastes a block with its top left cell at (row, col): its columns go
    // to the shown data columns from `col` to the right (from the first
    // shown data column when `col` is the row number), its rows to `row`
    // and the rows below, over what they hold. Refused as a whole, nothing
    // changed, when it is wider than the shown columns from `col`, when it
    // reaches past the last row (the refusal counts the rows that would
    // not fit) or when a cell does not take its value (the refusal lists
    // the cells, row and column, and why). With `rowShown` (a filter) the
    // block's rows go to the rows shown only, the hidden ones passed over.
    Edit pasteBlock(int t, int row, int col, const CellBlock& block, const std::function<bool(int row)>& rowShown = {});
    // Delete Row on every row given, with one question (the editor's own
    // for a single row). The rows below close up; as many new rows come at
    // the end.
    Edit deleteRows(int t, std::vector<int> rows, Dialogs& dialogs);
    // Insert Row as one step (see insertRow).
    Edit insertEmptyRow(int t, int row, Dialogs& dialogs);
    // Paste Row as one step (see pasteRow).
    Edit pasteCopiedRow(int t, int row, Dialogs& dialogs);
    // Fill series on `rows`: the Position column following each row's
    // predecessor (positionSeries), or a pattern column numbered from
    // `first` by `step` (patternSeries).
    Edit fillPositions(int t, const std::vector<int>& rows);
    Edit fillPattern(int t, const std::vector<int>& rows, int col, std::string_view pattern, long long first,
                     long long step);
    // The Position column, the byte-count column and the data area's size
    // of table `t`; -1 when the table has none.
    virtual int positionColumn(int t) const = 0;
    virtual int sizeColumn(int t) const = 0;
    virtual int areaSize() const { return 1440; }
    // The columns a numbered pattern can fill.
    virtual std::vector<int> patternColumns(int t) const = 0;

    // Any other change (an EDE import, the removal of empty rows at OK) as
    // a step: the cells that differ after `change` ran.
    template <class Change>
    EditStep record(Change&& change) {
        std::vector<std::vector<std::string>> before;
        for (int t = 0; t < tableCount(); ++t) before.push_back(table(t).cells());
        change();
        EditStep step;
        for (int t = 0; t < tableCount(); ++t)
            step.add({t, changedCells(table(t), before[static_cast<std::size_t>(t)]), {}});
        return step;
    }
    void undo(const EditStep& step);
    void redo(const EditStep& step);

    // The gap refusal alone when there is a gap, else the editor's own
    // checks.
    Problems problems() const final;
    bool isModified() const override;

protected:
    // String-table row of the Delete Row question, followed by the row.
    virtual int deleteQuestionRow() const = 0;
    // The checks of the rows saved (the leading run of each table): errors
    // and warnings.
    virtual Problems tableProblems() const = 0;
    // Forgets the copied row at each opening.
    void forgetCopy() { copiedFrom_.reset(); }

    std::optional<Refusal> beforeCheck(Dialogs& dialogs) override;
    void markUnchanged() override;

private:
    // The text a new row holds in column `col`.
    std::string newRowText(int t, int col) const;
    std::vector<std::string> newRow(int t) const;
    Edit applyValues(int t, const std::vector<CellPos>& cells, const std::vector<std::string>& texts);

    std::optional<int> copiedFrom_;
    std::vector<std::vector<std::string>> unchanged_;
};

} // namespace tessivor::grid
