// Decoding of bank1.bin and bank2.bin. Every read goes through a bounds-checked
// view; every address stored in the MQTT section is checked to point inside
// the section at a zero-terminated string or a whole array before it is used.
#include "image/ImageReader.hpp"

#include "bacnet/BacnetCatalogue.hpp"
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "image/USaveBincc.hpp"
#include "mqtt/TopicDataTypes.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>

namespace tessivor::image {

namespace fs = std::filesystem;

namespace {

// Upper-case hex without padding, for example 0x1F.
std::string hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// At least three hex digits, so offset 5 prints as 0x005.
std::string hexOffset(std::size_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%03zX", v);
    return buf;
}

// Two hex digits per byte, separated by single spaces, for example "0A 1B". An empty span gives an
// empty string.
std::string hexBytes(std::span<const std::uint8_t> b) {
    std::string out;
    char buf[4];
    for (std::uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// A byte text of the parameter block (one byte per character, the low 8
// bits of the character) as UTF-8.
std::string latin1ToUtf8(std::span<const std::uint8_t> bytes) {
    // Bytes below 0x80 are copied as they are, and every other byte becomes a two-byte UTF-8
    // sequence. For example, 0xE9 becomes 0xC3 0xA9.
    std::string out;
    for (std::uint8_t c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Little-endian: bytes {0x34, 0x12} at o give 0x1234. The caller must keep o + 1 inside the span.
std::uint16_t le16(std::span<const std::uint8_t> d, std::size_t o) {
    return static_cast<std::uint16_t>(d[o] | d[o + 1] << 8);
}
std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t o) {
    return static_cast<std::uint32_t>(d[o]) | static_cast<std::uint32_t>(d[o + 1]) << 8 |
           static_cast<std::uint32_t>(d[o + 2]) << 16 | static_cast<std::uint32_t>(d[o + 3]) << 24;
}

// ---------------------------------------------------------------- bank 1

enum class Kind { U8, U16, U32, Hex32, Address, Text, Bytes };

// One parameter-block field: its name in reports, its offset in the block, how it is decoded, and
// whether it is a secret.
struct BlockField {
    const char* name;
    std::size_t offset;
    Kind kind;
    std::size_t size = 0;     // Text, Bytes
    std::size_t maxChars = 0; // Text: the rest of the field is zero
    bool secret = false;
};

// Numeric and address kinds have fixed widths; Text and Bytes take their declared size.
constexpr std::size_t widthOf(const BlockField& f) {
    switch (f.kind) {
    case Kind::U8: return 1;
    case Kind::U16: return 2;
    case Kind::U32:
    case Kind::Hex32:
    case Kind::Address: return 4;
    default: return f.size;
    }
}

// The fields of the parameter block in offset order. Bytes outside these
// and the fixed values are reserved and hold zero.
const std::vector<BlockField>& blockFields() {
    // The list serves twice. checkBlock uses it to mark covered bytes and check texts, and
    // imageFields uses it to list the fields, so its order is the order of parameter fields in
    // every listing and diff.
    static const std::vector<BlockField> fields = {
        {"IP_Address", pb::IP_Address, Kind::Address},
        {"Subnet_Mask", pb::Subnet_Mask, Kind::Address},
        {"Gateway", pb::Gateway, Kind::Address},
        {"BACnet_Port", pb::BACnet_Port, Kind::U16},
        {"Device_Name", pb::Device_Name, Kind::Text, 16, pb::Device_Name_Chars},
        {"Protocol_Flags1", pb::Protocol_Flags1, Kind::U8},
        {"Protocol_Flags2", pb::Protocol_Flags2, Kind::U8},
        {"BACnet_Table_Address", pb::BACnet_Table_Address, Kind::Hex32},
        {"MSTP_MAC_Address", pb::MSTP_MAC_Address, Kind::U8},
        {"MSTP_Max_Master", pb::MSTP_Max_Master, Kind::U8},
        {"MSTP_Max_Info_Frames", pb::MSTP_Max_Info_Frames, Kind::U8},
        {"BACnet_Table_Count", pb::BACnet_Table_Count, Kind::U32},
        {"BACnet_TimeOut_Polling", pb::BACnet_TimeOut_Polling, Kind::U32},
        {"BACnet_Device_Instance", pb::BACnet_Device_Instance, Kind::U32},
        {"Ethernet_IP_Address", pb::Ethernet_IP_Address, Kind::Address},
        {"Ethernet_Subnet_Mask", pb::Ethernet_Subnet_Mask, Kind::Address},
        {"Ethernet_Gateway", pb::Ethernet_Gateway, Kind::Address},
        {"MSTP_Baud_Rate", pb::MSTP_Baud_Rate, Kind::U32},
        {"MSTP_Parity", pb::MSTP_Parity, Kind::U8},
        {"Serial_Fixed_0", pb::Serial_Fixed_0, Kind::U8},
        {"Serial_Fixed_8", pb::Serial_Fixed_8, Kind::Bytes, 8},
        {"GSM_Config_Text", pb::GSM_Config_Text, Kind::Text, pb::GSM_Config_Text_Size, pb::GSM_Config_Text_Size, true},
        {"WiFi_SSID", pb::WiFi_SSID, Kind::Text, pb::WiFi_SSID_Size, pb::WiFi_SSID_Size},
        {"WiFi_PWD", pb::WiFi_PWD, Kind::Text, pb::WiFi_PWD_Size, pb::WiFi_PWD_Size, true},
        {"DHCP_Flags", pb::DHCP_Flags, Kind::U16},
        {"WiFi_EN_DHCP", pb::WiFi_EN_DHCP, Kind::U8},
        {"WiFi_Secure_Type", pb::WiFi_Secure_Type, Kind::U8},
        {"WiFi_DHCP_First_IP", pb::WiFi_DHCP_First_IP, Kind::Address},
        {"WiFi_DHCP_Subnet_Mask", pb::WiFi_DHCP_Subnet_Mask, Kind::Address},
        {"WiFi_Lease_Time", pb::WiFi_Lease_Time, Kind::U32},
        {"WiFi_Max_Client", pb::WiFi_Max_Client, Kind::U8},
        {"WiFi_Type", pb::WiFi_Type, Kind::U8},
        {"WiFi_Channel", pb::WiFi_Channel, Kind::U8},
        {"WiFi_Auto_Channel", pb::WiFi_Auto_Channel, Kind::U8},
        {"WiFi_IP_Address", pb::WiFi_IP_Address, Kind::Address},
        {"WiFi_Subnet_Mask", pb::WiFi_Subnet_Mask, Kind::Address},
        {"WiFi_Gateway", pb::WiFi_Gateway, Kind::Address},
        {"WiFi2_IP_Address", pb::WiFi2_IP_Address, Kind::Address},
        {"WiFi2_Subnet_Mask", pb::WiFi2_Subnet_Mask, Kind::Address},
        {"WiFi2_Gateway", pb::WiFi2_Gateway, Kind::Address},
        {"Eth_Conn_Device_Name", pb::Eth_Conn_Device_Name, Kind::Text, 32, pb::Eth_Conn_Device_Name_Chars},
        {"Secondary_DNS", pb::Secondary_DNS, Kind::Address},
        {"Primary_DNS", pb::Primary_DNS, Kind::Address},
        {"MQTT_Section_Address", pb::MQTT_Section_Address, Kind::Hex32},
        {"Checksum", pb::Checksum, Kind::U32},
    };
    return fields;
}

// A word the block must hold at a given offset, 2 or 4 bytes wide.
struct FixedValue {
    std::size_t offset;
    std::size_t width;
    std::uint32_t value;
};
// checkBlock compares each entry and marks its bytes as covered, so that they are not reported as
// reserved.
constexpr FixedValue kFixedValues[] = {
    {pb::Fixed_250000_A, 4, 250000}, {pb::Fixed_250000_B, 4, 250000}, {pb::Fixed_9600, 4, 9600},
    {pb::Fixed_10000, 2, 10000},     {pb::Fixed_10001_A, 2, 10001},   {pb::Fixed_10001_B, 2, 10001},
};

// Bytes before the first zero; the whole span when it holds no zero.
std::size_t textLength(std::span<const std::uint8_t> b) {
    return static_cast<std::size_t>(std::find(b.begin(), b.end(), 0) - b.begin());
}

// The GSM text with the values of its PIN and PASSWORD lines masked.
std::string maskModemText(const std::string& text) {
    // Works line by line and keeps each line's own ending. A line whose key begins with PIN or
    // PASSWORD has its value replaced up to the line end: "PIN=1234\r\n" becomes "PIN=***\r\n". An
    // empty value is left as it is.
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq);
            if (key.rfind("PIN", 0) == 0 || key.rfind("PASSWORD", 0) == 0) {
                std::size_t valueEnd = line.find_first_of("\r\n", eq + 1);
                if (valueEnd == std::string::npos) valueEnd = line.size();
                if (valueEnd > eq + 1) line = line.substr(0, eq + 1) + "***" + line.substr(valueEnd);
            }
        }
        out += line;
        pos = end;
    }
    return out;
}

// Requires img.block to be set. Fills in both checksums and appends one problem per failed check,
// leaving the decoding to go on.
void checkBlock(DecodedImage& img) {
    const std::span<const std::uint8_t> b(*img.block);
    img.storedChecksum = le32(b, pb::Checksum);
    img.computedChecksum = 0;
    // The checksum is the uint32 sum, wrapping on overflow, of every byte before the checksum
    // field.
    for (std::size_t i = 0; i < pb::Checksum; ++i) img.computedChecksum += b[i];
    if (img.storedChecksum != img.computedChecksum)
        img.problems.push_back("bank1.bin: checksum " + std::to_string(img.storedChecksum) +
                               " does not match the sum of the block's bytes, " + std::to_string(img.computedChecksum));

    // Marks the bytes that a known field or fixed value accounts for; all other bytes must be
    // zero.
    std::vector<bool> covered(kParameterBlockSize, false);
    for (const FixedValue& f : kFixedValues) {
        const std::uint32_t v = f.width == 4 ? le32(b, f.offset) : le16(b, f.offset);
        if (v != f.value)
            img.problems.push_back("bank1.bin: the fixed value at " + hexOffset(f.offset) + " is " + std::to_string(v) +
                                   ", not " + std::to_string(f.value));
        std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(f.offset), f.width, true);
    }
    for (const BlockField& f : blockFields()) {
        // Every field marks its bytes covered, not only the texts that are checked below.
        std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(f.offset), widthOf(f), true);
        if (f.kind == Kind::Text) {
            const auto field = b.subspan(f.offset, f.size);
            const std::size_t len = textLength(field);
            // A text longer than maxChars lacks its terminator within the limit. Where maxChars
            // equals the field size, as for the GSM and WiFi texts, a text filling the whole field
            // is accepted.
            if (len > f.maxChars)
                img.problems.push_back(std::string("bank1.bin: ") + f.name + " is not terminated within " +
                                       std::to_string(f.maxChars) + " characters");
            else if (std::any_of(field.begin() + static_cast<std::ptrdiff_t>(len), field.end(),
                                 [](std::uint8_t c) { return c != 0; }))
                img.problems.push_back(std::string("bank1.bin: ") + f.name + " holds bytes after its end");
        }
    }
    // Reserved ranges, reported once per run of non-zero bytes.
    for (std::size_t i = 0; i < kParameterBlockSize; ++i) {
        // Extends j over the following uncovered non-zero bytes, so that nonzero bytes 0x010 to
        // 0x012 give one problem rather than three.
        if (covered[i] || b[i] == 0) continue;
        std::size_t j = i;
        while (j + 1 < kParameterBlockSize && !covered[j + 1] && b[j + 1] != 0) ++j;
        img.problems.push_back("bank1.bin: reserved bytes " + hexOffset(i) + ".." + hexOffset(j) + " are not zero");
        // Setting i to j lets the loop's increment resume just past the run.
        i = j;
    }
    // The two table addresses must hold the fixed converter addresses, and the record count may
    // not exceed the table's capacity.
    if (le32(b, pb::BACnet_Table_Address) != kBACnet_Table_Address)
        img.problems.push_back("bank1.bin: BACnet_Table_Address is " + hex32(le32(b, pb::BACnet_Table_Address)) +
                               ", not " + hex32(kBACnet_Table_Address));
    if (le32(b, pb::MQTT_Section_Address) != kMQTT_Section_Address)
        img.problems.push_back("bank1.bin: MQTT_Section_Address is " + hex32(le32(b, pb::MQTT_Section_Address)) +
                               ", not " + hex32(kMQTT_Section_Address));
    if (le32(b, pb::BACnet_Table_Count) > kBacnetRecordCount)
        img.problems.push_back("bank1.bin: BACnet_Table_Count " + std::to_string(le32(b, pb::BACnet_Table_Count)) +
                               " is more than the " + std::to_string(kBacnetRecordCount) + " records of the table");
}

