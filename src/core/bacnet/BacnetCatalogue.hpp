#pragma once
// The BACnet object types, properties and application data types the
// converter works with, each spelled once with everything the rest of the
// program needs of it: the item lists of the access editor, its checks,
// the EDE import, the image compiler and the image reader all read these
// rows. Names are compared trimmed and without regard to case.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessivor::bacnet {

// The checks' own numbering of the object types (not the BACnet object type
// numbers). Proprietary object types 128 to 1023 are their own code.
enum ObjectTypeCode : int {
    kAccumulator = 1,
    kMultiStateInput = 2,
    kMultiStateOutput = 3,
    kAnalogInput = 4,
    kAnalogOutput = 5,
    kBinaryInput = 6,
    kBinaryOutput = 7,
    kIntegerValue = 8,
    kLargeAnalogValue = 9,
    kPositiveIntegerValue = 10,
    kMultiStateValue = 11,
    kAnalogValue = 12,
    kBinaryValue = 13,
    kLifeSafetyPoint = 14,
    kLifeSafetyZone = 15,
};

// Object types a device maker may define, typed as their number.
inline constexpr int kFirstProprietaryObjectType = 128;
inline constexpr int kLastProprietaryObjectType = 1023;
inline bool isProprietaryObjectType(int code) {
    return code >= kFirstProprietaryObjectType && code <= kLastProprietaryObjectType;
}
// Properties a device maker may define, typed as their number. BACnet
// numbers them up to 4194303, but the image holds a property in 16 bits.
inline constexpr std::int64_t kFirstProprietaryProperty = 512;
inline constexpr std::int64_t kLastPropertyNumber = 4194303;
inline constexpr std::int64_t kLargestPropertyInImage = 65535;
// The largest object instance: BACnet object identifiers hold 22 bits.
inline constexpr std::int64_t kLargestObjectInstance = 4194303;

struct ObjectTypeInfo {
    std::string_view name;      // as the lists show it and the EDE import writes it
    std::uint16_t number;       // BACnet object type number: what the image carries
    int code;                   // the checks' numbering (ObjectTypeCode)
    bool inWriteTable;          // a write rule may name it (for a proprietary property at least)
    bool valueWritable;         // its Present Value can be written: an item of the write table's list
    std::string_view valueType; // application data type of its Present Value
    int valueBytes;             // bytes its Present Value takes in a data area
};
// In the order of the read table's list (every object type can be read).
std::span<const ObjectTypeInfo> objectTypes();
const ObjectTypeInfo* findObjectType(std::string_view name);
const ObjectTypeInfo* objectTypeByNumber(int number);
const ObjectTypeInfo* objectTypeByCode(int code);

struct PropertyInfo {
    std::string_view name; // "Present Value"
    std::uint16_t number;  // BACnet property identifier: what the image carries
    bool writable;         // a write rule may name it
    int bytes;             // bytes its value takes in a data area; 0: the object type's value size
    // Object types (BACnet numbers) a read rule may read it from: `only`
    // when it is not empty, else every object type but those in `notOn`.
    std::span<const std::uint16_t> only;
    std::span<const std::uint16_t> notOn;
};
// In the order of the read table's list.
std::span<const PropertyInfo> properties();
// The property every rule of an EDE import names.
inline constexpr std::uint16_t kPresentValue = 85;
// How the lists and the file write a property: "Present Value (85)".
std::string listText(const PropertyInfo& property);
// By its list text ("present value (85)" too); a bare name or number is no match.
const PropertyInfo* findProperty(std::string_view text);
const PropertyInfo* propertyByNumber(int number);
// Whether a read rule may read the property from the object type of that
// BACnet number (a proprietary one included).
bool readableOn(const PropertyInfo& property, int objectTypeNumber);
// Bytes the property's value takes when read from the object type.
int valueBytes(const PropertyInfo& property, const ObjectTypeInfo& objectType);

struct DataTypeInfo {
    std::string_view name; // "Unsigned Int"
    std::uint8_t tag;      // BACnet application tag number: what the image carries
    int maxBytes;          // most bytes a value of it takes in a data area (largest NByte)
};
// In the order of the write table's Data Type list.
std::span<const DataTypeInfo> dataTypes();
const DataTypeInfo* findDataType(std::string_view name);
const DataTypeInfo* dataTypeByTag(int tag);
// Largest NByte of a text that names no data type.
inline constexpr int kUnknownDataTypeMaxBytes = 255;

} // namespace tessivor::bacnet
