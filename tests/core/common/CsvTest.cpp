/*
 * Checks the CSV reader and writer and the spreadsheet formula guard. Byte strings go through
 * readCsv, which detects the delimiter and encoding and returns each record with its cells and row
 * number, or an error and no records. The writer tests feed writeCsv's output back into readCsv to
 * prove that every cell survives each delimiter and encoding. They also check that a character the
 * chosen encoding lacks is reported with its position and no bytes. The guard tests check that
 * unguardCellFromSpreadsheet undoes guardCellForSpreadsheet for every case.
 */
#include "common/Csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessivor;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drops the row numbers so that whole tables of cells can be compared with one EXPECT_EQ.
Rows cellsOf(const CsvText& t) {
    Rows out;
    for (const CsvRecord& r : t.records) out.push_back(r.cells);
    return out;
}

// A record's line is its row number, not its physical line. A quoted line break does not advance
// it, but blank lines do, so "a;\"1\n2\n3\"\nb;c" gives 1 and 2, not 1 and 4.
std::vector<int> linesOf(const CsvText& t) {
    std::vector<int> out;
    for (const CsvRecord& r : t.records) out.push_back(r.line);
    return out;
}

} // namespace

TEST(CsvRead, DetectsDelimiterAndEncodingAndKeepsEveryCharacterOfACell) {
    struct Case {
        const char* name;
        std::string bytes;
        CsvDelimiter delimiter;
        const char* encoding;
        Rows rows;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"semicolon, CR LF, quotes doubled, a line break and the delimiter in a cell",
         "Topic;Mnemonic\r\na/b;\"say \"\"hi\"\";\r\nthere\"\r\nc;d\r\n",
         CsvDelimiter::Semicolon, "UTF-8", {{"Topic", "Mnemonic"}, {"a/b", "say \"hi\";\r\nthere"}, {"c", "d"}}, {1, 2, 3}},
        {"comma, LF, no line end at the end", "Topic,QoS\nx,1", CsvDelimiter::Comma, "UTF-8",
         {{"Topic", "QoS"}, {"x", "1"}}, {1, 2}},
        {"tab, the most frequent; the others stand inside cells", "a;b\tc,d\te\n1\t2\t3\n", CsvDelimiter::Tab,
         "UTF-8", {{"a;b", "c,d", "e"}, {"1", "2", "3"}}, {1, 2}},
        {"the delimiter counted outside quotes only", "\"a,b,c\";d\n", CsvDelimiter::Semicolon, "UTF-8",
         {{"a,b,c", "d"}}, {1}},
        {"UTF-8 with BOM", "\xEF\xBB\xBFK\xC3\xBC" "che;x\r\n", CsvDelimiter::Semicolon, "UTF-8 with BOM",
         {{"K\xC3\xBC" "che", "x"}}, {1}},
        {"Windows-1252", "K\xFC" "che;\x80 5;Gr\xF6\xDF" "e\r\n", CsvDelimiter::Semicolon, "windows-1252",
         {{"K\xC3\xBC" "che", "\xE2\x82\xAC 5", "Gr\xC3\xB6\xC3\x9F" "e"}}, {1}},
        {"blank lines are left out but keep their row numbers", "a;b\r\n\r\n\r\nc;d\r\n\r\n", CsvDelimiter::Semicolon,
         "UTF-8", {{"a", "b"}, {"c", "d"}}, {1, 4}},
        {"a line break in a cell starts no new row", "a;\"1\n2\n3\"\nb;c\n", CsvDelimiter::Semicolon, "UTF-8",
         {{"a", "1\n2\n3"}, {"b", "c"}}, {1, 2}},
        {"spaces around cells are kept, empty cells too", " a ; b ;;\r\n", CsvDelimiter::Semicolon, "UTF-8",
         {{" a ", " b ", "", ""}}, {1}},
        {"UTF-16 with BOM, tab-separated (a spreadsheet's Unicode text)",
         std::string("\xFF\xFET\0o\0p\0i\0c\0\t\0Q\0o\0S\0\r\0\n\0\xFC\0\t\0" "1\0", 30),
         CsvDelimiter::Tab, "UTF-16LE", {{"Topic", "QoS"}, {"\xC3\xBC", "1"}}, {1, 2}},
        {"sep= names the delimiter and is no row", "sep=,\r\na;b,c\r\n", CsvDelimiter::Comma, "UTF-8",
         {{"a;b", "c"}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvText t = readCsv(c.bytes);
        // ASSERT returns from the whole test, so a failing case hides the cases after it. The
        // message dereferences the error only when the assertion fails, which is when it holds a
        // value.
        ASSERT_FALSE(t.error) << *t.error;
        EXPECT_EQ(t.delimiter, c.delimiter);
        EXPECT_EQ(t.encoding, c.encoding);
        EXPECT_EQ(cellsOf(t), c.rows);
        EXPECT_EQ(linesOf(t), c.lines);
    }
}

// The row in the message counts blank lines too: in the second case the unclosed quote is on row 4
// although it is the third record. On any such error the records come back empty rather than
// partial.
TEST(CsvRead, AQuoteOutOfPlaceStopsTheReadingAtItsRow) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"a;b\nc;d\"e;f\n", "Row 2:"},
        {"a;b\n\nc;d\n\"never closed;x\n", "Row 4:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const CsvText t = readCsv(c.bytes);
        ASSERT_TRUE(t.error);
        // rfind with position 0 returns 0 only when the message begins with the "Row N:" prefix.
        EXPECT_EQ(t.error->rfind(c.message, 0), 0u) << *t.error;
        EXPECT_TRUE(t.records.empty());
    }
}

