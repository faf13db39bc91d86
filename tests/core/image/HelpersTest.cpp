// The compiler's text readings: template byte spans, addresses, name codes.
#include "ImageProject.hpp"
#include "image/BacnetTable.hpp"
#include "image/MqttRecord.hpp"
#include "image/ParameterBlock.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::string_literals;

namespace {

using namespace tessivor::image;
using tessivor::mqtt::ByteSpan;
using tessivor::mqtt::Template_Byte_Span;

// One template, whether a span is expected, and the expected first byte and byte count.
struct SpanCase {
    std::string tmpl;
    bool ok;
    std::int64_t first, count;
};

// 101 references at bit 0, then one at bit 800; if that last one counted, the span would reach 800
// / 8 + 1 = 101 bytes, yet the expected count is 2.
std::string manyReferences() {
    std::string t;
    for (int i = 0; i < 101; ++i) t += "@x0.8@ ";
    return t + "@x800.8@"; // the 102nd reference is ignored
}

// The expected spans fit first byte = lowest start / 8 and count = (highest start + bits) / 8 + 1
// - first byte: @x0.8@ and @x40.16@ give 0 and 56 / 8 + 1 = 8; @x2147483647.8@ gives 268435455 and
// 268435456 + 1 - 268435455 = 2.
TEST(TemplateByteSpan, ReferencesGiveFirstByteAndCount) {
    const std::vector<SpanCase> cases = {
        {"$VALUE$", false, 0, 0},
        {"only @ one", false, 0, 0},
        {"text @x16.8@ text", true, 2, 2},
        {"@x0.8@ and @x40.16@", true, 0, 8},
        {"@x 16 . 8 @", true, 2, 2},
        {"@x8.0@", false, 0, 0},
        {"@x8.0@ @x16.8@", true, 2, 2}, // a zero count is replaced by the next pair
        {"@x16@", false, 0, 0},         // no "." : no bit count
        {"@x0.8@@x8.8@", true, 0, 3},
        {"@x0.8@ tail @x8.8", true, 0, 2}, // an unclosed reference counts for nothing
        {"@@x0.8@", false, 0, 0},          // the first reference is empty and the second is skipped
        {"@x-3.8@", true, 0, 1},           // division truncates toward zero
        {"@x2147483647.8@", true, 268435455, 2},
        {manyReferences(), true, 0, 2},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.tmpl);
        // Starting at -1 makes any field the function left unset stand out; fields are compared
        // only when a span is expected.
        ByteSpan span{-1, -1};
        ASSERT_EQ(Template_Byte_Span(c.tmpl, span), c.ok);
        if (c.ok) {
            EXPECT_EQ(span.firstByte, c.first);
            EXPECT_EQ(span.byteCount, c.count);
        }
    }
}

// Accepted text has exactly four decimal octets of 0 to 255, a colon and a port of 0 to 65535,
// with spaces allowed around each part; hex, a missing port or a fifth octet are refused.
TEST(ParseIpPort, DottedOctetsColonPort) {
    struct Case {
        const char* text;
        bool ok;
        IpPort v;
    };
    const std::vector<Case> cases = {
        {"192.168.1.10:47808", true, {192, 168, 1, 10, 47808}},
        {" 1 . 2 . 3 . 4 : 5 ", true, {1, 2, 3, 4, 5}},
        {"0.0.0.0:0", true, {0, 0, 0, 0, 0}},
        {"1.2.3.4:65535", true, {1, 2, 3, 4, 65535}},
        {"256.1.1.1:1", false, {}},
        {"1.2.3.4:65536", false, {}},
        {"1.2.3.4:-1", false, {}},
        {"1.2.3:80", false, {}},
        {"1.2.3.4", false, {}},
        {"1.2.3.4.5:80", false, {}},
        {"0x1.2.3.4:80", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = Parse_IP_Port(c.text);
        ASSERT_EQ(r.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r->a, c.v.a);
            EXPECT_EQ(r->b, c.v.b);
            EXPECT_EQ(r->c, c.v.c);
            EXPECT_EQ(r->d, c.v.d);
            EXPECT_EQ(r->port, c.v.port);
        }
    }
}

