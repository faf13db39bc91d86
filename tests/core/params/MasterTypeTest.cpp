// BACnet_Master_Type has one reader: the main window, the access editor and
// the image compiler take the same number from the same text, and the
// parameter window tells which texts it cannot show (and would replace).
#include "ScriptedDialogs.hpp"
#include "TempDir.hpp"

#include "app/Settings.hpp"
#include "bacnet/BACnetAccess.hpp"
#include "image/USaveBincc.hpp"
#include "params/MasterType.hpp"
#include "params/ParGenEditor.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>

using namespace tessivor;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace {

// The one text the access editor shows when it takes no type from the file; the table below
// expects it for exactly the cases without a BACnet_Master_Type element or without the file.
const std::string kMessage4757 = "Select the BACnet Type in the \"Set Communication\" section";

// Each case goes through five readers of the same file: readMasterType, the main window, the
// access editor, the image compiler and the parameter window; the first four must agree on one
// number.
TEST(MasterTypeAgreement, EveryReaderTakesTheSameNumber) {
    struct Case {
        const char* name;
        // An empty optional leaves the temporary folder without ParGen.xml, which every reader
        // must treat like a missing element.
        std::optional<std::string> file; // nothing: no ParGen.xml
        LoadStatus status;
        int type;
        bool message4757;
        // Empty when the window can show the text as it is, so nothing is listed as replaced for
        // BACnet_Master_Type.
        std::optional<std::string> replacedBy; // what the parameter window writes instead
        // Only the "x" case sets this to false: the image compiler already takes 0 for "x", so
        // writing "0" leaves the image as it is.
        bool changesImage = true;              // and whether that changes the image
    };
    // Wraps the text in a file that holds no element but the master type.
    const auto withType = [](const std::string& text) {
        return "<Par_Gen><BACnet_Master_Type>" + text + "</BACnet_Master_Type></Par_Gen>";
    };
    // Order inside each row: name, file, load status, number every reader must return, whether
    // kMessage4757 is shown, what the window writes instead, and whether that changes the image.
    const Case cases[] = {
        {"blanks around a number outside the list", withType(" 12 "), LoadStatus::Loaded, 12, false, "0"},
        {"a sign", withType("+5"), LoadStatus::Loaded, 5, false, "0"},
        {"MS/TP", withType("1"), LoadStatus::Loaded, 1, false, std::nullopt},
        {"MS/TP with blanks", withType(" 1 "), LoadStatus::Loaded, 1, false, std::nullopt},
        {"not a number: the image takes 0 too", withType("x"), LoadStatus::Loaded, 0, false, "0", false},
        {"no element", std::string("<Par_Gen><NTP_Poll_Time>60</NTP_Poll_Time></Par_Gen>"), LoadStatus::Missing, 0,
         true, std::nullopt},
        {"no file", std::nullopt, LoadStatus::Missing, 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const ProjectFiles files(dir.path());
        // For the "no file" case nothing is written, so parGen() names a path that does not exist.
        if (c.file) writeFile(files.parGen(), *c.file);

        // Starts at -1 so that the next two checks prove readMasterType wrote the number, 0
        // included, rather than leaving the variable alone.
        std::int32_t type = -1;
        EXPECT_EQ(params::readMasterType(files.parGen(), type).status, c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), c.type) << "main window";
        ScriptedDialogs dialogs;
        EXPECT_EQ(bacnet::loadMasterType(files.parGen(), dialogs), c.type) << "access editor";
        // The message list must match exactly: one kMessage4757 for a missing element or file, and
        // no dialog at all otherwise.
        EXPECT_EQ(dialogs.texts(), c.message4757 ? std::vector<std::string>{kMessage4757} : std::vector<std::string>{});
        // The compiler is handed the project folder, not the file, and finds ParGen.xml there
        // itself.
        image::ImageCompiler compiler(dir.path());
        compiler.Build_Image();
        EXPECT_EQ(compiler.BACnet_Master_Type(), c.type) << "image compiler";

        // The files lack the other elements, which the window replaces
        // too; the master type is what matters here.
        params::ParGenEditor editor;
        // show returns every value it would replace, across all elements; only the
        // BACnet_Master_Type entry is looked at.
        const LoadResult load = editor.show(files.parGen());
        const auto replaced = std::find_if(load.replaced.begin(), load.replaced.end(),
                                           [](const ReplacedValue& r) { return r.element == "BACnet_Master_Type"; });
        // ASSERT rather than EXPECT, because the lines below dereference the iterator and the
        // optional.
        ASSERT_EQ(replaced != load.replaced.end(), c.replacedBy.has_value());
        if (replaced != load.replaced.end()) {
            EXPECT_EQ(replaced->written, *c.replacedBy);
            EXPECT_EQ(replaced->changesImage, c.changesImage);
            // The text built for the dialog must name the element, so the user can tell which
            // value is meant.
            EXPECT_NE(params::replacedValueText(*replaced).find("BACnet_Master_Type"), std::string::npos);
        }
    }
}

TEST(MasterTypeAgreement, AFileThatCannotBeReadIsReportedByTheEditorOnly) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), "<Par_Gen><BACnet_Master_Type>1</Par_Gen>");
    std::int32_t type = -1;
    const LoadResult read = params::readMasterType(files.parGen(), type);
    EXPECT_EQ(read.status, LoadStatus::Failed);
    EXPECT_EQ(read.line, 1);
    // A failed read still sets the number to 0, overwriting the -1.
    EXPECT_EQ(type, 0);
    // The main window returns the same 0 without any dialog being passed to it.
    EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), 0);
    ScriptedDialogs dialogs;
    // Only the access editor reports the failure, in one dialog whose text holds the full path of
    // the file.
    EXPECT_EQ(bacnet::loadMasterType(files.parGen(), dialogs), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find(files.parGen().string()), std::string::npos);

    // A link loop: looked at, not taken as a missing file.
    std::filesystem::remove(files.parGen());
    // The link names its own file, so following it loops; readMasterType must answer Failed, not
    // Missing.
    std::filesystem::create_symlink("ParGen.xml", files.parGen());
    EXPECT_EQ(params::readMasterType(files.parGen(), type).status, LoadStatus::Failed);
    EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), 0);
}

