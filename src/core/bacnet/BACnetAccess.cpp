#include "bacnet/BACnetAccess.hpp"

#include "common/AtomicFile.hpp"
#include "common/Dialogs.hpp"
#include "common/Error.hpp"
#include "common/Identity.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "grid/GridOps.hpp"
#include "lang/StringTable.hpp"

#include <pugixml.hpp>

namespace tessivor::bacnet {

namespace fs = std::filesystem;
using grid::Column;
using grid::ColumnKind;

const std::vector<std::string> kReadObjectTypes = {
    "Accumulator",       "Multi-State Input", "Multi-State Output",     "Multi-State Value", "Analog Input",
    "Analog Output",     "Analog Value",      "Binary Input",           "Binary Output",     "Binary Value",
    "Integer Value",     "Large Analog Value", "Positive Integer Value", "Life Safety Point", "Life Safety Zone",
};

const std::vector<std::string> kWriteObjectTypes = {
    "Multi-State Output", "Multi-State Value", "Analog Output",       "Analog Value",           "Binary Output",
    "Binary Value",       "Integer Value",     "Large Analog Value",  "Positive Integer Value",
};

const std::vector<std::string> kReadProperties = {
    "Present Value (85)", "Object Identifier (75)", "Units (117)",        "Scale (187)",      "PreScale (185)",
    "Polarity (84)",      "Event State (36)",       "Status Flags (111)", "Object Type (79)", "Number of States (74)",
};

const std::vector<std::string> kWriteProperties = {"Present Value (85)"};

const std::vector<std::string> kDataTypes = {
    "Null",   "Boolean",      "Unsigned Int",     "Signed Int", "Real", "Double", "Octet String",
    "Character String", "Bit String", "Enumerated", "Date", "Time", "Object ID",
};

const std::vector<std::string> kDestLengths = {"1", "2", "6", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};

namespace {
std::vector<std::string> numberItems(int last) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(last) + 1);
    for (int i = 0; i <= last; ++i) items.push_back(std::to_string(i));
    return items;
}
} // namespace

const std::vector<std::string>& positionItems() {
    static const std::vector<std::string> items = numberItems(kDataAreaSize - 1);
    return items;
}

const std::vector<std::string>& startBitItems() {
    static const std::vector<std::string> items = numberItems(7);
    return items;
}

const AccessColumns& columnsOf(Table table) {
    using namespace readcol;
    static const AccessColumns readColumns{
        Enable, Device, ObjectType, -1, Instance, Property, -1, NumByte, EnDest, DNet, DLen, DAdd, -1, -1,
        PollTime, MaxErr, Position, StartBit, Mnemonic};
    static const AccessColumns writeColumns{
        writecol::Enable,   writecol::Device,   writecol::ObjectType, writecol::DataType, writecol::Instance,
        writecol::Property, writecol::Priority, writecol::NumByte,    writecol::EnDest,   writecol::DNet,
        writecol::DLen,     writecol::DAdd,     writecol::Change,     writecol::Timer,    writecol::PollTime,
        writecol::MaxErr,   writecol::Position, writecol::StartBit,   writecol::Mnemonic};
    return table == Table::Read ? readColumns : writeColumns;
}

const std::vector<AttributeColumn>& attributesOf(Table table) {
    static const std::vector<AttributeColumn> readAttributes = {
        {"Enable", readcol::Enable},
        {"IP_Address_Slave_ID", readcol::Device},
        {"Object_Type", readcol::ObjectType},
        {"Instance", readcol::Instance},
        {"Property", readcol::Property},
        {"NumByte", readcol::NumByte},
        {"Enable_Destination", readcol::EnDest},
        {"Destination_Network", readcol::DNet},
        {"Destination_Length", readcol::DLen},
        {"Destination_Address", readcol::DAdd},
        {"PollTime", readcol::PollTime},
        {"MaxError", readcol::MaxErr},
        {"Position", readcol::Position},
        {"StartBit", readcol::StartBit},
        {"Mnemonic", readcol::Mnemonic},
    };
    static const std::vector<AttributeColumn> writeAttributes = {
        {"Enable", writecol::Enable},
        {"IP_Address_Slave_ID", writecol::Device},
        {"Object_Type", writecol::ObjectType},
        {"Data_Type", writecol::DataType},
        {"Instance", writecol::Instance},
        {"Property", writecol::Property},
        {"Priority", writecol::Priority},
        {"NumByte", writecol::NumByte},
        {"Enable_Destination", writecol::EnDest},
        {"Destination_Network", writecol::DNet},
        {"Destination_Length", writecol::DLen},
        {"Destination_Address", writecol::DAdd},
        {"OnChange", writecol::Change},
        {"OnTimer", writecol::Timer},
        {"PollTime", writecol::PollTime},
        {"MaxError", writecol::MaxErr},
        {"Position", writecol::Position},
        {"StartBit", writecol::StartBit},
        {"Mnemonic", writecol::Mnemonic},
    };
    return table == Table::Read ? readAttributes : writeAttributes;
}

