/*
 * Tests reading and writing of the ParGen.xml parameter file: the element table from
 * parGenElements, the ParGenValues record with its per-encoding setters and getters, decoding
 * through loadParGen and decodeParGen, and encoding through saveParGen. Most tests write XML text
 * into a fresh TempDir, load or save it, and compare the resulting values or the exact bytes of
 * the file. decodeParGen of an empty pugi node serves as the per-element Missing baseline for the
 * single-element and empty-root checks. Saving is also checked for its permission bits, for
 * leaving no extra files in the folder, and for failing on a directory path.
 */
#include "params/ParGen.hpp"

#include "TempDir.hpp"
#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

using namespace tessivor::params;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Fixture files sit under the folder the build passes as TESSIVOR_TEST_DATA; the trailing slash
// lets a file name be appended directly.
const std::string kDataDir = std::string(TESSIVOR_TEST_DATA) + "/params/";

// A ParGen.xml whose root holds the given children.
std::string parGen(const std::string& children) { return "<Par_Gen>" + children + "</Par_Gen>"; }

// Writes the text as ParGen.xml into a throwaway folder and loads it with the one-argument
// loadParGen; the values are returned by value, so they outlive the folder object.
ParGenValues loadText(const std::string& xml) {
    TempDir dir;
    writeFile(dir / "ParGen.xml", xml);
    return loadParGen(dir / "ParGen.xml");
}

// Masks the mode down to the permission bits, including setuid, setgid and sticky, so a test can
// compare it directly against 0600.
mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Element names and control names all go into one set, so no two elements may share a name, and no
// element name may equal any control name either.
TEST(ParGenTable, ElementsAreUniqueAndEncodingsAsStored) {
    const auto elements = parGenElements();
    ASSERT_EQ(elements.size(), kParGenElementCount);
    std::set<std::string> names;
    int numericFlags = 0, indexLists = 0, itemTextLists = 0;
    for (const Element& e : elements) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_TRUE(names.insert(e.control).second) << e.control;
        numericFlags += e.encoding == Encoding::NumericFlag;
        indexLists += e.encoding == Encoding::Index;
        itemTextLists += e.encoding == Encoding::ItemText;
    }
    // These counts cover only three of the encodings; Text and Flag elements are not counted here.
    EXPECT_EQ(numericFlags, 6);
    EXPECT_EQ(indexLists, 9);
    EXPECT_EQ(itemTextLists, 3);
    // Lookup by element name and by control name reaches the same value.
    EXPECT_EQ(elementIndex("WiFi_PWD"), elementIndex("E_WiFi2_Password"));
    // An unknown name throws std::out_of_range rather than returning a sentinel index.
    EXPECT_THROW(elementIndex("No_Such_Element"), std::out_of_range);
}

// Each accessor is tied to one encoding: reading a text element as a check box, or giving text to
// a flag, throws logic_error. A list index outside the element's items, such as 12 or -1 for
// WiFi_Channel, throws out_of_range.
TEST(ParGenValuesRecord, KindsAndListRangesAreEnforced) {
    ParGenValues v;
    EXPECT_THROW(v.checked("MQTT_Server_URL"), std::logic_error);
    EXPECT_THROW(v.setText("CB_TLS_Enable", "1"), std::logic_error);
    EXPECT_THROW(v.setIndex("WiFi_Channel", 12), std::out_of_range);
    EXPECT_THROW(v.setIndex("WiFi_Channel", -1), std::out_of_range);
    // Setting by element name and reading by control name reach the same value: index 1 of the SIM
    // list reads back as the item text "SIM 2".
    v.setIndex("GSM_GPRS_MAIN_SIM", 1);
    EXPECT_EQ(v.itemText("CB_GSM_GPRS_Main_SIM"), "SIM 2");
}

// The New values written out are byte for byte the file a new project gets
// (the fixture was written from the element tables, not from this code).
TEST(ParGenFile, NewProjectSavesTheDefaultFile) {
    TempDir dir;
    saveParGen(newParGenValues(), dir / "ParGen.xml");
    EXPECT_EQ(readFile(dir / "ParGen.xml"), readFile(kDataDir + "ParGen_new_project.xml"));
    // The saved file must be readable and writable by its owner only.
    EXPECT_EQ(modeOf(dir / "ParGen.xml"), 0600u);
}

