// The check of a whole project: every problem of its three files, named by
// file and place, and what the image compiler refuses.
#include "DemoCopy.hpp"
#include "TempDir.hpp"

#include "app/ProjectCheck.hpp"
#include "app/Projects.hpp"
#include "common/ProjectFiles.hpp"
#include "params/ParGenEditor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessivor;
using tessivor::test::DemoCopy;
using tessivor::test::kDemoProject;
using tessivor::test::readFile;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Flattens a check into one line per problem, "file error|warning table:row:field", file by file
// in order, followed by "build <text>" for each compiler refusal. A whole check then compares in
// one EXPECT_EQ. Problems in ParGen.xml have an empty table and row 0.
std::vector<std::string> describe(const app::ProjectCheck& check) {
    std::vector<std::string> out;
    for (const app::FileCheck& f : check.files)
        for (const Problem& p : f.problems)
            out.push_back(std::string(f.fileName) + " " + (p.isError() ? "error " : "warning ") + p.table + ":" +
                          std::to_string(p.row) + ":" + p.field);
    for (const Problem& p : check.build) out.push_back("build " + p.text);
    return out;
}

} // namespace

// The unmodified demo gives no lines at all and exactly three files, each fully Loaded.
TEST(ProjectCheck, TheDemoPasses) {
    const app::ProjectCheck check = app::checkProject(kDemoProject);
    EXPECT_EQ(describe(check), std::vector<std::string>{});
    EXPECT_FALSE(check.hasErrors());
    ASSERT_EQ(check.files.size(), 3u);
    for (const app::FileCheck& f : check.files) EXPECT_EQ(f.status, LoadStatus::Loaded) << f.fileName;
}

// Five edits give six problems, because the MQTT_Publish edit breaks both Retained and QoS.
// Setting Ethernet_SM2 to 0 is reported as a warning on Ethernet_SM1, not on the edited field. The
// expected order shows that problems are grouped by file (ParGen, topics, BACnet) and by row, not
// by severity.
TEST(ProjectCheck, EveryProblemOfEveryFileWithItsPlace) {
    DemoCopy d;
    d.replace("ParGen.xml", "<MQTT_Clean_Session>1<", "<MQTT_Clean_Session>01<");
    d.replace("ParGen.xml", "<MQTT_Keep_Alive>60<", "<MQTT_Keep_Alive><");
    d.replace("ParGen.xml", "<Ethernet_SM2>255<", "<Ethernet_SM2>0<");
    d.replace("MQTT_Set_Topic.xml", "Retained=\"Y\" QoS=\"0\"", "Retained=\" Y\" QoS=\"\"");
    d.replace("BACnet_Master_Access.xml", "Instance=\"5\"", "Instance=\"5000000\"");
    const app::ProjectCheck check = app::checkProject(d.dir.path());
    EXPECT_EQ(describe(check), (std::vector<std::string>{
                                   "ParGen.xml error :0:MQTT_Clean_Session",
                                   "ParGen.xml error :0:MQTT_Keep_Alive",
                                   "ParGen.xml warning :0:Ethernet_SM1",
                                   "MQTT_Set_Topic.xml error MQTT_Publish:3:QoS",
                                   "MQTT_Set_Topic.xml error MQTT_Publish:3:Retained",
                                   "BACnet_Master_Access.xml error BACnet_Read:3:Instance",
                               }));
    EXPECT_TRUE(check.hasErrors());
    // all() counts file problems and build problems together, and gives 6 here.
    EXPECT_EQ(check.all().size(), 6u);
}

// A port of 0 is only a warning, and hasErrors counts errors alone.
TEST(ProjectCheck, WarningsAloneAreNoFailure) {
    DemoCopy d;
    d.replace("ParGen.xml", "<MQTT_Server_Port>8883<", "<MQTT_Server_Port>0<");
    const app::ProjectCheck check = app::checkProject(d.dir.path());
    EXPECT_EQ(describe(check), std::vector<std::string>{"ParGen.xml warning :0:MQTT_Server_Port"});
    EXPECT_FALSE(check.hasErrors());
}