int deviceHeaderRow(Table table, int masterType) {
    if (masterType == kMasterIp) return table == Table::Read ? 4709 : 4721;
    if (masterType == kMasterMstp) return table == Table::Read ? 4710 : 4722;
    return -1;
}

namespace {
Column col(const char* key, ColumnKind kind, int header, std::vector<std::string> items = {}) {
    Column c;
    c.key = key;
    c.kind = kind;
    c.headerRow = header;
    c.items = std::move(items);
    return c;
}

Column gap() {
    Column c;
    c.visible = false;
    return c;
}

std::vector<Column> readColumns(int masterType) {
    Column device = col("IP_Address_Slave_ID", ColumnKind::Text, deviceHeaderRow(Table::Read, masterType));
    device.visible = deviceColumnShown(masterType);
    return {
        col("", ColumnKind::RowNumber, 4708),
        col("Enable", ColumnKind::CheckBox, 4790),
        device,
        col("Object_Type", ColumnKind::EditableDropDown, 4711, kReadObjectTypes),
        col("Instance", ColumnKind::Text, 4712),
        col("Property", ColumnKind::EditableDropDown, 4713, kReadProperties),
        col("NumByte", ColumnKind::Text, 4714),
        col("Enable_Destination", ColumnKind::CheckBox, 4762),
        col("Destination_Network", ColumnKind::Text, 4763),
        col("Destination_Length", ColumnKind::DropDown, 4764, kDestLengths),
        col("Destination_Address", ColumnKind::Text, 4765),
        col("PollTime", ColumnKind::Text, 4715),
        col("MaxError", ColumnKind::Text, 4716),
        col("Position", ColumnKind::DropDown, 4717, positionItems()),
        col("StartBit", ColumnKind::DropDown, 4718, startBitItems()),
        gap(),
        gap(),
        col("Mnemonic", ColumnKind::Text, 4719),
    };
}

std::vector<Column> writeColumns(int masterType) {
    Column device = col("IP_Address_Slave_ID", ColumnKind::Text, deviceHeaderRow(Table::Write, masterType));
    device.visible = deviceColumnShown(masterType);
    return {
        col("", ColumnKind::RowNumber, 4720),
        col("Enable", ColumnKind::CheckBox, 4791),
        device,
        col("Object_Type", ColumnKind::EditableDropDown, 4723, kWriteObjectTypes),
        col("Data_Type", ColumnKind::DropDown, 4724, kDataTypes),
        col("Instance", ColumnKind::Text, 4725),
        col("Property", ColumnKind::EditableDropDown, 4726, kWriteProperties),
        col("Priority", ColumnKind::Text, 4727),
        col("NumByte", ColumnKind::Text, 4728),
        col("Enable_Destination", ColumnKind::CheckBox, 4766),
        col("Destination_Network", ColumnKind::Text, 4767),
        col("Destination_Length", ColumnKind::DropDown, 4768, kDestLengths),
        col("Destination_Address", ColumnKind::Text, 4769),
        col("OnChange", ColumnKind::CheckBox, 4729),
        col("OnTimer", ColumnKind::CheckBox, 4730),
        col("PollTime", ColumnKind::Text, 4731),
        col("MaxError", ColumnKind::Text, 4732),
        col("Position", ColumnKind::DropDown, 4733, positionItems()),
        col("StartBit", ColumnKind::DropDown, 4734, startBitItems()),
        gap(),
        gap(),
        col("Mnemonic", ColumnKind::Text, 4735),
    };
}

void clearAccessGrid(grid::TextGrid& g) {
    g.clearData();
    for (int r = 1; r < g.rowCount(); ++r) g.set(r, columnsOf(Table::Read).enable, "Y");
}
} // namespace

grid::TextGrid makeAccessGrid(Table table, int masterType) {
    grid::TextGrid g(kGridRows, table == Table::Read ? readColumns(masterType) : writeColumns(masterType));
    clearAccessGrid(g);
    return g;
}

bool isRuleEnabled(std::string_view enableCell) { return toUpperAscii(trimView(enableCell)) != "N"; }

AccessTables::AccessTables(int masterType)
    : masterType_(masterType), read_(makeAccessGrid(Table::Read, masterType)),
      write_(makeAccessGrid(Table::Write, masterType)) {}

bool AccessTables::rowInUse(Table t, int row) const {
    const AccessColumns& c = columnsOf(t);
    const int key = deviceColumnShown(masterType_) ? c.device : c.objectType;
    return !trimView(grid(t).at(row, key)).empty();
}

int AccessTables::tableLength(Table t) const {
    int n = 0;
    while (n < kDataRows && rowInUse(t, n + 1)) ++n;
    return n;
}

void AccessTables::clear() {
    clearAccessGrid(read_);
    clearAccessGrid(write_);
}