// ---------------------------------------------------------------- BACnet table

BacnetRecord readRecord(std::span<const std::uint8_t> r) {
    // Reads the record's fields at fixed offsets, little-endian for the wider ones. Byte 15 and
    // bytes 43 to 47 are not read; decodeTable requires them to be zero.
    BacnetRecord x;
    std::copy_n(r.begin(), 8, x.Slave_Address.begin());
    x.Service = r[8];
    x.Data_Type = r[9];
    x.Priority = r[10];
    x.NumByte = r[11];
    x.Record_Flags = r[12];
    x.StartBit = r[13];
    x.Dest_Flags = r[14];
    x.Property = le16(r, 16);
    x.Object_Type = le16(r, 18);
    x.MaxError = le16(r, 20);
    x.Position = le16(r, 22);
    x.PollTime = le32(r, 24);
    x.Instance = le32(r, 28);
    x.Destination_Network = le16(r, 32);
    x.Destination_Length = r[34];
    std::copy_n(r.begin() + 35, kDestinationAddressSize, x.Destination_Address.begin());
    return x;
}

// An empty span counts as all zero.
bool allZero(std::span<const std::uint8_t> b) {
    return std::all_of(b.begin(), b.end(), [](std::uint8_t c) { return c == 0; });
}

// Requires bank2 to hold at least the whole BACnet table. Every record slot is checked, whether or
// not it is decoded.
void decodeTable(DecodedImage& img, std::span<const std::uint8_t> bank2) {
    std::size_t count = 0;
    const bool countKnown = img.block.has_value();
    // With a parameter block, the count comes from BACnet_Table_Count, capped at the table's
    // capacity so that a large stored count cannot read past it.
    if (countKnown) {
        count = std::min<std::size_t>(le32(*img.block, pb::BACnet_Table_Count), kBacnetRecordCount);
    } else {
        // Without a block, the count runs to the last non-zero record. For example, if only
        // records 0 and 3 hold data, the count is 4 and the zero records 1 and 2 are decoded too.
        for (std::size_t i = 0; i < kBacnetRecordCount; ++i)
            if (!allZero(bank2.subspan(i * kBacnetRecordSize, kBacnetRecordSize))) count = i + 1;
    }
    for (std::size_t i = 0; i < kBacnetRecordCount; ++i) {
        const auto r = bank2.subspan(i * kBacnetRecordSize, kBacnetRecordSize);
        const std::string where = "bank2.bin: BACnet record " + std::to_string(i);
        if (i >= count) {
            // Slots past the count must be entirely zero.
            if (!allZero(r)) img.problems.push_back(where + " lies beyond BACnet_Table_Count and is not zero");
            continue;
        }
        // The record is kept even when the checks below fail, so that listings and diffs still
        // show it.
        img.records.push_back(readRecord(r));
        const BacnetRecord& x = img.records.back();
        if (x.Service != kServiceReadProperty && x.Service != kServiceWriteProperty)
            img.problems.push_back(where + " has the service " + std::to_string(x.Service) +
                                   ", neither read (12) nor write (15)");
        if (r[15] != 0 || !allZero(r.subspan(43, 5)))
            img.problems.push_back(where + " has reserved bytes that are not zero");
    }
}

