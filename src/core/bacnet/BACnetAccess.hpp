#pragma once
// The BACnet access rules of a project: the read table and the write table
// of the access editor, and their file BACnet_Master_Access.xml.
#include "common/DataArea.hpp"
#include "common/Result.hpp"
#include "grid/TextGrid.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::bacnet {

// Data rows of each table (rows 1 to 512; row 0 is the header).
inline constexpr int kDataRows = 512;
inline constexpr int kGridRows = kDataRows + 1;

// BACnet master types (BACnet_Master_Type of ParGen.xml).
inline constexpr int kMasterIp = 0;
inline constexpr int kMasterMstp = 1;

enum class Table { Read, Write };

// Column numbers of the read table (grid ACG1). Columns 15 and 16 are
// hidden gaps that are never filled from the file nor stored.
namespace readcol {
inline constexpr int Enable = 1, Device = 2, ObjectType = 3, Instance = 4, Property = 5, NumByte = 6, EnDest = 7,
                     DNet = 8, DLen = 9, DAdd = 10, PollTime = 11, MaxErr = 12, Position = 13, StartBit = 14,
                     Mnemonic = 17, Count = 18;
}
// Column numbers of the write table (grid ACG2). Columns 19 and 20 are
// hidden gaps.
namespace writecol {
inline constexpr int Enable = 1, Device = 2, ObjectType = 3, DataType = 4, Instance = 5, Property = 6, Priority = 7,
                     NumByte = 8, EnDest = 9, DNet = 10, DLen = 11, DAdd = 12, Change = 13, Timer = 14, PollTime = 15,
                     MaxErr = 16, Position = 17, StartBit = 18, Mnemonic = 21, Count = 22;
}

// The columns both tables share, by number in one table; -1 where the
// table has no such column.
struct AccessColumns {
    int enable, device, objectType, dataType, instance, property, priority, numByte, enDest, dNet, dLen, dAdd, change,
        timer, pollTime, maxErr, position, startBit, mnemonic;
};
const AccessColumns& columnsOf(Table table);

// Item lists of the drop-down columns, in the order the lists show them,
// made from the rows of BacnetCatalogue.hpp.
extern const std::vector<std::string> kReadObjectTypes;  // list R
extern const std::vector<std::string> kWriteObjectTypes; // list W
extern const std::vector<std::string> kReadProperties;   // list P
extern const std::vector<std::string> kWriteProperties;  // the one item "Present Value (85)"
extern const std::vector<std::string> kDataTypes;        // list D
extern const std::vector<std::string> kDestLengths;      // "1", "2", "6", "M1" .. "M8"
// "0" to "1439".
const std::vector<std::string>& positionItems();
// "0" to "7".
const std::vector<std::string>& startBitItems();

// Element names of BACnet_Master_Access.xml.
namespace element {
inline constexpr const char* Root = "BACnet_Master_Access";
inline constexpr const char* Read = "BACnet_Read";
inline constexpr const char* Write = "BACnet_Write";
inline constexpr const char* Row = "row";
} // namespace element

// The list element of a table: BACnet_Read or BACnet_Write.
inline const char* tableElement(Table table) { return table == Table::Read ? element::Read : element::Write; }

// Attribute names of a rule's row element; each column of an access grid
// is stored under one.
namespace attr {
inline constexpr const char* Enable = "Enable";
inline constexpr const char* Device = "IP_Address_Slave_ID";
inline constexpr const char* ObjectType = "Object_Type";
inline constexpr const char* DataType = "Data_Type";
inline constexpr const char* Instance = "Instance";
inline constexpr const char* Property = "Property";
inline constexpr const char* Priority = "Priority";
inline constexpr const char* NumByte = "NumByte";
inline constexpr const char* EnDest = "Enable_Destination";
inline constexpr const char* DNet = "Destination_Network";
inline constexpr const char* DLen = "Destination_Length";
inline constexpr const char* DAdd = "Destination_Address";
inline constexpr const char* Change = "OnChange";
inline constexpr const char* Timer = "OnTimer";
inline constexpr const char* PollTime = "PollTime";
inline constexpr const char* MaxErr = "MaxError";
inline constexpr const char* Position = "Position";
inline constexpr const char* StartBit = "StartBit";
inline constexpr const char* Mnemonic = "Mnemonic";
} // namespace attr

// The attributes of a write rule's row element, in the order the editor
// writes them; a read rule carries the same ones less Data_Type,
// Priority, OnChange and OnTimer. The image compiler reads rows of both
// tables through this list.
inline constexpr const char* kRuleAttributes[] = {
    attr::Enable,   attr::Device, attr::ObjectType, attr::DataType, attr::Instance, attr::Property, attr::Priority,
    attr::NumByte,  attr::EnDest, attr::DNet,       attr::DLen,     attr::DAdd,     attr::Change,   attr::Timer,
    attr::PollTime, attr::MaxErr, attr::Position,   attr::StartBit, attr::Mnemonic};

