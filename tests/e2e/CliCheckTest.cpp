// check lists every problem of a project, one per line; warnings do not
// fail it. build keeps building every file as it always did and says on
// stderr what check finds; resave saves nothing that has a problem.
#include "DemoCopy.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using tessivor::test::DemoCopy;
using tessivor::test::kDemoProject;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// Four edits, two in each of two files: the port 70000 is an error, the mask byte 0 only a
// warning, and both topic edits are errors on row 3. Lines come out file by file in the order
// ParGen, MQTT_Set_Topic, BACnet_Master_Access. A file with an error gets no OK line, and the
// errors make the exit code 1.
TEST(CliCheck, EveryProblemOnALineOfItsOwn) {
    DemoCopy d;
    d.replace("ParGen.xml", "<MQTT_Server_Port>8883<", "<MQTT_Server_Port>70000<");
    d.replace("ParGen.xml", "<Ethernet_SM2>255<", "<Ethernet_SM2>0<");
    d.replace("MQTT_Set_Topic.xml", "plant/demo/ahu1/fan_status", "site/+/bad#");
    d.replace("MQTT_Set_Topic.xml", "QoS=\"0\"", "QoS=\"\"");
    const auto r = runProgram("tessivor-cli", {"check", d.path()});
    EXPECT_EQ(r.exitCode, 1);
    // 4464 is 70000 minus 65536, what is left of the value in a 16-bit field.
    EXPECT_EQ(r.out, "ParGen.xml: Error!! MQTT_Server_Port holds 70000, but the converter's field takes 0 to 65535: "
                     "it would get 4464\n"
                     "ParGen.xml: warning: Warning!! The subnet mask Ethernet_SM (255.0.255.0) is not contiguous: its "
                     "ones must come first, as in 255.255.255.0\n"
                     "MQTT_Set_Topic.xml: Error row 3!! [MQTT Publish] A topic name must not hold the wildcards + "
                     "or #\n"
                     "MQTT_Set_Topic.xml: Error row 3!! [MQTT Publish] QoS must be 0, 1 or 2\n"
                     "BACnet_Master_Access.xml: OK\n");
    // check writes all its findings to stdout, warnings included.
    EXPECT_EQ(r.err, "");
}

TEST(CliCheck, WarningsPassAndBuildSaysWhatCheckFinds) {
    DemoCopy d;
    d.replace("ParGen.xml", "<BACnet_Master_Port>47808<", "<BACnet_Master_Port>0<");
    // A warning alone leaves the exit code at 0, and the file is still followed by its OK line.
    auto r = runProgram("tessivor-cli", {"check", d.path()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "ParGen.xml: warning: Warning!! BACnet_Master_Port is 0: no connection can be made to port 0\n"
                     "ParGen.xml: OK\nMQTT_Set_Topic.xml: OK\nBACnet_Master_Access.xml: OK\n");

    // build: the summary line as ever, the image as ever, one line per problem on stderr.
    d.replace("ParGen.xml", "<MQTT_Clean_Session>1<", "<MQTT_Clean_Session>01<");
    // On stderr build puts "warning: " before the file name, the reverse of check's order, and the
    // "01" complaint comes before the port warning.
    r = runProgram("tessivor-cli", {"build", d.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("built bank1_bytes=2048 ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "warning: ParGen.xml: the element MQTT_Clean_Session holds \"01\", which the window shows as "
                     "unticked; saving from the window would write \"0\" and change what the converter gets\n"
                     "warning: ParGen.xml: Warning!! BACnet_Master_Port is 0: no connection can be made to port 0\n");
    // The clean session flag is 1 in the image, as before.
    EXPECT_EQ(static_cast<unsigned char>(readFile(d.dir / "bin/bank2.bin").at(0xC000 + 37)), 1);

    // resave saves nothing the window would change, nor a file whose
    // warnings nobody answers.
    const std::string before = readFile(d.dir / "ParGen.xml");
    // "01" would be written back as "0", so ParGen.xml is left as it was and resave exits with 1.
    r = runProgram("tessivor-cli", {"resave", d.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(d.dir / "ParGen.xml"), before);
    d.replace("ParGen.xml", "<MQTT_Clean_Session>01<", "<MQTT_Clean_Session>1<");
    // With the flag restored only the port warning remains, which still keeps ParGen.xml from
    // being saved, while MQTT_Set_Topic.xml is saved in the same run; the exit code stays 1.
    r = runProgram("tessivor-cli", {"resave", d.path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("ParGen.xml: warning: Warning!! BACnet_Master_Port is 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ParGen.xml: not saved: the warnings need an answer to \"Save anyway?\"\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("MQTT_Set_Topic.xml: saved\n"), std::string::npos) << r.out;
}

TEST(CliCheck, WhatTheCompilerRefusesIsAnImageLine) {
    TempDir dir;
    const fs::path project = dir / "Plant";
    fs::copy(kDemoProject, project, fs::copy_options::recursive);
    writeFile(dir / "outside.pem", "NOT THE PROJECT'S");
    fs::remove(project / "Certificates/client.key");
    // The key becomes a link to a file outside the project, which the image step refuses to read.
    fs::create_symlink(dir / "outside.pem", project / "Certificates/client.key");
    const auto r = runProgram("tessivor-cli", {"check", project.string()});
    EXPECT_EQ(r.exitCode, 1);
    // The image line comes after the three file lines, and it alone makes the exit code 1.
    EXPECT_NE(r.out.find("BACnet_Master_Access.xml: OK\nimage: Cannot read "), std::string::npos) << r.out;
}