// ---------------------------------------------------------------- MQTT section

class SectionReader {
public:
    // Offsets passed to this class are relative to the section's start, while addresses stored in
    // the section are converter addresses based at kMQTT_Section_Address. Problems go into img's
    // list.
    SectionReader(std::span<const std::uint8_t> sec, DecodedImage& img) : sec_(sec), img_(img) {}

    std::uint8_t u8(std::size_t o) const { return sec_[o]; }
    std::uint16_t u16(std::size_t o) const { return le16(sec_, o); }
    std::uint32_t u32(std::size_t o) const { return le32(sec_, o); }

    // Every section problem carries the same prefix, so that reports group them.
    void problem(const std::string& what) { img_.problems.push_back("bank2.bin: MQTT section: " + what); }

    // The section offset that a stored converter address stands for, when it
    // lies inside the section; `need` bytes must fit behind it.
    std::optional<std::uint32_t> offsetOf(std::uint32_t address, std::uint64_t need, const std::string& what) {
        // The checks run in this order so that no subtraction underflows: below the base, at or
        // past the section's end, then too few bytes remaining. For example, with a section of
        // 1000 bytes, an address at base + 990 needing 12 bytes fails because only 10 remain.
        if (address < kMQTT_Section_Address || address - kMQTT_Section_Address >= sec_.size() ||
            need > sec_.size() - (address - kMQTT_Section_Address)) {
            problem(what + " points at " + hex32(address) + ", outside the section");
            return std::nullopt;
        }
        return address - kMQTT_Section_Address;
    }

    // A zero-terminated string at a section offset; notes where it ends.
    std::optional<std::string> stringAt(std::uint32_t offset, const std::string& what) {
        // Requires offset to lie inside the section, which offsetOf guarantees because it asks for
        // at least one byte.
        const auto rest = sec_.subspan(offset);
        const auto zero = std::find(rest.begin(), rest.end(), 0);
        if (zero == rest.end()) {
            problem(what + " at offset " + std::to_string(offset) + " is not terminated inside the section");
            return std::nullopt;
        }
        const std::size_t len = static_cast<std::size_t>(zero - rest.begin());
        // The terminator's byte counts as consumed, so end() lies past it.
        noteEnd(offset + len + 1);
        return std::string(reinterpret_cast<const char*>(rest.data()), len);
    }

    // A plain text: the address of its bytes (the shared empty string when empty).
    std::string plain(std::size_t at, std::uint32_t& offsetOut, const std::string& what,
                      std::optional<std::uint32_t> length = std::nullopt) {
        // On any failure this returns an empty text and leaves offsetOut as it was. A stored
        // length is compared only when the caller passes one.
        const auto off = offsetOf(u32(at), 1, what);
        if (!off) return {};
        offsetOut = *off;
        auto s = stringAt(*off, what);
        if (!s) return {};
        if (length && *length != s->size())
            problem(what + " has the length " + std::to_string(*length) + " but holds " + std::to_string(s->size()) +
                    " bytes");
        return *s;
    }

    // A 12-byte string reference: address, length, address; all zero when empty.
    TMQTTString ref(std::size_t at, const std::string& what) {
        TMQTTString r;
        const std::uint32_t a1 = u32(at), len = u32(at + 4), a2 = u32(at + 8);
        // Both addresses zero is the empty form, and a non-zero length is then reported. One
        // address zero and the other not is reported below as two different addresses.
        if (a1 == 0 && a2 == 0) {
            if (len != 0) problem(what + " is empty but has the length " + std::to_string(len));
            return r;
        }
        if (a1 != a2) {
            problem(what + " holds two different addresses, " + hex32(a1) + " and " + hex32(a2));
            return r;
        }
        // From here, a problem about emptiness or length still returns the string that was found,
        // with its offset and stored length.
        const auto off = offsetOf(a1, 1, what);
        if (!off) return r;
        auto s = stringAt(*off, what);
        if (!s) return r;
        if (s->empty()) problem(what + " points at an empty string instead of being empty");
        if (len != s->size())
            problem(what + " has the length " + std::to_string(len) + " but holds " + std::to_string(s->size()) +
                    " bytes");
        r.CString = std::move(*s);
        r.Address = *off;
        r.Len = static_cast<std::int32_t>(len);
        return r;
    }

