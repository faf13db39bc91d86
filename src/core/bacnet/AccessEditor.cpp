#include "bacnet/AccessEditor.hpp"

#include "bacnet/BACnetChecks.hpp"
#include "common/Dialogs.hpp"
#include "grid/GridOps.hpp"
#include "lang/Messages.hpp"

namespace tessivor::bacnet {

namespace fs = std::filesystem;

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
    tables = AccessTables(loadMasterType(parGenFile, dialogs));
    LoadResult load = loadAccessFile(accessFile, tables);
    keepOriginal_ = load.status == LoadStatus::Incomplete;
    return load;
}

bool AccessEditor::deleteRow(Table table, int row, Dialogs& dialogs) {
    grid::TextGrid& g = tables.grid(table);
    if (!grid::isDataRow(g, row)) return false;
    return deleteAccessRow(g, row, dialogs);
}

void AccessEditor::insertRow(Table table, int row) {
    grid::TextGrid& g = tables.grid(table);
    if (grid::isDataRow(g, row)) insertAccessRow(g, row);
}

AccessEditor::ImportResult AccessEditor::importEde(const std::vector<TBACnet_Var>& entries,
                                                   const std::string& deviceAddress, Dialogs& dialogs) {
    ImportResult result;
    result.refusal = checkImportDeviceAddress(deviceAddress, masterType());
    if (result.refusal) {
        dialogs.error(result.refusal->text);
        return result;
    }
    result.added = importEdeEntries(tables, entries, deviceAddress);
    return result;
}

Problems AccessEditor::problems() const {
    Problems all = storableProblems(tables);
    for (Problem& p : accessTableProblems(tables)) all.push_back(std::move(p));
    return all;
}

std::optional<Refusal> AccessEditor::check() const { return firstError(problems()); }

OkResult AccessEditor::ok(const fs::path& accessFile, Dialogs& dialogs) {
    OkResult result;
    result.refusal = lang::refuseOrConfirm(problems(), dialogs);
    if (result.refusal) return result;
    result.backup = saveAccessFile(accessFile, tables, keepOriginal_);
    // The original is kept; the file now holds what the user saw.
    keepOriginal_ = false;
    result.saved = true;
    return result;
}

} // namespace tessivor::bacnet
