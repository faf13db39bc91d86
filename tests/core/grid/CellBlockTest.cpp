/*
 * Tests the clipboard formats of CellBlock. formatTsv and formatCsv write every row with CRLF line
 * ends and quote any cell that holds the separator, a line break or a quote, doubling the quotes
 * inside it. parseTsv reads text as spreadsheets and text editors produce it, and a block
 * formatted as TSV must parse back cell for cell.
 */
#include "grid/CellBlock.hpp"

#include <gtest/gtest.h>

using namespace tessivor::grid;

TEST(CellBlock, TsvIsWhatSpreadsheetsPutOnTheClipboard) {
    const CellBlock block{{"plant/ahu1/temp", "Y", ""}, {"a\tb", "line\r\nbreak", "say \"hi\""}};
    // Only cells holding a tab, a line break or a quote are quoted, and an empty last cell leaves
    // a tab just before the CRLF.
    EXPECT_EQ(formatTsv(block), "plant/ahu1/temp\tY\t\r\n"
                                "\"a\tb\"\t\"line\r\nbreak\"\t\"say \"\"hi\"\"\"\r\n");
    EXPECT_EQ(formatCsv(block), "plant/ahu1/temp,Y,\r\n"
                                "\"a\tb\",\"line\r\nbreak\",\"say \"\"hi\"\"\"\r\n");
    // A comma forces quotes in CSV, so a decimal written as 1,5 stays one cell.
    EXPECT_EQ(formatCsv({{"1,5", "x"}}), "\"1,5\",x\r\n");
    // What is copied comes back cell for cell.
    EXPECT_EQ(parseTsv(formatTsv(block)), block);
}

TEST(CellBlock, ReadingTsvFromSpreadsheetsAndTextEditors) {
    struct Case {
        const char* name;
        std::string text;
        CellBlock block;
    };
    // A quote counts only when it wraps the whole cell; an unclosed quote, or text after the
    // closing one, keeps the quote as ordinary text. Short rows are padded to the widest row, and
    // empty text gives no rows at all.
    const Case cases[] = {
        {"one value, no line end", "42", {{"42"}}},
        {"LF line ends", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
        {"CR line ends", "a\rb\r", {{"a"}, {"b"}}},
        {"no line end after the last row", "a\tb\r\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"an empty row in the middle", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"empty cells at the ends", "\tx\t\r\n", {{"", "x", ""}}},
        {"short rows are filled", "a\tb\tc\r\nd\r\n", {{"a", "b", "c"}, {"d", "", ""}}},
        {"a quoted cell with a line break", "\"two\nlines\"\tz\r\n", {{"two\nlines", "z"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\"\r\n", {{"say \"hi\""}}},
        {"a quote inside a cell is a character", "5\" pipe\tx\r\n", {{"5\" pipe", "x"}}},
        {"a quote that never closes", "\"open\tx\r\n", {{"\"open", "x"}}},
        {"a quote followed by more text", "\"a\"b\tx", {{"\"a\"b", "x"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseTsv(c.text), c.block) << c.name;
}
