/*
 * Keeps a fixed-size grid of text in one row-major vector, where cell (row, col) sits at row ×
 * columnCount + col. The constructor sizes the vector and numbers the rows. Every read and write
 * goes through at(), which checks the bounds.
 */
#include "grid/TextGrid.hpp"

#include "common/Text.hpp"

#include <stdexcept>

namespace tessivor::grid {

bool isTicked(std::string_view cell) { return equalsIgnoreCaseAscii(trimView(cell), kTicked); }

TextGrid::TextGrid(int rowCount, std::vector<Column> columns) : rows_(rowCount), columns_(std::move(columns)) {
    // Two rows at least: row 0 is the header and there must be one data row.
    if (rows_ < 2 || columns_.empty())
        throw std::invalid_argument("a grid needs a header row, a data row and a column");
    cells_.assign(static_cast<std::size_t>(rows_) * columns_.size(), std::string());
    // Row 0, the header row, stays all empty. Each data row gets its number in column 0.
    clearData();
}

int TextGrid::columnOf(const std::string& key) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].key == key) return static_cast<int>(i);
    return -1;
}

const std::string& TextGrid::at(int row, int col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= columnCount()) throw std::out_of_range("grid cell out of range");
    return cells_[static_cast<std::size_t>(row) * columns_.size() + static_cast<std::size_t>(col)];
}

// Going through at() means an out-of-range set throws out_of_range just as a read does.
void TextGrid::set(int row, int col, std::string text) { const_cast<std::string&>(at(row, col)) = std::move(text); }

void TextGrid::clearData() {
    for (int r = 1; r < rows_; ++r) {
        clearRow(r);
        set(r, 0, std::to_string(r));
    }
}

void TextGrid::clearRow(int row) {
    // Starts at column 1, so the row number in column 0 survives a cleared row.
    for (int c = 1; c < columnCount(); ++c) set(row, c, std::string());
}

} // namespace tessivor::grid
