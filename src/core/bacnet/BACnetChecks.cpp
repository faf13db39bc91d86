#include "bacnet/BACnetChecks.hpp"

#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <vector>

namespace tessivor::bacnet {

namespace {

struct NamedCode {
    const char* name;
    int code;
};

constexpr NamedCode kObjectTypeCodes[] = {
    {"ACCUMULATOR", kAccumulator},
    {"MULTI-STATE INPUT", kMultiStateInput},
    {"MULTI-STATE OUTPUT", kMultiStateOutput},
    {"ANALOG INPUT", kAnalogInput},
    {"ANALOG OUTPUT", kAnalogOutput},
    {"BINARY INPUT", kBinaryInput},
    {"BINARY OUTPUT", kBinaryOutput},
    {"INTEGER VALUE", kIntegerValue},
    {"LARGE ANALOG VALUE", kLargeAnalogValue},
    {"POSITIVE INTEGER VALUE", kPositiveIntegerValue},
    {"MULTI-STATE VALUE", kMultiStateValue},
    {"ANALOG VALUE", kAnalogValue},
    {"BINARY VALUE", kBinaryValue},
    {"LIFE SAFETY POINT", kLifeSafetyPoint},
    {"LIFE SAFETY ZONE", kLifeSafetyZone},
};

// Object types that can only be read (inputs and the accumulator).
bool isReadOnlyObjectType(int code) {
    return code == kAccumulator || code == kMultiStateInput || code == kAnalogInput || code == kBinaryInput;
}

std::string normalized(std::string_view text) { return toUpperAscii(trimView(text)); }

bool inRange(std::string_view text, std::int64_t low, std::int64_t high) {
    const std::optional<std::int64_t> v = parseInt64(text);
    return v && *v >= low && *v <= high;
}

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

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The read-only properties of the read table and the object type codes
// each is accepted for.
bool readPropertyAccepted(const std::string& property, int code) {
    auto oneOf = [code](std::initializer_list<int> codes) {
        for (int c : codes)
            if (c == code) return true;
        return false;
    };
    if (property == "OBJECT IDENTIFIER (75)" || property == "EVENT STATE (36)" || property == "STATUS FLAGS (111)" ||
        property == "OBJECT TYPE (79)")
        return true;
    if (property == "UNITS (117)")
        return !oneOf(
            {kMultiStateInput, kMultiStateOutput, kBinaryInput, kBinaryOutput, kMultiStateValue, kBinaryValue});
    if (property == "SCALE (187)" || property == "PRESCALE (185)") return code == kAccumulator;
    if (property == "POLARITY (84)") return oneOf({kBinaryInput, kBinaryOutput, kBinaryValue});
    if (property == "NUMBER OF STATES (74)") return oneOf({kMultiStateInput, kMultiStateOutput, kMultiStateValue});
    return false;
}

// Message rows of one table.
struct Messages {
    int prefix, ipAddress, slaveId, objectType, instance, property, dataType, dataTypeExpected, priority, numByte,
        pollTime, maxErr, destNetwork, destLength, destAddr1, destAddr2, destAddr6, destLengthList, destBytes,
        destTooMany, destTooFew, position, startBit, areaOverflow;
};

constexpr Messages kReadMessages{4737, 4738, 4739, 4740, 4741, 4742, -1,   -1,   -1,   4743, 4744, 4745,
                                 4770, 4771, 4772, 4773, 4774, 4786, 4782, 4784, 4788, 4818, 4820, 4822};
constexpr Messages kWriteMessages{4746, 4747, 4748, 4749, 4750, 4751, 4752, 4758, 4753, 4754, 4755, 4756,
                                  4775, 4776, 4777, 4778, 4779, 4787, 4783, 4785, 4789, 4819, 4821, 4823};

const Messages& messagesOf(Table t) { return t == Table::Read ? kReadMessages : kWriteMessages; }

Refusal refuse(Table t, int row, int col, int message, const std::string& suffix = {}) {
    const char* attribute = attributeOf(t, col);
    return {message, tableElement(t), row, attribute ? attribute : "",
            lang::Msg(messagesOf(t).prefix) + std::to_string(row) + lang::Msg(message) + suffix};
}

// The destination of a row whose En Dest is on: the refusal, or nothing.
std::optional<Refusal> checkDestination(const grid::TextGrid& g, const AccessColumns& c, int row, Table t) {
    const Messages& m = messagesOf(t);
    if (!inRange(g.at(row, c.dNet), 1, 65535)) return refuse(t, row, c.dNet, m.destNetwork);
    const std::string& address = g.at(row, c.dAdd);
    const auto refuseAddress = [&](bool ok, int message) -> std::optional<Refusal> {
        if (ok) return std::nullopt;
        return refuse(t, row, c.dAdd, message);
    };
    if (const std::optional<std::int32_t> length = parseInt32(g.at(row, c.dLen))) {
        switch (*length) {
        case 1: return refuseAddress(inRange(address, 0, 255), m.destAddr1);
        case 2: return refuseAddress(inRange(address, 1, 65535), m.destAddr2);
        case 6: return refuseAddress(isAddressWithPort(address), m.destAddr6);
        default: return refuse(t, row, c.dLen, m.destLength);
        }
    }
    const std::string length = normalized(g.at(row, c.dLen));
    if (length.size() != 2 || length[0] != 'M' || length[1] < '1' || length[1] > '8')
        return refuse(t, row, c.dLen, m.destLengthList);
    return Check_Dest_Add(address, length[1] - '0', t, row);
}

} // namespace

std::optional<int> Check_Object_Type(std::string_view text, Table table) {
    const std::string name = normalized(text);
    for (const NamedCode& nc : kObjectTypeCodes) {
        if (name == nc.name) {
            if (table == Table::Write && isReadOnlyObjectType(nc.code)) return std::nullopt;
            return nc.code;
        }
    }
    const std::optional<std::int32_t> number = parseInt32(name);
    if (number && isProprietaryObjectType(*number)) return *number;
    return std::nullopt;
}

PropertyResult Check_Property(std::string_view text, Table table, int objectTypeCode) {
    const std::string property = normalized(text);
    if (property == "PRESENT VALUE (85)") return PropertyResult::PresentValue;
    if (inRange(property, 512, 4194303)) return PropertyResult::Accepted;
    if (table == Table::Read && readPropertyAccepted(property, objectTypeCode)) return PropertyResult::Accepted;
    return PropertyResult::Refused;
}

std::optional<std::string> Aspected_Data_Type_Value(int objectTypeCode, PropertyResult property) {
    if (property != PropertyResult::PresentValue) return std::nullopt;
    switch (objectTypeCode) {
    case kMultiStateOutput:
    case kPositiveIntegerValue:
    case kMultiStateValue: return "Unsigned Int";
    case kIntegerValue: return "Signed Int";
    case kAnalogOutput:
    case kAnalogValue: return "Real";
    case kLargeAnalogValue: return "Double";
    case kBinaryOutput:
    case kBinaryValue: return "Enumerated";
    default: return std::nullopt;
    }
}

bool Check_Data_Type(std::string_view text, int objectTypeCode, PropertyResult property) {
    if (property != PropertyResult::PresentValue || isProprietaryObjectType(objectTypeCode)) return true;
    const std::optional<std::string> expected = Aspected_Data_Type_Value(objectTypeCode, property);
    return expected && normalized(text) == toUpperAscii(*expected);
}

int Check_Num_Byte_Max(std::string_view dataType) {
    const std::string t = normalized(dataType);
    if (t == "NULL") return 0;
    if (t == "BOOLEAN") return 1;
    if (t == "UNSIGNED INT" || t == "SIGNED INT" || t == "REAL") return 4;
    if (t == "DOUBLE") return 8;
    if (t == "OCTET STRING" || t == "CHARACTER STRING") return 255;
    if (t == "BIT STRING") return 120;
    if (t == "ENUMERATED" || t == "DATE" || t == "TIME" || t == "OBJECT ID") return 4;
    return 255;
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
    for (std::string_view value : split(list, ',')) {
        if (!inRange(value, 0, 255)) return refuse(table, row, column, m.destBytes);
        if (++count > byteCount) return refuse(table, row, column, m.destTooMany);
    }
    if (count < byteCount) return refuse(table, row, column, m.destTooFew);
    return std::nullopt;
}

std::optional<Refusal> checkAccessRow(const AccessTables& tables, Table t, int row) {
    const grid::TextGrid& g = tables.grid(t);
    const AccessColumns& c = columnsOf(t);
    const Messages& m = messagesOf(t);
    auto cell = [&](int col) -> const std::string& { return g.at(row, col); };

    if (tables.masterType() == kMasterIp && !isIpv4Address(cell(c.device)))
        return refuse(t, row, c.device, m.ipAddress);
    if (tables.masterType() == kMasterMstp && !inRange(cell(c.device), 0, 254))
        return refuse(t, row, c.device, m.slaveId);

    const std::optional<int> objectType = Check_Object_Type(cell(c.objectType), t);
    if (!objectType) return refuse(t, row, c.objectType, m.objectType);
    if (!inRange(cell(c.instance), 0, 4294967295LL)) return refuse(t, row, c.instance, m.instance);
    const PropertyResult property = Check_Property(cell(c.property), t, *objectType);
    if (property == PropertyResult::Refused) return refuse(t, row, c.property, m.property);

    int maxNumByte = 255;
    if (t == Table::Write) {
        if (!Check_Data_Type(cell(c.dataType), *objectType, property)) {
            if (const std::optional<std::string> expected = Aspected_Data_Type_Value(*objectType, property))
                return refuse(t, row, c.dataType, m.dataTypeExpected, *expected);
            return refuse(t, row, c.dataType, m.dataType);
        }
        if (!inRange(cell(c.priority), 0, 16)) return refuse(t, row, c.priority, m.priority);
        maxNumByte = Check_Num_Byte_Max(cell(c.dataType));
    }
    if (!inRange(cell(c.numByte), 0, maxNumByte))
        return refuse(t, row, c.numByte, m.numByte, t == Table::Write ? std::to_string(maxNumByte) : std::string());

    if (normalized(cell(c.enDest)) == "Y")
        if (std::optional<Refusal> refusal = checkDestination(g, c, row, t)) return refusal;

    const bool pollTimeUsed = t == Table::Read || normalized(cell(c.timer)) == "Y";
    if (pollTimeUsed && !inRange(cell(c.pollTime), 0, 100000000)) return refuse(t, row, c.pollTime, m.pollTime);
    if (!inRange(cell(c.maxErr), 0, 65535)) return refuse(t, row, c.maxErr, m.maxErr);

    // The value must lie inside the 1440-byte data area: the converter
    // reads and writes Position .. Position + NByte - 1 without bounds. An
    // empty Position or Start Bit stands for 0, as the image compiler takes it.
    const std::string_view position = trimView(cell(c.position));
    if (!position.empty() && !inRange(position, 0, kDataAreaSize - 1)) return refuse(t, row, c.position, m.position);
    const std::string_view startBit = trimView(cell(c.startBit));
    if (!startBit.empty() && !inRange(startBit, 0, 7)) return refuse(t, row, c.startBit, m.startBit);
    if (readInt(position, 0) + readInt(cell(c.numByte), 0) > kDataAreaSize)
        return refuse(t, row, c.position, m.areaOverflow);
    return std::nullopt;
}

std::optional<Refusal> checkAccessTables(const AccessTables& tables) {
    for (Table t : {Table::Read, Table::Write}) {
        const AccessColumns& c = columnsOf(t);
        for (int row = 1; row <= kDataRows && tables.rowInUse(t, row); ++row) {
            if (!isRuleEnabled(tables.grid(t).at(row, c.enable))) continue;
            if (std::optional<Refusal> refusal = checkAccessRow(tables, t, row)) return refusal;
        }
    }
    return std::nullopt;
}

bool Controllo_dati(const AccessTables& tables, Dialogs& dialogs) {
    const std::optional<Refusal> refusal = checkAccessTables(tables);
    if (!refusal) return true;
    dialogs.error(refusal->text);
    return false;
}

std::string readByteCountHint(std::string_view objectType, std::string_view property) {
    const std::optional<int> code = Check_Object_Type(objectType, Table::Read);
    if (!code) return {};
    const PropertyResult result = Check_Property(property, Table::Read, *code);
    if (result == PropertyResult::Refused) return {};
    const std::string p = normalized(property);
    if (result == PropertyResult::PresentValue) {
        switch (*code) {
        case kAccumulator:
        case kMultiStateInput:
        case kMultiStateOutput:
        case kAnalogInput:
        case kAnalogOutput:
        case kIntegerValue:
        case kPositiveIntegerValue: return "4";
        case kBinaryInput:
        case kBinaryOutput: return "1";
        case kLargeAnalogValue: return "8";
        default: return {};
        }
    }
    if (p == "OBJECT IDENTIFIER (75)" || p == "UNITS (117)" || p == "EVENT STATE (36)" || p == "NUMBER OF STATES (74)")
        return "4";
    if (p == "SCALE (187)" || p == "POLARITY (84)" || p == "STATUS FLAGS (111)") return "1";
    if (p == "PRESCALE (185)") return "5";
    if (p == "OBJECT TYPE (79)") return "2";
    return {};
}

std::string Str_Hint_Read(const grid::TextGrid& readGrid, int row) {
    return readByteCountHint(readGrid.at(row, readcol::ObjectType), readGrid.at(row, readcol::Property));
}

} // namespace tessivor::bacnet
