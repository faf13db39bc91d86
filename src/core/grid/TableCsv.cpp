/*
 * Converts a table of a TableEditor to delimited text and back. On export, tableCsvRows gathers
 * the header and the rows, each cell is guarded, and writeCsv encodes the result. Import runs in
 * two stages. planTableImport works only on copies: it matches the header, types each cell, and
 * runs the editor's problems() on the table with the other tables emptied. TablesAside sets the
 * other tables aside and restores them. applyTableImport then copies an accepted plan's table into
 * the editor. importSummaryText and importRefusalText turn a plan into message text.
 */
#include "grid/TableCsv.hpp"

#include "common/Text.hpp"
#include "grid/CellText.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

namespace tessivor::grid {

namespace {

// At most this many refused rows are looked for: each one found costs a
// check of the whole table.
constexpr int kMaxRefusedRows = 200;

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Returns 0 when every data row is blank, so an export then writes only the header, and an append
// starts at row 1.
int lastFilledRow(const TextGrid& g) {
    for (int row = g.rowCount() - 1; row >= 1; --row)
        if (!rowIsBlank(g, row)) return row;
    return 0;
}

// An empty row as the table makes one: every data cell empty, with the
// first column ticked where the editor ticks new rows.
void emptyRow(TextGrid& g, int row, bool tickFirst) {
    // The tick goes in column 1 because TableEditor::newRowText puts "Y" there for new rows.
    g.clearRow(row);
    if (tickFirst) g.set(row, 1, "Y");
}

void emptyTable(TextGrid& g, bool tickFirst) {
    for (int row = 1; row < g.rowCount(); ++row) emptyRow(g, row, tickFirst);
}

// Sets the editor's tables aside for a check of table `t` alone, and puts
// them back however the check ends.
class TablesAside {
public:
    // Copies every table, then empties every table but `t`, so problems() reports only on table t.
    // The copies are taken before anything is emptied.
    TablesAside(TableEditor& editor, int t) : editor_(editor) {
        for (int k = 0; k < editor.tableCount(); ++k) {
            saved_.push_back(editor.table(k));
            if (k != t) emptyTable(editor.table(k), editor.ticksNewRows());
        }
    }
    // Runs on every exit from the check's scope, an exception included, and moves each saved table
    // back in place. The editor therefore ends up as it was, whatever the check wrote into table
    // t.
    ~TablesAside() {
        for (int k = 0; k < editor_.tableCount(); ++k) editor_.table(k) = std::move(saved_[static_cast<std::size_t>(k)]);
    }
    TablesAside(const TablesAside&) = delete;
    TablesAside& operator=(const TablesAside&) = delete;

private:
    TableEditor& editor_;
    std::vector<TextGrid> saved_;
};

std::string refusalLine(const ImportRefusal& r) {
    if (r.line == 0)
        return lang::say(kMsgCsvRefusedTableRow, {std::to_string(r.tableRow), r.field, r.reason});
    if (r.column == 0) return lang::say(kMsgCsvRefusedRow, {std::to_string(r.line), r.reason});
    if (r.tableRow == 0)
        return lang::say(kMsgCsvRefusedFileCell, {std::to_string(r.line), std::to_string(r.column), r.field, r.reason});
    return lang::say(kMsgCsvRefusedCell,
                     {std::to_string(r.line), std::to_string(r.tableRow), std::to_string(r.column), r.field, r.reason});
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // Separates names with ", ": {"a","b"} gives "a, b". An empty list gives "".
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

std::vector<std::vector<std::string>> tableCsvRows(const TableEditor& editor, int t) {
    const TextGrid& g = editor.table(t);
    const std::vector<int> columns = editor.fileColumns(t);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header;
    // The header cells are the column keys, in fileColumns order. The import matches header cells
    // against these same keys.
    for (int c : columns) header.push_back(g.column(c).key);
    rows.push_back(std::move(header));
    const int last = lastFilledRow(g);
    // Blank rows before the last filled row are written as they are. Only the blank rows at the
    // end are left out.
    for (int row = 1; row <= last; ++row) {
        std::vector<std::string> cells;
        for (int c : columns) cells.push_back(g.at(row, c));
        rows.push_back(std::move(cells));
    }
    return rows;
}

TableExport exportTableCsv(const TableEditor& editor, int t, CsvDelimiter delimiter, CsvEncoding encoding) {
    std::vector<std::vector<std::string>> rows = tableCsvRows(editor, t);
    // Starts at 1, so the header is not guarded. Its keys must come back unchanged for the import
    // to match them.
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::string& cell : rows[r]) cell = guardCellForSpreadsheet(cell);
    CsvBytes written = writeCsv(rows, delimiter, encoding);
    TableExport out;
    out.rows = static_cast<int>(rows.size()) - 1;
    if (written.unwritable) {
        const CsvUnwritable& u = *written.unwritable;
        // The row and cell come back as 0-based indexes, and the message shows them 1-based. The
        // column name is read from rows[0], the header.
        out.refusal = lang::say(kMsgCsvUnwritable, {std::to_string(u.row + 1), std::to_string(u.cell + 1),
                                                    rows[0][u.cell], u.character});
        return out;
    }
    out.bytes = std::move(written.bytes);
    return out;
}

TableImport planTableImport(TableEditor& editor, int t, std::string_view bytes, bool append) {
    TableImport plan;
    CsvText csv = readCsv(bytes);
    plan.encoding = csv.encoding;
    plan.delimiter = csv.delimiter;
    if (csv.error) {
        plan.refusal = *csv.error;
        return plan;
    }
    const TextGrid& current = editor.table(t);
    const std::vector<int> columns = editor.fileColumns(t);
    std::vector<std::string> names;
    for (int c : columns) names.push_back(current.column(c).key);
    if (csv.records.empty()) {
        plan.refusal = lang::say(kMsgCsvNoHeader, {joined(names)});
        return plan;
    }

    // The header: each cell names a column of the table (an unnamed column
    // with nothing in it is left out).
    const CsvRecord& header = csv.records.front();
    // For each file cell, the table column it fills, or -1 for an unnamed empty column that is
    // left out.
    std::vector<int> columnOfCell(header.cells.size(), -1);
    for (std::size_t k = 0; k < header.cells.size(); ++k) {
        // The names are matched after trimming and ignoring case, so " Name " in the file matches
        // the key "name".
        const std::string name = lower(trimView(header.cells[k]));
        for (std::size_t n = 0; n < names.size(); ++n)
            if (lower(names[n]) == name) columnOfCell[k] = columns[n];
        if (columnOfCell[k] >= 0) {
            // Compares with the earlier cells only, so the refusal names the first cell (j + 1)
            // and the repeated one (k + 1).
            for (std::size_t j = 0; j < k; ++j)
                if (columnOfCell[j] == columnOfCell[k]) {
                    plan.refusal = lang::say(kMsgCsvColumnTwice, {current.column(columnOfCell[k]).key,
                                                                  std::to_string(j + 1), std::to_string(k + 1)});
                    return plan;
                }
            continue;
        }
        // An unmatched header cell is let through only when its name is empty and every later
        // record has this cell missing or blank. Any other unmatched cell refuses the whole file.
        const bool emptyColumn = name.empty() && std::all_of(csv.records.begin() + 1, csv.records.end(), [k](const CsvRecord& r) {
                                     return k >= r.cells.size() || trimView(r.cells[k]).empty();
                                 });
        if (!emptyColumn) {
            plan.refusal = lang::say(kMsgCsvUnknownColumn, {std::to_string(k + 1), header.cells[k], joined(names)});
            return plan;
        }
    }
    const int key = editor.keyColumn(t);
    // Without the key column no row could pass the empty-key check below, so the whole file is
    // refused up front.
    if (std::find(columnOfCell.begin(), columnOfCell.end(), key) == columnOfCell.end()) {
        plan.refusal = lang::say(kMsgCsvKeyColumnMissing, {current.column(key).key});
        return plan;
    }

    // The rows: blank ones (no text but check boxes, as an empty row of an
    // export holds) are left out; each other one must fit.
    TextGrid after = current;
    const bool tick = editor.ticksNewRows();
    // In append mode the file rows go after the last filled row. Otherwise the copy is emptied and
    // they start at row 1.
    const int first = append ? lastFilledRow(current) + 1 : 1;
    if (!append) emptyTable(after, tick);
    std::vector<const CsvRecord*> rows;
    for (std::size_t r = 1; r < csv.records.size(); ++r) {
        const CsvRecord& record = csv.records[r];
        bool blank = true;
        // A row counts as blank when each of its cells is blank or lies in a check-box column. So
        // "Y;;" with a check box first is left out, matching how an exported empty ticked row
        // reads.
        for (std::size_t k = 0; k < record.cells.size() && blank; ++k)
            blank = trimView(record.cells[k]).empty() ||
                    (k < columnOfCell.size() && columnOfCell[k] >= 0 && current.isCheckBox(columnOfCell[k]));
        if (!blank) rows.push_back(&record);
    }
    plan.rowsRead = static_cast<int>(rows.size());
    // Example: rowCount 51 (data rows 1 to 50), appending after row 40, gives first 41 and room
    // 10. Twelve rows read would be refused, with 2 too many, 10 room and 50 rows.
    const int room = after.rowCount() - first;
    if (plan.rowsRead > room) {
        plan.refusal = lang::say(kMsgCsvRowsDoNotFit, {std::to_string(plan.rowsRead - room), std::to_string(room),
                                                      std::to_string(after.rowCount() - 1)});
        return plan;
    }

    // Each cell through the rules of typing; a row refused here is not
    // placed, so that the check sees only the rows that could be taken.
    std::vector<int> lineOfRow(static_cast<std::size_t>(after.rowCount()), 0);
    int next = first;
    for (const CsvRecord* record : rows) {
        std::vector<std::pair<int, std::string>> cells;
        // File columns that the file does not name start with the editor's text for an absent
        // cell.
        for (int c : columns) cells.emplace_back(c, editor.absentCellText(t, c));
        std::optional<ImportRefusal> refused;
        // The first refused cell ends the row, so each row gets at most one refusal before the
        // check.
        for (std::size_t k = 0; k < record->cells.size() && !refused; ++k) {
            // Undoes the guarding that the export adds, so that a file exported and imported again
            // gives back the same cells.
            const std::string text = unguardCellFromSpreadsheet(record->cells[k]);
            if (k >= columnOfCell.size() || columnOfCell[k] < 0) {
                if (!trimView(text).empty())
                    refused = ImportRefusal{record->line, 0, 0, {},
                                            lang::say(kMsgCsvCellBeyondHeader, {std::to_string(k + 1)}), {}};
                continue;
            }
            const int c = columnOfCell[k];
            // The cell as typing takes it (check boxes, list items).
            CellInput v = cellFromText(current.column(c), text);
            if (!v.accepted) {
                // column is k + 1, the 1-based cell in the file. tableRow stays 0 because the row
                // was refused before the check.
                refused = ImportRefusal{record->line, 0, static_cast<int>(k) + 1, current.column(c).key, v.reason, {}};
                continue;
            }
            for (auto& [col, value] : cells)
                if (col == c) value = std::move(v.text);
        }
        if (!refused) {
            for (const auto& [col, value] : cells)
                if (col == key && trimView(value).empty()) {
                    const auto it = std::find(columnOfCell.begin(), columnOfCell.end(), key);
                    // Reports the file column that holds the key. The find cannot fail, because
                    // the header check above already required the key column.
                    refused = ImportRefusal{record->line, 0, static_cast<int>(it - columnOfCell.begin()) + 1,
                                            current.column(key).key,
                                            lang::say(kMsgCsvKeyEmpty, {current.column(key).key}), {}};
                }
        }
        if (refused) {
            plan.refused.push_back(std::move(*refused));
            continue;
        }
        // `next` advances only for placed rows, so the rows placed are contiguous from `first` and
        // the refused ones leave no gaps.
        for (const auto& [col, value] : cells) after.set(next, col, value);
        lineOfRow[static_cast<std::size_t>(next)] = record->line;
        ++next;
    }

    // The editor's check on this table alone, until it passes: the rows its
    // errors name are noted (the first error of each) and taken out, and
    // the check runs again (an error may hide others, as a gap does).
    {
        TablesAside aside(editor, t);
        TextGrid& checked = editor.table(t);
        // The check runs on a copy that rows are taken out of. `after` keeps every placed row.
        checked = after;
        std::vector<int> lines = lineOfRow;
        bool done = false;
        while (!done) {
            std::vector<int> rowsOut;
            done = true;
            // problems() is called afresh on each pass. Rows taken out in the previous pass can
            // reveal new errors, such as errors hidden behind a gap.
            for (const Problem& p : editor.problems()) {
                if (!p.isError()) continue;
                done = false;
                // Stops once 200 refusals have been collected, across both stages, and marks the
                // listing as cut short.
                if (static_cast<int>(plan.refused.size()) >= kMaxRefusedRows) {
                    plan.moreRefused = true;
                    done = true;
                    break;
                }
                const bool ours = p.table == editor.tableElement(t) && isDataRow(checked, p.row);
                // Only the first error of a row in a pass is kept, because that row is taken out
                // anyway.
                if (ours && std::find(rowsOut.begin(), rowsOut.end(), p.row) != rowsOut.end()) continue;
                ImportRefusal refused;
                refused.tableRow = p.row;
                refused.field = p.field;
                refused.reason = p.text;
                if (ours) {
                    refused.line = lines[static_cast<std::size_t>(p.row)];
                    // Looks for the file column whose key equals the error's field. If none
                    // matches, column stays 0.
                    for (std::size_t k = 0; k < columnOfCell.size(); ++k)
                        if (columnOfCell[k] >= 0 && current.column(columnOfCell[k]).key == p.field)
                            refused.column = static_cast<int>(k) + 1;
                    rowsOut.push_back(p.row);
                }
                plan.refused.push_back(std::move(refused));
                // An error not tied to one data row of this table cannot be removed by taking rows
                // out. Running the check again would report it forever, so the loop ends.
                if (!ours) {
                    // An error of no one row of this table: nothing to take out.
                    done = true;
                    break;
                }
            }
            // The rows are deleted from the highest down, so each deletion leaves the lower row
            // numbers still to delete unchanged.
            std::sort(rowsOut.rbegin(), rowsOut.rend());
            for (int row : rowsOut) {
                Grid_Delete_Row(checked, row);
                if (tick) checked.set(checked.rowCount() - 1, 1, kTicked);
                // lines is kept aligned with the table's rows: the entry of the deleted row goes,
                // and a 0 is added at the end for the new bottom row.
                lines.erase(lines.begin() + row);
                lines.push_back(0);
            }
        }
    }
    // In the file's order; rows of the table that are not from the file last.
    const auto order = [](const ImportRefusal& r) { return r.line == 0 ? std::numeric_limits<int>::max() : r.line; };
    std::stable_sort(plan.refused.begin(), plan.refused.end(),
                     [&order](const ImportRefusal& a, const ImportRefusal& b) { return order(a) < order(b); });
    for (ImportRefusal& r : plan.refused) r.text = refusalLine(r);

    for (int row = 1; row < after.rowCount(); ++row) {
        const bool was = !rowIsBlank(current, row);
        const bool is = !rowIsBlank(after, row);
        // Rows blank both before and after are not counted at all. For example, with 50 data rows
        // and 3 filled in each, 47 rows count nowhere.
        if (!was && !is) continue;
        bool same = true;
        // Compares every column from 1 up, hidden ones included, so a change in a column the file
        // does not hold still counts.
        for (int c = 1; c < after.columnCount() && same; ++c) same = after.at(row, c) == current.at(row, c);
        if (same) ++plan.unchanged;
        else if (!was) ++plan.added;
        else if (!is) ++plan.removed;
        else ++plan.changed;
    }
    plan.table = std::move(after);
    return plan;
}

bool applyTableImport(TableEditor& editor, int t, const TableImport& plan) {
    if (!plan.accepted()) return false;
    editor.table(t) = *plan.table;
    return true;
}

std::string importSummaryText(const TableImport& plan) {
    // The delimiter messages are three consecutive string-table rows: comma, semicolon, then tab
    // for any other delimiter.
    const int delimiterRow = kMsgCsvComma + (plan.delimiter == CsvDelimiter::Comma       ? 0
                                             : plan.delimiter == CsvDelimiter::Semicolon ? 1
                                                                                         : 2);
    return lang::say(kMsgCsvRowsRead, {std::to_string(plan.rowsRead), plan.encoding, lang::Msg(delimiterRow)}) + "\n" +
           lang::say(kMsgCsvChanges, {std::to_string(plan.added), std::to_string(plan.changed),
                                      std::to_string(plan.removed), std::to_string(plan.unchanged)});
}

std::string importRefusalText(const TableImport& plan, int maxListed) {
    // A refusal of the whole file replaces the per-row listing.
    if (plan.refusal) return *plan.refusal;
    std::string out = lang::say(kMsgCsvNothingImported, {std::to_string(plan.refused.size())});
    int listed = 0;
    for (const ImportRefusal& r : plan.refused) {
        // Lists at most maxListed refusals. With maxListed 0 none are listed, only the count. With
        // a negative value the check never matches, so all are listed.
        if (listed == maxListed) break;
        out += "\n" + r.text;
        ++listed;
    }
    const int more = static_cast<int>(plan.refused.size()) - listed;
    if (more > 0) out += "\n" + lang::say(kMsgCsvMoreRefused, {std::to_string(more)});
    if (plan.moreRefused) out += "\n" + lang::say(kMsgCsvCheckStopped, {std::to_string(plan.refused.size())});
    return out;
}

} // namespace tessivor::grid
