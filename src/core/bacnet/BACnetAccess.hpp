#pragma once
// The BACnet access rules of a project: the read table and the write table
// of the access editor, and their file BACnet_Master_Access.xml.
#include "grid/TextGrid.hpp"

#include <filesystem>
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
// Size of each of the converter's two data areas.
inline constexpr int kDataAreaSize = 1440;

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
    int enable, device, objectType, dataType, instance, property, priority, numByte, enDest, dNet, dLen, dAdd,
        change, timer, pollTime, maxErr, position, startBit, mnemonic;
};
const AccessColumns& columnsOf(Table table);

// Item lists of the drop-down columns, in the order the lists show them.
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

// Attribute names of the file, in the order a row element carries them;
// each entry names its grid column.
struct AttributeColumn {
    const char* attribute;
    int column;
};
const std::vector<AttributeColumn>& attributesOf(Table table);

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
// row is checked before it can reach the converter.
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

// Insert Row of the editor: shifts the rows down from `row` (the last row's
// content is lost) and gives the new row Enable "Y".
void insertAccessRow(grid::TextGrid& grid, int row);
// Delete Row of the editor: asks "Are you sure to delete the Row number "
// + row (message 4736) and, on Yes, shifts the rows below up. The emptied
// last row gets Enable "Y" like every other new row. Returns whether the
// row was deleted.
bool deleteAccessRow(grid::TextGrid& grid, int row, Dialogs& dialogs);

// ---------------------------------------------------------------------
// Master type

inline constexpr int kMsgSelectBacnetType = 4757;

struct MasterTypeRead {
    int type = kMasterIp;
    // False when ParGen.xml is missing or has no BACnet_Master_Type: the
    // editor then tells the user (message 4757) and works as BACnet/IP.
    bool found = false;
    // Set when ParGen.xml exists but is not well-formed XML.
    std::string error;
};
// Reads BACnet_Master_Type from a ParGen.xml: the integer text of the
// root's child of that name, 0 when it is not a number.
MasterTypeRead readMasterType(const std::filesystem::path& fileParGen);
// The master type as the editor takes it at opening: reports a missing
// file or element with message 4757, and a file that cannot be read with
// its load error, then goes on as BACnet/IP.
int loadMasterType(const std::filesystem::path& fileParGen, Dialogs& dialogs);

// ---------------------------------------------------------------------
// BACnet_Master_Access.xml

inline constexpr const char* kAccessFileName = "BACnet_Master_Access.xml";
inline constexpr int kMsgBackupKept = 4828;

struct AccessLoad {
    bool fileExists = false;
    // False when the file exists but could not be read in full (not
    // well-formed, an element missing, more rows than a table holds); the
    // next save then keeps the original as BACnet_Master_Access.xml.bak.
    bool complete = true;
    // What stopped the loading, naming the file; empty when complete.
    std::string error;
    // Rows filled from the file.
    int readRows = 0;
    int writeRows = 0;
};

// Clears both tables and fills them from the file (a missing file leaves
// them empty and is not an error). Attributes that are absent give their
// fallbacks: Enable "Y", Enable_Destination "N", OnChange and OnTimer "N",
// every other cell empty. Loading stops at the first error, keeping the
// rows filled so far.
AccessLoad loadAccessFile(const std::filesystem::path& file, AccessTables& tables);

// The file's content as the editor writes it: both tables up to their
// first row not in use, every attribute verbatim, no declaration, the
// comment "SW_VERSION = 1.010" after the root.
std::string accessFileXml(const AccessTables& tables);

struct AccessSave {
    // Set when the original file was kept as a .bak copy before it was
    // replaced (the caller tells the user, message 4828).
    bool backupKept = false;
    std::filesystem::path backupFile;
};

// Writes the file atomically. When `load` says the file was not read in
// full, the file on disk is first copied to BACnet_Master_Access.xml.bak
// (a failing copy throws and nothing is written); after the save the file
// holds what the tables hold, so `load` is marked complete.
AccessSave saveAccessFile(const std::filesystem::path& file, const AccessTables& tables, AccessLoad& load);

// The text telling the user where the original file was kept.
std::string backupKeptMessage(const AccessSave& save);

} // namespace tessivor::bacnet
