#pragma once
// The EDE import: what the import window decides (its list, marks and
// device address) and how the chosen objects become rules of the access
// tables.
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/EdeFile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::bacnet {

// Columns of the import window's grid (ACG).
namespace edecol {
inline constexpr int Import = 1, Read = 2, Write = 3, Name = 4, ObjectType = 5, Instance = 6, Description = 7,
                     Commandable = 8, Count = 9;
}

inline constexpr int kMsgErrorLine = 4813;
inline constexpr int kMsgOnlyRead = 4814;
inline constexpr int kMsgImportIpAddress = 4816;
inline constexpr int kMsgImportSlaveId = 4817;
inline constexpr int kMsgLeftOutRead = 4826;
inline constexpr int kMsgLeftOutWrite = 4827;

// The import window's grid (Show_Data_in_Grid): one row per entry (one
// empty row when there is none), check boxes "Y"/"N" from the marks.
grid::TextGrid Show_Data_in_Grid(const std::vector<TBACnet_Var>& entries);

// A click on a check box of grid row `row` (entry row - 1) that would set
// it to `checked`. A Write box of an entry that is not settable refuses
// with "Error line " + row + "!! The Variable is only in read" and stays
// "N"; any other box sets its mark. Returns the state the box shows
// afterwards. Clicks outside the Import, Read and Write columns change
// nothing.
bool ACGCheckBoxClick(std::vector<TBACnet_Var>& entries, int row, int col, bool checked, Dialogs& dialogs);

// Select All / Unselect All: the import mark of every entry.
void setAllImportMarks(std::vector<TBACnet_Var>& entries, bool mark);

// Rows of the import window's Select All and Unselect All captions and of
// the file filter of the EDE file dialog.
inline constexpr int kSelectAllCaption = 6340;
inline constexpr int kUnselectAllCaption = 6341;
inline constexpr int kEdeFileFilter = 6342;

// What the import window holds between two showings (List_EDE_Var and its
// grid ACG), kept in step: every change of a mark goes through here and
// updates the entry and its check box together.
class EdeImportList {
public:
    EdeImportList();

    // FormShow: empties the list and fills it from `file` (Load_EDE_File,
    // Show_Data_in_Grid). A file that cannot be read leaves the list empty
    // (one empty grid row); the result says why.
    EdeLoad load(const std::filesystem::path& file);
    // Empties the list (one empty grid row).
    void clear();
    // Shows `entries` in place of a file's (objects read from a device).
    void setEntries(std::vector<TBACnet_Var> entries);

    const std::vector<TBACnet_Var>& entries() const { return entries_; }
    grid::TextGrid& grid() { return grid_; }
    const grid::TextGrid& grid() const { return grid_; }

    // A click on a check box of grid row `row` asking for `checked`
    // (ACGCheckBoxClick): the mark and the cell take the state the box
    // shows afterwards, which is returned.
    bool click(int row, int col, bool checked, Dialogs& dialogs);
    // Select All / Unselect All: every import mark and Import box.
    void setAllImport(bool mark);
    // Whether a mark differs from what the file gave.
    bool marksChanged() const { return grid_.cells() != loaded_; }

private:
    std::vector<TBACnet_Var> entries_;
    grid::TextGrid grid_;
    std::vector<std::string> loaded_;
};

// The device address of the import window's OK: an IPv4 address for
// BACnet/IP (else message 4816), an integer 0 to 254 for MS/TP (else
// 4817), anything for other master types, after the text check below. The
// refusal (message row and text), or nothing.
std::optional<Refusal> checkImportDeviceAddress(std::string_view text, int masterType);
// The device address goes into every imported rule, whatever the master
// type: one holding a character a project file cannot hold (a control
// character, invalid UTF-8) is refused; nothing when it can be stored.
std::optional<Refusal> checkImportDeviceText(std::string_view text);
// The OK of the import window: shows the refusal and returns false, or true.
bool importWindowOk(std::string_view deviceAddress, int masterType, Dialogs& dialogs);

// Where the next imported rule of a table goes.
struct ImportStart {
    int firstFreeRow;           // first row not in use (kDataRows + 1 when none)
    std::int64_t firstFreeByte; // largest Position + NByte over the rows in use (0 when none)
};
ImportStart importStart(const AccessTables& tables, Table table);

struct EdeImportResult {
    int readAdded = 0;
    int writeAdded = 0;
    // Rules chosen but not imported because their table had no free row
    // left or their bytes would pass the end of the data area.
    int readLeftOut = 0;
    int writeLeftOut = 0;
};

// Appends one read rule per entry with the import and read marks and one
// write rule per entry with the import and write marks, in entry order,
// from each table's first free row and first free byte on. Rules take only
// rows not in use: rows in use further down (below an inserted empty row)
// are stepped over, never overwritten. A rule fits while its table has
// such a row left and Position + NByte <= 1440; the first rule that does
// not fit ends the import into its table.
EdeImportResult importEdeEntries(AccessTables& tables, const std::vector<TBACnet_Var>& entries,
                                 const std::string& deviceAddress);

// The text telling the user how many rules were left out; empty when none.
std::string leftOutMessage(const EdeImportResult& result);

inline constexpr int kMsgRulesAdded = 7440;

// What the access editor tells the user after an import's OK: how many read
// and write rules were added (message 7440), then, on a line of its own,
// leftOutMessage when some were left out, which makes it a warning.
struct ImportReport {
    std::string text;
    bool warning = false;
};
ImportReport importReport(const EdeImportResult& result);

} // namespace tessivor::bacnet
