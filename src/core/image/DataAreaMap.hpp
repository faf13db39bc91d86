#pragma once
// Who writes and who reads each byte of the converter's two data areas.
//
// BACnet read rules and subscribe topics write into the areas (read rules
// into the input area, subscribe topics into the output area); publish
// topics read the input area and BACnet write rules the output area. Each
// row reaches the area where the image places it: the placement functions
// below are the ones the image compiler stores, so an empty Position is the
// byte 0 the converter gets, not a blank. A value narrower than a byte (a
// binary object's state, a Boolean, Polarity, Status Flags: their widths
// come from bacnet/BacnetCatalogue) takes only its bits from the rule's
// Start Bit on, so two such values in different bits of one byte do not
// meet.
//
// The map is made from the four tables as the editors hold them: the rows a
// save keeps (each table's leading run of filled rows), enabled rules only
// (the compiler leaves disabled ones out). Its findings:
//   error    two writers on one bit, or a row running past byte 1439
//   warning  a reader of bytes no bit of which any row writes
//   note     bytes written no bit of which any row reads
#include "bacnet/BACnetAccess.hpp"
#include "common/DataArea.hpp"
#include "mqtt/TopicFile.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::image {

// ---------------------------------------------------------------------
// Where the image places a row's value: the compiler stores exactly these.

struct RulePlace {
    std::uint16_t position = 0; // Position, 0 when it is not a number
    std::uint8_t numByte = 0;   // NumByte, 0 when it is not a number
    std::uint8_t startBit = 0;  // StartBit, 0 when it is not a number
};
RulePlace rulePlace(std::string_view position, std::string_view numByte, std::string_view startBit);

struct TopicPlace {
    std::uint32_t position = 0; // first byte
    std::uint32_t length = 0;   // bytes
};
// `dimension` is nullptr when the row has no such attribute; a Dimension
// that is not a number, or none, is 4 bytes.
TopicPlace publishPlace(const char* dimension, std::string_view position);
// A template naming bits ("@x16.8@") places the value over the bytes of
// those bits in place of Position and Dimension.
TopicPlace subscribePlace(const char* dimension, std::string_view position, const std::string& tmpl);

// ---------------------------------------------------------------------
// The map

enum class Area { Input, Output };
// The bits of one area.
inline constexpr int kAreaBits = kDataAreaSize * 8;

enum class RowTable { Publish, Subscribe, Read, Write };

// One row of one of the four tables (row: 1-based, as the editors number it).
struct RowRef {
    RowTable table = RowTable::Publish;
    int row = 0;
    auto operator<=>(const RowRef&) const = default;
};
// How the command line names a row: "publish 12", "subscribe 3", "read 7",
// "write 2".
std::string rowName(RowRef row);
// "publish", "subscribe", "read", "write".
const char* tableWord(RowTable table);
// Whether the table's rows write their area (else they read it), and which.
bool writesArea(RowTable table);
Area areaOf(RowTable table);
// "input", "output".
const char* areaWord(Area area);

// One row's value in its area: bits firstBit .. endBit - 1 (byte b holds
// bits 8b to 8b + 7). endBit may lie past the area's end.
struct AreaUse {
    RowRef row;
    std::int64_t firstBit = 0;
    std::int64_t endBit = 0;
    Area area() const { return areaOf(row.table); }
    bool writes() const { return writesArea(row.table); }
    std::int64_t firstByte() const { return firstBit / 8; }
    std::int64_t lastByte() const { return (endBit - 1) / 8; }
};

enum class FindingClass { Error, Warning, Note };
enum class FindingKind {
    Conflict, // error: more than one row writes these bits
    PastEnd,  // error: the row's value runs past byte 1439
    Unwritten, // warning: rows read bytes that no row writes
    Unread,    // note: rows write bytes that no row reads
};
FindingClass classOf(FindingKind kind);
// "error", "warning", "note".
const char* classWord(FindingClass c);

struct AreaFinding {
    FindingKind kind = FindingKind::Conflict;
    Area area = Area::Input;
    // The bits concerned: for PastEnd the row's whole value (beyond the end
    // of the area), else the bits inside the area that the finding is about.
    std::int64_t firstBit = 0;
    std::int64_t endBit = 0;
    std::vector<RowRef> rows; // in table order: publish, subscribe, read, write; by row

    FindingClass findingClass() const { return classOf(kind); }
    std::int64_t firstByte() const { return firstBit / 8; }
    std::int64_t lastByte() const { return (endBit - 1) / 8; }
    // Whether the finding covers whole bytes only.
    bool wholeBytes() const { return firstBit % 8 == 0 && endBit % 8 == 0; }
};

// How a byte is used, for drawing: by any bit of it.
enum class ByteUse : std::uint8_t { Free, Written, Read, WrittenAndRead, Conflict };