    // Tracks the furthest byte any item has used. decodeSection uses it to report trailing bytes
    // when the full layout check cannot run.
    void noteEnd(std::size_t end) { end_ = std::max(end_, end); }
    std::size_t end() const { return end_; }
    std::size_t size() const { return sec_.size(); }

private:
    std::span<const std::uint8_t> sec_;
    DecodedImage& img_;
    // Starts one byte past the fixed part, so a section with no items at all is expected to end
    // there.
    std::size_t end_ = kMqttFixedPartSize + 1;
};

// Declared here because decodeSection calls it, and it is defined after it.
void checkLayout(DecodedImage& img);

// Requires sec to hold at least the fixed part and one byte more, which decodeImage checks. The
// fixed part is read at constant offsets, then the subscribe and publish arrays follow at their
// stored addresses.
void decodeSection(DecodedImage& img, std::span<const std::uint8_t> sec) {
    TMQTT& m = img.mqtt;
    TMQTTPacket_ConnectData& cd = m.Connect_Data;
    SectionReader s(sec, img);
    // Only problems raised from here on decide whether the layout check runs, so earlier bank 1 or
    // table problems do not block it.
    const std::size_t problemsBefore = img.problems.size();
    img.hasMqtt = true;
    img.mqttSectionLength = sec.size();

    m.Mode = s.u32(0);
    m.Time_Poll = s.u32(4);
    m.Server_Address = s.plain(8, m.Server_Address_Add, "Server_Address");
    m.Server_Port = s.u16(12);
    // The connect data must carry this four-byte tag before their fields.
    if (sec[14] != 'M' || sec[15] != 'Q' || sec[16] != 'T' || sec[17] != 'C')
        s.problem("the connect data do not start with MQTC");
    cd.Struct_Version = static_cast<std::int32_t>(s.u32(18));
    cd.MQTTVersion = s.u8(22);
    // Any MQTTVersion other than 4 is reported, and its value is kept.
    if (cd.MQTTVersion != 4) s.problem("MQTTVersion is " + std::to_string(cd.MQTTVersion) + ", not 4");
    cd.ClientID = s.ref(23, "ClientID");
    cd.KeepAliveInterval = s.u16(35);
    cd.CleanSession = s.u8(37);
    cd.WillFlag = s.u8(38);
    if (sec[39] != 'M' || sec[40] != 'Q' || sec[41] != 'T' || sec[42] != 'W')
        s.problem("the will options do not start with MQTW");
    cd.Will.Struct_Version = static_cast<std::int32_t>(s.u32(43));
    cd.Will.TopicName = s.ref(47, "Will.TopicName");
    cd.Will.WillMessage = s.ref(59, "Will.WillMessage");
    cd.Will.Retained = s.u8(71);
    cd.Will.QoS = s.u8(72);
    cd.Username = s.ref(73, "Username");
    cd.Password = s.ref(85, "Password");
    // The array counts and addresses are only kept here; the arrays are decoded after the fixed
    // part.
    const std::uint32_t subCount = s.u32(97), subRefs = s.u32(101), subQos = s.u32(105), subData = s.u32(109);
    const std::uint32_t pubCount = s.u32(113), pubData = s.u32(117);
    m.TLS_Flag = s.u32(121);
    m.TLS_Server_Authentication = s.u32(125);
    // Each certificate's length word sits after its address word, so it is read first and passed
    // to plain for the length comparison.
    m.TLS_Server_Cert_Len = s.u32(133);
    m.TLS_Server_Cert = s.plain(129, m.TLS_Server_Cert_Add, "TLS_Server_Cert", m.TLS_Server_Cert_Len);
    m.TLS_Client_Authentication = s.u32(137);
    m.TLS_Client_Cert_Len = s.u32(145);
    m.TLS_Client_Cert = s.plain(141, m.TLS_Client_Cert_Add, "TLS_Client_Cert", m.TLS_Client_Cert_Len);
    m.TLS_Client_Key_Len = s.u32(153);
    m.TLS_Client_Key = s.plain(149, m.TLS_Client_Key_Add, "TLS_Client_Key", m.TLS_Client_Key_Len);
    m.TLS_Client_Key_Password = s.u32(157);
    m.TLS_Client_Key_Pass = s.plain(161, m.TLS_Client_Key_Add_Pass, "TLS_Client_Key_Pass");
    m.NTP_Server_Address = s.plain(165, m.NTP_Server_Address_Add, "NTP_Server_Address");
    m.NTP_Server_Poll = s.u32(169);
    m.onconnectFlag = s.u8(173);
    m.onconnect.topicName = s.ref(174, "onconnect.topicName");
    m.onconnect.conn_message = s.ref(186, "onconnect.conn_message");
    m.onconnect.reteined = s.u8(198);
    m.onconnect.qos = s.u8(199);
    m.topic_answer_dali = s.ref(200, "topic_answer_dali");
    m.TLS_CA_Cert_Len = s.u32(216);
    m.TLS_CA_Cert = s.plain(212, m.TLS_CA_Cert_Add, "TLS_CA_Cert", m.TLS_CA_Cert_Len);
    // The shared empty string's byte must be zero, since every empty plain text points at it.
    if (sec[kMqttEmptyStringOffset] != 0) s.problem("the empty string at offset 220 is not zero");

    // Subscribe topics: reference array, QoS array, record array.
    const std::uint64_t secSize = sec.size();
    // With no subscribe topics, all three array addresses must point at the section's start.
    if (subCount == 0) {
        if (subRefs != kMQTT_Section_Address || subQos != kMQTT_Section_Address || subData != kMQTT_Section_Address)
            s.problem("there are no subscribe topics but their array addresses are not the section's start");
    } else if (std::uint64_t{subCount} * (kMqttStringRefSize + 4 + kMqttSubscribeRecordSize) > secSize) {
        s.problem("Topic_Filter_Count " + std::to_string(subCount) + " does not fit in the section");
    } else {
        const auto refs =
            s.offsetOf(subRefs, std::uint64_t{subCount} * kMqttStringRefSize, "the topic reference array");
        const auto qos = s.offsetOf(subQos, std::uint64_t{subCount} * 4, "the QoS array");
        const auto data =
            s.offsetOf(subData, std::uint64_t{subCount} * kMqttSubscribeRecordSize, "the subscribe record array");
        // The arrays are decoded only when all three lie inside the section. Otherwise
        // Topic_Filter_Count keeps its default and no topic is listed.
        if (refs && qos && data) {
            m.Topic_Filters_Add = *refs;
            m.Topic_Filter_QoS_Add = *qos;
            m.Subscribe_Data_Add = *data;
            m.Topic_Filter_Count = static_cast<std::int32_t>(subCount);
            s.noteEnd(*refs + subCount * kMqttStringRefSize);
            s.noteEnd(*qos + subCount * 4);
            s.noteEnd(*data + subCount * kMqttSubscribeRecordSize);
            // Topic_Filters, Topic_Filter_QoS and Subscribe_Data grow together, one entry per
            // topic, so they stay the same length.
            for (std::uint32_t i = 0; i < subCount; ++i) {
                const std::string name = "subscribe[" + std::to_string(i) + "].";
                m.Topic_Filters.push_back(s.ref(*refs + i * kMqttStringRefSize, name + "Topic"));
                m.Topic_Filter_QoS.push_back(static_cast<std::int32_t>(s.u32(*qos + i * 4)));
                const std::size_t r = *data + i * kMqttSubscribeRecordSize;
                TMQTT_Subscribe_Data d;
                d.Position = s.u32(r);
                d.Length = s.u32(r + 4);
                d.Type_SubData = s.u32(r + 8);
                d.Input_Template = s.plain(r + 12, d.Input_Template_Add, name + "Input_Template");
                d.Output_Template = s.plain(r + 16, d.Output_Template_Add, name + "Output_Template");
                d.IP_Address = s.u32(r + 20);
                d.Port = s.u16(r + 24);
                d.Proto = s.u8(r + 26);
                m.Subscribe_Data.push_back(std::move(d));
            }
        }
    }

    // Publish records follow the same rules as the subscribe arrays, with a single array.
    if (pubCount == 0) {
        if (pubData != kMQTT_Section_Address)
            s.problem("there are no publish topics but their array address is not the section's start");
    } else if (std::uint64_t{pubCount} * kMqttPublishRecordSize > secSize) {
        s.problem("Publish_Topic_Count " + std::to_string(pubCount) + " does not fit in the section");
    } else if (const auto data =
                   s.offsetOf(pubData, std::uint64_t{pubCount} * kMqttPublishRecordSize, "the publish record array")) {
        m.Publish_Data_Add = *data;
        m.Publish_Topic_Count = static_cast<std::int32_t>(pubCount);
        s.noteEnd(*data + pubCount * kMqttPublishRecordSize);
        for (std::uint32_t i = 0; i < pubCount; ++i) {
            const std::string name = "publish[" + std::to_string(i) + "].";
            const std::size_t r = *data + i * kMqttPublishRecordSize;
            TMQTT_Publish_Data d;
            // Record layout: Description address at 0, topic reference at 4, Retained at 16, then
            // packed fields with no alignment, such as QoS at 17.
            d.Description = s.plain(r, d.Desc_Add, name + "Description");
            d.Publish_Topic = s.ref(r + 4, name + "Publish_Topic");
            d.Retained = s.u8(r + 16);
            d.QoS = static_cast<std::int32_t>(s.u32(r + 17));
            d.Input_Template = s.plain(r + 21, d.Input_Template_Add, name + "Input_Template");
            d.Output_Template = s.plain(r + 25, d.Output_Template_Add, name + "Output_Template");
            d.Source_IP_Address = s.u32(r + 29);
            d.Position = s.u32(r + 33);
            d.Length = s.u16(r + 37);
            d.Type_Data = s.u16(r + 39);
            d.Timer = s.u32(r + 41);
            d.Options = s.u32(r + 45);
            m.Publish_Data.push_back(std::move(d));
        }
    }
    // A section decoded without problems gets the full layout check. Otherwise only trailing bytes
    // are reported: an end of 900 in a 910-byte section gives "10 bytes follow the last item".
    if (img.problems.size() == problemsBefore) {
        checkLayout(img);
    } else if (s.end() < s.size()) {
        s.problem(std::to_string(s.size() - s.end()) +
                  " bytes follow the last item (the section should end at offset " + std::to_string(s.end()) + ")");
    }
}

