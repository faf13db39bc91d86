/*
 * Carries EDE entries into the access editor. Show_Data_in_Grid builds the import window's grid
 * from the entries, and EdeImportList keeps the entries and that grid in step as marks are clicked
 * or set. checkImportDeviceAddress checks the device address typed in the window. importEdeEntries
 * then appends one rule per marked entry to the read table, the write table or both. Each table
 * starts after its rows in use and after the highest byte they already use, and the entries that
 * no longer fit are counted; leftOutMessage reports those counts.
 */
#include "bacnet/EdeImport.hpp"

#include "bacnet/BACnetChecks.hpp"
#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "common/XmlText.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>

namespace tessivor::bacnet {

namespace {
const char* yesNo(bool b) { return b ? grid::kTicked : grid::kUnticked; }

grid::Column column(grid::ColumnKind kind, int header, bool readOnly = false) {
    grid::Column c;
    c.kind = kind;
    c.headerRow = header;
    c.readOnly = readOnly;
    return c;
}

// Writes one imported rule into `row`, all its other cells emptied.
void fillRule(grid::TextGrid& g, Table t, int row, const TBACnet_Var& v, const std::string& device, int position) {
    const AccessColumns& c = columnsOf(t);
    // Clearing first leaves every column not set below empty, whatever the row held before.
    g.clearRow(row);
    g.set(row, c.enable, grid::kTicked);
    g.set(row, c.device, device);
    g.set(row, c.objectType, Get_ObjType_EDE(v.objectType));
    g.set(row, c.instance, std::to_string(v.objectInstance));
    g.set(row, c.property, listText(*propertyByNumber(kPresentValue)));
    g.set(row, c.numByte, std::to_string(Get_NumByte_EDE(v.objectType)));
    g.set(row, c.enDest, grid::kUnticked);
    g.set(row, c.pollTime, "1000");
    g.set(row, c.maxErr, "0");
    g.set(row, c.position, std::to_string(position));
    g.set(row, c.startBit, "0");
    g.set(row, c.mnemonic, v.objectName + " - " + v.description);
    if (t == Table::Write) {
        g.set(row, c.dataType, Get_DataType_EDE(v.objectType));
        g.set(row, c.priority, "0");
        g.set(row, c.change, grid::kUnticked);
        g.set(row, c.timer, grid::kUnticked);
    }
}

// The running allocation of one table during an import.
struct Allocation {
    int nextRow;
    std::int64_t nextByte;
    bool ended = false;
    int added = 0;
    int leftOut = 0;
};
} // namespace

// Row 0 is the header and row r shows entry r-1. One data row is kept even for no entries, so the
// grid is never header-only. The three mark columns are editable, while the four text columns and
// the commandable box are read-only. The header numbers are string-table rows.
grid::TextGrid Show_Data_in_Grid(const std::vector<TBACnet_Var>& entries) {
    using grid::ColumnKind;
    std::vector<grid::Column> columns = {
        column(ColumnKind::RowNumber, 4804),      column(ColumnKind::CheckBox, 4805),
        column(ColumnKind::CheckBox, 4806),       column(ColumnKind::CheckBox, 4807),
        column(ColumnKind::Text, 4808, true),     column(ColumnKind::Text, 4809, true),
        column(ColumnKind::Text, 4810, true),     column(ColumnKind::Text, 4811, true),
        column(ColumnKind::CheckBox, 4812, true),
    };
    const int dataRows = std::max<int>(1, static_cast<int>(entries.size()));
    grid::TextGrid g(dataRows + 1, std::move(columns));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TBACnet_Var& v = entries[i];
        const int r = static_cast<int>(i) + 1;
        g.set(r, edecol::Import, yesNo(v.importMark));
        g.set(r, edecol::Read, yesNo(v.readMark));
        g.set(r, edecol::Write, yesNo(v.writeMark));
        g.set(r, edecol::Name, v.objectName);
        g.set(r, edecol::ObjectType, std::to_string(v.objectType));
        g.set(r, edecol::Instance, std::to_string(v.objectInstance));
        g.set(r, edecol::Description, v.description);
        g.set(r, edecol::Commandable, yesNo(v.settable));
    }
    return g;
}

