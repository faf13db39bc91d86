#include "TempDir.hpp"

#include "lang/StringTable.hpp"
#include "params/ParGenChecks.hpp"
#include "params/ParGenWindow.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace tessivor;
using namespace tessivor::params;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

namespace {

// Every shown control of the window has its texts, and only those exist.
TEST(ParGenWindow, EveryControlOfARowHasItsTexts) {
    std::set<std::string> inRows;
    for (const PanelInfo& p : panelInfos())
        for (const Row& r : panelRows(p.panel))
            for (const std::string& c : r.controls) inRows.insert(c);
    std::set<std::string_view> seen;
    for (const ControlTexts& t : parGenControlTexts()) {
        EXPECT_TRUE(seen.insert(t.control).second) << "twice: " << t.control;
        EXPECT_TRUE(inRows.count(std::string(t.control))) << t.control;
        const bool label = t.control.starts_with("L_");
        const bool checkBox = t.control.starts_with("CB_") && element(t.control).encoding != Encoding::Index &&
                              element(t.control).encoding != Encoding::ItemText;
        EXPECT_EQ(t.captionRow != 0, label || checkBox) << t.control;
        EXPECT_EQ(t.hintRow != 0, !label) << t.control;
        // Rows that hold text (the Wi-Fi type's hint is a blank of its own).
        if (t.captionRow) {
            EXPECT_NE(lang::Msg(t.captionRow), " ") << t.control;
        }
        if (t.hintRow && t.hintRow != 5102) {
            EXPECT_NE(lang::Msg(t.hintRow), " ") << t.control;
        }
    }
    // Without texts: the five values never shown on this model and the
    // "..." buttons.
    std::vector<std::string> without;
    for (const std::string& c : inRows)
        if (!controlTexts(c)) without.push_back(c);
    EXPECT_EQ(without,
              (std::vector<std::string>{"Btn_TLS_CA_Cert", "Btn_TLS_Client_Cert", "Btn_TLS_Client_Cert_Key",
                                        "Btn_TLS_Server_Cert", "CB_MQTT_Enable_ReProgram", "E_MQTT_ASync_Send_Time",
                                        "E_MQTT_Reprogram_Topic", "E_MQTT_Reproram_Value", "E_MQTT_TopicDALIAns"}));
    EXPECT_EQ(controlTexts("CB_TLS_En_Client_Auth")->captionRow, 561);
    EXPECT_EQ(controlTexts("E_WiFi2_IP2_GAT4")->hintRow, 5138);
}

struct EditCase {
    const char* control;
    std::string before;
    std::string after;
    std::optional<std::string> taken;
};

TEST(ParGenWindow, BoxLimitsApplyToWhatIsTyped) {
    const std::string long31(31, 'h');
    const EditCase cases[] = {
        // Lower-case boxes turn typed letters to lower case.
        {"E_BACnet_IP_Master_Device_Name", "dev", "devX", "devx"},
        {"E_BACnet_MSTP_Master_Device_Name", "", "AbC1", "abc1"},
        // ... but leave a loaded text's own letters alone.
        {"E_BACnet_IP_Master_Device_Name", "DevName", "DevNameX", "DevNamex"},
        {"E_BACnet_IP_Master_Device_Name", "DevName", "DeName", "DeName"},
        // At most 15 characters; a longer loaded text may still be shortened.
        {"E_BACnet_IP_Master_Device_Name", "abcdefghijklmno", "abcdefghijklmnop", std::nullopt},
        {"E_BACnet_IP_Master_Device_Name", "abcdefghijklmnopq", "abcdefghijklmnop", "abcdefghijklmnop"},
        {"E_EthConn_Device_Name", long31, long31 + "x", std::nullopt},
        // Digits only, at most 8.
        {"E_GSM_GPRS_PIN", "12", "123", "123"},
        {"E_GSM_GPRS_PIN", "12", "12a", std::nullopt},
        {"E_GSM_GPRS_PIN2", "1234", "12.34", std::nullopt},
        {"E_GSM_GPRS_PIN", "12345678", "123456789", std::nullopt},
        // Characters count as characters, not bytes.
        {"E_GSM_GPRS_UserName", std::string(31, 'u'), std::string(31, 'u') + "\xC3\xA9",
         std::string(31, 'u') + "\xC3\xA9"},
        // Replacing one character by another sharing its first byte.
        {"E_BACnet_IP_Master_Device_Name", "a\xC3\xA9", "a\xC3\x89", "a\xC3\x89"},
        // Other boxes take anything.
        {"E_MQTT_Server", "", "Broker.Example:1883", "Broker.Example:1883"},
    };
    for (const EditCase& c : cases)
        EXPECT_EQ(editBoxText(c.control, c.before, c.after), c.taken)
            << c.control << " " << c.before << " -> " << c.after;
}

TEST(ParGenWindow, PasswordBoxesAndRefusedControls) {
    for (const char* box : {"E_MQTT_Password", "E_WiFi2_Password", "E_GSM_GPRS_Password", "E_GSM_GPRS_Password2",
                            "E_TLS_Client_Cert_Key_Pass"})
        EXPECT_TRUE(isPasswordBox(box)) << box;
    EXPECT_FALSE(isPasswordBox("E_MQTT_Username"));

    EXPECT_EQ(panelOf("E_WiFi2_IP1_IP3"), Panel::WiFi);
    EXPECT_EQ(panelOf("Btn_TLS_CA_Cert"), Panel::TLS);
    EXPECT_EQ(panelOf("nothing"), std::nullopt);

    // A rule names the box; the storable-text and image checks name the
    // element, a warning the first box of its address.
    ParGenValues v = newParGenValues();
    v.setText("E_NTP_Poll_Time", "");
    const auto poll = Controllo_Dati(v);
    ASSERT_TRUE(poll);
    EXPECT_EQ(refusedControl(*poll), "E_NTP_Poll_Time");
    v.setText("E_NTP_Poll_Time", "1");
    v.setText("WiFi_PWD", "a\x01");
    const auto stored = checkStorable(v);
    ASSERT_TRUE(stored);
    EXPECT_EQ(refusedControl(*stored), "E_WiFi2_Password");
    v.setText("MQTT_Keep_Alive", "x");
    ASSERT_FALSE(imageValueProblems(v).empty());
    EXPECT_EQ(refusedControl(imageValueProblems(v)[0]), "E_MQTT_Keep_Alive");
    v.setText("Ethernet_SM3", "0");
    v.setText("Ethernet_SM4", "255");
    ASSERT_FALSE(parGenWarnings(v).empty());
    EXPECT_EQ(refusedControl(parGenWarnings(v)[0]), "E_Ethernet_SM1");
    EXPECT_EQ(refusedControl(Refusal{-1, {}, 0, "Unknown", "x"}), std::nullopt);
}

// A file that cannot be read opens with the New values, never with those
// of the project shown before, and stays as it is.
TEST(ParGenWindow, UnreadableFileOpensWithTheNewValues) {
    TempDir dir;
    const auto file = dir / "ParGen.xml";
    const std::string broken = "<Par_Gen>\n  <NTP_Poll_Time>60</Poll>";
    writeFile(file, broken);
    ParGenEditor e;
    e.values = newParGenValues();
    e.values.setText("E_Ethernet_IP4", "99");
    e.values.setText("E_MQTT_Reprogram_Topic", "kept");
    const LoadResult load = openParGen(e, file);
    EXPECT_EQ(load.status, LoadStatus::Failed);
    EXPECT_EQ(load.line, 2);
    EXPECT_GT(load.column, 0);
    EXPECT_EQ(e.values, newParGenValues(e.values));
    EXPECT_EQ(e.values.text("E_Ethernet_IP4"), "10");
    EXPECT_EQ(readFile(file), broken);
    EXPECT_TRUE(e.loadIncomplete());
}

} // namespace
