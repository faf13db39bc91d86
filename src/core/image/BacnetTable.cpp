/*
 * Turns the enabled read and write rules of the BACnet access file into the 48-byte records of the
 * image's BACnet table. Read_BACnet_Access loads both lists and converts each enabled rule through
 * readRule or writeRule. Both of those build on ruleRecord and the text parsers at the top of the
 * file. It keeps the results in records_ and stores their count in the block. Write_BACnet_Table
 * then lays those records out in bank2 and zero-fills the rest of the 1024 slots, so it relies on
 * Read_BACnet_Access having filled records_ first.
 */
#include "image/BacnetTable.hpp"

#include "bacnet/BACnetAccess.hpp"
#include "bacnet/BacnetCatalogue.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "grid/TextGrid.hpp"
#include "image/LittleEndian.hpp"
#include "image/USaveBincc.hpp"
#include "image/XmlRow.hpp"
#include "lang/StringTable.hpp"

#include <iterator>
#include <string>
#include <utility>

namespace tessivor::image {

namespace {
// Maps BACnet type 0, 1 and 2 to the Record_Flags bits 0x02, 0x04 and 0x08. Any other type sets no
// type bit.
std::uint8_t typeFlag(std::int32_t bacnetType) {
    switch (bacnetType) {
    case 0: return 0x02;
    case 1: return 0x04;
    case 2: return 0x08;
    default: return 0;
    }
}

// An octet 0..255 (or a port 0..max) of Parse_IP_Port.
std::optional<std::int32_t> ranged(std::string_view text, std::int32_t max) {
    // A failed parse and an out-of-range value both give nullopt. For example, "256" with max 255
    // is refused.
    const auto v = parseInt32(text);
    if (!v || *v < 0 || *v > max) return std::nullopt;
    return v;
}
} // namespace

// A catalogue name wins. Otherwise the integer is cut to 16 bits, so "70000" gives 4464.
std::uint16_t Property_Code(std::string_view text) {
    if (const bacnet::PropertyInfo* p = bacnet::findProperty(text)) return p->number;
    return static_cast<std::uint16_t>(readInt(text, 0));
}

std::uint16_t Object_Type_Code(std::string_view text) {
    if (const bacnet::ObjectTypeInfo* t = bacnet::findObjectType(text)) return t->number;
    return static_cast<std::uint16_t>(readInt(text, 0));
}

// Unlike the two functions above, there is no numeric fallback: an unknown data type is always tag
// 0.
std::uint8_t Data_Type_Code(std::string_view text) {
    const bacnet::DataTypeInfo* d = bacnet::findDataType(text);
    return d ? d->tag : 0;
}

std::uint32_t Parse_Slave_Address(std::string_view text, std::int32_t bacnetType) {
    if (bacnetType == 1) return static_cast<std::uint32_t>(readInt(text, 1));
    if (bacnetType != 0) return 0;
    std::string_view s = trimView(text);
    std::int64_t parts[4] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t dot = s.find('.');
        // With fewer than three dots, such as "10.0.5", the address is 0.
        if (dot == std::string_view::npos) return 0; // fewer than three dots
        parts[i] = readInt(s.substr(0, dot), 0);
        s.remove_prefix(dot + 1);
    }
    parts[3] = readInt(s, 0);
    // A sum, so that a part above 255 carries into the next byte.
    return static_cast<std::uint32_t>(parts[0] * 0x1000000 + parts[1] * 0x10000 + parts[2] * 0x100 + parts[3]);
}

// For BACnet/IP the four bytes go in little-endian order: 3232235786 (0xC0A8010A) becomes 0A 01 A8
// C0, and bytes 4..7 stay 0. For MS/TP only the low byte is kept, so 300 becomes 44. Any other
// type gives eight zero bytes.
std::array<std::uint8_t, 8> slaveAddressBytes(std::uint32_t address, std::int32_t bacnetType) {
    std::array<std::uint8_t, 8> bytes{};
    if (bacnetType == 0) {
        // Least significant first: the reverse of the dotted order.
        LeWriter(bytes, 0).u32(address);
    } else if (bacnetType == 1) {
        bytes[0] = static_cast<std::uint8_t>(address);
    }
    return bytes;
}

