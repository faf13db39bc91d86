/*
 * Tests the data folder layout, reading and writing the settings file and the rules derived from
 * settings. loadSettings returns a result that tests true or false, a message and, even when it
 * fails, usable settings (the defaults). saveSettings writes the XML that settingsXml builds. The
 * remaining tests cover the update timer rule, reopening the remembered project, and reading the
 * BACnet master type from ParGen.xml.
 */
#include "app/Settings.hpp"

#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessivor::app;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// createMissing makes the MASTER, PROJECTS and LANGUAGE folders under the data folder, and the
// settings file sits at its top level.
TEST(ProgramFolders, CreatedWhenMissing) {
    TempDir dir;
    const ProgramFolders f = ProgramFolders::forDataDir(dir.path());
    f.createMissing();
    EXPECT_TRUE(fs::is_directory(dir / "MASTER"));
    EXPECT_TRUE(fs::is_directory(dir / "PROJECTS"));
    EXPECT_TRUE(fs::is_directory(dir / "LANGUAGE"));
    EXPECT_EQ(f.settingsFile(), dir / "Tessivor.xml");
}

// A missing file is a normal first start: the load succeeds with the defaults. The saved text is
// fixed byte for byte, so element order, the lack of an XML declaration and whitespace, flags
// written as 0, and the absence of versionservice and windowplaces for default values all belong
// to the file format.
TEST(SettingsFile, FirstStartWritesTheDefaults) {
    TempDir dir;
    const SettingsLoad load = loadSettings(dir / "Tessivor.xml");
    EXPECT_TRUE(load);
    EXPECT_EQ(load.settings, Settings{});
    saveSettings(load.settings, dir / "Tessivor.xml");
    EXPECT_EQ(
        readFile(dir / "Tessivor.xml"),
        "<Conf_Settings><lastproj><projectname></projectname></lastproj><lastipadd><ipaddress>192.168.2.205</ipaddress>"
        "</lastipadd><lastlang><language>English</language></lastlang><lastinternet>"
        "<enable_internet>0</enable_internet><enable_update>0</enable_update>"
        "<enable_jump_field_tables>0</enable_jump_field_tables>"
        "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

// The project name holds UTF-8 and the XML specials < and &, so the round trip only passes if
// saving escapes them and loading restores them.
TEST(SettingsFile, RoundTripOfEveryValue) {
    TempDir dir;
    Settings s;
    s.Project_Name = "Plant \xC3\xA9 <A&B>";
    s.Last_IP_Address = "10.0.0.7";
    s.Language = "Italiano";
    s.enable_internet = true;
    s.enable_jump_field_tables = true;
    saveSettings(s, dir / "Tessivor.xml");
    EXPECT_EQ(loadSettings(dir / "Tessivor.xml").settings, s);
}

// Version_Service defaults to kMakerSite and is written only when it differs. On load, an element
// holding nothing but a blank reads back as kMakerSite.
TEST(SettingsFile, VersionServiceIsKeptOnlyWhenChanged) {
    TempDir dir;
    Settings s;
    EXPECT_EQ(s.Version_Service, kMakerSite);
    EXPECT_EQ(settingsXml(s).find("versionservice"), std::string::npos);
    s.Version_Service = "http://127.0.0.1:8080";
    saveSettings(s, dir / "Tessivor.xml");
    EXPECT_NE(readFile(dir / "Tessivor.xml").find("<versionservice>http://127.0.0.1:8080</versionservice>"),
              std::string::npos);
    EXPECT_EQ(loadSettings(dir / "Tessivor.xml").settings, s);
    // An empty element means the maker's site.
    writeFile(dir / "Tessivor.xml", "<Conf_Settings><versionservice> </versionservice></Conf_Settings>");
    EXPECT_EQ(loadSettings(dir / "Tessivor.xml").settings.Version_Service, kMakerSite);
}

// Window places are keyed by window name, and a negative left edge is kept. On load, a window
// survives only with a name and all four values as integers and a width other than 0: B lacks a
// height, C has a non-numeric left, D has width 0 and the last one has no name.
TEST(SettingsFile, WindowPlacesAreKeptOnlyWhenThereAreAny) {
    TempDir dir;
    Settings s;
    EXPECT_EQ(settingsXml(s).find("windowplaces"), std::string::npos);
    s.windowPlaces["TFBACnetAccess"] = {-20, 15, 980, 600};
    s.windowPlaces["TFParGen"] = {100, 0, 460, 512};
    saveSettings(s, dir / "Tessivor.xml");
    EXPECT_NE(readFile(dir / "Tessivor.xml")
                  .find("<windowplaces><window><name>TFBACnetAccess</name><left>-20</left><top>15</top>"
                        "<width>980</width><height>600</height></window>"),
              std::string::npos);
    EXPECT_EQ(loadSettings(dir / "Tessivor.xml").settings, s);
    // A place that is not whole is left out; the others stay.
    writeFile(dir / "Tessivor.xml",
              "<Conf_Settings><windowplaces>"
              "<window><name>A</name><left>1</left><top>2</top><width>3</width><height>4</height></window>"
              "<window><name>B</name><left>1</left><top>2</top><width>3</width></window>"
              "<window><name>C</name><left>x</left><top>2</top><width>3</width><height>4</height></window>"
              "<window><name>D</name><left>1</left><top>2</top><width>0</width><height>4</height></window>"
              "<window><left>1</left><top>2</top><width>3</width><height>4</height></window>"
              "</windowplaces></Conf_Settings>");
    const std::map<std::string, WindowPlace> expected{{"A", WindowPlace{1, 2, 3, 4}}};
    EXPECT_EQ(loadSettings(dir / "Tessivor.xml").settings.windowPlaces, expected);
}

// The with helper returns default Settings changed by one lambda. Every element is read on its own
// and a missing one keeps its default. An empty ipaddress element gives "", while a lastipadd
// without ipaddress keeps the default address. Flags are not trimmed: "01" and " 1" stay false.
// The root's name is not checked, and a declaration or comment before the root is skipped.
TEST(SettingsFile, EachValueIsReadOnItsOwn) {
    struct Case {
        const char* name;
        const char* xml;
        Settings expected;
    };
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"no lastinternet: flags false, the rest read",
         "<Conf_Settings><lastproj><projectname>P1</projectname></lastproj>"
         "<lastipadd><ipaddress>1.2.3.4</ipaddress></lastipadd></Conf_Settings>",
         with([](Settings& s) {
             s.Project_Name = "P1";
             s.Last_IP_Address = "1.2.3.4";
         })},
        {"empty ipaddress is an empty value", "<Conf_Settings><lastipadd><ipaddress/></lastipadd></Conf_Settings>",
         with([](Settings& s) { s.Last_IP_Address = ""; })},
        {"lastipadd without ipaddress gives the default", "<Conf_Settings><lastipadd/></Conf_Settings>", Settings{}},
        {"flags true only for exactly 1",
         "<Conf_Settings><lastinternet><enable_internet>1</enable_internet><enable_update>01</enable_update>"
         "<enable_jump_field_tables> 1</enable_jump_field_tables><Double_Click_Auto_Size>1</Double_Click_Auto_Size>"
         "</lastinternet></Conf_Settings>",
         with([](Settings& s) {
             s.enable_internet = true;
             s.Double_Click_Auto_Size = true;
         })},
        {"the root's name is not examined", "<Other><lastlang><language>Deutsch</language></lastlang></Other>",
         with([](Settings& s) { s.Language = "Deutsch"; })},
        {"a declaration and comment before the root",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- saved --><Conf_Settings><lastlang><language>Deutsch"
         "</language></lastlang></Conf_Settings>",
         with([](Settings& s) { s.Language = "Deutsch"; })},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir / "Tessivor.xml", c.xml);
        const SettingsLoad load = loadSettings(dir / "Tessivor.xml");
        EXPECT_TRUE(load) << c.name;
        EXPECT_EQ(load.settings, c.expected) << c.name;
    }
}

