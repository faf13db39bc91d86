/*
 * Builds the read and write grids of the BACnet access editor and moves them to and from the
 * access XML file. Each grid column is tied to one row attribute through attributesOf, and loading
 * and saving both walk that list, so it decides which cells are stored and in what order. Column
 * numbers come from readcol and writecol, and readColumns and writeColumns must place their Column
 * entries at exactly those indices. Loading clears both tables first, then fills the read table
 * and then the write table. It stops at the first failure, keeps the rows filled so far and
 * records where it stopped in the LoadResult. Saving writes only the leading run of rows in use,
 * and both lists are always written so the file can be loaded again.
 */
#include "bacnet/BACnetAccess.hpp"

#include "bacnet/BacnetCatalogue.hpp"

#include "common/AtomicFile.hpp"
#include "common/Dialogs.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Identity.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "lang/StringTable.hpp"
#include "params/MasterType.hpp"

#include <pugixml.hpp>

namespace tessivor::bacnet {

namespace fs = std::filesystem;
using grid::Column;
using grid::ColumnKind;

namespace {
// Collects text(r) for each row r that pick accepts, keeping the catalogue's order, and copies it
// into an owned string because text may return a view or a C string.
template <class Rows, class Pick, class Text>
std::vector<std::string> itemsOf(const Rows& rows, Pick pick, Text text) {
    std::vector<std::string> items;
    for (const auto& r : rows)
        if (pick(r)) items.push_back(std::string(text(r)));
    return items;
}
constexpr auto kAll = [](const auto&) { return true; };
constexpr auto kName = [](const auto& r) { return r.name; };
} // namespace

// These lists are built during static initialisation from the catalogue functions, so they are
// filled before any grid is made from them.
const std::vector<std::string> kReadObjectTypes = itemsOf(objectTypes(), kAll, kName);
const std::vector<std::string> kWriteObjectTypes = itemsOf(
    objectTypes(), [](const ObjectTypeInfo& t) { return t.valueWritable; }, kName);
const std::vector<std::string> kReadProperties =
    itemsOf(properties(), kAll, [](const PropertyInfo& p) { return listText(p); });
const std::vector<std::string> kWriteProperties = itemsOf(
    properties(), [](const PropertyInfo& p) { return p.writable; }, [](const PropertyInfo& p) { return listText(p); });
const std::vector<std::string> kDataTypes = itemsOf(dataTypes(), kAll, kName);

const std::vector<std::string> kDestLengths = {"1", "2", "6", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};

namespace {
// Gives last + 1 strings, "0" through last; for example, numberItems(7) gives the eight items "0"
// to "7".
std::vector<std::string> numberItems(int last) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(last) + 1);
    for (int i = 0; i <= last; ++i) items.push_back(std::to_string(i));
    return items;
}
} // namespace

const std::vector<std::string>& positionItems() {
    // A function-local static, so it is built once on first use; the items run up to kDataAreaSize
    // - 1, the last valid Position.
    static const std::vector<std::string> items = numberItems(kDataAreaSize - 1);
    return items;
}

const std::vector<std::string>& startBitItems() {
    static const std::vector<std::string> items = numberItems(7);
    return items;
}

// Fields follow the declaration order of AccessColumns; the read table has no data type, priority,
// change or timer column, so those fields are -1.
const AccessColumns& columnsOf(Table table) {
    using namespace readcol;
    static const AccessColumns readColumns{Enable,   Device, ObjectType, -1,       Instance, Property, -1,
                                           NumByte,  EnDest, DNet,       DLen,     DAdd,     -1,       -1,
                                           PollTime, MaxErr, Position,   StartBit, Mnemonic};
    static const AccessColumns writeColumns{
        writecol::Enable,   writecol::Device,   writecol::ObjectType, writecol::DataType, writecol::Instance,
        writecol::Property, writecol::Priority, writecol::NumByte,    writecol::EnDest,   writecol::DNet,
        writecol::DLen,     writecol::DAdd,     writecol::Change,     writecol::Timer,    writecol::PollTime,
        writecol::MaxErr,   writecol::Position, writecol::StartBit,   writecol::Mnemonic};
    return table == Table::Read ? readColumns : writeColumns;
}

