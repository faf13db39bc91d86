/*
 * Validates the rules of the BACnet read and write tables before they are handed on, and gives
 * hints for the byte count. accessTableProblems walks the leading run of rows in use in each
 * table, reports Enable cells that the window and the converter read differently, and sends each
 * enabled row to accessRowProblems. accessRowProblems judges each cell by its column's range,
 * checks the property and data type against the parsed object type, and checks that Position plus
 * NumByte fits the data area. Each error becomes a Refusal that carries the table element, row,
 * attribute and a message made of the table's prefix, the row number and the message text. The
 * Messages table is chosen by table, so the same checks give read or write wording.
 */
#include "bacnet/BACnetChecks.hpp"

#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"

#include <vector>

namespace tessivor::bacnet {

namespace {

// Trims and upper-cases the text, so that, for example, " m3" compares as "M3".
std::string normalized(std::string_view text) { return toUpperAscii(trimView(text)); }

// Any text that does not parse as a 64-bit integer fails, whatever the bounds.
bool inRange(std::string_view text, std::int64_t low, std::int64_t high) {
    const std::optional<std::int64_t> v = parseInt64(text);
    return v && *v >= low && *v <= high;
}

// Empty parts are kept: "1,,2" gives three parts and "" gives one empty part, so callers catch
// empty fields through their own per-part check.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The empty string fails; a sign or a space also fails, which inRange alone would not ensure.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The BACnet number of an object type code: the catalogue's for the named
// types, the code itself for a proprietary one.
int objectTypeNumber(int code) {
    const ObjectTypeInfo* t = objectTypeByCode(code);
    // Used by Check_Property, where readableOn takes the BACnet number rather than the catalogue
    // code.
    return t ? t->number : code;
}

// Message rows of one table.
struct Messages {
    int prefix, ipAddress, slaveId, objectType, instance, property, dataType, dataTypeExpected, priority, numByte,
        pollTime, maxErr, destNetwork, destLength, destAddr1, destAddr2, destAddr6, destLengthList, destBytes,
        destTooMany, destTooFew, position, startBit, areaOverflow, enable, instanceBacnet, propertyImage;
};

// Read rules have no data type or priority, so those three entries are -1 and are never used for
// the read table.
constexpr Messages kReadMessages{4737, 4738, 4739, 4740, 4741, 4742, -1,   -1,   -1,   4743, 4744, 4745, 4770, 4771,
                                 4772, 4773, 4774, 4786, 4782, 4784, 4788, 4818, 4820, 4822, 3140, 3142, 3144};
constexpr Messages kWriteMessages{4746, 4747, 4748, 4749, 4750, 4751, 4752, 4758, 4753, 4754, 4755, 4756, 4775, 4776,
                                  4777, 4778, 4779, 4787, 4783, 4785, 4789, 4819, 4821, 4823, 3141, 3143, 3145};

const Messages& messagesOf(Table t) { return t == Table::Read ? kReadMessages : kWriteMessages; }

// The text starts with the table's prefix message and the row number; a column with no attribute
// (the row number or a gap) gives an empty attribute name.
Refusal refusal(Table t, int row, int col, int message, const std::string& text) {
    const char* attribute = attributeOf(t, col);
    return {message, tableElement(t), row, attribute ? attribute : "",
            lang::Msg(messagesOf(t).prefix) + std::to_string(row) + text};
}

// The message row is passed twice: as the refusal's id and, through lang::Msg, as the text, with
// an optional suffix such as an expected value.
Refusal refuse(Table t, int row, int col, int message, const std::string& suffix = {}) {
    return refusal(t, row, col, message, lang::Msg(message) + suffix);
}

// The destination of a row whose En Dest is on: its refusal, or nothing.
std::optional<Refusal> checkDestination(const grid::TextGrid& g, const AccessColumns& c, int row, Table t) {
    const Messages& m = messagesOf(t);
    // The network is checked first, and any failure returns at once, so a row reports at most one
    // destination error.
    if (!inRange(g.at(row, c.dNet), 1, 65535)) return refuse(t, row, c.dNet, m.destNetwork);
    const std::string& address = g.at(row, c.dAdd);
    const auto refuseAddress = [&](bool ok, int message) -> std::optional<Refusal> {
        if (ok) return std::nullopt;
        return refuse(t, row, c.dAdd, message);
    };
    // A numeric length may only be 1, 2 or 6; for example, "3" is refused as a bad length rather
    // than read as M3.
    if (const std::optional<std::int32_t> length = parseInt32(g.at(row, c.dLen))) {
        switch (*length) {
        case 1: return refuseAddress(inRange(address, 0, 255), m.destAddr1);
        case 2: return refuseAddress(inRange(address, 1, 65535), m.destAddr2);
        case 6: return refuseAddress(isAddressWithPort(address), m.destAddr6);
        default: return refuse(t, row, c.dLen, m.destLength);
        }
    }
    // A length that is not a number must be "M1" to "M8" in any case; the digit is the byte count,
    // so "M3" needs exactly three comma-separated bytes.
    const std::string length = normalized(g.at(row, c.dLen));
    if (length.size() != 2 || length[0] != 'M' || length[1] < '1' || length[1] > '8')
        return refuse(t, row, c.dLen, m.destLengthList);
    return Check_Dest_Add(address, length[1] - '0', t, row);
}

} // namespace

std::optional<int> Check_Object_Type(std::string_view text, Table table) {
    // A catalogue name is accepted in the write table only when the type is allowed there; a bare
    // number is accepted only in the proprietary range.
    if (const ObjectTypeInfo* t = findObjectType(text)) {
        if (table == Table::Write && !t->inWriteTable) return std::nullopt;
        return t->code;
    }
    const std::optional<std::int32_t> number = parseInt32(text);
    if (number && isProprietaryObjectType(*number)) return *number;
    return std::nullopt;
}

PropertyResult Check_Property(std::string_view text, Table table, int objectTypeCode) {
    const PropertyInfo* p = findProperty(text);
    // The only catalogue property marked writable gives PresentValue; a number in the proprietary
    // range is accepted in either table.
    if (p && p->writable) return PropertyResult::PresentValue;
    if (inRange(text, kFirstProprietaryProperty, kLastPropertyNumber)) return PropertyResult::Accepted;
    // Other catalogue properties pass only in the read table, and only where the catalogue allows
    // them on that object type.
    if (table == Table::Read && p && readableOn(*p, objectTypeNumber(objectTypeCode))) return PropertyResult::Accepted;
    return PropertyResult::Refused;
}

std::optional<std::string> Aspected_Data_Type_Value(int objectTypeCode, PropertyResult property) {
    // An expected data type exists only for Present Value on a catalogue object type whose value
    // is writable.
    if (property != PropertyResult::PresentValue) return std::nullopt;
    const ObjectTypeInfo* t = objectTypeByCode(objectTypeCode);
    if (!t || !t->valueWritable) return std::nullopt;
    return std::string(t->valueType);
}

bool Check_Data_Type(std::string_view text, int objectTypeCode, PropertyResult property) {
    // Anything but Present Value, and any proprietary object type, passes; otherwise the text must
    // match the expected type, ignoring case and surrounding space, and no expected type means
    // failure.
    if (property != PropertyResult::PresentValue || isProprietaryObjectType(objectTypeCode)) return true;
    const std::optional<std::string> expected = Aspected_Data_Type_Value(objectTypeCode, property);
    return expected && equalsIgnoreCaseAscii(trimView(text), *expected);
}

int Check_Num_Byte_Max(std::string_view dataType) {
    const DataTypeInfo* d = findDataType(dataType);
    // A data type that is not in the catalogue gets the fixed fallback limit.
    return d ? d->maxBytes : kUnknownDataTypeMaxBytes;
}

bool isIpv4Address(std::string_view text) {
    const std::vector<std::string_view> parts = split(trimView(text), '.');
    if (parts.size() != 4) return false;
    for (std::string_view p : parts)
        if (!allDigits(p) || !inRange(p, 0, 255)) return false;
    return true;
}

bool isAddressWithPort(std::string_view text) {
    const std::vector<std::string_view> hostPort = split(text, ':');
    if (hostPort.size() != 2) return false;
    const std::vector<std::string_view> octets = split(hostPort[0], '.');
    if (octets.size() != 4) return false;
    for (std::string_view o : octets)
        if (!inRange(o, 0, 255)) return false;
    return inRange(hostPort[1], 0, 65535);
}

std::optional<Refusal> Check_Dest_Add(std::string_view address, int byteCount, Table table, int row) {
    const Messages& m = messagesOf(table);
    const int column = columnsOf(table).dAdd;
    const std::string_view list = trimView(address);
    // An empty address has no bytes at all: too few of them.
    if (list.empty()) return refuse(table, row, column, m.destTooFew);
    int count = 0;
    // With byteCount 3, "10,20" ends with count 2 and is refused as too few, while "1,2,3,4" is
    // refused as too many at the fourth byte.
    for (std::string_view value : split(list, ',')) {
        if (!inRange(value, 0, 255)) return refuse(table, row, column, m.destBytes);
        if (++count > byteCount) return refuse(table, row, column, m.destTooMany);
    }
    if (count < byteCount) return refuse(table, row, column, m.destTooFew);
    return std::nullopt;
}

// Every failing check adds its own problem, so one row can yield several errors, in column order.
Problems accessRowProblems(const AccessTables& tables, Table t, int row) {
    const grid::TextGrid& g = tables.grid(t);
    const AccessColumns& c = columnsOf(t);
    const Messages& m = messagesOf(t);
    auto cell = [&](int col) -> const std::string& { return g.at(row, col); };
    Problems problems;
    const auto add = [&](Refusal r) { problems.push_back(Problem::error(std::move(r))); };

    // The device cell is checked only for the IP master type (IPv4) and for MS/TP (0 to 254);
    // other master types skip it.
    if (tables.masterType() == kMasterIp && !isIpv4Address(cell(c.device))) add(refuse(t, row, c.device, m.ipAddress));
    if (tables.masterType() == kMasterMstp && !inRange(cell(c.device), 0, 254))
        add(refuse(t, row, c.device, m.slaveId));

    const std::optional<int> objectType = Check_Object_Type(cell(c.objectType), t);
    if (!objectType) add(refuse(t, row, c.objectType, m.objectType));
    // Two steps: a value beyond 32 bits gets the general instance message, and one that fits but
    // is above kLargestObjectInstance gets the BACnet-specific message.
    if (!inRange(cell(c.instance), 0, 4294967295LL))
        add(refuse(t, row, c.instance, m.instance));
    else if (!inRange(cell(c.instance), 0, kLargestObjectInstance))
        add(refuse(t, row, c.instance, m.instanceBacnet));

    // The property and the data type are judged against the object type.
    int maxNumByte = 255;
    // Property and data type are skipped when the object type was refused, since there is nothing
    // to judge them against.
    if (objectType) {
        const PropertyResult property = Check_Property(cell(c.property), t, *objectType);
        if (property == PropertyResult::Refused) {
            add(refuse(t, row, c.property, m.property));
        } else if (property == PropertyResult::Accepted && !findProperty(cell(c.property)) &&
                   !inRange(cell(c.property), 0, kLargestPropertyInImage)) {
            // The image keeps 16 bits of a property number.
            add(refuse(t, row, c.property, m.propertyImage));
        }
        // The expected type is added to the message when one exists; otherwise the plain data-type
        // message is used.
        if (t == Table::Write && property != PropertyResult::Refused &&
            !Check_Data_Type(cell(c.dataType), *objectType, property)) {
            if (const std::optional<std::string> expected = Aspected_Data_Type_Value(*objectType, property))
                add(refuse(t, row, c.dataType, m.dataTypeExpected, *expected));
            else
                add(refuse(t, row, c.dataType, m.dataType));
        }
    }
    if (t == Table::Write) {
        if (!inRange(cell(c.priority), 0, 16)) add(refuse(t, row, c.priority, m.priority));
        // Read rules keep the limit of 255; write rules take the limit for their data type, which
        // is also added to the message.
        maxNumByte = Check_Num_Byte_Max(cell(c.dataType));
    }
    const bool numByteValid = inRange(cell(c.numByte), 0, maxNumByte);
    if (!numByteValid)
        add(refuse(t, row, c.numByte, m.numByte, t == Table::Write ? std::to_string(maxNumByte) : std::string()));

    // Destination cells matter only when En Dest is ticked.
    if (grid::isTicked(cell(c.enDest)))
        if (std::optional<Refusal> r = checkDestination(g, c, row, t)) add(std::move(*r));

    // Read rules always poll; a write rule uses its poll time only when On Timer is ticked.
    const bool pollTimeUsed = t == Table::Read || grid::isTicked(cell(c.timer));
    if (pollTimeUsed && !inRange(cell(c.pollTime), 0, 100000000)) add(refuse(t, row, c.pollTime, m.pollTime));
    if (!inRange(cell(c.maxErr), 0, 65535)) add(refuse(t, row, c.maxErr, m.maxErr));

    // The value must lie inside the data area: the converter reads and
    // writes Position .. Position + NByte - 1 without bounds. An empty
    // cell is no position: the image would take 0 for it.
    const bool positionValid = inRange(cell(c.position), 0, kDataAreaSize - 1);
    if (!positionValid) add(refuse(t, row, c.position, m.position));
    if (!inRange(cell(c.startBit), 0, 7)) add(refuse(t, row, c.startBit, m.startBit));
    // Checked only when both cells are valid; for example, with Position 1438 and NumByte 4 the
    // sum is 1442, beyond the 1440-byte area, so the row is refused.
    if (positionValid && numByteValid && readInt(cell(c.position), 0) + readInt(cell(c.numByte), 0) > kDataAreaSize)
        add(refuse(t, row, c.position, m.areaOverflow));
    return problems;
}

Problems accessTableProblems(const AccessTables& tables) {
    Problems problems;
    for (Table t : {Table::Read, Table::Write}) {
        const AccessColumns& c = columnsOf(t);
        const grid::TextGrid& g = tables.grid(t);
        // The loop stops at the first row not in use, the same limit tableLength uses, so rows
        // after a gap are not checked.
        for (int row = 1; row <= kDataRows && tables.rowInUse(t, row); ++row) {
            const std::string& enable = g.at(row, c.enable);
            // The window shows the box ticked only for "Y"; the converter
            // runs every rule but "N".
            if (grid::isTicked(enable) != isRuleEnabled(enable))
                problems.push_back(Problem::error(
                    refusal(t, row, c.enable, messagesOf(t).enable, lang::say(messagesOf(t).enable, {enable}))));
            // Rules set to "N" skip the cell checks.
            if (!isRuleEnabled(enable)) continue;
            for (Problem& p : accessRowProblems(tables, t, row)) problems.push_back(std::move(p));
        }
    }
    return problems;
}

std::optional<Refusal> checkAccessTables(const AccessTables& tables) { return firstError(accessTableProblems(tables)); }

bool Controllo_dati(const AccessTables& tables, Dialogs& dialogs) {
    const std::optional<Refusal> refusal = checkAccessTables(tables);
    // Only the first error is shown.
    if (!refusal) return true;
    dialogs.error(refusal->text);
    return false;
}

// Gives an empty hint for an unknown object type, a refused property or a proprietary property
// number.
std::string readByteCountHint(std::string_view objectType, std::string_view property) {
    const std::optional<int> code = Check_Object_Type(objectType, Table::Read);
    if (!code) return {};
    if (Check_Property(property, Table::Read, *code) == PropertyResult::Refused) return {};
    const PropertyInfo* p = findProperty(property);
    if (!p) return {}; // a proprietary number
    const ObjectTypeInfo* t = objectTypeByCode(*code);
    if (p->bytes == 0 && !t) return {}; // the Present Value of a proprietary object type
    // With a catalogue object type the byte count depends on both the property and the type;
    // otherwise the property's own byte count is used.
    return std::to_string(t ? valueBytes(*p, *t) : p->bytes);
}

std::string Str_Hint_Read(const grid::TextGrid& readGrid, int row) {
    return readByteCountHint(readGrid.at(row, readcol::ObjectType), readGrid.at(row, readcol::Property));
}

} // namespace tessivor::bacnet
