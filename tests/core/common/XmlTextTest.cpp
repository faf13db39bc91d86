/*
 * Tests invalidXmlCharAt, which returns the byte offset of the first character a project file
 * cannot hold, or nullopt when the text is acceptable. It also tests describeInvalidXmlChar, which
 * turns that offset into the wording used in error messages. The cases form one parameterised
 * suite, and each test is named after its case.
 */
#include "common/XmlText.hpp"

#include <gtest/gtest.h>

namespace tessivor {
namespace {

struct XmlTextCase {
    const char* name;
    std::string text;
    // The offset counts bytes, so a bad multi-byte sequence is reported at its first byte, as
    // TruncatedSequence expects 2.
    std::optional<std::size_t> invalidAt;
};

class XmlTextTest : public ::testing::TestWithParam<XmlTextCase> {};

TEST_P(XmlTextTest, FindsTheFirstCharacterAProjectFileCannotHold) {
    const XmlTextCase& c = GetParam();
    EXPECT_EQ(invalidXmlCharAt(c.text), c.invalidAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTextTest,
    ::testing::Values(XmlTextCase{"Empty", "", std::nullopt}, XmlTextCase{"TabLineBreaks", "a\tb\r\nc", std::nullopt},
                      XmlTextCase{"AccentsAndEuro", "Temp\xC3\xA9rature \xE2\x82\xAC", std::nullopt},
                      XmlTextCase{"FourByteCharacter", "\xF0\x9F\x98\x80", std::nullopt},
                      XmlTextCase{"ControlCharacter", std::string("ab\x01", 3), 2},
                      XmlTextCase{"Nul", std::string("a\0b", 3), 1}, XmlTextCase{"ByteFF", "x\xFF", 1},
                      XmlTextCase{"Latin1Byte", "caf\xE9", 3}, XmlTextCase{"TruncatedSequence", "ab\xE2\x82", 2},
                      XmlTextCase{"OverlongSlash", "\xC0\xAF", 0}, XmlTextCase{"Surrogate", "\xED\xA0\x80", 0},
                      XmlTextCase{"NonCharacterFFFE", "\xEF\xBF\xBE", 0},
                      XmlTextCase{"Delete7FIsAllowed", "\x7F", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlTextTest, DescribesWhatIsWrongForTheMessage) {
    // A decodable but disallowed character is shown in U+ form, while a byte that is not UTF-8 is
    // shown in hex.
    EXPECT_EQ(describeInvalidXmlChar(std::string("a\x01", 2), 1),
              "the character U+0001, which a project file cannot hold");
    EXPECT_EQ(describeInvalidXmlChar("a\xFF", 1), "the byte 0xFF, which is not UTF-8");
}

} // namespace
} // namespace tessivor
