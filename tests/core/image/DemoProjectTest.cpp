// The example project examples/demo, checked against bytes worked out by
// hand from its three files and its certificates.
#include "ImageProject.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tessivor::test;
using tessivor::image::ImageCompiler;

// tests/data sits two levels below the repository root.
const std::filesystem::path kDemo =
    std::filesystem::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";

// Builds the demo project once for the whole suite and shares it through a static pointer, so
// every test reads the same bank1 and bank2 buffers; the helpers turn byte ranges into hex text so
// a failed comparison prints both sides as bytes.
class DemoProject : public ::testing::Test {
protected:
    // Runs once before the first test; Build_Image is called here so bank1() and bank2() already
    // hold the finished image when any test reads them.
    static void SetUpTestSuite() {
        image = new ImageCompiler(kDemo);
        image->Build_Image();
    }
    static void TearDownTestSuite() { delete image; }

    // Reads n bytes from offset and renders them with toHex; expected values pass through the same
    // toHex, so both sides compare in one textual form.
    static std::string at(std::span<const std::uint8_t> d, std::size_t offset, std::size_t n) {
        return toHex(bytesAt(d, offset, n));
    }
    static std::string b1(std::size_t offset, std::size_t n) { return at(image->bank1(), offset, n); }
    static std::string b2(std::size_t offset, std::size_t n) { return at(image->bank2(), offset, n); }
    // Offsets are relative to 0xC000 (49152) in bank2, where the MQTT section starts, so sec(221,
    // 19) reads bank2 bytes 49373 to 49391.
    static std::string sec(std::size_t offset, std::size_t n) { return at(image->bank2(), 0xC000 + offset, n); }
    // h takes space-separated hex pairs and t takes raw text; both end in toHex, the same form b1,
    // b2 and sec return.
    static std::string h(const std::string& pairs) { return toHex(hex(pairs)); }
    static std::string t(const std::string& text) { return toHex(text); }

    static ImageCompiler* image;
};
// Null until SetUpTestSuite runs; every test dereferences it, so each relies on that setup having
// happened first.
ImageCompiler* DemoProject::image = nullptr;

TEST_F(DemoProject, Sizes) {
    ASSERT_TRUE(std::filesystem::exists(kDemo / "ParGen.xml")) << kDemo;
    // bank1 holds only the parameter block, whose size is fixed; the edge cases assert the same
    // 2048 bytes for every project.
    EXPECT_EQ(image->bank1().size(), 2048u);
    // Strings and arrays of the section end at offset 1625.
    EXPECT_EQ(image->bank2().size(), 49152u + 1625u);
}

// Fields sit at fixed offsets and text fields are zero-padded to their width, e.g. the
// 12-character device name plus 4 zero bytes fills the 16 bytes at 0x050.
TEST_F(DemoProject, ParameterBlockBacnetIpAndEthernet) {
    EXPECT_EQ(b1(0x028, 20), h("C0 A8 0A 3C FF FF FF 00 C0 A8 0A 01 10 27 11 27 11 27 C0 BA"));
    EXPECT_EQ(b1(0x050, 16), t(std::string("tessivordemo") + std::string(4, '\0')));
    EXPECT_EQ(b1(0x060, 2), h("04 00"));
    EXPECT_EQ(b1(0x0FC, 16), h("00 00 08 00 00 01 01 00 06 00 00 00 D0 07 00 00"));
    EXPECT_EQ(b1(0x134, 4), h("A1 F7 03 00"));
    EXPECT_EQ(b1(0x184, 16), h("C0 A8 0A 32 FF FF FF 00 C0 A8 0A 01 00 96 00 00"));
    // Only the 13 characters and their terminator are compared, not the rest of the field.
    EXPECT_EQ(b1(0x514, 14), t(std::string("tessivor-demo") + '\0'));
    EXPECT_EQ(b1(0x53C, 4), h("09 09 09 09"));
    EXPECT_EQ(b1(0x58C, 8), h("C0 A8 0A 01 00 C0 08 00"));
}

