#pragma once
// A table of a table editor as delimited text (CSV, TSV), both ways. The
// first row names the columns by the attribute names the table's file
// stores them under (the editor's fileColumns, in the file's order); each
// further row is one row of the table. What a spreadsheet makes of it
// comes back the same: export and import of a table change no byte of its
// file.
//
// An import is all or nothing. planTableImport reads the file, takes each
// cell through the rules of typing, puts the rows in place of the table's
// rows (or after the rows in use) on a copy, and runs the editor's own
// check on it, row after row, so that every refused row is listed with its
// row in the file, its column and the reason. Only a plan without
// refusals is applied, and applying it changes the editor only: its OK
// (or the command line's) writes the file.
#include "common/Csv.hpp"
#include "grid/TableEditor.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::grid {

// The header row and the rows of table `t` up to its last row that is not
// blank (rowIsBlank), each cell as the table holds it.
std::vector<std::vector<std::string>> tableCsvRows(const TableEditor& editor, int t);

struct TableExport {
    std::string bytes;
    int rows = 0;                   // table rows written (the header not counted)
    std::optional<std::string> refusal; // a cell the encoding cannot hold: nothing to write
};
// Table `t` as the bytes of a delimited file. Cells a spreadsheet would
// take as a formula are written with an apostrophe in front.
TableExport exportTableCsv(const TableEditor& editor, int t, CsvDelimiter delimiter, CsvEncoding encoding);

// One refused row of an import.
struct ImportRefusal {
    int line = 0;        // its row in the file (the header is row 1); 0: a table row not from the file
    int tableRow = 0;    // the table row the editor's check names; 0: refused before the check
    int column = 0;      // 1-based column in the file; 0: no one cell
    std::string field;   // the attribute of that column
    std::string reason;  // why, as the editor's check or the cell rule says it
    std::string text;    // the line shown: row, column and reason together
};

struct TableImport {
    // The whole file refused (not delimited text, a header that names no
    // column of the table, more rows than fit): nothing else is filled.
    std::optional<std::string> refusal;
    std::vector<ImportRefusal> refused; // every refused row, in file order
    bool moreRefused = false;           // the listing stopped before the end
    std::string encoding;
    CsvDelimiter delimiter = CsvDelimiter::Semicolon;
    int rowsRead = 0; // rows taken from the file (blank ones left out)
    // How the table after the import differs from the table before, row
    // by row: filled where it was blank, other text, blank where it was
    // filled, the same.
    int added = 0, changed = 0, removed = 0, unchanged = 0;
    // The table after the import.
    std::optional<TextGrid> table;

    bool accepted() const { return !refusal && refused.empty() && table.has_value(); }
};

// Plans the import of the delimited file `bytes` into table `t`: without
// `append` its rows replace the table's rows, with `append` they follow
// the last row in use. The editor is left as it was.
TableImport planTableImport(TableEditor& editor, int t, std::string_view bytes, bool append);
// Puts an accepted plan's table into the editor; false (nothing changed)
// for a plan that was not accepted.
bool applyTableImport(TableEditor& editor, int t, const TableImport& plan);

// What a plan comes to, for a message box or the command line: the rows
// read and the changes; or the refusals (at most `maxListed` of them, then
// how many more).
std::string importSummaryText(const TableImport& plan);
std::string importRefusalText(const TableImport& plan, int maxListed);

// The texts of the string table used here.
inline constexpr int kMsgCsvNoHeader = 7201;
inline constexpr int kMsgCsvUnknownColumn = 7202;
inline constexpr int kMsgCsvColumnTwice = 7203;
inline constexpr int kMsgCsvKeyColumnMissing = 7204;
inline constexpr int kMsgCsvRowsDoNotFit = 7205;
inline constexpr int kMsgCsvRefusedCell = 7206;
inline constexpr int kMsgCsvRefusedRow = 7207;
inline constexpr int kMsgCsvKeyEmpty = 7208;
inline constexpr int kMsgCsvCellBeyondHeader = 7209;
inline constexpr int kMsgCsvRowsRead = 7210;
inline constexpr int kMsgCsvChanges = 7211;
inline constexpr int kMsgCsvTakeRows = 7212;
inline constexpr int kMsgCsvNothingImported = 7213;
inline constexpr int kMsgCsvMoreRefused = 7214;
inline constexpr int kMsgCsvUnwritable = 7215;
inline constexpr int kMsgCsvExported = 7216;
inline constexpr int kMsgCsvComma = 7217; // 7218 semicolon, 7219 tab
inline constexpr int kMsgCsvCheckStopped = 7232;
inline constexpr int kMsgCsvRefusedTableRow = 7233;
inline constexpr int kMsgCsvRefusedFileCell = 7234;

} // namespace tessivor::grid
