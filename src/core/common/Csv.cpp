/*
 * Turns the bytes of a file into CSV records and turns rows back into bytes. readCsv decodes the
 * bytes with decodeTextDetectingCodePage, strips a "sep=" line and picks the delimiter with
 * detectDelimiter. It then feeds the text to one libcsv parser whose callbacks onCell and onRowEnd
 * fill a Collector; the collector's row counter is also the row an error message names. writeCsv
 * works on its own, converting each cell to Windows-1252 when asked and quoting only the cells
 * that need it. The name tables map each enum to its character and its command-line word, and the
 * two guard functions add and remove an apostrophe in front of formula-like cells.
 */
#include "common/Csv.hpp"

#include "common/Encoding.hpp"
#include "lang/StringTable.hpp"

#include <csv.h>

#include <array>
#include <memory>

namespace tessivor {

namespace {

// "Row %1: a quote stands inside a cell that does not start with one, or a
// quoted cell is never closed."
constexpr int kMsgQuoteOutOfPlace = 7200;

struct NamedDelimiter {
    CsvDelimiter delimiter;
    char c;
    const char* name;
};
// Index order matters: detectDelimiter counts by index and keeps index 0, the semicolon, on a tie.
constexpr std::array<NamedDelimiter, 3> kDelimiters{{
    {CsvDelimiter::Semicolon, ';', "semicolon"},
    {CsvDelimiter::Comma, ',', "comma"},
    {CsvDelimiter::Tab, '\t', "tab"},
}};

struct NamedEncoding {
    CsvEncoding encoding;
    const char* name;
};
constexpr std::array<NamedEncoding, 3> kEncodings{{
    {CsvEncoding::Utf8, "utf-8"},
    {CsvEncoding::Utf8Bom, "utf-8-bom"},
    {CsvEncoding::Windows1252, "windows-1252"},
}};

// The delimiter of the first row: the most frequent outside quotes.
CsvDelimiter detectDelimiter(std::string_view text) {
    std::array<int, 3> counts{};
    bool quoted = false;
    for (char c : text) {
        // A doubled quote inside a quoted cell toggles twice and so leaves the state as it was;
        // only delimiters outside quotes are counted.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        // Only the first row counts: the first line end outside quotes stops the scan, while a
        // line break inside a quoted cell does not.
        if (c == '\r' || c == '\n') break;
        for (std::size_t k = 0; k < kDelimiters.size(); ++k)
            if (c == kDelimiters[k].c) ++counts[k];
    }
    // Only a strictly larger count replaces the best, so "a,b;c,d" gives comma (2 against 1), and
    // a row with no delimiter gives semicolon.
    std::size_t best = 0; // semicolon on a tie
    for (std::size_t k = 1; k < counts.size(); ++k)
        if (counts[k] > counts[best]) best = k;
    return kDelimiters[best].delimiter;
}

// What libcsv's callbacks collect.
struct Collector {
    std::vector<CsvRecord> records;
    std::vector<std::string> cells;
    int line = 1;           // the row the next record stands in
    bool afterCr = false;   // the last row ended with CR: an LF right after it belongs to it
};

void onCell(void* data, std::size_t size, void* user) {
    auto* c = static_cast<Collector*>(user);
    // A null pointer is taken as an empty cell, whatever size comes with it.
    c->cells.emplace_back(static_cast<const char*>(data), data ? size : 0);
}

// With CSV_REPALL_NL every line end outside a cell is reported: the end of
// a row (cells collected), or a blank line (none), where the LF of a CR LF
// pair is the second half of the line end before it.
void onRowEnd(int terminator, void* user) {
    auto* c = static_cast<Collector*>(user);
    const bool lfOfCrLf = c->cells.empty() && c->afterCr && terminator == '\n';
    c->afterCr = terminator == '\r';
    if (lfOfCrLf) return;
    if (!c->cells.empty()) c->records.push_back({c->line, std::move(c->cells)});
    c->cells.clear();
    ++c->line;
}

// Reports that no character is a space, so libcsv trims no leading or trailing spaces or tabs from
// cells.
int noSpaces(unsigned char) { return 0; }

} // namespace

char delimiterChar(CsvDelimiter d) {
    for (const NamedDelimiter& n : kDelimiters)
        if (n.delimiter == d) return n.c;
    // Reached only for a value outside the table, which then falls back to semicolon.
    return ';';
}

const char* delimiterName(CsvDelimiter d) {
    for (const NamedDelimiter& n : kDelimiters)
        if (n.delimiter == d) return n.name;
    return "semicolon";
}

std::optional<CsvDelimiter> delimiterNamed(std::string_view name) {
    for (const NamedDelimiter& n : kDelimiters)
        if (name == n.name) return n.delimiter;
    return std::nullopt;
}

const char* encodingName(CsvEncoding e) {
    for (const NamedEncoding& n : kEncodings)
        if (n.encoding == e) return n.name;
    return "utf-8-bom";
}

std::optional<CsvEncoding> encodingNamed(std::string_view name) {
    for (const NamedEncoding& n : kEncodings)
        if (name == n.name) return n.encoding;
    return std::nullopt;
}

CsvText readCsv(std::string_view bytes) {
    CsvText out;
    DecodedText decoded = decodeTextDetectingCodePage(bytes);
    out.encoding = decoded.encoding;
    // The decoder reports a UTF-8 byte-order mark as plain "UTF-8", so the mark is checked again
    // here to tell the two apart.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") out.encoding += " with BOM";
    std::string_view text = decoded.text;

    // "sep=;" on a line of its own names the delimiter.
    int firstLine = 1;
    std::optional<char> named;
    if (text.size() >= 5 && text.substr(0, 4) == "sep=" &&
        (text.size() == 5 || text[5] == '\r' || text[5] == '\n')) {
        named = text[4];
        text.remove_prefix(5);
        if (text.substr(0, 2) == "\r\n") text.remove_prefix(2);
        else if (!text.empty()) text.remove_prefix(1);
        firstLine = 2;
    }
    out.delimiter = detectDelimiter(text);
    // A named character that is not one of the three delimiters is ignored, and the detected
    // delimiter stays.
    if (named)
        for (const NamedDelimiter& n : kDelimiters)
            if (n.c == *named) out.delimiter = n.delimiter;

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) throw std::bad_alloc();
    // The parser itself lives on the stack, so the deleter only runs csv_free on its buffers, on
    // every return and every throw.
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> freer(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(delimiterChar(out.delimiter)));
    csv_set_space_func(&parser, noSpaces);