TEST_F(DemoProject, ParameterBlockWiFiStationAndSecondSim) {
    // The SSID field is 32 bytes (15 characters plus 17 zeros) and the key field right after it is
    // 64 bytes (13 plus 51), hence 0x47C + 32 = 0x49C.
    EXPECT_EQ(b1(0x47C, 32), t("Demo-Plant-WiFi" + std::string(17, '\0')));
    EXPECT_EQ(b1(0x49C, 64), t("demo-wifi-key" + std::string(51, '\0')));
    // A station has none of the access point's fields.
    EXPECT_EQ(b1(0x4E8, 20), h("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00"));
    EXPECT_EQ(b1(0x4FC, 24), h("C0 A8 14 32 FF FF FF 00 C0 A8 14 01 C0 A8 15 32 FF FF FF 00 FF FF FF FF"));
    // With a second SIM the text gains the PIN2 to SIM keys after the five first-SIM keys; each
    // line ends in CR LF and one zero byte closes the text.
    const std::string gsm = std::string("PIN=1234\r\nAPN=internet.demo\r\nAUTHTYPE=1\r\nUSERNAME=demo\r\n"
                                        "PASSWORD=demo\r\nPIN2=5678\r\nAPN2=backup.demo\r\nAUTHTYPE2=2\r\n"
                                        "USERNAME2=demo2\r\nPASSWORD2=demo2\r\nSIM=1\r\n") +
                            '\0';
    EXPECT_EQ(b1(0x214, gsm.size()), t(gsm));
    // The last four bytes, 0x7FC to 0x7FF, hold the 32-bit sum of the 2044 bytes before them; the
    // loop recomputes that sum to compare.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 0x7FC; ++i) sum += image->bank1()[i];
    EXPECT_EQ(u32At(image->bank1(), 0x7FC), sum);
}

