#pragma once
// The checks the access editor's OK runs before it writes
// BACnet_Master_Access.xml, and the byte-count hint of the read table.
#include "bacnet/BACnetAccess.hpp"
#include "bacnet/BacnetCatalogue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {
class Dialogs;
}

namespace tessivor::bacnet {

// Object types are numbered by ObjectTypeCode (BacnetCatalogue.hpp): the
// checks' own numbering, proprietary object types 128 to 1023 being their
// own code.

// The object type code of an Object Type cell (trimmed, compared without
// regard to case), or nothing when the table does not accept it.
std::optional<int> Check_Object_Type(std::string_view text, Table table);

enum class PropertyResult { Refused, PresentValue, Accepted };
// Whether a Property cell is accepted for the table and object type code;
// "Present Value (85)" gives PresentValue, which the data type check uses.
PropertyResult Check_Property(std::string_view text, Table table, int objectTypeCode);

// Data type of a write row: any type for a row that is not a present-value
// row, else the one type that fits the object type code.
bool Check_Data_Type(std::string_view text, int objectTypeCode, PropertyResult property);
// The data type name message 4758 expects, or nothing when there is none
// (the row then gets message 4752).
std::optional<std::string> Aspected_Data_Type_Value(int objectTypeCode, PropertyResult property);

// Largest NByte of a write row for its Data Type cell.
int Check_Num_Byte_Max(std::string_view dataType);

// Text forms.
// Four decimal numbers 0 to 255 separated by dots, nothing else (the text
// is trimmed first).
bool isIpv4Address(std::string_view text);
// a.b.c.d:port with a to d 0 to 255 and port 0 to 65535, blanks around
// each part ignored.
bool isAddressWithPort(std::string_view text);

// The destination address of row `row` for an "M1" .. "M8" length:
// exactly `byteCount` values 0 to 255 separated by commas. Returns the
// refusal of its Destination_Address cell, or nothing when the list is
// right. An empty list has too few bytes.
std::optional<Refusal> Check_Dest_Add(std::string_view address, int byteCount, Table table, int row);

// A refused cell is a Refusal: the message row, the table's list element
// (BACnet_Read, BACnet_Write), the row, the attribute of the refused cell
// and the text shown, "Error in Read, row " or "Error in Write, row " + row
// + message text (+ the expected type or the NByte limit where the message
// names one).

// Every problem of one row (in use or not; whether it is enabled is the
// caller's business), in the order the checks run: the rules above, then
// what the image would carry otherwise than the row shows (an instance
// above 4194303, a proprietary property above 65535, an empty Position or
// Start Bit) and a value running past the end of the data area.
Problems accessRowProblems(const AccessTables& tables, Table table, int row);

// Every problem of the read table then the write table, row by row up to
// each table's first row not in use: an Enable cell the window shows
// otherwise than the converter reads it (anything but "Y" or "N"), then
// the problems of each enabled row.
Problems accessTableProblems(const AccessTables& tables);
// The first error of accessTableProblems, or nothing.
std::optional<Refusal> checkAccessTables(const AccessTables& tables);

// The OK check of the editor: shows the first refusal as an error and
// returns false, or returns true when every enabled row passes.
bool Controllo_dati(const AccessTables& tables, Dialogs& dialogs);

// Number of bytes the value of a read property takes, as a hint text ("4",
// "1", ...), for an accepted Object Type and Property; empty when there is
// no hint (refused cells, proprietary numbers).
std::string readByteCountHint(std::string_view objectType, std::string_view property);
// The hint of the read table's row (shown over its NByte cell).
std::string Str_Hint_Read(const grid::TextGrid& readGrid, int row);

// Message rows of the checks.
inline constexpr int kMsgReadPrefix = 4737;
inline constexpr int kMsgWritePrefix = 4746;

} // namespace tessivor::bacnet
