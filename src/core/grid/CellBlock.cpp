#include "grid/CellBlock.hpp"

#include <algorithm>

namespace tessivor::grid {

namespace {

std::string format(const CellBlock& block, char delimiter) {
    std::string out;
    for (const auto& row : block) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += delimiter;
            const std::string& cell = row[c];
            if (cell.find_first_of(std::string("\t\r\n\"") + delimiter) == std::string::npos) {
                out += cell;
                continue;
            }
            out += '"';
            for (char ch : cell) {
                if (ch == '"') out += '"';
                out += ch;
            }
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

} // namespace

std::string formatTsv(const CellBlock& block) { return format(block, '\t'); }
std::string formatCsv(const CellBlock& block) { return format(block, ','); }

CellBlock parseTsv(std::string_view text) {
    CellBlock block;
    std::vector<std::string> row;
    std::string cell;
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool rowOpen = false;
    while (i < n) {
        rowOpen = true;
        if (text[i] == '"') {
            // A quoted cell, when its closing quote is followed by the end
            // of the cell; otherwise the quote is an ordinary character.
            std::string quoted;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        quoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = j + 1 == n || text[j + 1] == '\t' || isLineEnd(text[j + 1]);
                    break;
                }
                quoted += text[j++];
            }
            if (closed) {
                cell = std::move(quoted);
                i = j + 1;
            }
        }
        // The rest of an unquoted cell (or of a quote that never closed).
        while (i < n && text[i] != '\t' && !isLineEnd(text[i])) cell += text[i++];
        row.push_back(std::move(cell));
        cell.clear();
        if (i < n && text[i] == '\t') {
            ++i;
            if (i == n) row.emplace_back(); // a tab at the very end: one more, empty cell
            continue;
        }
        // The row ends here (a line end or the end of the text).
        if (i < n && text[i] == '\r') {
            ++i;
            if (i < n && text[i] == '\n') ++i;
        } else if (i < n && text[i] == '\n') {
            ++i;
        }
        block.push_back(std::move(row));
        row.clear();
        rowOpen = false;
    }
    if (rowOpen) block.push_back(std::move(row));
    std::size_t width = 0;
    for (const auto& r : block) width = std::max(width, r.size());
    for (auto& r : block) r.resize(width);
    return block;
}

} // namespace tessivor::grid
