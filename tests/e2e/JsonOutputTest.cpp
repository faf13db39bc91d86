// The JSON texts of the command-line programs: any bytes become valid UTF-8
// without losing a character, and the image reports keep their layout.
#include "JsonOutput.hpp"

#include <gtest/gtest.h>

namespace {

using tessivor::tools::Json;
using tessivor::tools::reportJson;
using tessivor::tools::validUtf8;

// Each case gives input bytes and the expected text; valid sequences pass unchanged, and each byte
// of an invalid, overlong, out-of-range or cut sequence is re-encoded on its own, so no byte is
// dropped.
TEST(JsonOutput, EveryByteSequenceBecomesValidUtf8) {
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ASCII with control characters", "a\"\\\t\x01", "a\"\\\t\x01"},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"Windows-1252 byte", "\xE4", "\xC3\xA4"},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\xC3\xA0\xC2\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"cut at the end", "a\xE2\x82", "a\xC3\xA2\xC2\x82"},
        {"continuation byte alone", "\x80z", "\xC2\x80z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks the exact bytes returned, not only that they are valid UTF-8.
        EXPECT_EQ(validUtf8(c.bytes), c.text);
        // nlohmann refuses anything else when it writes the text.
        EXPECT_NO_THROW((void)Json(validUtf8(c.bytes)).dump());
    }
}

TEST(JsonOutput, ReportLayoutScriptsRead) {
    const Json report = {{"folder", "a \"b\"\n"},
                         {"checksum", {{"stored", 1}, {"valid", true}}},
                         {"fields", {{"x", 1}, {"y", "\x01"}}},
                         {"differences", Json::array({Json{{"field", "x"}, {"before", nullptr}}})},
                         {"problems", Json::array()},
                         {"empty", Json::object()}};
    EXPECT_EQ(reportJson(report, {"fields", "empty"}), "{\n"
                                                       "  \"folder\": \"a \\\"b\\\"\\n\",\n"
                                                       "  \"checksum\": {\"stored\": 1, \"valid\": true},\n"
                                                       "  \"fields\": {\n"
                                                       "    \"x\": 1,\n"
                                                       "    \"y\": \"\\u0001\"\n"
                                                       "  },\n"
                                                       "  \"differences\": [\n"
                                                       "    {\"field\": \"x\", \"before\": null}\n"
                                                       "  ],\n"
                                                       "  \"problems\": [],\n"
                                                       "  \"empty\": {}\n"
                                                       "}\n");
}

} // namespace