TEST(SlaveAddress, ByBacnetType) {
    EXPECT_EQ(Parse_Slave_Address("192.168.1.20", 0), 0xC0A80114u);
    EXPECT_EQ(Parse_Slave_Address("", 0), 0u);
    EXPECT_EQ(Parse_Slave_Address("a.b.c.d", 0), 0u);
    EXPECT_EQ(Parse_Slave_Address("-1.0.0.0", 0), 0xFF000000u);
    EXPECT_EQ(Parse_Slave_Address("1.2.3.4.5", 0), 0x01020300u); // "4.5" is not a number
    EXPECT_EQ(Parse_Slave_Address("x", 1), 1u);
    EXPECT_EQ(Parse_Slave_Address(" 7 ", 1), 7u);
    EXPECT_EQ(Parse_Slave_Address("1.2.3.4", 3), 0u);

    // Type 0 writes the four bytes low first; type 1 writes only the low byte, so -1 leaves FF
    // followed by seven zeros.
    const std::array<std::uint8_t, 8> ip{0x14, 0x01, 0xA8, 0xC0, 0, 0, 0, 0};
    EXPECT_EQ(slaveAddressBytes(0xC0A80114u, 0), ip);
    const std::array<std::uint8_t, 8> mstp{0xFF, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(slaveAddressBytes(Parse_Slave_Address("-1", 1), 1), mstp);
}

// Property names match only together with their code in parentheses, so a bare Present Value gives
// 0, while object type names match alone; outer spaces are ignored and numbers are cut to 16 bits.
TEST(NameCodes, TablesThenNumbers) {
    EXPECT_EQ(Property_Code(" status flags (111) "), 111);
    EXPECT_EQ(Property_Code("PreScale (185)"), 185);
    EXPECT_EQ(Property_Code("Present Value"), 0);
    EXPECT_EQ(Property_Code("70000"), 4464); // cut to 16 bits
    EXPECT_EQ(Object_Type_Code("life safety zone"), 22);
    EXPECT_EQ(Object_Type_Code("Multi-State Value"), 19);
    EXPECT_EQ(Object_Type_Code(" 512 "), 512);
    EXPECT_EQ(Object_Type_Code(""), 0);
    EXPECT_EQ(Data_Type_Code("Object ID"), 12);
    EXPECT_EQ(Data_Type_Code("Unsigned Int"), 2);
    EXPECT_EQ(Data_Type_Code("4"), 0); // data types have no numeric form
    EXPECT_EQ(MQTT_Data_Type_Code("SINT"), 4u);
    EXPECT_EQ(MQTT_Data_Type_Code("BASE64"), 3u);
    EXPECT_EQ(MQTT_Data_Type_Code("HEX"), 0u);
}

TEST(StripCrLf, OnlyWithoutTheOption) {
    // With the flag false every CR and every LF is dropped, paired or alone; with it true the text
    // comes back unchanged.
    EXPECT_EQ(Strip_CR_LF("a\r\nb\rc\nd", false), "abcd");
    EXPECT_EQ(Strip_CR_LF("a\r\nb", true), "a\r\nb");
}

// Each UTF-16 unit keeps its low 8 bits and the limit counts units: U+1F600 is D83D DE00, hence 3D
// 00, and a limit of 1 stops after the first unit.
TEST(NameBytes, LowEightBitsOfUtf16Units) {
    EXPECT_EQ(narrowToBytes("caf\xC3\xA9", 15), "caf\xE9");
    EXPECT_EQ(narrowToBytes("\xE2\x82\xAC", 15), "\xAC"); // U+20AC
    EXPECT_EQ(narrowToBytes("\xF0\x9F\x98\x80"
                            "a",
                            15),
              "\x3D\x00"
              "a"s);                                         // surrogate pair D83D DE00
    EXPECT_EQ(narrowToBytes("\xF0\x9F\x98\x80", 1), "\x3D"); // cut inside the pair
    EXPECT_EQ(narrowToBytes("a\xFFz", 15), "a\xFDz");        // malformed byte: U+FFFD
}

TEST(ParameterBlockChecksum, SumOfTheFirst2044Bytes) {
    ParameterBlock b;
    for (std::size_t i = 0; i < kParameterBlockSize; ++i) b.setU8(i, 0);
    EXPECT_EQ(b.computeChecksum(), 0u);
    b.setU8(0x7FB, 1);
    EXPECT_EQ(b.computeChecksum(), 1u);
    b.setU8(0x7FC, 200); // the checksum field itself is not summed
    EXPECT_EQ(b.computeChecksum(), 1u);
    for (std::size_t i = 0; i < 0x7FC; ++i) b.setU8(i, 0xFF);
    // 2044 bytes of 0xFF sum to 521220, well inside 32 bits.
    EXPECT_EQ(b.computeChecksum(), 2044u * 255u);

    std::vector<std::uint8_t> bank(kParameterBlockSize + 100);
    // Returns the end offset, 100 plus the block size; starting at 101 the block would end one
    // byte past the buffer.
    EXPECT_EQ(b.Store_Parameter_Block(100, bank), kParameterBlockSize + 100);
    EXPECT_EQ(tessivor::test::u32At(bank, 100 + 0x7FC), 2044u * 255u);
    // A store that would not fit is refused rather than written past the buffer.
    EXPECT_THROW(b.Store_Parameter_Block(101, bank), std::logic_error);
}

} // namespace