// An unparsable file fails the load with a message naming the file and line, and the defaults are
// used. The file is renamed to Tessivor.xml.bad with its content kept, so the next load finds no
// file and succeeds as a first start.
TEST(SettingsFile, BrokenFileIsReportedAndKept) {
    TempDir dir;
    writeFile(dir / "Tessivor.xml", "<Conf_Settings><lastproj>");
    const SettingsLoad load = loadSettings(dir / "Tessivor.xml");
    ASSERT_FALSE(load);
    EXPECT_NE(load.message.find("Tessivor.xml"), std::string::npos);
    EXPECT_NE(load.message.find("line 1"), std::string::npos);
    EXPECT_EQ(load.settings, Settings{});
    EXPECT_FALSE(fs::exists(dir / "Tessivor.xml"));
    EXPECT_EQ(readFile(dir / "Tessivor.xml.bad"), "<Conf_Settings><lastproj>");
    // The next start no longer complains.
    EXPECT_TRUE(loadSettings(dir / "Tessivor.xml"));
}

// A settings file that is a FIFO would block the start: it is reported at
// once, the defaults are used, and the next save writes a real file.
TEST(SettingsFile, FifoIsReportedAtOnce) {
    // The save after the failed load must leave a regular file where the FIFO was.
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Tessivor.xml").c_str(), 0600), 0);
    const SettingsLoad load = loadSettings(dir / "Tessivor.xml");
    ASSERT_FALSE(load);
    EXPECT_NE(load.message.find("FIFO"), std::string::npos) << load.message;
    EXPECT_EQ(load.settings, Settings{});
    saveSettings(load.settings, dir / "Tessivor.xml");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "Tessivor.xml"));
}