// Attribute names of the file, in the order a row element carries them;
// each entry names its grid column.
struct AttributeColumn {
    const char* attribute;
    int column;
};
const std::vector<AttributeColumn>& attributesOf(Table table);
// The attribute name of column `col` of a table; nullptr for the row
// number and the hidden gaps.
const char* attributeOf(Table table, int col);

// String-table row of the device column's header for a master type, or -1
// when the column is hidden (master types other than 0 and 1).
int deviceHeaderRow(Table table, int masterType);
// Whether the device column (column 2) is shown for a master type.
inline bool deviceColumnShown(int masterType) { return masterType == kMasterIp || masterType == kMasterMstp; }

// An empty table for a master type: 512 data rows, each with Enable "Y"
// and every other cell empty; column kinds, headers, item lists and
// hidden columns set.
grid::TextGrid makeAccessGrid(Table table, int masterType);

// A rule's row is enabled unless its Enable cell reads "N" (trimmed, any
// case): the image compiler leaves out exactly those rows, so every other
// row is checked before it can reach the converter. (The window shows the
// box ticked only for "Y", grid::isTicked; the check refuses the other
// spellings, which the two read differently.)
bool isRuleEnabled(std::string_view enableCell);

// The read and write tables of the access editor for one master type
// (App_BACnet_Type).
class AccessTables {
public:
    explicit AccessTables(int masterType = kMasterIp);

    int masterType() const { return masterType_; }
    grid::TextGrid& grid(Table t) { return t == Table::Read ? read_ : write_; }
    const grid::TextGrid& grid(Table t) const { return t == Table::Read ? read_ : write_; }
    grid::TextGrid& read() { return read_; }
    grid::TextGrid& write() { return write_; }
    const grid::TextGrid& read() const { return read_; }
    const grid::TextGrid& write() const { return write_; }

    // A row is in use when its device cell (master types 0 and 1) or its
    // Object Type (any other master type), trimmed, is not empty.
    bool rowInUse(Table t, int row) const;
    // Number of rows in the table: the leading run of rows in use.
    int tableLength(Table t) const;

    // Every data row back to Enable "Y" and all other cells empty.
    void clear();

private:
    int masterType_;
    grid::TextGrid read_;
    grid::TextGrid write_;
};

// ---------------------------------------------------------------------
// Master type

inline constexpr int kMsgSelectBacnetType = 4757;

// The master type as the editor takes it at opening (readMasterType of
// ParGen.xml): reports a missing file or element with message 4757, and a
// file that cannot be read with its load error, then goes on as BACnet/IP.
int loadMasterType(const std::filesystem::path& fileParGen, Dialogs& dialogs);

// ---------------------------------------------------------------------
// BACnet_Master_Access.xml

// "The BACnet access file could not be read in full. Before it was replaced,
// the original was kept as "
inline constexpr int kMsgBackupKept = 4828;

// Clears both tables and fills them from the file. Attributes that are
// absent give their fallbacks: Enable "Y", Enable_Destination "N",
// OnChange and OnTimer "N", every other cell empty. Never throws for a bad
// or unreadable file:
//   Missing     no file: empty tables, no failure
//   Loaded      both tables in full
//   Incomplete  the file is there but could not be read in full (cannot be
//               looked at or read, not well-formed, a list missing, more
//               rows than a table holds): the rows filled so far stay, the
//               message names the file and what stopped the loading, and
//               the next save keeps the original (see saveAccessFile).
// rowsLoaded counts the read and write rows filled from the file.
LoadResult loadAccessFile(const std::filesystem::path& file, AccessTables& tables);
// The cell a rule's absent attribute gives: Enable "Y"; Enable_Destination,
// OnChange and OnTimer "N"; every other one empty.
const char* absentAttributeText(std::string_view attribute);

// The file's content as the editor writes it: both tables up to their
// first row not in use, every attribute verbatim, no declaration, the
// comment "SW_VERSION = 1.010" after the root.
std::string accessFileXml(const AccessTables& tables);

// Writes the file atomically. With `keepOriginal` (the last load was not
// complete) the file on disk is first kept as BACnet_Master_Access.xml.bak
// (see keepBackup; a failing copy throws and nothing is written). Returns
// where the original was kept, if it was.
std::optional<std::filesystem::path> saveAccessFile(const std::filesystem::path& file, const AccessTables& tables,
                                                    bool keepOriginal);

} // namespace tessivor::bacnet