// A file written by the window, with some elements spelled or left out by
// hand.
std::string editedNewFile(const std::vector<std::pair<std::string, std::optional<std::string>>>& edits) {
    // Starts from the file the window writes for a new project, so every element is present once.
    std::string xml = params::parGenXml(params::newParGenValues());
    for (const auto& [name, text] : edits) {
        const std::size_t at = xml.find("<" + name + ">");
        // The 3 added to the name length covers "</" and ">": for WiFi_Channel, 12 characters, end
        // lands 15 characters after the start of the closing tag, just past it.
        const std::size_t end = xml.find("</" + name + ">", at) + name.size() + 3;
        // An empty optional removes the element entirely instead of writing it empty.
        xml.replace(at, end - at, text ? "<" + name + ">" + *text + "</" + name + ">" : "");
    }
    return xml;
}

// Only values the window cannot keep as they are must be listed; " 3 " for WiFi_Channel and "pap"
// for the authentication type are read and therefore absent from the list.
TEST(ParGenReplacedValues, ListWhatTheWindowWouldWriteOtherwise) {
    TempDir dir;
    const ProjectFiles files(dir.path());
    writeFile(files.parGen(), editedNewFile({{"Select_Device", "7"},
                                             {"WiFi_Channel", " 3 "},
                                             {"MQTT_Will_QoS", "-1"},
                                             {"MQTT_Clean_Session", "01"},
                                             {"TLS_Enable", "01"},
                                             {"GSM_GPRS_AUTHTYPE", "pap"},
                                             {"GSM_GPRS_MAIN_SIM", "SIM 3"},
                                             {"WiFi_Max_Client", std::nullopt},
                                             {"Ethernet_IP4", std::nullopt}}));
    // The fourth field is true only for WiFi_Max_Client, the element taken out of the file; the
    // last field tells whether saving would change what the converter gets.
    params::ParGenEditor editor;
    const LoadResult load = editor.show(files.parGen());
    ASSERT_EQ(load.status, LoadStatus::Loaded);
    // Select_Device never reaches the converter and the main SIM only with
    // the second SIM; " 3 ", "01" for a numeric flag and "pap" reach it as
    // the window writes them; the missing Ethernet octet's image default is
    // the window's.
    EXPECT_EQ(load.replaced, (std::vector<ReplacedValue>{
                                 {"Select_Device", "7", "0", false, false},
                                 {"MQTT_Clean_Session", "01", "0", false, true},
                                 {"MQTT_Will_QoS", "-1", "0", false, true},
                                 {"WiFi_Max_Client", "", "0", true, true},
                                 {"GSM_GPRS_MAIN_SIM", "SIM 3", "SIM 1", false, false},
                             }));
    // The blanks around " 3 " are dropped and the box shows index 3.
    EXPECT_EQ(editor.values.index("WiFi_Channel"), 3);
    // Lower-case "pap" is matched to the list item "PAP".
    EXPECT_EQ(editor.values.itemText("GSM_GPRS_AUTHTYPE"), "PAP");
    // Only the three entries whose last field is true count here: MQTT_Clean_Session,
    // MQTT_Will_QoS and WiFi_Max_Client, in the order of load.replaced.
    ASSERT_FALSE(params::replacedInImageProblems(load).empty());
    EXPECT_EQ(params::replacedInImageProblems(load).front().field, "MQTT_Clean_Session");
    EXPECT_EQ(params::replacedValueText(load.replaced[0]),
              "the element Select_Device holds \"7\", which the window cannot show; saving from the window would "
              "write \"0\"");
    EXPECT_EQ(params::replacedValueText(load.replaced[1]),
              "the element MQTT_Clean_Session holds \"01\", which the window shows as unticked; saving from the "
              "window would write \"0\" and change what the converter gets");
    // Entry 3 is the missing element: its text says what the window shows instead of quoting a
    // held value.
    EXPECT_EQ(params::replacedValueText(load.replaced[3]),
              "the element WiFi_Max_Client is missing, which the window shows as \"1\"; saving from the window "
              "would write \"0\" and change what the converter gets");
    EXPECT_EQ(params::replacedInImageProblems(load).size(), 3u);
}

} // namespace