// Each record is 48 bytes, so record k starts at 48 * k; byte 8 of a record is 0C for the read
// rules and 0F for the write rules here.
TEST_F(DemoProject, BacnetTable) {
    // Read rules 1, 2, 3 and 5 (rule 4 is disabled), then the two write rules.
    EXPECT_EQ(b2(0, 48), h("15 0A A8 C0 00 00 00 00 0C 00 00 04 02 00 00 00 55 00 00 00 03 00 00 00 E8 03 00 00"
                           "01 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(b2(96, 48), h("16 0A A8 C0 00 00 00 00 0C 00 00 01 02 00 02 00 55 00 03 00 05 00 08 00 F4 01 00 00"
                            "05 00 00 00 02 00 06 C0 A8 1E 05 BA C0 00 00 00 00 00 00 00"));
    EXPECT_EQ(b2(144, 48), h("16 0A A8 C0 00 00 00 00 0C 00 00 02 02 00 02 00 75 00 02 00 03 00 0A 00 88 13 00 00"
                             "07 00 00 00 05 00 02 0C 07 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(b2(192, 48), h("15 0A A8 C0 00 00 00 00 0F 04 08 04 12 00 00 00 55 00 01 00 03 00 00 00 00 00 00 00"
                             "01 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(b2(240, 48), h("16 0A A8 C0 00 00 00 00 0F 09 0A 01 02 00 00 00 55 00 04 00 03 00 04 00 60 EA 00 00"
                             "03 00 00 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    // Six records fill bytes 0 to 287, so the slot at 288 stays all zeros.
    EXPECT_EQ(b2(288, 48), t(std::string(48, '\0')));
}

// The fixed part of the section spans offsets 0 to 220; the text it refers to starts at 221, as
// MqttStrings reads.
TEST_F(DemoProject, MqttFixedPart) {
    EXPECT_EQ(sec(0, 47), h("02 00 00 00 0A 00 00 00 DD C0 08 00 B3 22 4D 51 54 43 00 00 00 00 04"
                            "F0 C0 08 00 10 00 00 00 F0 C0 08 00 3C 00 01 01 4D 51 54 57 00 00 00 00"));
    EXPECT_EQ(sec(47, 50), h("01 C1 08 00 11 00 00 00 01 C1 08 00 13 C1 08 00 07 00 00 00 13 C1 08 00 01 01"
                             "1B C1 08 00 04 00 00 00 1B C1 08 00 20 C1 08 00 0D 00 00 00 20 C1 08 00"));
    EXPECT_EQ(sec(97, 24), h("02 00 00 00 48 C4 08 00 9C C4 08 00 A4 C4 08 00 03 00 00 00 F1 C4 08 00"));
    // TLS with the four certificate files (each line now ends in CR LF) and NTP.
    EXPECT_EQ(sec(121, 52), h("01 00 00 00 01 00 00 00 2E C1 08 00 B9 00 00 00 01 00 00 00 E8 C1 08 00 B5 00 00 00"
                              "9E C2 08 00 B8 00 00 00 00 00 00 00 57 C3 08 00 65 C3 08 00 10 0E 00 00"));
    EXPECT_EQ(sec(173, 48), h("01 75 C3 08 00 11 00 00 00 75 C3 08 00 87 C3 08 00 06 00 00 00 87 C3 08 00 01 00"
                              "00 00 00 00 00 00 00 00 00 00 00 00 8E C3 08 00 B9 00 00 00 00"));
}

TEST_F(DemoProject, MqttStrings) {
    EXPECT_EQ(sec(221, 19), t(std::string("broker.example.com") + '\0'));
    const std::string certStart =
        "Dummy test material of the Tessivor demo project: not a real certificate.\r\n-----BEGIN";
    // Certificate text is copied with CR LF line ends, so the first line ends in 0D 0A just before
    // -----BEGIN.
    EXPECT_EQ(sec(302, certStart.size()), t(certStart));
    EXPECT_EQ(sec(855, 30), t(std::string("demo-key-pass") + '\0' + "ntp.example.com" + '\0'));
    // The template keeps its $DESC$ and $VALUE$ markers as literal text; its terminator at 1594 +
    // 30 = 1624 is the section's last byte, matching the 1625 bytes in Sizes.
    EXPECT_EQ(sec(1594, 31), t(std::string("{\"desc\":\"$DESC$\",\"on\":$VALUE$}") + '\0'));
}

TEST_F(DemoProject, MqttTopicArrays) {
    EXPECT_EQ(sec(1096, 24), h("60 C4 08 00 23 00 00 00 60 C4 08 00 84 C4 08 00 17 00 00 00 84 C4 08 00"));
    EXPECT_EQ(sec(1180, 8), h("01 00 00 00 01 00 00 00"));
    // The second subscription's template "@b32.8@" places it at byte 4, 2 bytes.
    EXPECT_EQ(sec(1188, 54), h("00 00 00 00 04 00 00 00 02 00 00 00 DA C4 08 00 DC C0 08 00 00 00 00 00 00 00 00"
                               "04 00 00 00 02 00 00 00 01 00 00 00 E2 C4 08 00 DC C0 08 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(sec(1265, 49), h("84 C5 08 00 9B C5 08 00 1B 00 00 00 9B C5 08 00 00 01 00 00 00 DC C0 08 00"
                               "B7 C5 08 00 00 00 00 00 00 00 00 00 04 00 02 00 60 EA 00 00 05 00 00 00"));
    EXPECT_EQ(sec(1363, 49), h("14 C6 08 00 1F C6 08 00 1A 00 00 00 1F C6 08 00 01 00 00 00 00 DC C0 08 00"
                               "3A C6 08 00 00 00 00 00 08 00 00 00 01 00 01 00 00 00 00 00 03 00 00 00"));
}

} // namespace
