#pragma once
// The BACnet access editor's state and the decisions of its buttons,
// without the window: the window shows `tables`, passes the table of the
// page shown and its selected row, and puts questions and messages through
// Dialogs. The row buttons, the OK flow and the tracking of changes are
// those of every table editor (grid::TableEditor). The command line's
// check, resave and import-ede go through the same class.
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/EdeFile.hpp"
#include "bacnet/EdeImport.hpp"
#include "common/Result.hpp"
#include "grid/TableEditor.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::bacnet {

class AccessEditor : public grid::TableEditor {
public:
    AccessTables tables;

    // Opening the window: reads the master type from `parGenFile`
    // (loadMasterType: message 4757 when the file or the element is
    // missing, the load error when it cannot be read; BACnet/IP then),
    // rebuilds both tables for it and loads `accessFile` (see
    // loadAccessFile). After an Incomplete load the next save keeps the
    // original file first.
    LoadResult show(const std::filesystem::path& accessFile, const std::filesystem::path& parGenFile, Dialogs& dialogs);
    int masterType() const { return tables.masterType(); }

    // Table index 0 is the read table, 1 the write table.
    int tableCount() const override { return 2; }
    grid::TextGrid& table(int t) override { return tables.grid(accessTable(t)); }
    const grid::TextGrid& table(int t) const override { return tables.grid(accessTable(t)); }
    const char* tableElement(int t) const override { return bacnet::tableElement(accessTable(t)); }
    int tableCaptionRow(int t) const override;
    bool rowInUse(int t, int row) const override { return tables.rowInUse(accessTable(t), row); }
    int keyColumn(int t) const override;
    std::vector<int> fileColumns(int t) const override;
    std::string absentCellText(int t, int col) const override;
    bool ticksNewRows() const override { return true; }
    int positionColumn(int t) const override { return columnsOf(accessTable(t)).position; }
    int sizeColumn(int t) const override { return columnsOf(accessTable(t)).numByte; }
    int areaSize() const override { return kDataAreaSize; }
    std::vector<int> patternColumns(int t) const override { return {columnsOf(accessTable(t)).mnemonic}; }

    // Delete Row (message 4736 + row) and Insert Row (a new row has Enable
    // "Y") by table.
    bool deleteRow(Table t, int row, Dialogs& dialogs) { return TableEditor::deleteRow(index(t), row, dialogs); }
    bool insertRow(Table t, int row, Dialogs& dialogs) { return TableEditor::insertRow(index(t), row, dialogs); }
    using TableEditor::deleteRow;
    using TableEditor::insertRow;

    static int index(Table t) { return t == Table::Write ? 1 : 0; }
    static Table accessTable(int t) { return t == 1 ? Table::Write : Table::Read; }

    struct ImportResult {
        std::optional<Refusal> refusal; // the device address, shown in an error box; nothing imported
        EdeImportResult added;
    };
    // Import EDE, after the import window's OK: checks `deviceAddress` for
    // the master type (message 4816 / 4817, shown and returned) and appends
    // the chosen entries to both tables (importEdeEntries). Nothing is
    // saved: OK does that.
    ImportResult importEde(const std::vector<TBACnet_Var>& entries, const std::string& deviceAddress, Dialogs& dialogs);

protected:
    int deleteQuestionRow() const override;
    // Everything OK checks, in order: the saved cells a project file cannot
    // hold, then accessTableProblems (the checks of the rules, what the
    // image would carry otherwise than the tables show).
    Problems tableProblems() const override;
    void write(const std::filesystem::path& file) override;
    int backupMessageRow() const override { return kMsgBackupKept; }
};

// The first saved cell (rows up to each table's first row not in use, every
// stored attribute) that a project file cannot hold, or nothing.
std::optional<Refusal> checkStorable(const AccessTables& tables);
// Every such cell.
Problems storableProblems(const AccessTables& tables);

} // namespace tessivor::bacnet
