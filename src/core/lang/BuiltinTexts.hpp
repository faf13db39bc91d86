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
std::span<const BuiltinRow> builtinRows();
constexpr int kRowCount = 5300;
// Rows a window uses whose built-in text is a single blank: unlike the spare
// rows they are real texts (a translation may fill them).
bool isUsedBlankRow(int row);
} // namespace tessivor::lang