std::optional<IpPort> Parse_IP_Port(std::string_view text) {
    std::int32_t octets[3];
    std::string_view rest = text;
    for (std::int32_t& octet : octets) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const auto v = ranged(rest.substr(0, dot), 255);
        if (!v) return std::nullopt;
        octet = *v;
        rest.remove_prefix(dot + 1);
    }
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto d = ranged(rest.substr(0, colon), 255);
    const auto port = ranged(rest.substr(colon + 1), 65535);
    if (!d || !port) return std::nullopt;
    return IpPort{static_cast<std::uint8_t>(octets[0]), static_cast<std::uint8_t>(octets[1]),
                  static_cast<std::uint8_t>(octets[2]), static_cast<std::uint8_t>(*d),
                  static_cast<std::uint16_t>(*port)};
}

void fillDestination(BacnetRecord& r, std::string_view lengthText, std::string_view addressText) {
    const std::string length = toUpperAscii(trimView(lengthText));
    // Zeroed first, so every byte that no branch below writes stays 0.
    r.Destination_Address.fill(0);
    if (const std::size_t m = length.find('M'); m != std::string::npos) {
        // "M1".."M8": a list of byte values.
        r.Destination_Length = static_cast<std::uint8_t>(readInt(std::string_view(length).substr(m + 1), 1));
        // An empty list leaves all eight bytes 0.
        if (addressText.empty()) return;
        std::size_t k = 0;
        std::string_view rest = addressText;
        // At most eight items are read, and anything after the eighth is ignored.
        while (k < kDestinationAddressSize) {
            const std::size_t comma = rest.find(',');
            // When no comma is left, substr with npos takes the rest of the text as the last item.
            const std::int32_t v = readInt(rest.substr(0, comma), -1);
            // An item outside 0..255 leaves its byte 0 but keeps its place.
            if (v >= 0 && v <= 255) r.Destination_Address[k] = static_cast<std::uint8_t>(v);
            ++k;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return;
    }
    // Without an M, the text is the length, 1 when it is not a number.
    r.Destination_Length = static_cast<std::uint8_t>(readInt(length, 1));
    if (r.Destination_Length == 1) {
        // The value is cut to its low byte: 300 gives 44.
        r.Destination_Address[0] = static_cast<std::uint8_t>(readInt(addressText, 0));
    } else if (r.Destination_Length == 2) {
        // Big-endian: the high byte first.
        const std::int32_t v = readInt(addressText, 1);
        // 47808 gives 186 (0xBA) then 192 (0xC0).
        r.Destination_Address[0] = static_cast<std::uint8_t>(v / 256);
        r.Destination_Address[1] = static_cast<std::uint8_t>(v % 256);
    } else if (const auto ip = Parse_IP_Port(addressText)) {
        r.Destination_Address[0] = ip->a;
        r.Destination_Address[1] = ip->b;
        r.Destination_Address[2] = ip->c;
        r.Destination_Address[3] = ip->d;
        r.Destination_Address[4] = static_cast<std::uint8_t>(ip->port / 256);
        r.Destination_Address[5] = static_cast<std::uint8_t>(ip->port % 256);
    }
}

// The layout adds up to the record size: 8 address bytes, 8 single bytes including the pad, four
// 16-bit fields (32), two 32-bit fields (40), the 16-bit network (42), the length byte (43) and
// the 8 destination bytes (51). The 5 zero bytes at the end bring it to 48. The position returned
// is always position + 48.
std::size_t writeBacnetRecord(const BacnetRecord& r, std::span<std::uint8_t> buffer, std::size_t position) {
    LeWriter w(buffer, position);
    w.bytes(r.Slave_Address.data(), r.Slave_Address.size());
    w.u8(r.Service);
    w.u8(r.Data_Type);
    w.u8(r.Priority);
    w.u8(r.NumByte);
    w.u8(r.Record_Flags);
    w.u8(r.StartBit);
    w.u8(r.Dest_Flags);
    // A zero byte so that the 16-bit fields begin at offset 16.
    w.u8(0);
    w.u16(r.Property);
    w.u16(r.Object_Type);
    w.u16(r.MaxError);
    w.u16(r.Position);
    w.u32(r.PollTime);
    w.u32(r.Instance);
    w.u16(r.Destination_Network);
    w.u8(r.Destination_Length);
    w.bytes(r.Destination_Address.data(), r.Destination_Address.size());
    // Five zero bytes (this u8 and the u32 below) close the record at 48 bytes.
    w.u8(0);
    w.u32(0);
    return w.position();
}

// ---------------------------------------------------------------------------
// The BACnet pass of the compiler.

void ImageCompiler::Clear_BACnet_Table() { records_.clear(); }

namespace {
// The attributes of a rule, as the access table defines them.
namespace attr = bacnet::attr;
// Each attribute's index in kRuleAttributes is found at compile time, so rule.text(Priority) reads
// that attribute's value.
constexpr std::size_t at(const char* name) { return attributeIndex(bacnet::kRuleAttributes, name); }
constexpr std::size_t Enable = at(attr::Enable), IP_Address_Slave_ID = at(attr::Device),
                      Object_Type = at(attr::ObjectType), Data_Type = at(attr::DataType), Instance = at(attr::Instance),
                      Property = at(attr::Property), Priority = at(attr::Priority), NumByte = at(attr::NumByte),
                      Enable_Destination = at(attr::EnDest), Destination_Network = at(attr::DNet),
                      Destination_Length = at(attr::DLen), Destination_Address = at(attr::DAdd),
                      OnChange = at(attr::Change), OnTimer = at(attr::Timer), PollTime = at(attr::PollTime),
                      MaxError = at(attr::MaxErr), Position = at(attr::Position), StartBit = at(attr::StartBit);
// A Rule holds one value per access-table attribute, read from one row element.
constexpr std::size_t kRuleAttrCount = std::size(bacnet::kRuleAttributes);
using Rule = RowValues<kRuleAttrCount>;

// The fields a read rule and a write rule fill the same way; `service`
// tells which kind the record is.
BacnetRecord ruleRecord(const Rule& a, std::int32_t bacnetType, std::uint8_t service) {
    // Data_Type, Priority and PollTime stay 0 here; readRule and writeRule set the ones their
    // service uses.
    BacnetRecord r;
    r.Slave_Address = slaveAddressBytes(Parse_Slave_Address(a.text(IP_Address_Slave_ID), bacnetType), bacnetType);
    r.Service = service;
    r.NumByte = static_cast<std::uint8_t>(readInt(a.text(NumByte), 0));
    r.Record_Flags = typeFlag(bacnetType);
    r.Property = Property_Code(a.text(Property));
    r.Object_Type = Object_Type_Code(a.text(Object_Type));
    r.MaxError = static_cast<std::uint16_t>(readInt(a.text(MaxError), 0));
    r.Position = static_cast<std::uint16_t>(readInt(a.text(Position), 0));
    r.StartBit = static_cast<std::uint8_t>(readInt(a.text(StartBit), 0));
    r.Instance = static_cast<std::uint32_t>(readInt(a.text(Instance), 0));
    // The destination fields below are filled whether or not EnDest is ticked; only this flag
    // records the tick.
    r.Dest_Flags = grid::isTicked(a.text(Enable_Destination)) ? 0x02 : 0;
    // The network is 1 when the DNet text is not a number.
    r.Destination_Network = static_cast<std::uint16_t>(readInt(a.text(Destination_Network), 1));
    fillDestination(r, a.text(Destination_Length), a.text(Destination_Address));
    return r;
}

BacnetRecord readRule(const Rule& a, std::int32_t bacnetType) {
    BacnetRecord r = ruleRecord(a, bacnetType, kServiceReadProperty);
    // A read polls every PollTime, 1000 when the text is not a number. Data_Type and Priority stay
    // 0.
    r.PollTime = static_cast<std::uint32_t>(readInt(a.text(PollTime), 1000));
    return r;
}

BacnetRecord writeRule(const Rule& a, std::int32_t bacnetType) {
    BacnetRecord r = ruleRecord(a, bacnetType, kServiceWriteProperty);
    r.Data_Type = Data_Type_Code(a.text(Data_Type));
    r.Priority = static_cast<std::uint8_t>(readInt(a.text(Priority), 0));
    // The bit is added to the type flag, so MS/TP with write on change becomes 0x04 | 0x10 = 0x14.
    if (grid::isTicked(a.text(OnChange))) r.Record_Flags |= 0x10;
    r.PollTime = 0;
    if (grid::isTicked(a.text(OnTimer))) {
        // Timed write: the period, 1000 when it is not a number, 0 when absent.
        const char* poll = a.find(PollTime);
        r.PollTime = poll ? static_cast<std::uint32_t>(readInt(poll, 1000)) : 0;
    }
    return r;
}

} // namespace

void ImageCompiler::Read_BACnet_Access() {
    // The table address is set even when there is no access file; the count then stored is 0.
    block_.setU32(pb::BACnet_Table_Address, kBACnet_Table_Address);
    records_.clear();
    const std::filesystem::path file = bacnetFile();
    if (fileExists(file)) {
        pugi::xml_document doc;
        loadXmlFile(doc, file);
        const pugi::xml_node root = rootElement(doc);
        const pugi::xml_node reads = root.child(bacnet::element::Read);
        // Both lists must exist. Either one missing throws before any record is built.
        if (!reads) throw Error(lang::say(6457, {quoted(file), bacnet::element::Read}));
        const pugi::xml_node writes = root.child(bacnet::element::Write);
        if (!writes) throw Error(lang::say(6457, {quoted(file), bacnet::element::Write}));
        // Disabled rules ("N") take no record, in either table.
        for (pugi::xml_node row = reads.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element) continue;
            const Rule rule(row, bacnet::kRuleAttributes);
            if (bacnet::isRuleEnabled(rule.text(Enable))) records_.push_back(readRule(rule, bacnetType_));
        }
        for (pugi::xml_node row = writes.first_child(); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element) continue;
            const Rule rule(row, bacnet::kRuleAttributes);
            if (bacnet::isRuleEnabled(rule.text(Enable))) records_.push_back(writeRule(rule, bacnetType_));
        }
        // The limit is checked after every enabled rule has been converted. records_ is emptied so
        // that no over-long list remains, and the message carries the count found and the limit.
        if (records_.size() > kBacnetRecordCount) {
            const std::size_t count = records_.size();
            records_.clear();
            throw Error(lang::say(6458, {quoted(file), std::to_string(count), std::to_string(kBacnetRecordCount)}));
        }
    }
    // Only enabled rules are counted.
    block_.setU32(pb::BACnet_Table_Count, static_cast<std::int64_t>(records_.size()));
}

// The records go to consecutive 48-byte slots, and the remaining slots become zeros. With 10
// records that is 480 bytes of records and 48672 zero bytes, 49152 in all. The unsigned
// subtraction needs records_ to hold at most 1024 records, which Read_BACnet_Access enforces. The
// position returned is just past the table.
std::size_t ImageCompiler::Write_BACnet_Table(std::size_t position, std::span<std::uint8_t> bank2) const {
    for (const BacnetRecord& r : records_) position = writeBacnetRecord(r, bank2, position);
    LeWriter rest(bank2, position);
    rest.zeros((kBacnetRecordCount - records_.size()) * kBacnetRecordSize);
    return rest.position();
}

} // namespace tessivor::image
