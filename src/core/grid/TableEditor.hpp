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
// refusal comes first in check(), so the command line reports it too.
#include "common/FileEditor.hpp"
#include "grid/GridOps.hpp"
#include "grid/TextGrid.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tessivor::grid {

// The gap refusal (row, table caption, key column header, rows in use
// below) and the question that offers to remove the empty rows.
inline constexpr int kMsgGapRefused = 6540;
inline constexpr int kMsgGapRemoveRows = 6541;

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

    // The gap refusal, then the editor's own checks.
    std::optional<Refusal> check() const final;
    bool isModified() const override;

protected:
    // String-table row of the Delete Row question, followed by the row.
    virtual int deleteQuestionRow() const = 0;
    // The checks of the rows saved (the leading run of each table).
    virtual std::optional<Refusal> checkTables() const = 0;
    // Forgets the copied row at each opening.
    void forgetCopy() { copiedFrom_.reset(); }

    std::optional<Refusal> beforeCheck(Dialogs& dialogs) override;
    void markUnchanged() override;

private:
    std::optional<int> copiedFrom_;
    std::vector<std::vector<std::string>> unchanged_;
};

} // namespace tessivor::grid