// The timer runs only when both enable_internet and enable_update are set. Either flag alone is
// not enough.
TEST(SettingsState, TimerRule) {
    Settings s;
    s.enable_internet = true;
    EXPECT_FALSE(updateTimerEnabled(s));
    s.enable_update = true;
    EXPECT_TRUE(updateTimerEnabled(s));
    s.enable_internet = false;
    EXPECT_FALSE(updateTimerEnabled(s));
}

// rememberedProject opens a project only if its folder exists under Projects_Dir, and then points
// the three project files into that folder. "../outside" names a folder that does exist but lies
// outside PROJECTS, and it is still refused.
TEST(ActiveProjectState, RememberedProjectOnlyWhenItsFolderExists) {
    TempDir dir;
    const ProgramFolders f = ProgramFolders::forDataDir(dir.path());
    f.createMissing();
    Settings s;
    s.Project_Name = "Gone";
    EXPECT_FALSE(rememberedProject(f, s).isOpen());

    fs::create_directories(f.Projects_Dir / "Plant");
    s.Project_Name = "Plant";
    const ActiveProject p = rememberedProject(f, s);
    ASSERT_TRUE(p.isOpen());
    EXPECT_EQ(p.File_ParGen, f.Projects_Dir / "Plant" / "ParGen.xml");
    EXPECT_EQ(p.File_MQTT_Set_Topic, f.Projects_Dir / "Plant" / "MQTT_Set_Topic.xml");
    EXPECT_EQ(p.File_BACnet_Master_Access, f.Projects_Dir / "Plant" / "BACnet_Master_Access.xml");

    // A remembered name that leads outside PROJECTS never opens.
    fs::create_directories(dir / "outside");
    s.Project_Name = "../outside";
    EXPECT_FALSE(rememberedProject(f, s).isOpen());
}

// Get_Type_BACnet returns 0 for a missing file, a value that is not a number, a missing element
// and broken XML, and never fails. Unlike the settings flags, the value is trimmed, so " 1 " gives
// 1.
TEST(BACnetMasterType, NeverFails) {
    TempDir dir;
    const fs::path file = dir / "ParGen.xml";
    EXPECT_EQ(Get_Type_BACnet(file), 0);
    const std::pair<const char*, int> cases[] = {
        {"<Par_Gen><BACnet_Master_Type>1</BACnet_Master_Type></Par_Gen>", 1},
        {"<Par_Gen><BACnet_Master_Type> 1 </BACnet_Master_Type></Par_Gen>", 1},
        {"<Par_Gen><BACnet_Master_Type>x</BACnet_Master_Type></Par_Gen>", 0},
        {"<Par_Gen/>", 0},
        {"<Par_Gen><BACnet_Master_Type>1", 0},
    };
    for (const auto& [xml, type] : cases) {
        writeFile(file, xml);
        EXPECT_EQ(Get_Type_BACnet(file), type) << xml;
    }
}
