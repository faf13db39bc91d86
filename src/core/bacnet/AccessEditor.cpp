/*
 * The BACnet access editor's table-specific answers for grid::TableEditor, plus the check of what
 * a project file can hold. Table index 0 maps to the read table and 1 to the write table through
 * accessTable(). show() must run first: it rebuilds `tables` for the master type before loading
 * the file. The OK flow calls tableProblems() and then write().
 */
#include "bacnet/AccessEditor.hpp"

#include "bacnet/BACnetChecks.hpp"
#include "common/Dialogs.hpp"
#include "grid/GridOps.hpp"

namespace tessivor::bacnet {

namespace fs = std::filesystem;

namespace {
constexpr int kMsgDeleteRow = 4736;
// Captions of the read and write pages.
constexpr int kMsgReadPage = 4706;
constexpr int kMsgWritePage = 4707;
} // namespace

// Read and write tables are each walked from row 1 to tableLength, every stored attribute column
// in turn, and one error is added per cell that refuseUnstorableText refuses.
Problems storableProblems(const AccessTables& tables) {
    Problems problems;
    for (Table t : {Table::Read, Table::Write}) {
        const grid::TextGrid& g = tables.grid(t);
        const int rows = tables.tableLength(t);
        for (int row = 1; row <= rows; ++row)
            for (const AttributeColumn& ac : attributesOf(t))
                if (auto refusal = refuseUnstorableText(g.at(row, ac.column), tableElement(t), row, ac.attribute))
                    problems.push_back(Problem::error(std::move(*refusal)));
    }
    return problems;
}

std::optional<Refusal> checkStorable(const AccessTables& tables) { return firstError(storableProblems(tables)); }

LoadResult AccessEditor::show(const fs::path& accessFile, const fs::path& parGenFile, Dialogs& dialogs) {
    // The master type is read first because the tables' columns depend on it; loading into tables
    // built for another type would place cells wrongly.
    tables = AccessTables(loadMasterType(parGenFile, dialogs));
    LoadResult load = loadAccessFile(accessFile, tables);
    forgetCopy();
    // An Incomplete load tells the base editor to keep the original file before the next save.
    opened(load.status == LoadStatus::Incomplete);
    return load;
}

// Any index other than 1 gets the read page's caption.
int AccessEditor::tableCaptionRow(int t) const { return t == 1 ? kMsgWritePage : kMsgReadPage; }

int AccessEditor::keyColumn(int t) const {
    const AccessColumns& c = columnsOf(accessTable(t));
    // The device column is the key only when the master type shows it; otherwise the object type
    // column is.
    return deviceColumnShown(masterType()) ? c.device : c.objectType;
}

std::vector<int> AccessEditor::fileColumns(int t) const {
    std::vector<int> columns;
    for (const AttributeColumn& ac : attributesOf(accessTable(t))) columns.push_back(ac.column);
    return columns;
}

std::string AccessEditor::absentCellText(int t, int col) const {
    return absentAttributeText(table(t).column(col).key);
}

int AccessEditor::deleteQuestionRow() const { return kMsgDeleteRow; }

AccessEditor::ImportResult AccessEditor::importEde(const std::vector<TBACnet_Var>& entries,
                                                   const std::string& deviceAddress, Dialogs& dialogs) {
    ImportResult result;
    result.refusal = checkImportDeviceAddress(deviceAddress, masterType());
    // A refused device address is shown and returned, and nothing is added to the tables.
    if (result.refusal) {
        dialogs.error(result.refusal->text);
        return result;
    }
    result.added = importEdeEntries(tables, entries, deviceAddress);
    return result;
}

Problems AccessEditor::tableProblems() const {
    // Storable-text errors come first, so they head the list OK reports.
    Problems all = storableProblems(tables);
    for (Problem& p : accessTableProblems(tables)) all.push_back(std::move(p));
    return all;
}

void AccessEditor::write(const fs::path& accessFile) { saveAccessFile(accessFile, tables, false); }

} // namespace tessivor::bacnet
