/*
 * Checks the text helpers: decimal integer parsing, trimming and ASCII case handling. It also
 * checks decoding of bytes into UTF-8, with byte order marks, with Windows-1252, and with a code
 * page guessed from the text.
 */
#include "common/Text.hpp"
#include "common/Encoding.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace tessivor;

TEST(IntegerReader, AcceptsOnlySignedDecimalWithin32Bits) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // The accepted forms are surrounding whitespace, one leading sign and leading zeros. Inner
    // spaces, hex, decimals, exponents, currency signs and non-ASCII digits are all refused.
    const Case cases[] = {
        {"0", 0},
        {"47808", 47808},
        {"  12 ", 12},
        {"\t7\r\n", 7},
        {"+5", 5},
        {"-1", -1},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt}, // full-width digit one
    };
    // Brackets around the text make leading and trailing whitespace visible when a case fails.
    for (const Case& c : cases) EXPECT_EQ(parseInt32(c.text), c.value) << "text: [" << c.text << "]";
    // readInt returns its second argument when the text does not parse, and trims before parsing.
    EXPECT_EQ(readInt("x", -1), -1);
    EXPECT_EQ(readInt(" 300 ", -1), 300);
}

TEST(IntegerReader, SixtyFourBitRange) {
    EXPECT_EQ(parseInt64("4294967296"), 4294967296LL);
    EXPECT_EQ(parseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
}

TEST(TextHelpers, TrimRemovesBlanksAndControlsOnly) {
    // Only ASCII blanks and control characters are trimmed.
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("\xC2\xA0x"), "\xC2\xA0x"); // a no-break space is text, not a blank
    // Bytes outside ASCII pass through unchanged, so only a to z change case.
    EXPECT_EQ(toUpperAscii("abc\xC3\xA9"), "ABC\xC3\xA9");
    EXPECT_TRUE(equalsIgnoreCaseAscii("Pap or Chap", "PAP OR CHAP"));
}

TEST(Encoding, ByteOrderMarksAndWindows1252) {
    EXPECT_EQ(decodeTextWithBom("\xEF\xBB\xBF"
                                "a\xC2\xB6"),
              "a\xC2\xB6");
    // FF FE marks little-endian UTF-16 and FE FF marks big-endian. The explicit length keeps the
    // NUL bytes in the string.
    EXPECT_EQ(decodeTextWithBom(std::string("\xFF\xFE"
                                            "a\0\xB6\0",
                                            6)),
              "a\xC2\xB6");
    EXPECT_EQ(decodeTextWithBom(std::string("\xFE\xFF\0a\0\xB6", 6)), "a\xC2\xB6");
    // The two UTF-16 surrogates combine into one four-byte UTF-8 sequence.
    EXPECT_EQ(decodeTextWithBom(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), "\xF0\x9F\x98\x80"); // surrogate pair
    // Without a mark, the bytes are read as Windows-1252 and each is converted to UTF-8.
    EXPECT_EQ(decodeTextWithBom("\xB6\x80\xE9"), "\xC2\xB6\xE2\x82\xAC\xC3\xA9");
    EXPECT_TRUE(isValidUtf8("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(isValidUtf8("\xE9t\xE9"));    // Windows-1252 text
}

TEST(Encoding, UnmarkedTextIsUtf8WhenWellFormedElseOfItsDetectedCodePage) {
    struct Case {
        std::string bytes, text;
    };
    // Mixed input is judged as a whole. Since it is not valid UTF-8, the valid pair is converted
    // byte by byte as well, which yields four bytes for it.
    const Case cases[] = {
        {"plain", "plain"},
        {"Cr\xC3\xA9"
         "er \xC2\xB6",
         "Cr\xC3\xA9"
         "er \xC2\xB6"}, // UTF-8 stays UTF-8
        {"Cr\xE9"
         "er \xB6",
         "Cr\xC3\xA9"
         "er \xC2\xB6"},                                          // Windows-1252
        {"\xC3\xA9 then \xE9", "\xC3\x83\xC2\xA9 then \xC3\xA9"}, // mixed: not UTF-8 as a whole
        {"\xEF\xBB\xBF"
         "a\xC2\xB6",
         "a\xC2\xB6"}, // a mark is dropped
        {std::string("\xFF\xFE"
                     "a\0",
                     4),
         "a"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeTextDetectingCodePage(c.bytes).text, c.text) << c.bytes;
}

// Language files of older tools carry the code page of the translator's
// system and no mark: a Cyrillic file in Windows-1251 must not be read as
// Windows-1252.
TEST(Encoding, LegacyCodePageIsDetectedAndAnUnsureDetectionFallsBackToWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        const char* encoding;
        bool detected;
    };
    // The detected flag is false both when the text is too short to judge and when a byte order
    // mark settles the encoding. The reported encoding is then windows-1252 or UTF-8.
    const Case cases[] = {
        {"Cyrillic Windows-1251",
         "STR15 = \xCD\xEE\xE2\xE0\xFF \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFF\r\n"
         "STR16 = \xCE\xF2\xEA\xF0\xFB\xF2\xFC \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFE\r\n",
         "STR15 = \u041D\u043E\u0432\u0430\u044F "
         "\u043A\u043E\u043D\u0444\u0438\u0433\u0443\u0440\u0430\u0446\u0438\u044F\r\n"
         "STR16 = \u041E\u0442\u043A\u0440\u044B\u0442\u044C "
         "\u043A\u043E\u043D\u0444\u0438\u0433\u0443\u0440\u0430\u0446\u0438\u044E\r\n",
         "windows-1251", true},
        {"Greek Windows-1253", "STR16 = \xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC\r\n",
         "STR16 = \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC\r\n", "windows-1253", true},
        {"German Windows-1252",
         "STR15 = Ger\xE4t \xF6"
         "ffnen\r\nSTR16 = Schlie\xDF"
         "en\r\n",
         "STR15 = Ger\u00E4t \u00F6ffnen\r\nSTR16 = Schlie\u00DFen\r\n", "windows-1252", true},
        // Too little text to tell: read as Windows-1252.
        {"Unsure", "STR16 = Modalit\xE0\r\n", "STR16 = Modalit\u00E0\r\n", "windows-1252", false},
        {"Marked", "\xEF\xBB\xBFSTR16 = \xD0\x9E\r\n", "STR16 = \u041E\r\n", "UTF-8", false},
    };
    for (const Case& c : cases) {
        const DecodedText d = decodeTextDetectingCodePage(c.bytes);
        EXPECT_EQ(d.text, c.text) << c.name;
        EXPECT_EQ(d.encoding, c.encoding) << c.name;
        EXPECT_EQ(d.detected, c.detected) << c.name;
    }
}

TEST(Encoding, CodePageConversionMarksUndefinedBytes) {
    // A byte the code page leaves undefined becomes U+FFFD instead of failing the conversion. An
    // unknown code page name gives no result at all.
    EXPECT_EQ(codePageToUtf8("\xC0\x98", "CP1251"), std::optional<std::string>("\u0410\uFFFD"));
    EXPECT_EQ(codePageToUtf8("x", "NO-SUCH-CODE-PAGE"), std::nullopt);
}