// Every item of the section sits where the layout puts it: right after the
// previous one, in the fixed order, with empty texts at the shared zero byte.
// This catches an address that points at another valid string.
void checkLayout(DecodedImage& img) {
    // Replays the packing order from the byte after the fixed part. Each non-empty text is
    // expected at o, and o advances by its length plus its terminator: "broker" at X puts the next
    // item at X + 7. Problems are collected first and added together at the end.
    const TMQTT& m = img.mqtt;
    const TMQTTPacket_ConnectData& cd = m.Connect_Data;
    std::uint64_t o = kMqttFixedPartSize + 1;
    std::vector<std::string> wrong;
    const auto at = [&](const std::string& what, std::uint64_t stored, std::uint64_t expected) {
        if (stored != expected)
            wrong.push_back(what + " is at offset " + std::to_string(stored) + " where the layout puts it at " +
                            std::to_string(expected));
    };
    const auto plain = [&](const std::string& what, const std::string& text, std::uint32_t offset) {
        if (text.empty()) {
            // An empty plain text does not advance o; it must point at the shared empty byte
            // instead.
            at(what, offset, kMqttEmptyStringOffset);
        } else {
            at(what, offset, o);
            o += text.size() + 1;
        }
    };
    const auto ref = [&](const std::string& what, const TMQTTString& r) {
        // An empty reference takes no space and has no address to compare.
        if (r.CString.empty()) return; // an empty reference holds no address
        at(what, r.Address, o);
        o += r.CString.size() + 1;
    };
    plain("Server_Address", m.Server_Address, m.Server_Address_Add);
    ref("ClientID", cd.ClientID);
    ref("Will.TopicName", cd.Will.TopicName);
    ref("Will.WillMessage", cd.Will.WillMessage);
    ref("Username", cd.Username);
    ref("Password", cd.Password);
    plain("TLS_Server_Cert", m.TLS_Server_Cert, m.TLS_Server_Cert_Add);
    plain("TLS_Client_Cert", m.TLS_Client_Cert, m.TLS_Client_Cert_Add);
    plain("TLS_Client_Key", m.TLS_Client_Key, m.TLS_Client_Key_Add);
    plain("TLS_Client_Key_Pass", m.TLS_Client_Key_Pass, m.TLS_Client_Key_Add_Pass);
    plain("NTP_Server_Address", m.NTP_Server_Address, m.NTP_Server_Address_Add);
    ref("onconnect.topicName", m.onconnect.topicName);
    ref("onconnect.conn_message", m.onconnect.conn_message);
    ref("topic_answer_dali", m.topic_answer_dali);
    plain("TLS_CA_Cert", m.TLS_CA_Cert, m.TLS_CA_Cert_Add);
    const std::uint64_t subs = m.Topic_Filters.size();
    if (subs > 0) {
        // Subscribe items are packed in this order: the reference array, the topic strings, the
        // QoS and record arrays back to back, then each record's two templates.
        at("the topic reference array", m.Topic_Filters_Add, o);
        o += kMqttStringRefSize * subs;
        for (std::size_t i = 0; i < subs; ++i) ref("subscribe[" + std::to_string(i) + "].Topic", m.Topic_Filters[i]);
        at("the QoS array", m.Topic_Filter_QoS_Add, o);
        at("the subscribe record array", m.Subscribe_Data_Add, o + 4 * subs);
        o += (4 + kMqttSubscribeRecordSize) * subs;
        for (std::size_t i = 0; i < subs; ++i) {
            const std::string p = "subscribe[" + std::to_string(i) + "].";
            plain(p + "Input_Template", m.Subscribe_Data[i].Input_Template, m.Subscribe_Data[i].Input_Template_Add);
            plain(p + "Output_Template", m.Subscribe_Data[i].Output_Template, m.Subscribe_Data[i].Output_Template_Add);
        }
    }
    const std::uint64_t pubs = m.Publish_Data.size();
    if (pubs > 0) {
        // Publish items follow: the record array, then each record's Description, topic and two
        // templates.
        at("the publish record array", m.Publish_Data_Add, o);
        o += kMqttPublishRecordSize * pubs;
        for (std::size_t i = 0; i < pubs; ++i) {
            const std::string p = "publish[" + std::to_string(i) + "].";
            const TMQTT_Publish_Data& d = m.Publish_Data[i];
            plain(p + "Description", d.Description, d.Desc_Add);
            ref(p + "Publish_Topic", d.Publish_Topic);
            plain(p + "Input_Template", d.Input_Template, d.Input_Template_Add);
            plain(p + "Output_Template", d.Output_Template, d.Output_Template_Add);
        }
    }
    for (const std::string& w : wrong) img.problems.push_back("bank2.bin: MQTT section: " + w);
    // The section length is compared only when every item sat where expected, and the report says
    // whether bytes remain or the section falls short.
    if (wrong.empty() && o != img.mqttSectionLength)
        img.problems.push_back(
            "bank2.bin: MQTT section: " +
            (o < img.mqttSectionLength
                 ? std::to_string(img.mqttSectionLength - o) + " bytes follow the last item"
                 : "it ends " + std::to_string(o - img.mqttSectionLength) + " bytes before its last item") +
            " (the section should end at offset " + std::to_string(o) + ")");
}

} // namespace

