#pragma once
// Filling selected rows with a series: positions that follow each other
// through a data area, and names numbered after a pattern.
#include "grid/TextGrid.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tessivor::grid {

inline constexpr int kMsgPatternNoNumber = 7030; // %1: the pattern
inline constexpr int kMsgNoPositionAbove = 7031; // %1: the row above, %2: the Position header
inline constexpr int kMsgNoSizeAbove = 7032;     // %1: the row above, %2: the size header
inline constexpr int kMsgPastTheArea = 7033;     // %1: row, %2: first byte, %3: bytes, %4: area size

struct Series {
    std::vector<std::string> values; // one per row, in order
    std::string refusal;             // why there is none
    bool ok() const { return refusal.empty(); }
};

// `count` texts of `pattern`, its "{n}" replaced by first, first + step,
// ... ("{n:3}": at least three digits, zeros in front). A pattern without
// "{n}" is refused: every row would get the same text.
Series patternSeries(std::string_view pattern, int count, long long first, long long step);

// The Position of each of `rows` (increasing data rows): the Position of
// the row above it plus that row's size (its byte count); row 1 starts at
// byte 0. A row above that is filled in the same series counts with its
// new Position. Refused, naming the row, when the row above holds no
// Position or no size, or when a value would not fit in the data area of
// `areaSize` bytes (the row's own size counted when it has one).
Series positionSeries(const TextGrid& grid, const std::vector<int>& rows, int positionCol, int sizeCol,
                      int areaSize);

} // namespace tessivor::grid