struct AreaSummary {
    int written = 0;   // bytes with a bit some row writes
    int read = 0;      // bytes with a bit some row reads
    int conflicts = 0; // bytes with a bit more than one row writes
};

class DataAreaMap {
public:
    DataAreaMap() = default;
    DataAreaMap(const mqtt::TopicTables& topics, const bacnet::AccessTables& access);

    // Every row's value, in table order.
    const std::vector<AreaUse>& uses() const { return uses_; }
    // Errors first, then warnings, then notes; each class by area, then by
    // its first bit.
    const std::vector<AreaFinding>& findings() const { return findings_; }
    bool hasErrors() const;

    ByteUse byteUse(Area area, int byte) const { return bytes_[index(area)][static_cast<std::size_t>(byte)]; }
    AreaSummary summary(Area area) const { return summaries_[index(area)]; }
    // The values that touch a byte of an area, in table order.
    std::vector<AreaUse> usesOfByte(Area area, int byte) const;
    // The value of a row, when it has one inside its table (a row beyond the
    // table's end, a disabled rule or a value of no bytes has none).
    const AreaUse* useOf(RowRef row) const;

private:
    static std::size_t index(Area a) { return a == Area::Input ? 0 : 1; }
    void analyse(Area area);

    std::vector<AreaUse> uses_;
    std::vector<AreaFinding> findings_;
    std::array<std::array<ByteUse, kDataAreaSize>, 2> bytes_{};
    std::array<AreaSummary, 2> summaries_{};
};

// Bits of a rule's value when it is narrower than a byte, from the
// catalogue: a write rule's Boolean data type, a binary object's Present
// Value, Polarity, Status Flags; 0 when the value takes whole bytes.
int narrowValueBits(bacnet::Table table, std::string_view objectType, std::string_view property,
                    std::string_view dataType);

// ---------------------------------------------------------------------
// Texts

// "0-3", "12"; "5 (bit 3)", "5 (bits 2-4)" when the finding does not cover
// whole bytes and lies in one byte.
std::string bytesText(const AreaFinding& finding);
// The command line's line of a finding: "error input 0-3: read 1, read 2".
std::string findingLine(const AreaFinding& finding);
// The summary line of an area: "input: 12 bytes written, 8 read, 0 conflicts".
std::string summaryLine(const DataAreaMap& map, Area area);
// A row as the windows name it, from the string table: "Publish 12".
std::string rowText(RowRef row);
// A finding as the windows and the checks say it, from the string table.
std::string findingText(const AreaFinding& finding);
// A row's value as the windows list it: "Read 1 writes bytes 0-3".
std::string useText(const AreaUse& use);
// The list element of a row's table ("MQTT_Publish", "BACnet_Read"), where
// a check or a window names it.
const char* tableElement(RowTable table);

// String-table rows of the map's texts.
namespace maptext {
enum : int {
    Conflict = 7500,  // %1 area, %2 bytes, %3 rows
    PastEnd = 7501,   // %1 area, %2 bytes, %3 rows
    Unwritten = 7502, // %1 area, %2 bytes, %3 rows
    Unread = 7503,    // %1 area, %2 bytes, %3 rows
    InputArea = 7504,
    OutputArea = 7505,
    Publish = 7506, // %1 row
    Subscribe = 7507,
    Read = 7508,
    Write = 7509,
    Bit = 7510,  // %1 byte, %2 bit
    Bits = 7511, // %1 byte, %2 first bit, %3 last bit
    UpdateErrors = 7512, // heading of the list the update asks about
    UpdateAnyway = 7513,
    Writes = 7514, // %1 row, %2 bytes
    Reads = 7515,  // %1 row, %2 bytes
    // The map window
    Caption = 7516,
    Title = 7517,
    InputLabel = 7518,
    OutputLabel = 7519,
    GridHint = 7520,
    Free = 7521, // the legend, in the order of ByteUse
    Written = 7522,
    ReadOnly = 7523,
    WrittenAndRead = 7524,
    WrittenTwice = 7525,
    Highlighted = 7526,
    Findings = 7527,
    FindingsHint = 7528,
    Rows = 7529,
    RowsOfByte = 7530, // %1 area word, %2 byte
    RowsHint = 7531,
    Close = 7532,
    CloseHint = 7533,
    Button = 7534, // the Data Areas button of the main window and the editors
    ButtonHint = 7535,
    ErrorLine = 7536, // %1 finding
    WarningLine = 7537,
    NoteLine = 7538,
    NoFindings = 7539,
    ByteTip = 7540, // %1 byte, %2 its use and rows
    InputWord = 7541,
    OutputWord = 7542,
};
} // namespace maptext

} // namespace tessivor::image
