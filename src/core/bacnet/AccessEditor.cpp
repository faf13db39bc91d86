#include "bacnet/AccessEditor.hpp"

#include "bacnet/BACnetChecks.hpp"
#include "common/Dialogs.hpp"
#include "grid/GridOps.hpp"

namespace tessivor::bacnet {

namespace fs = std::filesystem;

std::optional<Refusal> checkStorable(const AccessTables& tables) {
    for (Table t : {Table::Read, Table::Write}) {
        const grid::TextGrid& g = tables.grid(t);
        const int rows = tables.tableLength(t);
        for (int row = 1; row <= rows; ++row)
            for (const AttributeColumn& ac : attributesOf(t))
                if (auto refusal = refuseUnstorableText(g.at(row, ac.column), tableElement(t), row, ac.attribute))
                    return refusal;
    }
    return std::nullopt;
}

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

std::optional<Refusal> AccessEditor::check() const {
    if (auto refusal = checkStorable(tables)) return refusal;
    return checkAccessTables(tables);
}

OkResult AccessEditor::ok(const fs::path& accessFile, Dialogs& dialogs) {
    OkResult result;
    result.refusal = check();
    if (result.refusal) {
        dialogs.error(result.refusal->text);
        return result;
    }
    result.backup = saveAccessFile(accessFile, tables, keepOriginal_);
    // The original is kept; the file now holds what the user saw.
    keepOriginal_ = false;
    result.saved = true;
    return result;
}

} // namespace tessivor::bacnet