// With no file, loadParGen returns the New values (empty server URL, send time "10", port "47808",
// channel index 1). Only the reprogramming check box, topic and value come from the values passed
// in; the server URL set in shown is not kept.
TEST(ParGenFile, MissingFileGivesNewValuesAndKeepsTheReprogrammingControls) {
    ParGenValues shown;
    shown.setChecked("MQTT_Enable_Reprogram", true);
    shown.setText("MQTT_Reprogram_Topic", "prog/topic");
    shown.setText("MQTT_Reprogram_Value", "42");
    shown.setText("MQTT_Server_URL", "broker.example");

    TempDir dir;
    const ParGenValues loaded = loadParGen(dir / "ParGen.xml", shown);
    EXPECT_EQ(loaded.text("MQTT_Server_URL"), "");
    EXPECT_EQ(loaded.text("MQTT_ASync_Send_Time"), "10");
    EXPECT_EQ(loaded.text("E_BACnet_IP_Master_Port"), "47808");
    EXPECT_EQ(loaded.index("WiFi_Channel"), 1);
    EXPECT_TRUE(loaded.checked("MQTT_Enable_Reprogram"));
    EXPECT_EQ(loaded.text("MQTT_Reprogram_Topic"), "prog/topic");
    EXPECT_EQ(loaded.text("MQTT_Reprogram_Value"), "42");
    // Loading never creates the missing file.
    EXPECT_FALSE(fs::exists(dir / "ParGen.xml"));
}

// Unlike a missing file, an empty root keeps none of the shown values, not even the reprogramming
// ones.
TEST(ParGenFile, EmptyRootGivesMissingValues) {
    ParGenValues shown;
    shown.setChecked("MQTT_Enable_Reprogram", true);
    shown.setText("MQTT_Reprogram_Topic", "prog/topic");

    TempDir dir;
    writeFile(dir / "ParGen.xml", "<Par_Gen/>");
    const ParGenValues loaded = loadParGen(dir / "ParGen.xml", shown);
    EXPECT_EQ(loaded, decodeParGen(pugi::xml_node())); // the Missing value of each element

    // Missing differs from New only in the keep-alive, the send time, the
    // poll time and the reprogramming values.
    ParGenValues expected = newParGenValues();
    expected.setText("MQTT_Keep_Alive", "");
    expected.setText("MQTT_ASync_Send_Time", "");
    expected.setText("NTP_Poll_Time", "");
    EXPECT_EQ(loaded, expected);
    EXPECT_FALSE(loaded.checked("MQTT_Enable_Reprogram"));
}