// files[1] is MQTT_Set_Topic.xml, since files keep the order ParGen, topics, BACnet. A truncated
// file loads as Incomplete and yields a single problem that names the file, however much of it is
// missing.
TEST(ProjectCheck, AFileThatCannotBeReadIsOneProblem) {
    DemoCopy d;
    writeFile(d.dir / "MQTT_Set_Topic.xml", "<MQTT_Set_Topic><MQTT_Publish>");
    const app::ProjectCheck check = app::checkProject(d.dir.path());
    EXPECT_EQ(check.files[1].status, LoadStatus::Incomplete);
    ASSERT_EQ(check.files[1].problems.size(), 1u);
    EXPECT_NE(check.files[1].problems[0].text.find("MQTT_Set_Topic.xml"), std::string::npos);
    EXPECT_TRUE(check.build.empty()); // no build over a file with errors
}

// Rows below a row a save no longer keeps: the check refuses the gap as OK
// does, once per table, and the image is not built.
TEST(ProjectCheck, RowsASaveWouldDrop) {
    // A single blank counts as an empty slave address. Each gap gives one error at its own row, in
    // MQTT_Publish row 2 and in BACnet_Write row 1.
    DemoCopy d;
    d.replace("BACnet_Master_Access.xml", "IP_Address_Slave_ID=\"192.168.10.21\" Object_Type=\"Analog Output\"",
              "IP_Address_Slave_ID=\" \" Object_Type=\"Analog Output\"");
    d.replace("MQTT_Set_Topic.xml", "plant/demo/ahu1/return_temp", "");
    const std::vector<std::string> problems = describe(app::checkProject(d.dir.path()));
    EXPECT_EQ(problems,
              (std::vector<std::string>{"MQTT_Set_Topic.xml error MQTT_Publish:2:Topic",
                                        "BACnet_Master_Access.xml error BACnet_Write:1:IP_Address_Slave_ID"}));
    // checkTopicFile checks the topic file alone, and its problem carries the full text shown to
    // the user.
    const app::FileCheck topics = app::checkTopicFile(d.dir.path());
    ASSERT_EQ(topics.problems.size(), 1u);
    EXPECT_EQ(topics.problems[0].text, "Error row 2!! [MQTT Publish] Topic is empty in this row. A table ends at its "
                                       "first row without Topic, so saving now would lose the filled rows below it: 1.");
}

// A project made from newParGenValues with only the client key set. The key is a link in
// Certificates that leads outside the project folder. The file checks pass, since the build step
// runs here, but the build refuses the key, and that build problem alone makes hasErrors true.
TEST(ProjectCheck, WhatTheCompilerRefusesOnceTheFilesPass) {
    TempDir dir;
    writeFile(dir / "outside/key.pem", "KEY");
    params::ParGenValues values = params::newParGenValues();
    values.setText("TLS_Client_Auth_Key", "client.key");
    fs::create_directories(dir / "Plant/Certificates");
    params::saveParGen(values, dir / "Plant/ParGen.xml");
    fs::create_symlink(dir / "outside/key.pem", dir / "Plant/Certificates/client.key");
    const app::ProjectCheck check = app::checkProject(dir / "Plant");
    ASSERT_EQ(check.build.size(), 1u);
    EXPECT_NE(check.build[0].text.find("outside the project folder"), std::string::npos) << check.build[0].text;
    EXPECT_TRUE(check.hasErrors());
}

// A new project opens with values its own check passes.
TEST(ProjectCheck, ANewProjectPassesItsOwnCheck) {
    // createProject tests false on success. The fresh project has no ParGen.xml, so the editor
    // shows Missing with its defaults, and those defaults raise no problems; the full check then
    // finds no errors either.
    TempDir projects;
    ASSERT_FALSE(app::createProject(projects.path(), "Plant"));
    const ProjectFiles files(projects / "Plant");
    params::ParGenEditor editor;
    EXPECT_EQ(editor.show(files.parGen()).status, LoadStatus::Missing);
    EXPECT_EQ(editor.problems(), Problems{});
    EXPECT_FALSE(app::checkProject(files.dir).hasErrors());
}