void insertAccessRow(grid::TextGrid& g, int row) { grid::Grid_Insert_Row(g, row, true); }

bool deleteAccessRow(grid::TextGrid& g, int row, Dialogs& dialogs) {
    if (!dialogs.askYesNo(lang::Msg(4736) + std::to_string(row))) return false;
    grid::Grid_Delete_Row(g, row);
    g.set(g.rowCount() - 1, columnsOf(Table::Read).enable, "Y");
    return true;
}

// ---------------------------------------------------------------------

MasterTypeRead readMasterType(const fs::path& fileParGen) {
    MasterTypeRead result;
    std::error_code ec;
    if (fileParGen.empty() || !fs::exists(fileParGen, ec)) return result;
    pugi::xml_document doc;
    try {
        loadXmlFile(doc, fileParGen);
    } catch (const Error& e) {
        result.error = e.what();
        return result;
    }
    const std::optional<std::string> text = childText(rootElement(doc), "BACnet_Master_Type");
    if (!text) return result;
    result.found = true;
    result.type = readInt(*text, kMasterIp);
    return result;
}

int loadMasterType(const fs::path& fileParGen, Dialogs& dialogs) {
    const MasterTypeRead read = readMasterType(fileParGen);
    if (!read.error.empty())
        dialogs.error(read.error);
    else if (!read.found)
        dialogs.error(lang::Msg(kMsgSelectBacnetType));
    return read.type;
}

// ---------------------------------------------------------------------

namespace {
// Fallback of an attribute the row element does not carry.
const char* fallbackOf(const char* attribute) {
    const std::string_view a = attribute;
    if (a == "Enable") return "Y";
    if (a == "Enable_Destination" || a == "OnChange" || a == "OnTimer") return "N";
    return "";
}

const char* tableElement(Table t) { return t == Table::Read ? "BACnet_Read" : "BACnet_Write"; }

// Fills one table from its list element; returns false (with the error
// set) when the element is missing or holds more rows than the table.
bool loadTable(const fs::path& file, pugi::xml_node root, Table t, AccessTables& tables, AccessLoad& load) {
    const char* name = tableElement(t);
    const pugi::xml_node list = root.child(name);
    int& filled = t == Table::Read ? load.readRows : load.writeRows;
    if (!list) {
        load.error = "\"" + file.string() + "\": the element \"" + name + "\" is missing.";
        return false;
    }
    grid::TextGrid& g = tables.grid(t);
    for (pugi::xml_node row = list.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        if (filled == kDataRows) {
            load.error = "\"" + file.string() + "\": \"" + name + "\" holds more than " +
                         std::to_string(kDataRows) + " rows; only the first " + std::to_string(kDataRows) +
                         " were loaded.";
            return false;
        }
        ++filled;
        for (const AttributeColumn& ac : attributesOf(t)) {
            const pugi::xml_attribute a = row.attribute(ac.attribute);
            g.set(filled, ac.column, a ? a.value() : fallbackOf(ac.attribute));
        }
    }
    return true;
}
} // namespace

AccessLoad loadAccessFile(const fs::path& file, AccessTables& tables) {
    AccessLoad load;
    tables.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return load;
    load.fileExists = true;
    pugi::xml_document doc;
    try {
        loadXmlFile(doc, file);
    } catch (const Error& e) {
        load.complete = false;
        load.error = e.what();
        return load;
    }
    const pugi::xml_node root = rootElement(doc);
    load.complete = loadTable(file, root, Table::Read, tables, load) &&
                    loadTable(file, root, Table::Write, tables, load);
    return load;
}

std::string accessFileXml(const AccessTables& tables) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("BACnet_Master_Access");
    doc.append_child(pugi::node_comment).set_value(std::string(SW_Version_Comment).c_str());
    for (Table t : {Table::Read, Table::Write}) {
        pugi::xml_node list = root.append_child(tableElement(t));
        const grid::TextGrid& g = tables.grid(t);
        const int rows = tables.tableLength(t);
        for (int r = 1; r <= rows; ++r) {
            pugi::xml_node row = list.append_child("row");
            for (const AttributeColumn& ac : attributesOf(t))
                row.append_attribute(ac.attribute).set_value(g.at(r, ac.column).c_str());
        }
    }
    return xmlToString(doc);
}

AccessSave saveAccessFile(const fs::path& file, const AccessTables& tables, AccessLoad& load) {
    AccessSave save;
    std::error_code ec;
    if (!load.complete && fs::exists(file, ec)) {
        save.backupFile = file;
        save.backupFile += ".bak";
        copyFileAtomic(file, save.backupFile);
        save.backupKept = true;
    }
    writeFileAtomic(file, accessFileXml(tables));
    load.complete = true;
    load.error.clear();
    return save;
}

std::string backupKeptMessage(const AccessSave& save) {
    if (!save.backupKept) return {};
    return lang::Msg(kMsgBackupKept) + "\"" + save.backupFile.string() + "\"";
}

} // namespace tessivor::bacnet
