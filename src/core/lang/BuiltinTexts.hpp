#pragma once
#include <span>
#include <string_view>
namespace tessivor::lang {
// One row of the built-in English table that holds more than a single blank.
struct BuiltinRow {
    int row;
    std::string_view text;
};
// Rows in increasing row order, each at most once; every row not listed holds " ".
// The twins of the fixed rows (see fixedRowTwin) are not listed: they start
// with the text of their fixed row.
std::span<const BuiltinRow> builtinRows();

// The rows of the original table: 0 to 5299.
constexpr int kSpecifiedRowCount = 5300;
// A language file may replace rows 0 to Max_Lang_Index - 1 of them; rows
// Max_Lang_Index to 5299 are fixed: they always keep their built-in text.
constexpr int Max_Lang_Index = 5100;

// Rows above the original table, for the texts it leaves untranslatable;
// a language file may replace them.
//   6000 - 6199  the translatable twin of each fixed row (6000 + row - 5100)
//   6200 - 6599  texts the original table does not hold (dialog buttons,
//                the About box, list items, file and build errors, ...)
//   7000 - 7199  the table editors' spreadsheet work: cell rules,
//                clipboard, undo, find and filter, fill series
//   7200 - 7399  the tables' export and import files
// Rows 6600 - 6999 are spare.
constexpr int kExtraRowsFirst = 6000;
constexpr int kFixedTwinFirst = 6000;
constexpr int kRowCount = 7400;

// Whether `row` is one of the fixed rows (5100 to 5299).
constexpr bool isFixedRow(int row) { return row >= Max_Lang_Index && row < kSpecifiedRowCount; }
// The twin of fixed row `row`: the row the windows show in its place, which
// starts with the same text and which a language file may replace.
constexpr int fixedRowTwin(int row) { return kFixedTwinFirst + (row - Max_Lang_Index); }
// Whether a language file may replace `row`.
constexpr bool isReplaceableRow(int row) {
    return (row >= 0 && row < Max_Lang_Index) || (row >= kExtraRowsFirst && row < kRowCount);
}

// Rows a window uses whose built-in text is a single blank: unlike the spare
// rows they are real texts (a translation may fill them).
bool isUsedBlankRow(int row);
} // namespace tessivor::lang