// Takes the raw bytes of both banks, with flags for which banks exist. A wrong size is reported,
// yet whatever still fits is decoded: a bank1 longer than a block is decoded from its leading
// block, and a shorter one yields no block.
DecodedImage decodeImage(std::span<const std::uint8_t> bank1, std::span<const std::uint8_t> bank2, bool hasBank1,
                         bool hasBank2) {
    DecodedImage img;
    img.hasBank1 = hasBank1;
    img.hasBank2 = hasBank2;
    img.bank1Size = bank1.size();
    img.bank2Size = bank2.size();
    if (hasBank1) {
        if (bank1.size() != kParameterBlockSize) {
            img.problems.push_back("bank1.bin is " + std::to_string(bank1.size()) + " bytes; a parameter block is " +
                                   std::to_string(kParameterBlockSize));
        }
        if (bank1.size() >= kParameterBlockSize) {
            img.block.emplace();
            std::copy_n(bank1.begin(), kParameterBlockSize, img.block->begin());
            checkBlock(img);
        }
    }
    if (hasBank2) {
        // The smallest bank2 is the BACnet table, the fixed part of the MQTT section and the one
        // byte that follows it.
        const std::size_t minimum = kBacnetTableSize + kMqttFixedPartSize + 1;
        if (bank2.size() < minimum) {
            img.problems.push_back("bank2.bin is " + std::to_string(bank2.size()) + " bytes; it needs at least " +
                                   std::to_string(minimum) +
                                   " (the BACnet table and the fixed part of the MQTT section)");
        } else if (bank2.size() > kBank2BufferSize) {
            img.problems.push_back("bank2.bin is " + std::to_string(bank2.size()) + " bytes; bank 2 holds at most " +
                                   std::to_string(kBank2BufferSize));
        }
        // The table is decoded whenever the bank holds it, even if the section is too short or the
        // bank is oversized.
        if (bank2.size() >= kBacnetTableSize) decodeTable(img, bank2);
        // The section is decoded only when bank2 is within its size limits, which meets
        // decodeSection's minimum-size precondition.
        if (bank2.size() >= minimum && bank2.size() <= kBank2BufferSize)
            decodeSection(img, bank2.subspan(kBacnetTableSize));
    }
    return img;
}

// The project's bin folder is used when it holds either bank file; otherwise the given folder is.
fs::path bankFolder(const fs::path& dir) {
    const fs::path bin = ProjectFiles(dir).bin();
    if (fileExists(bin / kBank1FileName) || fileExists(bin / kBank2FileName)) return bin;
    return dir;
}

DecodedImage readImageFolder(const fs::path& dir) {
    std::error_code ec;
    // Throws Error when the path is not a folder or holds neither bank; a single missing bank is
    // only reported.
    if (!fs::is_directory(dir, ec)) throw Error(quoted(dir) + " is not a folder");
    const fs::path folder = bankFolder(dir);
    const fs::path f1 = folder / kBank1FileName, f2 = folder / kBank2FileName;
    const bool has1 = fileExists(f1), has2 = fileExists(f2);
    if (!has1 && !has2) throw Error(quoted(dir) + " holds no bank1.bin or bank2.bin (nor does its bin folder)");
    // Bounded (a file somewhat larger than a bank is still read, so that the
    // report can say by how much), and a FIFO or a device is refused.
    constexpr std::uintmax_t kMaxBankFile = 2 * kBank2BufferSize;
    const std::string b1 = has1 ? readRegularFileBytes(f1, kMaxBankFile) : std::string();
    const std::string b2 = has2 ? readRegularFileBytes(f2, kMaxBankFile) : std::string();
    // A byte view over each string. b1 and b2 outlive the decode, and the result holds copies
    // rather than views.
    const auto span = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    DecodedImage img = decodeImage(span(b1), span(b2), has1, has2);
    // Missing-bank notes go to the front of the problem list, ahead of the decoding's own
    // problems.
    if (!has1) img.problems.insert(img.problems.begin(), "bank1.bin is missing");
    if (!has2) img.problems.insert(img.problems.begin(), "bank2.bin is missing");
    return img;
}

// ---------------------------------------------------------------- fields

