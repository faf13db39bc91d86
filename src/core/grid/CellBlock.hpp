#pragma once
// A rectangle of cells on the clipboard, in the forms spreadsheets exchange:
// TSV (a tab between cells, CR LF after every row) and CSV (commas). A cell
// holding a tab, a line break, the delimiter or a quote is put between
// quotes, its quotes doubled, as spreadsheets do; reading undoes it.
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::grid {

// Rows of cells, every row as wide as the widest.
using CellBlock = std::vector<std::vector<std::string>>;

std::string formatTsv(const CellBlock& block);
std::string formatCsv(const CellBlock& block);

// Reads TSV as a spreadsheet puts it on the clipboard: rows end at CR LF, LF
// or CR (the line end after the last row is optional); a cell that starts
// with a quote runs to its closing quote, line breaks and tabs included (a
// quote without its closing one is an ordinary character). Short rows are
// filled with empty cells. An empty text gives an empty block.
CellBlock parseTsv(std::string_view text);

} // namespace tessivor::grid
