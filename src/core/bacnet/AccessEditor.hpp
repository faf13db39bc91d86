#pragma once
// The BACnet access editor's state and the decisions of its buttons,
// without the window: the window shows `tables`, passes the table of the
// page shown and its selected row, and puts questions and messages through
// Dialogs. Cancel needs nothing from here: only ok() writes. The command
// line's check, resave and import-ede go through the same class.
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/EdeFile.hpp"
#include "bacnet/EdeImport.hpp"
#include "common/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::bacnet {

class AccessEditor {
public:
    AccessTables tables;

    // Opening the window: reads the master type from `parGenFile`
    // (loadMasterType: message 4757 when the file or the element is
    // missing, the load error when it cannot be read; BACnet/IP then),
    // rebuilds both tables for it and loads `accessFile` (see
    // loadAccessFile). After an Incomplete load the next save keeps the
    // original file first (see ok()).
    LoadResult show(const std::filesystem::path& accessFile, const std::filesystem::path& parGenFile, Dialogs& dialogs);
    int masterType() const { return tables.masterType(); }
    // Whether the last load stopped at an error and no save has happened since.
    bool loadIncomplete() const { return keepOriginal_; }

    // Delete Row: asks message 4736 + row; on Yes deletes the row. Returns
    // whether it was deleted.
    bool deleteRow(Table table, int row, Dialogs& dialogs);
    // Insert Row: a new row (Enable "Y") at `row`.
    void insertRow(Table table, int row);

    struct ImportResult {
        std::optional<Refusal> refusal; // the device address, shown in an error box; nothing imported
        EdeImportResult added;
    };
    // Import EDE, after the import window's OK: checks `deviceAddress` for
    // the master type (message 4816 / 4817, shown and returned) and appends
    // the chosen entries to both tables (importEdeEntries). Nothing is
    // saved: OK does that.
    ImportResult importEde(const std::vector<TBACnet_Var>& entries, const std::string& deviceAddress, Dialogs& dialogs);

    // Everything OK checks, in order: the saved cells a project file cannot
    // hold, then accessTableProblems (the checks of the rules, what the
    // image would carry otherwise than the tables show).
    Problems problems() const;
    // What OK refuses: the first error of problems().
    std::optional<Refusal> check() const;

    using OkResult = tessivor::OkResult;
    // OK: the first error of problems() is shown in an error box and
    // nothing is saved; warnings are put to the user ("Save anyway?") and a
    // No saves nothing either. Otherwise writes `accessFile` (after an
    // Incomplete load the original is kept as BACnet_Master_Access.xml.bak
    // first). Throws tessivor::Error when a file cannot be read or written;
    // nothing is written then.
    OkResult ok(const std::filesystem::path& accessFile, Dialogs& dialogs);

private:
    bool keepOriginal_ = false;
};

// The first saved cell (rows up to each table's first row not in use, every
// stored attribute) that a project file cannot hold, or nothing.
std::optional<Refusal> checkStorable(const AccessTables& tables);
// Every such cell.
Problems storableProblems(const AccessTables& tables);

} // namespace tessivor::bacnet
