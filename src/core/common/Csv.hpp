#pragma once
// Delimited text as spreadsheets read and write it (RFC 4180): cells
// separated by a comma, a semicolon or a tab, a cell holding the separator,
// a quote or a line break written in quotes with its quotes doubled, rows
// ended by CR LF. Reading goes through libcsv (strict: a stray quote is an
// error, never a guess), with the encoding and the separator detected from
// the file; writing is this file's own, as it only ever quotes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {

enum class CsvDelimiter { Comma, Semicolon, Tab };
enum class CsvEncoding { Utf8, Utf8Bom, Windows1252 };

char delimiterChar(CsvDelimiter d);
// The word the command line takes for it: "comma", "semicolon", "tab".
const char* delimiterName(CsvDelimiter d);
std::optional<CsvDelimiter> delimiterNamed(std::string_view name);
// "utf-8", "utf-8-bom", "windows-1252".
const char* encodingName(CsvEncoding e);
std::optional<CsvEncoding> encodingNamed(std::string_view name);

// One row of the file: `line` is its row as a spreadsheet numbers it (the
// first row 1; a line break inside a quoted cell starts no new row).
struct CsvRecord {
    int line = 0;
    std::vector<std::string> cells;
};

struct CsvText {
    std::vector<CsvRecord> records; // blank lines are left out (their numbers are not reused)
    CsvDelimiter delimiter = CsvDelimiter::Semicolon;
    std::string encoding; // "UTF-8", "UTF-8 with BOM", "windows-1252", ...
    // The row the reading stopped at and why (a quote out of place, a
    // quoted cell never closed); no records then.
    std::optional<std::string> error;
};

// Reads delimited text from the bytes of a file:
//   - the encoding: a UTF-8 or UTF-16 byte-order mark, else well-formed
//     UTF-8, else the Windows code page the bytes are detected in
//     (decodeTextDetectingCodePage: Windows-1252 when unsure);
//   - the delimiter: a first line "sep=X" (which spreadsheets write and
//     skip) names it; else the one of comma, semicolon and tab that stands
//     most often outside quotes in the first row (semicolon on a tie or
//     when there is none).
// Cells keep every character, spaces included; lines end with CR LF, LF
// or CR.
CsvText readCsv(std::string_view bytes);

// A cell that cannot be written in the chosen encoding: its row and cell
// (both 0-based, as passed) and the character.
struct CsvUnwritable {
    std::size_t row = 0;
    std::size_t cell = 0;
    std::string character;
};
struct CsvBytes {
    std::string bytes;
    std::optional<CsvUnwritable> unwritable;
};
// Writes rows as delimited text in `encoding`, each ended by CR LF; a cell
// is quoted when it holds the delimiter, a quote, CR or LF, or starts or
// ends with a space or a tab.
CsvBytes writeCsv(const std::vector<std::vector<std::string>>& rows, CsvDelimiter delimiter, CsvEncoding encoding);

// A spreadsheet takes a cell that starts with "=", "+", "-" or "@" as a
// formula, and a file from outside could make it run one. Such a cell is
// exported with an apostrophe in front (a text cell to the spreadsheet),
// and an imported cell loses that apostrophe again. "-" followed by a digit
// or a point is a number and stays as it is.
std::string guardCellForSpreadsheet(std::string_view cell);
std::string unguardCellFromSpreadsheet(std::string_view cell);

} // namespace tessivor