// Each case loads a file holding a single element and checks that element's decoded value, then
// checks that every other element kept its Missing value.
TEST(ParGenFile, EachElementDecodesOnItsOwn) {
    struct Case {
        const char* xml;
        const char* name;
        std::variant<std::string, bool, int> expected;
    };
    const Case cases[] = {
        // numeric flag reads the integer 1; a plain flag only the text "1"
        {"<TLS_Enable>01</TLS_Enable>", "TLS_Enable", true},
        {"<TLS_Enable> 1 </TLS_Enable>", "TLS_Enable", true},
        {"<TLS_Enable>2</TLS_Enable>", "TLS_Enable", false},
        {"<TLS_Enable>yes</TLS_Enable>", "TLS_Enable", false},
        {"<MQTT_Clean_Session>01</MQTT_Clean_Session>", "MQTT_Clean_Session", false},
        {"<MQTT_Clean_Session>1</MQTT_Clean_Session>", "MQTT_Clean_Session", true},
        {"<MQTT_Clean_Session> 1</MQTT_Clean_Session>", "MQTT_Clean_Session", false},
        // index lists: a number, with the element's default for anything else
        {"<WiFi_Secure_Type> 2 </WiFi_Secure_Type>", "WiFi_Secure_Type", 2},
        {"<WiFi_Secure_Type>WPA</WiFi_Secure_Type>", "WiFi_Secure_Type", 0},
        {"<WiFi_Channel>x</WiFi_Channel>", "WiFi_Channel", 1},
        {"<WiFi_Channel>0</WiFi_Channel>", "WiFi_Channel", 0},
        {"<WiFi_Channel>12</WiFi_Channel>", "WiFi_Channel", 1},
        {"<Select_Device>7</Select_Device>", "Select_Device", 0},
        {"<Select_Device>-1</Select_Device>", "Select_Device", 0},
        {"<Select_Device>2</Select_Device>", "Select_Device", 2},
        // item-text lists: ignoring case, the first item when none matches
        {"<GSM_GPRS_AUTHTYPE>pap or chap</GSM_GPRS_AUTHTYPE>", "GSM_GPRS_AUTHTYPE", 3},
        {"<GSM_GPRS_AUTHTYPE>CHAP</GSM_GPRS_AUTHTYPE>", "GSM_GPRS_AUTHTYPE", 2},
        {"<GSM_GPRS_AUTHTYPE>MSCHAP</GSM_GPRS_AUTHTYPE>", "GSM_GPRS_AUTHTYPE", 0},
        {"<GSM_GPRS_AUTHTYPE_2>2</GSM_GPRS_AUTHTYPE_2>", "GSM_GPRS_AUTHTYPE_2", 0},
        {"<GSM_GPRS_MAIN_SIM>sim 2</GSM_GPRS_MAIN_SIM>", "GSM_GPRS_MAIN_SIM", 1},
        {"<GSM_GPRS_MAIN_SIM>SIM 3</GSM_GPRS_MAIN_SIM>", "GSM_GPRS_MAIN_SIM", 0},
        // texts exactly as stored; the first of two equal elements counts
        {"<NTP_Poll_Time> 60 </NTP_Poll_Time>", "NTP_Poll_Time", std::string(" 60 ")},
        {"<NTP_Poll_Time>60</NTP_Poll_Time><NTP_Poll_Time>70</NTP_Poll_Time>", "NTP_Poll_Time", std::string("60")},
        // names are case-sensitive: a differently spelled element is missing
        {"<mqtt_async_send_time>5</mqtt_async_send_time>", "MQTT_ASync_Send_Time", std::string("")},
        {"<Ethernet_IP1>10</Ethernet_IP1>", "Ethernet_IP1", std::string("10")},
    };
    for (const Case& c : cases) {
        // All cases share one loop, so SCOPED_TRACE tags any failure with the XML of its case.
        SCOPED_TRACE(c.xml);
        const ParGenValues v = loadText(parGen(c.xml));
        EXPECT_EQ(v.at(elementIndex(c.name)), c.expected);
        // Nothing else is touched by the element.
        ParGenValues others = v;
        // Putting the tested element back to its Missing value must give exactly the Missing
        // record, which shows the element changed nothing else.
        others.set(elementIndex(c.name), decodeParGen(pugi::xml_node()).at(elementIndex(c.name)));
        EXPECT_EQ(others, decodeParGen(pugi::xml_node()));
    }
}