// The entry order is the order in which a row element's attributes are written and read back; the
// row-number column and the hidden gaps have no entry, so they are never stored.
const std::vector<AttributeColumn>& attributesOf(Table table) {
    static const std::vector<AttributeColumn> readAttributes = {
        {attr::Enable, readcol::Enable},
        {attr::Device, readcol::Device},
        {attr::ObjectType, readcol::ObjectType},
        {attr::Instance, readcol::Instance},
        {attr::Property, readcol::Property},
        {attr::NumByte, readcol::NumByte},
        {attr::EnDest, readcol::EnDest},
        {attr::DNet, readcol::DNet},
        {attr::DLen, readcol::DLen},
        {attr::DAdd, readcol::DAdd},
        {attr::PollTime, readcol::PollTime},
        {attr::MaxErr, readcol::MaxErr},
        {attr::Position, readcol::Position},
        {attr::StartBit, readcol::StartBit},
        {attr::Mnemonic, readcol::Mnemonic},
    };
    static const std::vector<AttributeColumn> writeAttributes = {
        {attr::Enable, writecol::Enable},
        {attr::Device, writecol::Device},
        {attr::ObjectType, writecol::ObjectType},
        {attr::DataType, writecol::DataType},
        {attr::Instance, writecol::Instance},
        {attr::Property, writecol::Property},
        {attr::Priority, writecol::Priority},
        {attr::NumByte, writecol::NumByte},
        {attr::EnDest, writecol::EnDest},
        {attr::DNet, writecol::DNet},
        {attr::DLen, writecol::DLen},
        {attr::DAdd, writecol::DAdd},
        {attr::Change, writecol::Change},
        {attr::Timer, writecol::Timer},
        {attr::PollTime, writecol::PollTime},
        {attr::MaxErr, writecol::MaxErr},
        {attr::Position, writecol::Position},
        {attr::StartBit, writecol::StartBit},
        {attr::Mnemonic, writecol::Mnemonic},
    };
    return table == Table::Read ? readAttributes : writeAttributes;
}

// Linear search over the table's attribute list; the row-number column 0 and the gap columns have
// no entry and give nullptr.
const char* attributeOf(Table table, int col) {
    for (const AttributeColumn& ac : attributesOf(table))
        if (ac.column == col) return ac.attribute;
    return nullptr;
}

// The returned values are string-table rows for the header text; only the IP and MS/TP master
// types have a device header.
int deviceHeaderRow(Table table, int masterType) {
    if (masterType == kMasterIp) return table == Table::Read ? 4709 : 4721;
    if (masterType == kMasterMstp) return table == Table::Read ? 4710 : 4722;
    return -1;
}

namespace {
// The items are moved into the column, so each column owns its own copy of the drop-down list.
Column col(const char* key, ColumnKind kind, int header, std::vector<std::string> items = {}) {
    Column c;
    c.key = key;
    c.kind = kind;
    c.headerRow = header;
    c.items = std::move(items);
    return c;
}

// A hidden placeholder with no key, so the next column lands on the right column number.
Column gap() {
    Column c;
    c.visible = false;
    return c;
}

// The vector index is the column number, so the 18 entries match readcol: row number 0, Enable 1,
// and so on through StartBit 14, gaps 15 and 16, and Mnemonic 17 (readcol::Count).
std::vector<Column> readColumns(int masterType) {
    Column device = col(attr::Device, ColumnKind::Text, deviceHeaderRow(Table::Read, masterType));
    // For other master types the device column stays in the grid but is hidden, with header row
    // -1, so the later column numbers do not shift.
    device.visible = deviceColumnShown(masterType);
    return {
        col("", ColumnKind::RowNumber, 4708),
        col(attr::Enable, ColumnKind::CheckBox, 4790),
        device,
        col(attr::ObjectType, ColumnKind::EditableDropDown, 4711, kReadObjectTypes),
        col(attr::Instance, ColumnKind::Text, 4712),
        col(attr::Property, ColumnKind::EditableDropDown, 4713, kReadProperties),
        col(attr::NumByte, ColumnKind::Text, 4714),
        col(attr::EnDest, ColumnKind::CheckBox, 4762),
        col(attr::DNet, ColumnKind::Text, 4763),
        col(attr::DLen, ColumnKind::DropDown, 4764, kDestLengths),
        col(attr::DAdd, ColumnKind::Text, 4765),
        col(attr::PollTime, ColumnKind::Text, 4715),
        col(attr::MaxErr, ColumnKind::Text, 4716),
        col(attr::Position, ColumnKind::DropDown, 4717, positionItems()),
        col(attr::StartBit, ColumnKind::DropDown, 4718, startBitItems()),
        gap(),
        gap(),
        col(attr::Mnemonic, ColumnKind::Text, 4719),
    };
}

// The 22 entries follow writecol in the same way: the gaps are columns 19 and 20 and Mnemonic is
// column 21.
std::vector<Column> writeColumns(int masterType) {
    Column device = col(attr::Device, ColumnKind::Text, deviceHeaderRow(Table::Write, masterType));
    device.visible = deviceColumnShown(masterType);
    return {
        col("", ColumnKind::RowNumber, 4720),
        col(attr::Enable, ColumnKind::CheckBox, 4791),
        device,
        col(attr::ObjectType, ColumnKind::EditableDropDown, 4723, kWriteObjectTypes),
        col(attr::DataType, ColumnKind::DropDown, 4724, kDataTypes),
        col(attr::Instance, ColumnKind::Text, 4725),
        col(attr::Property, ColumnKind::EditableDropDown, 4726, kWriteProperties),
        col(attr::Priority, ColumnKind::Text, 4727),
        col(attr::NumByte, ColumnKind::Text, 4728),
        col(attr::EnDest, ColumnKind::CheckBox, 4766),
        col(attr::DNet, ColumnKind::Text, 4767),
        col(attr::DLen, ColumnKind::DropDown, 4768, kDestLengths),
        col(attr::DAdd, ColumnKind::Text, 4769),
        col(attr::Change, ColumnKind::CheckBox, 4729),
        col(attr::Timer, ColumnKind::CheckBox, 4730),
        col(attr::PollTime, ColumnKind::Text, 4731),
        col(attr::MaxErr, ColumnKind::Text, 4732),
        col(attr::Position, ColumnKind::DropDown, 4733, positionItems()),
        col(attr::StartBit, ColumnKind::DropDown, 4734, startBitItems()),
        gap(),
        gap(),
        col(attr::Mnemonic, ColumnKind::Text, 4735),
    };
}

// Empties every cell, then ticks Enable in data rows 1 to rowCount() - 1 and leaves header row 0
// alone; the read table's enable column is used for both grids because Enable is column 1 in each.
void clearAccessGrid(grid::TextGrid& g) {
    g.clearData();
    for (int r = 1; r < g.rowCount(); ++r) g.set(r, columnsOf(Table::Read).enable, grid::kTicked);
}
} // namespace