// Returns what the check box should show. Import and Read return the new mark. Write returns false
// with an error whenever the entry is not settable, unticking included. Commandable returns the
// settable flag, and any other column or a row outside 1 to entries.size() returns false.
bool ACGCheckBoxClick(std::vector<TBACnet_Var>& entries, int row, int col, bool checked, Dialogs& dialogs) {
    if (row < 1 || row > static_cast<int>(entries.size())) return false;
    TBACnet_Var& v = entries[static_cast<std::size_t>(row) - 1];
    switch (col) {
    case edecol::Import: return v.importMark = checked;
    case edecol::Read: return v.readMark = checked;
    case edecol::Write:
        if (!v.settable) {
            dialogs.error(lang::Msg(kMsgErrorLine) + std::to_string(row) + lang::Msg(kMsgOnlyRead));
            return false;
        }
        return v.writeMark = checked;
    case edecol::Commandable: return v.settable;
    default: return false;
    }
}

void setAllImportMarks(std::vector<TBACnet_Var>& entries, bool mark) {
    for (TBACnet_Var& v : entries) v.importMark = mark;
}

// loaded_ is reset to the grid's cells every time the grid is rebuilt: here, in load, clear and
// setEntries.
EdeImportList::EdeImportList() : grid_(Show_Data_in_Grid({})), loaded_(grid_.cells()) {}

EdeLoad EdeImportList::load(const std::filesystem::path& file) {
    EdeLoad result = Load_EDE_File(file);
    // The entries are taken even from a failed load, which always has none, so a failure empties
    // the list.
    entries_ = result.entries;
    grid_ = Show_Data_in_Grid(entries_);
    loaded_ = grid_.cells();
    return result;
}

void EdeImportList::clear() {
    entries_.clear();
    grid_ = Show_Data_in_Grid(entries_);
    loaded_ = grid_.cells();
}

void EdeImportList::setEntries(std::vector<TBACnet_Var> entries) {
    entries_ = std::move(entries);
    grid_ = Show_Data_in_Grid(entries_);
    loaded_ = grid_.cells();
}

bool EdeImportList::click(int row, int col, bool checked, Dialogs& dialogs) {
    if (row < 1 || row > static_cast<int>(entries_.size())) return false;
    // Clicks outside the three mark columns change nothing and return what the grid already shows.
    if (col != edecol::Import && col != edecol::Read && col != edecol::Write) return grid::isTicked(grid_.at(row, col));
    const bool shown = ACGCheckBoxClick(entries_, row, col, checked, dialogs);
    // The cell is rewritten with the returned state, so a refused Write tick shows unticked.
    grid_.set(row, col, yesNo(shown));
    return shown;
}

void EdeImportList::setAllImport(bool mark) {
    setAllImportMarks(entries_, mark);
    for (std::size_t i = 0; i < entries_.size(); ++i) grid_.set(static_cast<int>(i) + 1, edecol::Import, yesNo(mark));
}

std::optional<Refusal> checkImportDeviceText(std::string_view text) {
    const std::optional<std::size_t> at = invalidXmlCharAt(text);
    if (!at) return std::nullopt;
    // The refusal has no message row, list element or row number, only the E_ID_IP attribute. Its
    // text is message 6376 with the offending character described.
    return Refusal{-1, {}, 0, "E_ID_IP", lang::say(6376, {describeInvalidXmlChar(text, *at)})};
}

