/*
 * Computes the texts a series fill writes into selected rows: numbered names made from a pattern,
 * or Positions chained through a data area. Both return a Series whose values line up with the
 * rows, or a refusal. The pattern check refuses before any value is made. A Position refusal stops
 * at the first failing row, leaving the values of the rows before it in `values` while ok() is
 * false.
 */
#include "grid/FillSeries.hpp"

#include "common/Text.hpp"
#include "grid/CellText.hpp"
#include "lang/StringTable.hpp"

#include <map>
#include <optional>

namespace tessivor::grid {

namespace {

// Where "{n}" or "{n:W}" stands in a pattern, and W.
struct Placeholder {
    // `at` stays npos when the pattern holds no placeholder.
    std::size_t at = std::string_view::npos;
    std::size_t length = 0;
    int width = 0;
};

Placeholder findPlaceholder(std::string_view pattern) {
    // Each "{n" is tried in turn; a malformed one such as "{nx}" is skipped, and the search goes
    // on from the next character.
    for (std::size_t i = pattern.find("{n"); i != std::string_view::npos; i = pattern.find("{n", i + 1)) {
        const std::size_t close = pattern.find('}', i);
        // With no '}' after this "{n", no later one can close either, so the search stops.
        if (close == std::string_view::npos) break;
        const std::string_view inside = pattern.substr(i + 2, close - i - 2);
        if (inside.empty()) return {i, close - i + 1, 0};
        // The width is one digit from 1 to 9, so "{n:0}" and "{n:12}" are not placeholders.
        // "Item{n:3}" gives at 4, length 6, width 3.
        if (inside.size() == 2 && inside[0] == ':' && inside[1] >= '1' && inside[1] <= '9')
            return {i, close - i + 1, inside[1] - '0'};
    }
    return {};
}

std::string header(const TextGrid& grid, int col) { return columnTitle(grid.column(col)); }

// Texts parseInt32 does not accept, and negative values, count as no number.
std::optional<long long> number(const TextGrid& grid, int row, int col) {
    const std::optional<std::int32_t> v = parseInt32(grid.at(row, col));
    if (!v || *v < 0) return std::nullopt;
    return *v;
}

} // namespace

Series patternSeries(std::string_view pattern, int count, long long first, long long step) {
    Series s;
    const Placeholder p = findPlaceholder(pattern);
    if (p.at == std::string_view::npos) {
        s.refusal = lang::say(kMsgPatternNoNumber, {pattern});
        return s;
    }
    for (int k = 0; k < count; ++k) {
        // With first 8, step 1 and width 2, the values are "08", "09", "10".
        const long long n = first + step * k;
        std::string digits = std::to_string(n < 0 ? -n : n);
        if (static_cast<int>(digits.size()) < p.width)
            digits.insert(0, static_cast<std::size_t>(p.width) - digits.size(), '0');
        // The sign goes in front of the zero padding: -5 with width 3 gives "-005".
        if (n < 0) digits.insert(0, 1, '-');
        std::string text(pattern.substr(0, p.at));
        text += digits;
        // Only the first placeholder is replaced; any later "{n}" stays in the text as written.
        text += pattern.substr(p.at + p.length);
        s.values.push_back(std::move(text));
    }
    return s;
}

Series positionSeries(const TextGrid& grid, const std::vector<int>& rows, int positionCol, int sizeCol,
                      int areaSize) {
    Series s;
    // Positions given earlier in this series, by row, so a following row builds on the new value
    // rather than on the grid.
    std::map<int, long long> filled;
    for (int row : rows) {
        long long position = 0;
        const int above = row - 1;
        // Row 1 gets Position 0 without looking above.
        if (above >= 1) {
            std::optional<long long> abovePosition;
            // Because `rows` increase, the row directly above has already been filled if it is in
            // the series.
            if (auto it = filled.find(above); it != filled.end())
                abovePosition = it->second;
            else
                abovePosition = number(grid, above, positionCol);
            if (!abovePosition) {
                s.refusal = lang::say(kMsgNoPositionAbove, {std::to_string(above), header(grid, positionCol)});
                return s;
            }
            // Sizes always come from the grid, since the series writes only Positions.
            const std::optional<long long> aboveSize = number(grid, above, sizeCol);
            if (!aboveSize) {
                s.refusal = lang::say(kMsgNoSizeAbove, {std::to_string(above), header(grid, sizeCol)});
                return s;
            }
            position = *abovePosition + *aboveSize;
        }
        // A row without a readable size counts as 0 bytes.
        const long long size = number(grid, row, sizeCol).value_or(0);
        // With areaSize 256, Position 250 and size 8 end at 258 and are refused. Position 256 is
        // refused even with size 0.
        if (position >= areaSize || position + size > areaSize) {
            s.refusal = lang::say(kMsgPastTheArea, {std::to_string(row), std::to_string(position),
                                                    std::to_string(size), std::to_string(areaSize)});
            return s;
        }
        filled[row] = position;
        s.values.push_back(std::to_string(position));
    }
    return s;
}

} // namespace tessivor::grid