grid::TextGrid makeAccessGrid(Table table, int masterType) {
    // kGridRows is the 512 data rows plus header row 0.
    grid::TextGrid g(kGridRows, table == Table::Read ? readColumns(masterType) : writeColumns(masterType));
    clearAccessGrid(g);
    return g;
}

// Only "N" turns a rule off; an empty cell, "Y" or any other text counts as enabled.
bool isRuleEnabled(std::string_view enableCell) {
    return !equalsIgnoreCaseAscii(trimView(enableCell), grid::kUnticked);
}

AccessTables::AccessTables(int masterType)
    : masterType_(masterType), read_(makeAccessGrid(Table::Read, masterType)),
      write_(makeAccessGrid(Table::Write, masterType)) {}

// The key column depends on the master type: the device cell when the device column is shown,
// otherwise Object Type, which every master type shows.
bool AccessTables::rowInUse(Table t, int row) const {
    const AccessColumns& c = columnsOf(t);
    const int key = deviceColumnShown(masterType_) ? c.device : c.objectType;
    return !trimView(grid(t).at(row, key)).empty();
}

// Counts from row 1 up to the first unused row; for example, with rows 1 and 2 in use, row 3 blank
// and row 4 filled, the result is 2, and row 4 is neither saved nor checked.
int AccessTables::tableLength(Table t) const {
    int n = 0;
    while (n < kDataRows && rowInUse(t, n + 1)) ++n;
    return n;
}

void AccessTables::clear() {
    clearAccessGrid(read_);
    clearAccessGrid(write_);
}

// ---------------------------------------------------------------------

int loadMasterType(const fs::path& fileParGen, Dialogs& dialogs) {
    // Starts as BACnet/IP, which is the result whenever readMasterType leaves it unchanged; the
    // dialogs only report the problem, and the caller always gets a type back.
    std::int32_t type = kMasterIp;
    const LoadResult read = params::readMasterType(fileParGen, type);
    if (read.status == LoadStatus::Failed)
        dialogs.error(read.message);
    else if (read.status == LoadStatus::Missing)
        dialogs.error(lang::Msg(kMsgSelectBacnetType));
    return type;
}

// ---------------------------------------------------------------------