    Collector collector;
    collector.line = firstLine;
    const std::size_t parsed = csv_parse(&parser, text.data(), text.size(), onCell, onRowEnd, &collector);
    // In strict mode csv_parse stops short at a stray quote, and csv_fini, called only when all
    // the text was parsed, fails on a quoted cell that is never closed. In both cases the
    // collector's line is the row where the fault was met.
    const bool broken = parsed != text.size() || csv_fini(&parser, onCell, onRowEnd, &collector) != 0;
    // Running out of memory is raised as bad_alloc instead of being reported as a quote error.
    if (csv_error(&parser) == CSV_ENOMEM) throw std::bad_alloc();
    if (broken) {
        out.error = lang::say(kMsgQuoteOutOfPlace, {std::to_string(collector.line)});
        return out;
    }
    out.records = std::move(collector.records);
    return out;
}

CsvBytes writeCsv(const std::vector<std::vector<std::string>>& rows, CsvDelimiter delimiter, CsvEncoding encoding) {
    const char sep = delimiterChar(delimiter);
    CsvBytes out;
    if (encoding == CsvEncoding::Utf8Bom) out.bytes = "\xEF\xBB\xBF";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c > 0) out.bytes += sep;
            std::string cell = rows[r][c];
            if (encoding == CsvEncoding::Windows1252) {
                std::string unwritable;
                std::optional<std::string> coded = utf8ToWindows1252(cell, &unwritable);
                if (!coded) {
                    // The partial output is dropped, so the bytes are either complete or empty
                    // with unwritable set.
                    out.bytes.clear();
                    out.unwritable = CsvUnwritable{r, c, unwritable};
                    return out;
                }
                cell = std::move(*coded);
            }
            // Example: the cell say "hi" is written as "say ""hi""", its quotes doubled. Spaces or
            // tabs at either end also force quotes, so they survive readers that trim them.
            const bool quote = cell.find_first_of(std::string{sep, '"', '\r', '\n'}) != std::string::npos ||
                               (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t' || cell.back() == ' ' ||
                                                  cell.back() == '\t'));
            if (!quote) {
                out.bytes += cell;
                continue;
            }
            out.bytes += '"';
            for (char ch : cell) {
                if (ch == '"') out.bytes += '"';
                out.bytes += ch;
            }
            out.bytes += '"';
        }
        out.bytes += "\r\n";
    }
    return out;
}

namespace {
bool startsFormula(std::string_view cell) {
    if (cell.empty()) return false;
    const char c = cell.front();
    if (c == '=' || c == '+' || c == '@') return true;
    if (c != '-') return false;
    // After "-", a digit or a point makes a number: "-5" and "-.5" stay as they are, while "-"
    // alone or "-A1" counts as a formula.
    return cell.size() == 1 || !((cell[1] >= '0' && cell[1] <= '9') || cell[1] == '.');
}
} // namespace

std::string guardCellForSpreadsheet(std::string_view cell) {
    return startsFormula(cell) ? "'" + std::string(cell) : std::string(cell);
}

std::string unguardCellFromSpreadsheet(std::string_view cell) {
    // An apostrophe is removed only in front of text that startsFormula would guard, so "'=A1"
    // becomes "=A1" while "'abc" and a lone "'" stay as they are.
    if (cell.size() >= 2 && cell.front() == '\'' && startsFormula(cell.substr(1))) return std::string(cell.substr(1));
    return std::string(cell);
}

} // namespace tessivor