// The XML check runs first for every master type. IP masters then need a dotted IPv4 address, and
// MS/TP masters need a number from 0 to 254, so "255" or "12a" is refused. Other master types get
// only the XML check.
std::optional<Refusal> checkImportDeviceAddress(std::string_view text, int masterType) {
    if (std::optional<Refusal> refusal = checkImportDeviceText(text)) return refusal;
    const auto refuse = [](int row) { return Refusal{row, {}, 0, "E_ID_IP", lang::Msg(row)}; };
    if (masterType == kMasterIp && !isIpv4Address(text)) return refuse(kMsgImportIpAddress);
    if (masterType == kMasterMstp) {
        const std::optional<std::int32_t> id = parseInt32(text);
        if (!id || *id < 0 || *id > 254) return refuse(kMsgImportSlaveId);
    }
    return std::nullopt;
}

bool importWindowOk(std::string_view deviceAddress, int masterType, Dialogs& dialogs) {
    if (const std::optional<Refusal> refusal = checkImportDeviceAddress(deviceAddress, masterType)) {
        dialogs.error(refusal->text);
        return false;
    }
    return true;
}

ImportStart importStart(const AccessTables& tables, Table t) {
    const AccessColumns& c = columnsOf(t);
    const grid::TextGrid& g = tables.grid(t);
    // The first free byte is the furthest end of any value in use: a row at Position 10 with NByte
    // 4 makes it 14. Rows whose Position or NByte is not a non-negative 32-bit number are ignored.
    ImportStart start{tables.tableLength(t) + 1, 0};
    for (int r = 1; r <= kDataRows; ++r) {
        if (!tables.rowInUse(t, r)) continue;
        const std::optional<std::int32_t> position = parseInt32(g.at(r, c.position));
        const std::optional<std::int32_t> numByte = parseInt32(g.at(r, c.numByte));
        if (position && numByte && *position >= 0 && *numByte >= 0)
            start.firstFreeByte = std::max(start.firstFreeByte, std::int64_t{*position} + *numByte);
    }
    return start;
}

EdeImportResult importEdeEntries(AccessTables& tables, const std::vector<TBACnet_Var>& entries,
                                 const std::string& deviceAddress) {
    auto begin = [&](Table t) {
        const ImportStart s = importStart(tables, t);
        return Allocation{s.firstFreeRow, s.firstFreeByte};
    };
    Allocation read = begin(Table::Read);
    Allocation write = begin(Table::Write);

    auto place = [&](Allocation& a, Table t, const TBACnet_Var& v) {
        const int numByte = Get_NumByte_EDE(v.objectType);
        // Rows in use below a free one (an inserted empty row, a cleared
        // device cell) are stepped over, never overwritten.
        while (a.nextRow <= kDataRows && tables.rowInUse(t, a.nextRow)) ++a.nextRow;
        // Comparing against kDataAreaSize minus the value size means the whole value must fit. A
        // 4-byte value may start exactly 4 bytes before the end, but not 3.
        if (!a.ended && (a.nextRow > kDataRows || a.nextByte > kDataAreaSize - numByte)) a.ended = true;
        if (a.ended) {
            ++a.leftOut;
            return;
        }
        fillRule(tables.grid(t), t, a.nextRow, v, deviceAddress, static_cast<int>(a.nextByte));
        ++a.nextRow;
        a.nextByte += numByte;
        ++a.added;
    };
    for (const TBACnet_Var& v : entries) {
        // Entries not marked for import, or of types without a catalogue row, are skipped. One
        // entry may give both a read rule and a write rule, each placed in its own table with its
        // own byte offset.
        if (!v.importMark || !edeObjectType(v.objectType)) continue;
        if (v.readMark) place(read, Table::Read, v);
        if (v.writeMark) place(write, Table::Write, v);
    }
    return {read.added, write.added, read.leftOut, write.leftOut};
}

std::string leftOutMessage(const EdeImportResult& result) {
    // Returns empty when nothing was left out. Otherwise each count follows its message text, read
    // first.
    if (result.readLeftOut == 0 && result.writeLeftOut == 0) return {};
    return lang::Msg(kMsgLeftOutRead) + std::to_string(result.readLeftOut) + lang::Msg(kMsgLeftOutWrite) +
           std::to_string(result.writeLeftOut);
}

} // namespace tessivor::bacnet