namespace {
// Fills one table from its list element; throws tessivor::Error (with the
// table and row noted in `load`) when the element is missing or holds more
// rows than the table.
void loadTable(const fs::path& file, pugi::xml_node root, Table t, AccessTables& tables, LoadResult& load) {
    // The table's slot in rowsLoaded is 0 for read and 1 for write, and it counts elements as they
    // are taken in.
    const char* name = tableElement(t);
    const pugi::xml_node list = root.child(name);
    int& filled = load.rowsLoaded[t == Table::Read ? 0 : 1];
    // load.table names this table until it is fully loaded; after a throw it still names the table
    // that stopped the load.
    load.table = name;
    // A missing list element is an error even for an empty table, which is why accessFileXml
    // always writes both lists.
    if (!list) throw Error(lang::say(6429, {quoted(file), name}));
    grid::TextGrid& g = tables.grid(t);
    for (pugi::xml_node row = list.first_child(); row; row = row.next_sibling()) {
        // Comments, text and other non-element children are skipped and do not use up a row.
        if (row.type() != pugi::node_element) continue;
        // Reached only when a 513th row element appears; load.row then holds 513 and the 512 rows
        // already filled stay in the grid.
        if (filled == kDataRows) {
            load.row = filled + 1;
            throw Error(lang::say(6430, {quoted(file), name, std::to_string(kDataRows)}));
        }
        ++filled;
        for (const AttributeColumn& ac : attributesOf(t)) {
            const pugi::xml_attribute a = row.attribute(ac.attribute);
            // Only the listed attributes are read, so unknown attributes are ignored; a missing
            // attribute takes its fallback instead of keeping the cleared cell.
            g.set(filled, ac.column, a ? a.value() : absentAttributeText(ac.attribute));
        }
    }
    load.table.clear();
}
} // namespace

// Enable falls back to ticked, matching an empty grid; the three other check-box attributes fall
// back to unticked.
const char* absentAttributeText(std::string_view attribute) {
    if (attribute == attr::Enable) return grid::kTicked;
    if (attribute == attr::EnDest || attribute == attr::Change || attribute == attr::Timer) return grid::kUnticked;
    return "";
}

LoadResult loadAccessFile(const fs::path& file, AccessTables& tables) {
    LoadResult load;
    load.file = file;
    // The tables are cleared first, so a failed or partial load leaves empty cells rather than the
    // previous project's rules.
    tables.clear();
    try {
        pugi::xml_document doc;
        const LoadResult parsed = openXmlFile(doc, file);
        // A missing file returns before the status is set to Incomplete, so it counts as no
        // failure, with empty tables.
        if (parsed.status == LoadStatus::Missing) return load;
        // Set before parsing so that any throw from here on, or an early exit, is reported as
        // Incomplete.
        load.status = LoadStatus::Incomplete;
        // The parse position is copied into the result before throwing, so the caller can point at
        // the bad spot.
        if (!parsed) {
            load.line = parsed.line;
            load.column = parsed.column;
            throw Error(parsed.message);
        }
        const pugi::xml_node root = rootElement(doc);
        // The read table is loaded before the write table; if the read table fails, the write
        // table stays empty.
        loadTable(file, root, Table::Read, tables, load);
        loadTable(file, root, Table::Write, tables, load);
        load.status = LoadStatus::Loaded;
    } catch (const Error& e) {
        load.status = LoadStatus::Incomplete;
        load.message = e.what();
    }
    return load;
}

std::string accessFileXml(const AccessTables& tables) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(element::Root);
    // Appended to the document, not to the root, so the comment is a sibling that follows the root
    // element.
    doc.append_child(pugi::node_comment).set_value(std::string(SW_Version_Comment).c_str());
    for (Table t : {Table::Read, Table::Write}) {
        pugi::xml_node list = root.append_child(tableElement(t));
        const grid::TextGrid& g = tables.grid(t);
        // Only the leading run of rows in use is written; for an empty table the list element is
        // still written, with no rows.
        const int rows = tables.tableLength(t);
        for (int r = 1; r <= rows; ++r) {
            pugi::xml_node row = list.append_child(element::Row);
            for (const AttributeColumn& ac : attributesOf(t))
                row.append_attribute(ac.attribute).set_value(g.at(r, ac.column).c_str());
        }
    }
    return xmlToString(doc);
}

std::optional<fs::path> saveAccessFile(const fs::path& file, const AccessTables& tables, bool keepOriginal) {
    // The XML is built before the disk is touched.
    const std::string bytes = accessFileXml(tables);
    std::optional<fs::path> backup;
    // The backup is made before the atomic write; if keepBackup throws, the file is not written.
    if (keepOriginal) backup = keepBackup(file);
    writeFileAtomic(file, bytes);
    return backup;
}

} // namespace tessivor::bacnet