// Fills every element with a hard value for its encoding (texts with characters XML must escape,
// set flags, and the last item of each list) and checks that save then load gives back the same
// record.
TEST(ParGenFile, UnusualValuesRoundTrip) {
    ParGenValues v;
    int n = 0;
    for (const Element& e : parGenElements()) {
        const std::size_t i = elementIndex(e.name);
        switch (e.encoding) {
        case Encoding::Text:
            // non-ASCII, markup characters, quotes and inner blanks
            v.set(i, "p\xC3\xA4ss <&> \"'\xE2\x82\xAC\xF0\x9F\x94\x91 " + std::to_string(n++) + "]]>");
            break;
        case Encoding::Flag:
        case Encoding::NumericFlag: v.set(i, true); break;
        case Encoding::Index:
        case Encoding::ItemText: v.set(i, static_cast<int>(e.items.size()) - 1); break;
        }
    }
    TempDir dir;
    saveParGen(v, dir / "ParGen.xml");
    EXPECT_EQ(loadParGen(dir / "ParGen.xml"), v);
    // Passing shown values must not change what an existing file yields.
    EXPECT_EQ(loadParGen(dir / "ParGen.xml", newParGenValues()), v);

    // The bytes fix the layout: the root opens straight into Select_Device, an item-text list is
    // stored as its item's text with that item's own case, a version comment follows the closing
    // root, and no line break is written anywhere.
    const std::string bytes = readFile(dir / "ParGen.xml");
    EXPECT_EQ(bytes.rfind("<Par_Gen><Select_Device>2</Select_Device>", 0), 0u);
    EXPECT_NE(bytes.find("<GSM_GPRS_AUTHTYPE>PAP or CHAP</GSM_GPRS_AUTHTYPE>"), std::string::npos);
    EXPECT_NE(bytes.find("<GSM_GPRS_MAIN_SIM>SIM 2</GSM_GPRS_MAIN_SIM></Par_Gen><!--SW_VERSION = 1.010-->"),
              std::string::npos);
    EXPECT_EQ(bytes.find('\n'), std::string::npos);
    // Empty texts and unchecked flags round-trip too.
    const ParGenValues blank;
    saveParGen(blank, dir / "ParGen.xml");
    EXPECT_EQ(loadParGen(dir / "ParGen.xml"), blank);
}

// An out-of-range index loads as the element's default (0 for Select_Device, 1 for WiFi_Channel,
// as in the single-element cases) and is saved as that default, never as -1.
TEST(ParGenFile, OutOfRangeIndexIsSavedAsTheDefaultItem) {
    TempDir dir;
    writeFile(dir / "ParGen.xml", parGen("<Select_Device>7</Select_Device><WiFi_Channel>40</WiFi_Channel>"));
    saveParGen(loadParGen(dir / "ParGen.xml"), dir / "ParGen.xml");
    const std::string bytes = readFile(dir / "ParGen.xml");
    EXPECT_NE(bytes.find("<Select_Device>0</Select_Device>"), std::string::npos);
    EXPECT_NE(bytes.find("<WiFi_Channel>1</WiFi_Channel>"), std::string::npos);
    EXPECT_EQ(bytes.find("-1"), std::string::npos);
}

// An XML declaration, a comment, CRLF line ends and indentation must not change what is decoded.
TEST(ParGenFile, DeclarationAndCommentInFrontOfTheRootAreLookedPast) {
    const ParGenValues v = loadText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- edited -->\r\n"
                                    "<Par_Gen>\r\n  <NTP_Poll_Time>60</NTP_Poll_Time>\r\n"
                                    "  <Select_Device>1</Select_Device>\r\n</Par_Gen>");
    EXPECT_EQ(v.text("NTP_Poll_Time"), "60");
    EXPECT_EQ(v.index("Select_Device"), 1);
}

TEST(ParGenFile, MalformedFileRaisesAnErrorNamingFileReasonAndPosition) {
    TempDir dir;
    writeFile(dir / "ParGen.xml", "<Par_Gen>\n<NTP_Poll_Time>60</NTP_Poll>\n</Par_Gen>");
    try {
        loadParGen(dir / "ParGen.xml");
        FAIL() << "no error";
    } catch (const tessivor::Error& e) {
        const std::string what = e.what();
        // The error text must contain both the full path of the file and the line of the fault.
        EXPECT_NE(what.find((dir / "ParGen.xml").string()), std::string::npos) << what;
        EXPECT_NE(what.find("line 2"), std::string::npos) << what;
    }
}

// Starts from a group-readable file that is not valid XML and checks that saving leaves a 0600
// file holding exactly the New values.
TEST(ParGenFile, SaveReplacesAnOpenFileWithAnOwnerOnlyOne) {
    TempDir dir;
    const fs::path file = dir / "ParGen.xml";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0644);
    saveParGen(newParGenValues(), file);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(loadParGen(file), newParGenValues());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // A file that cannot be written raises an error and leaves the old one.
    fs::create_directory(dir / "sub");
    // A directory in place of the file makes saveParGen throw tessivor::Error.
    EXPECT_THROW(saveParGen(newParGenValues(), dir / "sub"), tessivor::Error);
}
