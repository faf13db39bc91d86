#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::grid {

// How a check-box cell reads: ticked when it holds "Y" in any case, blanks
// around it ignored; "N", an empty cell or any other text is unticked. The
// one rule of every window, check and editor: what the grid shows ticked
// is what they take as ticked.
bool isTicked(std::string_view cell);
// What a check box writes into its cell.
inline constexpr const char* kTicked = "Y";
inline constexpr const char* kUnticked = "N";

// What a column's cells are edited with.
enum class ColumnKind {
    RowNumber,        // column 0: the row number, never edited or stored
    Text,             // free text
    CheckBox,         // "Y" ticked; "N" or empty unticked
    DropDown,         // a fixed list of items
    EditableDropDown, // a list of items, but any text may be typed
};

struct Column {
    std::string key; // name the column is stored under (attribute name)
    ColumnKind kind = ColumnKind::Text;
    bool visible = true;
    int headerRow = -1;             // string-table row of the header text; -1: none
    std::vector<std::string> items; // drop-down items
    // Shown but never changed by the user (a list read from a file): the
    // cells take no typing and their check boxes no clicks.
    bool readOnly = false;
};

// A fixed-size grid of text cells: row 0 is the header row, column 0 the
// row number. The shown columns come first, then the hidden (carried) ones;
// row operations treat both alike, so carried fields move with their row.
class TextGrid {
public:
    TextGrid(int rowCount, std::vector<Column> columns);

    int rowCount() const { return rows_; }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    // Data columns are 1 .. columnCount() - 1.
    int dataColumnCount() const { return columnCount() - 1; }
    const Column& column(int col) const { return columns_.at(static_cast<std::size_t>(col)); }
    // Index of the column stored under `key`, or -1.
    int columnOf(const std::string& key) const;
    bool isCheckBox(int col) const { return column(col).kind == ColumnKind::CheckBox; }

    const std::string& at(int row, int col) const;
    void set(int row, int col, std::string text);
    // Text of the column stored under `key` (which must exist).
    const std::string& at(int row, const std::string& key) const { return at(row, columnOf(key)); }
    void set(int row, const std::string& key, std::string text) { set(row, columnOf(key), std::move(text)); }

    // Empties every data cell of every data row and writes the row
    // numbers into column 0.
    void clearData();
    // Empties the data cells of one row.
    void clearRow(int row);

    // Every cell, row by row: what an editor keeps to tell later whether
    // anything was changed.
    const std::vector<std::string>& cells() const { return cells_; }

private:
    int rows_;
    std::vector<Column> columns_;
    std::vector<std::string> cells_; // row-major
};

} // namespace tessivor::grid
