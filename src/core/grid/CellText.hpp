#pragma once
// What a text becomes in a cell: the one rule for every way a value enters
// a table (typing, a pasted block, an imported file, a filled series), so
// that a value the keyboard could not put into a cell never gets there by
// another road.
#include "grid/TextGrid.hpp"

#include <string>
#include <string_view>

namespace tessivor::grid {

// The reasons a text is refused (string-table rows, %1 the text given).
inline constexpr int kMsgNoCheckValue = 7000; // %1: the text
inline constexpr int kMsgNoListItem = 7001;   // %1: the text, %2: the first items of the list
inline constexpr int kMsgCellLocked = 7002;

struct CellInput {
    bool accepted = false;
    std::string text;   // the cell's new text, when accepted
    std::string reason; // why not, when refused
};

// The text a cell of `column` takes for `text`:
//   check box      Y, N, 1, 0, true, false in any case, blanks around them
//                  ignored, become "Y" or "N"; an empty text leaves the box
//                  empty (unticked, as a new row has it)
//   fixed list     an item's text in any case, blanks around it ignored,
//                  becomes the item as the list spells it; empty empties
//   editable list  any text, verbatim (its items are suggestions)
//   text           any text, verbatim
//   row number, read-only columns: refused
CellInput cellFromText(const Column& column, std::string_view text);

// The name messages give a column: its header text, else its key.
std::string columnTitle(const Column& column);

} // namespace tessivor::grid