TEST(CsvWrite, QuotesOnlyWhatNeedsItAndReadsBackTheSameCells) {
    const Rows rows = {{"Topic", "Mnemonic", "x"},
                       {"plain", "two\r\nlines", "say \"hi\""},
                       {" lead", "trail\t", ""},
                       {"a;b", "a,b", "a\tb"},
                       {"K\xC3\xBC" "che \xE2\x82\xAC", "=1+2", "'x"}};
    // The bytes of the default form: BOM, semicolons, CR LF.
    const CsvBytes semicolon = writeCsv({{"a;b", "c"}, {"\"q\"", " s"}}, CsvDelimiter::Semicolon, CsvEncoding::Utf8Bom);
    // A cell is wrapped in quotes when it holds the delimiter, a quote or a leading space. Inner
    // quotes are doubled, so "q" with its quotes becomes """q""".
    EXPECT_EQ(semicolon.bytes, "\xEF\xBB\xBF\"a;b\";c\r\n\"\"\"q\"\"\";\" s\"\r\n");
    // With a comma delimiter, a semicolon is plain text and needs no quotes, and plain UTF-8
    // writes no byte order mark.
    EXPECT_EQ(writeCsv({{"a;b", "c"}}, CsvDelimiter::Comma, CsvEncoding::Utf8).bytes, "a;b,c\r\n");

    // Nine combinations in all. Each delimiter also appears inside a cell, so detection must
    // ignore quoted text for readCsv to give back the delimiter that was written.
    for (CsvDelimiter d : {CsvDelimiter::Comma, CsvDelimiter::Semicolon, CsvDelimiter::Tab})
        for (CsvEncoding e : {CsvEncoding::Utf8, CsvEncoding::Utf8Bom, CsvEncoding::Windows1252}) {
            SCOPED_TRACE(std::string(delimiterName(d)) + " " + encodingName(e));
            const CsvBytes written = writeCsv(rows, d, e);
            ASSERT_FALSE(written.unwritable);
            const CsvText back = readCsv(written.bytes);
            ASSERT_FALSE(back.error);
            EXPECT_EQ(back.delimiter, d);
            EXPECT_EQ(cellsOf(back), rows);
        }
}

// The row and cell are zero-based indices: row 1, cell 1 is the second cell of the second row. The
// euro sign before it is accepted because Windows-1252 can hold it. The reported character is the
// first one the encoding lacks. When a cell cannot be written, the output bytes stay empty.
TEST(CsvWrite, ACharacterWindows1252LacksIsNamedWithItsCell) {
    const CsvBytes w =
        writeCsv({{"a", "b"}, {"ok \xE2\x82\xAC", "\xC5\x82\xC3\xB3" "d\xC5\xBA"}}, CsvDelimiter::Semicolon,
                 CsvEncoding::Windows1252);
    ASSERT_TRUE(w.unwritable);
    EXPECT_EQ(w.unwritable->row, 1u);
    EXPECT_EQ(w.unwritable->cell, 1u);
    EXPECT_EQ(w.unwritable->character, "\xC5\x82"); // ł
    EXPECT_TRUE(w.bytes.empty());
}

// A leading =, +, @ or - gets an apostrophe in front, except where the minus starts a number such
// as -5 or -.5. A cell that already starts with an apostrophe is left alone. Unguarding therefore
// strips the apostrophe only when a guarded character follows it, so every case comes back
// unchanged.
TEST(CsvCells, FormulasAreGuardedForSpreadsheetsAndComeBackUnchanged) {
    struct Case {
        const char* cell;
        const char* exported;
    };
    const Case cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1", "'+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-x", "'-x"},
        {"-", "'-"},
        {"-5", "-5"},
        {"-.5", "-.5"},
        {"'quoted", "'quoted"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(guardCellForSpreadsheet(c.cell), c.exported);
        EXPECT_EQ(unguardCellFromSpreadsheet(guardCellForSpreadsheet(c.cell)), c.cell);
    }
}
