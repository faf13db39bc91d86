/*
 * Holds constant tables of object types, properties and data types and answers lookups on them by
 * a linear scan. Name lookups trim the key and compare it without regard to ASCII case, while
 * number, code and tag lookups compare exactly. Each lookup returns a pointer into a static table,
 * or null when no row matches, so a returned pointer stays valid for the whole run. Property rows
 * name the object types they apply to by BACnet number, and readableOn and valueBytes combine a
 * property row with an object type row.
 */
#include "bacnet/BacnetCatalogue.hpp"

#include "common/Text.hpp"

#include <algorithm>

namespace tessivor::bacnet {

namespace {

// Object type numbers, for the property rows.
constexpr std::uint16_t kBI = 3, kBO = 4, kBV = 5, kMSI = 13, kMSO = 14, kMSV = 19, kACC = 23;

// Every lookup returns the first row that matches, so a second row with the same name, number or
// code could never be found. Value bytes may differ from the data type's largest NByte: Life
// Safety Point takes 2 while Enumerated allows 4.
constexpr ObjectTypeInfo kObjectTypes[] = {
    // name, number, code, in write table, value writable, value type, value bytes
    {"Accumulator", kACC, kAccumulator, false, false, "Unsigned Int", 4},
    {"Multi-State Input", kMSI, kMultiStateInput, false, false, "Unsigned Int", 4},
    {"Multi-State Output", kMSO, kMultiStateOutput, true, true, "Unsigned Int", 4},
    {"Multi-State Value", kMSV, kMultiStateValue, true, true, "Unsigned Int", 4},
    {"Analog Input", 0, kAnalogInput, false, false, "Real", 4},
    {"Analog Output", 1, kAnalogOutput, true, true, "Real", 4},
    {"Analog Value", 2, kAnalogValue, true, true, "Real", 4},
    {"Binary Input", kBI, kBinaryInput, false, false, "Enumerated", 1},
    {"Binary Output", kBO, kBinaryOutput, true, true, "Enumerated", 1},
    {"Binary Value", kBV, kBinaryValue, true, true, "Enumerated", 1},
    {"Integer Value", 45, kIntegerValue, true, true, "Signed Int", 4},
    {"Large Analog Value", 46, kLargeAnalogValue, true, true, "Double", 8},
    {"Positive Integer Value", 48, kPositiveIntegerValue, true, true, "Unsigned Int", 4},
    // Their Present Value is the converter's to read only.
    {"Life Safety Point", 21, kLifeSafetyPoint, true, false, "Enumerated", 2},
    {"Life Safety Zone", 22, kLifeSafetyZone, true, false, "Enumerated", 2},
};

// These lists hold BACnet object type numbers, not ObjectTypeCode values, because readableOn
// compares them with a BACnet number.
constexpr std::uint16_t kAccumulatorOnly[] = {kACC};
constexpr std::uint16_t kBinaries[] = {kBI, kBO, kBV};
constexpr std::uint16_t kMultiStates[] = {kMSI, kMSO, kMSV};
// Binary and multi-state objects have states, not units.
constexpr std::uint16_t kWithoutUnits[] = {kMSI, kMSO, kBI, kBO, kMSV, kBV};

// A bytes value of 0 defers to the object type row. For example, Present Value reads 4 bytes from
// Analog Input, 1 from Binary Input and 8 from Large Analog Value. Empty only and notOn spans mean
// every object type.
constexpr PropertyInfo kProperties[] = {
    {"Present Value", 85, true, 0, {}, {}},
    {"Object Identifier", 75, false, 4, {}, {}},
    {"Units", 117, false, 4, {}, kWithoutUnits},
    {"Scale", 187, false, 1, kAccumulatorOnly, {}},
    {"PreScale", 185, false, 5, kAccumulatorOnly, {}},
    {"Polarity", 84, false, 1, kBinaries, {}},
    {"Event State", 36, false, 4, {}, {}},
    {"Status Flags", 111, false, 1, {}, {}},
    {"Object Type", 79, false, 2, {}, {}},
    {"Number of States", 74, false, 4, kMultiStates, {}},
};

// The last field is the largest NByte of a write row. It is 255 for the two string types, 120 for
// Bit String and 0 for Null.
constexpr DataTypeInfo kDataTypes[] = {
    {"Null", 0, 0},         {"Boolean", 1, 1},    {"Unsigned Int", 2, 4},   {"Signed Int", 3, 4},
    {"Real", 4, 4},         {"Double", 5, 8},     {"Octet String", 6, 255}, {"Character String", 7, 255},
    {"Bit String", 8, 120}, {"Enumerated", 9, 4}, {"Date", 10, 4},          {"Time", 11, 4},
    {"Object ID", 12, 4},
};

bool contains(std::span<const std::uint16_t> numbers, std::uint16_t n) {
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

// This first-match scan is shared by every lookup. It returns the address of the element inside
// the span, which outlives the call because every span here views a static array.
template <class Row, class Key>
const Row* findBy(std::span<const Row> rows, Key key) {
    for (const Row& r : rows)
        if (key(r)) return &r;
    return nullptr;
}

} // namespace

std::span<const ObjectTypeInfo> objectTypes() { return kObjectTypes; }

// Trimming lets " analog input " find Analog Input. The table names themselves are compared as
// stored.
const ObjectTypeInfo* findObjectType(std::string_view name) {
    const std::string_view key = trimView(name);
    return findBy(objectTypes(), [key](const ObjectTypeInfo& t) { return equalsIgnoreCaseAscii(t.name, key); });
}

const ObjectTypeInfo* objectTypeByNumber(int number) {
    return findBy(objectTypes(), [number](const ObjectTypeInfo& t) { return t.number == number; });
}

const ObjectTypeInfo* objectTypeByCode(int code) {
    return findBy(objectTypes(), [code](const ObjectTypeInfo& t) { return t.code == code; });
}

std::span<const PropertyInfo> properties() { return kProperties; }

// For example, Present Value gives "Present Value (85)", the exact text findProperty expects back.
std::string listText(const PropertyInfo& property) {
    return std::string(property.name) + " (" + std::to_string(property.number) + ")";
}

// The whole list text must match, so "Present Value" or "85" alone finds nothing. Each row's text
// is rebuilt on every call.
const PropertyInfo* findProperty(std::string_view text) {
    const std::string_view key = trimView(text);
    return findBy(properties(), [key](const PropertyInfo& p) { return equalsIgnoreCaseAscii(listText(p), key); });
}

const PropertyInfo* propertyByNumber(int number) {
    return findBy(properties(), [number](const PropertyInfo& p) { return p.number == number; });
}

// A non-empty only list decides alone. Scale, for instance, is readable only from 23, and Units
// from any number except the six binary and multi-state ones, so a proprietary 130 passes for
// Units.
bool readableOn(const PropertyInfo& property, int objectTypeNumber) {
    const auto n = static_cast<std::uint16_t>(objectTypeNumber);
    if (!property.only.empty()) return contains(property.only, n);
    return !contains(property.notOn, n);
}

// For example, Units (4 bytes) on Analog Input gives 4, and Present Value (0) on Binary Output
// falls back to the object's 1.
int valueBytes(const PropertyInfo& property, const ObjectTypeInfo& objectType) {
    return property.bytes != 0 ? property.bytes : objectType.valueBytes;
}

std::span<const DataTypeInfo> dataTypes() { return kDataTypes; }

const DataTypeInfo* findDataType(std::string_view name) {
    const std::string_view key = trimView(name);
    return findBy(dataTypes(), [key](const DataTypeInfo& d) { return equalsIgnoreCaseAscii(d.name, key); });
}

const DataTypeInfo* dataTypeByTag(int tag) {
    return findBy(dataTypes(), [tag](const DataTypeInfo& d) { return d.tag == tag; });
}

} // namespace tessivor::bacnet
