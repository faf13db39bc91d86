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

#include <optional>
#include <string>

using namespace tessivor;
using tessivor::test::ScriptedDialogs;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace {

const std::string kMessage4757 = "Select the BACnet Type in the \"Set Communication\" section";

TEST(MasterTypeAgreement, EveryReaderTakesTheSameNumber) {
    struct Case {
        const char* name;
        std::optional<std::string> file; // nothing: no ParGen.xml
        LoadStatus status;
        int type;
        bool message4757;
        std::optional<std::string> replacedBy; // what the parameter window writes instead
    };
    const auto withType = [](const std::string& text) {
        return "<Par_Gen><BACnet_Master_Type>" + text + "</BACnet_Master_Type></Par_Gen>";
    };
    const Case cases[] = {
        {"blanks around a number outside the list", withType(" 12 "), LoadStatus::Loaded, 12, false, "0"},
        {"a sign", withType("+5"), LoadStatus::Loaded, 5, false, "0"},
        {"MS/TP", withType("1"), LoadStatus::Loaded, 1, false, std::nullopt},
        {"MS/TP with blanks", withType(" 1 "), LoadStatus::Loaded, 1, false, std::nullopt},
        {"not a number", withType("x"), LoadStatus::Loaded, 0, false, "0"},
        {"no element", std::string("<Par_Gen><NTP_Poll_Time>60</NTP_Poll_Time></Par_Gen>"), LoadStatus::Missing, 0,
         true, std::nullopt},
        {"no file", std::nullopt, LoadStatus::Missing, 0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const app::ProjectFiles files(dir.path());
        if (c.file) writeFile(files.parGen(), *c.file);

        std::int32_t type = -1;
        EXPECT_EQ(params::readMasterType(files.parGen(), type).status, c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), c.type) << "main window";
        ScriptedDialogs dialogs;
        EXPECT_EQ(bacnet::loadMasterType(files.parGen(), dialogs), c.type) << "access editor";
        EXPECT_EQ(dialogs.texts(), c.message4757 ? std::vector<std::string>{kMessage4757} : std::vector<std::string>{});
        image::ImageCompiler compiler(dir.path());
        compiler.Build_Image();
        EXPECT_EQ(compiler.BACnet_Master_Type(), c.type) << "image compiler";

        params::ParGenEditor editor;
        const LoadResult load = editor.show(files.parGen());
        const auto replaced = params::firstReplacedInImage(load);
        ASSERT_EQ(replaced.has_value(), c.replacedBy.has_value());
        if (replaced) {
            EXPECT_EQ(replaced->element, "BACnet_Master_Type");
            EXPECT_EQ(replaced->written, *c.replacedBy);
            EXPECT_NE(params::replacedValueText(*replaced).find("BACnet_Master_Type"), std::string::npos);
        }
    }
}

TEST(MasterTypeAgreement, AFileThatCannotBeReadIsReportedByTheEditorOnly) {
    TempDir dir;
    const app::ProjectFiles files(dir.path());
    writeFile(files.parGen(), "<Par_Gen><BACnet_Master_Type>1</Par_Gen>");
    std::int32_t type = -1;
    const LoadResult read = params::readMasterType(files.parGen(), type);
    EXPECT_EQ(read.status, LoadStatus::Failed);
    EXPECT_EQ(read.line, 1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), 0);
    ScriptedDialogs dialogs;
    EXPECT_EQ(bacnet::loadMasterType(files.parGen(), dialogs), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find(files.parGen().string()), std::string::npos);

    // A link loop: looked at, not taken as a missing file.
    std::filesystem::remove(files.parGen());
    std::filesystem::create_symlink("ParGen.xml", files.parGen());
    EXPECT_EQ(params::readMasterType(files.parGen(), type).status, LoadStatus::Failed);
    EXPECT_EQ(app::Get_Type_BACnet(files.parGen()), 0);
}

TEST(ParGenReplacedValues, ListTextsTheWindowCannotShow) {
    TempDir dir;
    const app::ProjectFiles files(dir.path());
    writeFile(files.parGen(), "<Par_Gen><Select_Device>7</Select_Device><WiFi_Channel> 3 </WiFi_Channel>"
                              "<MQTT_Will_QoS>-1</MQTT_Will_QoS><GSM_GPRS_AUTHTYPE>pap</GSM_GPRS_AUTHTYPE>"
                              "<GSM_GPRS_MAIN_SIM>SIM 3</GSM_GPRS_MAIN_SIM></Par_Gen>");
    params::ParGenEditor editor;
    const LoadResult load = editor.show(files.parGen());
    ASSERT_EQ(load.status, LoadStatus::Loaded);
    EXPECT_EQ(load.replaced,
              (std::vector<ReplacedValue>{
                  {"Select_Device", "7", "0"}, {"MQTT_Will_QoS", "-1", "0"}, {"GSM_GPRS_MAIN_SIM", "SIM 3", "SIM 1"}}));
    EXPECT_EQ(editor.values.index("WiFi_Channel"), 3);
    EXPECT_EQ(editor.values.itemText("GSM_GPRS_AUTHTYPE"), "PAP");
    // Select_Device never reaches the converter: the first one that does.
    ASSERT_TRUE(params::firstReplacedInImage(load));
    EXPECT_EQ(params::firstReplacedInImage(load)->element, "MQTT_Will_QoS");
}

} // namespace
