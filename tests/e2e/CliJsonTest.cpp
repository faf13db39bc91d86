// Every --json output read back by a JSON parser, with texts that need
// escaping: quotes, backslashes, control characters, non-ASCII, and bytes
// that are no UTF-8 at all.
#include "DemoCopy.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using tessivor::test::DemoCopy;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

// As the template of the second publish topic: a quote, two backslashes and
// a "t", a tab, U+0001, a German and a Euro sign.
const std::string kAwkward = "q\"b\\\\t\tc\x01\xC3\xA4\xE2\x82\xAC$VALUE$";
const std::string kAwkwardXml = "q&quot;b\\\\t&#9;c&#1;\xC3\xA4\xE2\x82\xAC$VALUE$";
const std::string kTemplateField = "mqtt.publish[1].Output_Template";

json parsed(const tessivor::test::ProgramResult& r) {
    EXPECT_FALSE(r.out.empty()) << r.err;
    try {
        return json::parse(r.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << r.out;
        return {};
    }
}

struct AwkwardProject {
    DemoCopy plain;
    DemoCopy awkward;
    AwkwardProject() {
        awkward.replace("MQTT_Set_Topic.xml", "Template=\"$VALUE$\" OnChange",
                        "Template=\"" + kAwkwardXml + "\" OnChange");
        // The build says what the editor would refuse, and builds.
        EXPECT_EQ(runProgram("tessivor-cli", {"build", plain.path()}).exitCode, 0);
        EXPECT_EQ(runProgram("tessivor-cli", {"build", awkward.path()}).exitCode, 0);
    }
};

TEST(CliJson, InspectAndDiffCarryAwkwardTextsIntact) {
    AwkwardProject p;
    const json inspect = parsed(runProgram("tessivor-cli", {"inspect", p.awkward.path(), "--json"}));
    EXPECT_EQ(inspect.at("fields").at(kTemplateField), kAwkward);
    EXPECT_EQ(inspect.at("valid"), true);
    EXPECT_EQ(inspect.at("bank1_bytes"), 2048);
    EXPECT_EQ(inspect.at("checksum").at("valid"), true);
    EXPECT_EQ(inspect.at("device_commit"), nullptr);
    EXPECT_EQ(inspect.at("fields").at("parameters.BACnet_Port"), 47808);

    const auto r = runProgram("tessivor-cli", {"diff", p.plain.path(), p.awkward.path(), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const json diff = parsed(r);
    bool found = false;
    for (const json& d : diff.at("differences"))
        if (d.at("field") == kTemplateField) {
            found = true;
            EXPECT_EQ(d.at("before"), "$VALUE$");
            EXPECT_EQ(d.at("after"), kAwkward);
        }
    EXPECT_TRUE(found) << r.out;
}

TEST(CliJson, BytesThatAreNoUtf8BecomeTheirLatin1Characters) {
    AwkwardProject p;
    // The image's "ä" (C3 A4) damaged into E4 "x": Latin-1 "ä" and "x".
    const auto bank2 = p.awkward.dir / "bin/bank2.bin";
    std::string bytes = readFile(bank2);
    const std::size_t at = bytes.find("c\x01\xC3\xA4");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 2, 2, "\xE4x");
    writeFile(bank2, bytes);

    const json inspect = parsed(runProgram("tessivor-cli", {"inspect", p.awkward.path(), "--json"}));
    std::string expected = kAwkward;
    expected.replace(expected.find("\xC3\xA4"), 2, "\xC3\xA4x");
    EXPECT_EQ(inspect.at("fields").at(kTemplateField), expected);
}

TEST(CliJson, MqttTestNamesItsClientAsGiven) {
    TempDir dir; // no ParGen.xml: the test stops at the broker's name, before any connection
    const std::string id = "probe \"7\" \\ \x01\x1F \xC3\xA4\xE2\x82\xAC";
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.path().string(), "--json", "--client-id", id});
    EXPECT_EQ(r.exitCode, 1);
    const json j = parsed(r);
    EXPECT_EQ(j.at("outcome"), "failed");
    EXPECT_EQ(j.at("client_id"), id);
    ASSERT_GE(j.at("stages").size(), 2u);
    EXPECT_EQ(j.at("stages").at(1).at("stage"), "name");
    EXPECT_EQ(j.at("stages").at(1).at("state"), "failed");
    EXPECT_TRUE(j.at("stages").at(1).at("details").is_array());
}

} // namespace