namespace {

// Accumulates image fields in order. Numbers are shown as decimal text, texts are marked as texts,
// and a non-empty text gets "***" as its masked form while an empty one stays empty.
struct FieldList {
    std::vector<ImageField> out;
    void num(const std::string& name, std::uint64_t v) {
        out.push_back({name, std::to_string(v), false, false, {}, {}});
    }
    void snum(const std::string& name, std::int64_t v) {
        out.push_back({name, std::to_string(v), false, false, {}, {}});
    }
    void raw(const std::string& name, std::string v) { out.push_back({name, std::move(v), false, false, {}, {}}); }
    // Adds a meaning to the field pushed last, so it must follow a push.
    void note(std::string meaning) { out.back().meaning = std::move(meaning); }
    void text(const std::string& name, std::string v, bool secret = false) {
        std::string masked = v.empty() ? std::string() : std::string("***");
        out.push_back({name, std::move(v), true, secret, std::move(masked), {}});
    }
};

// The first four bytes, in stored order, as dotted decimal.
std::string dotted(std::span<const std::uint8_t> b) {
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// What the codes of the image stand for, in upper case, by the names of the
// catalogues the editors and the compiler use.
std::string objectTypeName(std::uint16_t code) {
    // Each lookup returns the catalogue name in upper case, or an empty string for an unknown
    // code.
    const bacnet::ObjectTypeInfo* t = bacnet::objectTypeByNumber(code);
    return t ? toUpperAscii(t->name) : std::string();
}
std::string propertyName(std::uint16_t code) {
    const bacnet::PropertyInfo* p = bacnet::propertyByNumber(code);
    return p ? toUpperAscii(p->name) : std::string();
}
std::string dataTypeName(std::uint8_t code) {
    const bacnet::DataTypeInfo* d = bacnet::dataTypeByTag(code);
    return d ? toUpperAscii(d->name) : std::string();
}
std::string mqttTypeName(std::uint32_t code) {
    const mqtt::TopicDataType* t = mqtt::topicDataTypeByCode(code);
    return t ? toUpperAscii(t->name) : std::string();
}
// Names the set bits in list order: 0x22 with {0x20, "BACnet MS/TP"} and {0x02, "BACnet type 2"}
// gives "BACnet MS/TP, BACnet type 2".
std::string bitNames(std::uint32_t v, std::initializer_list<std::pair<std::uint32_t, const char*>> bits) {
    std::string out;
    for (const auto& [bit, name] : bits)
        if (v & bit) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

std::string slaveAddress(const BacnetRecord& r) {
    // Flag 0x02 is tested first. The first four bytes are printed in reverse, so stored {1, 0, 0,
    // 10} shows as 10.0.0.1.
    if (r.Record_Flags & 0x02) {
        const std::uint8_t b[4] = {r.Slave_Address[3], r.Slave_Address[2], r.Slave_Address[1], r.Slave_Address[0]};
        return dotted(b);
    }
    // Flag 0x04 shows only the first byte, in decimal. With neither flag, all eight bytes are
    // shown in hex.
    if (r.Record_Flags & 0x04) return std::to_string(r.Slave_Address[0]);
    return hexBytes(r.Slave_Address);
}

} // namespace

// Field names are prefixed "parameters.", "bacnet[i]." or "mqtt.". diffImages pairs fields by
// these names, so a renamed field shows as one removal and one addition.
std::vector<ImageField> imageFields(const DecodedImage& img) {
    FieldList f;
    if (img.block) {
        const std::span<const std::uint8_t> b(*img.block);
        for (const BlockField& d : blockFields()) {
            const std::string name = std::string("parameters.") + d.name;
            switch (d.kind) {
            case Kind::U8:
                f.num(name, b[d.offset]);
                // The notes name the known flag bits of these bytes. Other bytes of kind U8 get no
                // note.
                if (d.offset == pb::Protocol_Flags1) f.note(bitNames(b[d.offset], {{0x04, "BACnet/IP"}}));
                if (d.offset == pb::Protocol_Flags2)
                    f.note(bitNames(b[d.offset], {{0x20, "BACnet MS/TP"}, {0x02, "BACnet type 2"}}));
                if (d.offset == pb::WiFi_Type)
                    f.note(b[d.offset] == 0 ? "access point" : b[d.offset] == 1 ? "station" : "");
                break;
            case Kind::U16: f.num(name, le16(b, d.offset)); break;
            case Kind::U32: f.num(name, le32(b, d.offset)); break;
            case Kind::Hex32: f.raw(name, hex32(le32(b, d.offset))); break;
            case Kind::Address: f.raw(name, dotted(b.subspan(d.offset, 4))); break;
            case Kind::Bytes: f.raw(name, hexBytes(b.subspan(d.offset, d.size))); break;
            case Kind::Text: {
                const auto field = b.subspan(d.offset, d.size);
                const std::string t = latin1ToUtf8(field.first(textLength(field)));
                // The GSM text is a secret whose masked form hides only its PIN and PASSWORD
                // values, rather than the whole text.
                if (d.offset == pb::GSM_Config_Text) {
                    f.out.push_back({name, t, true, true, maskModemText(t), {}});
                } else {
                    f.text(name, t, d.secret);
                }
                break;
            }
            }
        }
    }
    for (std::size_t i = 0; i < img.records.size(); ++i) {
        const BacnetRecord& r = img.records[i];
        const std::string p = "bacnet[" + std::to_string(i) + "].";
        f.raw(p + "Slave_Address", slaveAddress(r));
        f.num(p + "Service", r.Service);
        f.note(r.Service == kServiceReadProperty ? "read" : r.Service == kServiceWriteProperty ? "write" : "");
        f.num(p + "Data_Type", r.Data_Type);
        // Data_Type is named only for write records.
        if (r.Service == kServiceWriteProperty) f.note(dataTypeName(r.Data_Type));
        f.num(p + "Priority", r.Priority);
        f.num(p + "NumByte", r.NumByte);
        f.num(p + "Record_Flags", r.Record_Flags);
        f.note(bitNames(
            r.Record_Flags,
            {{0x02, "BACnet/IP"}, {0x04, "BACnet MS/TP"}, {0x08, "BACnet type 2"}, {0x10, "write on change"}}));
        f.num(p + "StartBit", r.StartBit);
        f.num(p + "Dest_Flags", r.Dest_Flags);
        f.num(p + "Property", r.Property);
        f.note(propertyName(r.Property));
        f.num(p + "Object_Type", r.Object_Type);
        f.note(objectTypeName(r.Object_Type));
        f.num(p + "MaxError", r.MaxError);
        f.num(p + "Position", r.Position);
        f.num(p + "PollTime", r.PollTime);
        f.num(p + "Instance", r.Instance);
        f.num(p + "Destination_Network", r.Destination_Network);
        f.num(p + "Destination_Length", r.Destination_Length);
        f.raw(p + "Destination_Address", hexBytes(r.Destination_Address));
    }
    if (img.hasMqtt) {
        const TMQTT& m = img.mqtt;
        const TMQTTPacket_ConnectData& cd = m.Connect_Data;
        const std::string p = "mqtt.";
        f.num(p + "Mode", m.Mode);
        f.note(bitNames(m.Mode, {{0x100, "single subscribe"}}));
        f.num(p + "Time_Poll", m.Time_Poll);
        f.text(p + "Server_Address", m.Server_Address);
        f.num(p + "Server_Port", m.Server_Port);
        f.num(p + "MQTTVersion", cd.MQTTVersion);
        f.text(p + "ClientID", cd.ClientID.CString);
        f.num(p + "KeepAliveInterval", cd.KeepAliveInterval);
        f.num(p + "CleanSession", cd.CleanSession);
        f.num(p + "WillFlag", cd.WillFlag);
        f.text(p + "Will.TopicName", cd.Will.TopicName.CString);
        f.text(p + "Will.WillMessage", cd.Will.WillMessage.CString);
        f.num(p + "Will.Retained", cd.Will.Retained);
        f.num(p + "Will.QoS", cd.Will.QoS);
        f.text(p + "Username", cd.Username.CString);
        f.text(p + "Password", cd.Password.CString, true);
        f.snum(p + "Topic_Filter_Count", m.Topic_Filter_Count);
        f.snum(p + "Publish_Topic_Count", m.Publish_Topic_Count);
        f.num(p + "TLS_Flag", m.TLS_Flag);
        f.num(p + "TLS_Server_Authentication", m.TLS_Server_Authentication);
        f.text(p + "TLS_Server_Cert", m.TLS_Server_Cert);
        f.num(p + "TLS_Client_Authentication", m.TLS_Client_Authentication);
        f.text(p + "TLS_Client_Cert", m.TLS_Client_Cert);
        f.text(p + "TLS_Client_Key", m.TLS_Client_Key, true);
        f.num(p + "TLS_Client_Key_Password", m.TLS_Client_Key_Password);
        f.text(p + "TLS_Client_Key_Pass", m.TLS_Client_Key_Pass, true);
        f.text(p + "TLS_CA_Cert", m.TLS_CA_Cert);
        f.text(p + "NTP_Server_Address", m.NTP_Server_Address);
        f.num(p + "NTP_Server_Poll", m.NTP_Server_Poll);
        f.num(p + "onconnectFlag", m.onconnectFlag);
        f.text(p + "onconnect.topicName", m.onconnect.topicName.CString);
        f.text(p + "onconnect.conn_message", m.onconnect.conn_message.CString);
        f.num(p + "onconnect.reteined", m.onconnect.reteined);
        f.num(p + "onconnect.qos", m.onconnect.qos);
        f.text(p + "topic_answer_dali", m.topic_answer_dali.CString);
        // Subscribe_Data has one entry per topic filter, filled in the same loop, so index i is
        // valid in both.
        for (std::size_t i = 0; i < m.Topic_Filters.size(); ++i) {
            const std::string q = p + "subscribe[" + std::to_string(i) + "].";
            const TMQTT_Subscribe_Data& d = m.Subscribe_Data[i];
            f.text(q + "Topic", m.Topic_Filters[i].CString);
            f.snum(q + "QoS", m.Topic_Filter_QoS[i]);
            f.num(q + "Position", d.Position);
            f.num(q + "Length", d.Length);
            f.num(q + "Type_SubData", d.Type_SubData);
            f.note(mqttTypeName(d.Type_SubData));
            f.text(q + "Input_Template", d.Input_Template);
            f.text(q + "Output_Template", d.Output_Template);
            f.num(q + "IP_Address", d.IP_Address);
            f.num(q + "Port", d.Port);
            f.num(q + "Proto", d.Proto);
        }
        for (std::size_t i = 0; i < m.Publish_Data.size(); ++i) {
            const std::string q = p + "publish[" + std::to_string(i) + "].";
            const TMQTT_Publish_Data& d = m.Publish_Data[i];
            f.text(q + "Description", d.Description);
            f.text(q + "Publish_Topic", d.Publish_Topic.CString);
            f.num(q + "Retained", d.Retained);
            f.snum(q + "QoS", d.QoS);
            f.text(q + "Input_Template", d.Input_Template);
            f.text(q + "Output_Template", d.Output_Template);
            f.num(q + "Source_IP_Address", d.Source_IP_Address);
            f.num(q + "Position", d.Position);
            f.num(q + "Length", d.Length);
            f.num(q + "Type_Data", d.Type_Data);
            f.note(mqttTypeName(d.Type_Data));
            f.num(q + "Timer", d.Timer);
            f.num(q + "Options", d.Options);
            // Each option bit set in Options is named in the note.
            f.note(bitNames(d.Options, {{1, "on change"}, {2, "on command"}, {4, "on timer"}}));
        }
    }
    return std::move(f.out);
}

// Non-text values come back as they are. Texts are quoted and escaped, and a secret shows its
// masked form unless showSecrets is set.
std::string displayValue(const ImageField& f, bool showSecrets, std::size_t maxChars) {
    const std::string& v = f.secret && !showSecrets ? f.masked : f.value;
    if (!f.isText) return v;
    std::string out = "\"";
    std::size_t chars = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // maxChars counts UTF-8 characters, not bytes, and 0 means no limit. With maxChars 3,
        // "abcdef" gives "abc", followed by "... (6 bytes)", where the count is of the shown
        // value's bytes.
        if (maxChars && chars >= maxChars) {
            out += "\"... (" + std::to_string(v.size()) + " bytes)";
            return out;
        }
        const unsigned char c = static_cast<unsigned char>(v[i]);
        // Continuation bytes (10xxxxxx) do not start a new character.
        if ((c & 0xC0) != 0x80) ++chars;
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // Other control bytes and DEL are shown as \xHH.
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Lists changes in the first image's field order, then fields found only in the second image. Only
// value is compared, so a change in meaning or masked form alone is not a difference.
std::vector<FieldChange> diffImages(const DecodedImage& a, const DecodedImage& b) {
    const std::vector<ImageField> fa = imageFields(a), fb = imageFields(b);
    std::map<std::string, const ImageField*> inB;
    for (const ImageField& f : fb) inB[f.name] = &f;
    std::set<std::string> inA;
    std::vector<FieldChange> changes;
    for (const ImageField& f : fa) {
        inA.insert(f.name);
        const auto it = inB.find(f.name);
        if (it == inB.end()) {
            changes.push_back({f.name, f, std::nullopt});
        } else if (it->second->value != f.value) {
            changes.push_back({f.name, f, *it->second});
        }
    }
    for (const ImageField& f : fb)
        if (!inA.count(f.name)) changes.push_back({f.name, std::nullopt, f});
    return changes;
}

} // namespace tessivor::image
