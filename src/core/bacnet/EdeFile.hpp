#pragma once
// Reading EDE files (BACnet Engineering Data Exchange): semicolon-separated
// text, one line per object of a BACnet device.
#include "bacnet/BacnetCatalogue.hpp"
#include "common/Result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::bacnet {

// One accepted object line of an EDE file.
struct TBACnet_Var {
    std::string keyName;     // field 1
    int deviceInstance = -1; // field 2, -1 when not a number
    std::string objectName;  // field 3
    int objectType = -1;     // field 4: BACnet object type number
    int objectInstance = -1; // field 5
    std::string description; // field 6
    std::string presentValueDefault;
    std::string minPresentValue;
    std::string maxPresentValue;
    bool settable = false;    // field 10 is "Y" (any case)
    bool supportsCov = false; // field 11 is "Y" (any case)
    std::string highLimit;
    std::string lowLimit;
    std::string stateTextReference;
    std::string unitCode;
    std::string vendorSpecificAddress; // the rest of the line after field 15
    // Marks of the import window.
    bool importMark = true;
    bool readMark = true;
    bool writeMark = false;
};

// The accepted object type of a BACnet object type number (a row of
// BacnetCatalogue.hpp), or nothing for types the import drops (Device,
// File, Program, ...).
const ObjectTypeInfo* edeObjectType(int number);
// What an accepted object type becomes in a rule: its name (the Object
// Type), the data type of its Present Value (the Data Type of a write rule)
// and its size (NByte); empty texts and 0 for other numbers.
std::string Get_ObjType_EDE(int number);
std::string Get_DataType_EDE(int number);
int Get_NumByte_EDE(int number);

// What reading an EDE file gave: the load result (Loaded, possibly
// without entries; Failed with message 4825 for a file of fewer than seven
// lines, 4824 for one with neither a "#mandatory" line nor the column-title
// line, the line of an object whose name or description a project file
// cannot hold, or the read error naming the file) and the accepted entries.
struct EdeLoad : LoadResult {
    // First data line (lines counted from 0); -1 when there is none.
    int dataStart = -1;
    std::vector<TBACnet_Var> entries;
};

// Decodes an EDE file's bytes to UTF-8: UTF-8 when they are valid UTF-8
// (with or without a byte-order mark), UTF-16 by its byte-order mark,
// Windows-1252 otherwise.
std::string decodeEdeText(std::string_view bytes);

// Splits one object line into an entry (the marks at their defaults: import
// and read set, write when settable). Fields missing from a short line are
// empty; numbers that are not decimal integers are -1.
TBACnet_Var parseEdeLine(std::string_view line);

// Where the object lines begin: line 8 when line 6 is the "#" + "mandatory"
// line; otherwise two lines after the last such line; for files without
// one, the line after the column titles (first field "keyname" or
// "# keyname", any case, blanks ignored). Nothing when the file has none
// of these.
std::optional<int> findEdeDataStart(const std::vector<std::string_view>& lines);

// Reads EDE text that is already UTF-8. The name and the description of an
// accepted object go into the rules' mnemonics, so an object whose name or
// description holds a character XML 1.0 does not allow (a control
// character, invalid UTF-8) refuses the whole file (Failed, no
// entries) rather than have a project file written that strict XML readers
// refuse.
EdeLoad parseEdeText(std::string_view text);
// Reads an EDE file (Load_EDE_File): the accepted object lines in file
// order. Never throws for a bad file: one that cannot be read is Failed
// with a message naming the file and the reason.
EdeLoad Load_EDE_File(const std::filesystem::path& file);

inline constexpr int kMsgEdeNoData = 4824;
inline constexpr int kMsgEdeTooShort = 4825;
// The text telling the user why a file gave no list (the message row's
// current text; the read error as it stands; empty when loaded).
std::string edeLoadMessage(const EdeLoad& load);

} // namespace tessivor::bacnet
