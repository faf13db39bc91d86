// tessivor-cli discover against a BACnet/IP device played by another
// stack (tests/bacnet-peer, on 127.0.0.1 only): Who-Is ranges, a silent
// network, the objects of a device written as an EDE file that import-ede
// turns into the very rules of the EDE file the device was made from, and
// a device that stops answering half-way.
#include "BacnetPeer.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"
#include "update/UdpSocket.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tessivor::test::BacnetPeer;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::TempDir;
using tessivor::test::writeFile;

// An EDE file used both to make the emulated device and as the source of the expected rules.
const std::string kDeviceEde = (fs::path(TESSIVOR_TEST_DATA) / "ede" / "discovery-device_48obj_utf8_crlf.csv").string();

// Every discover call goes to the peer on loopback at its own port; the test's own options are
// appended after these fixed ones.
std::vector<std::string> discover(const BacnetPeer& peer, std::vector<std::string> more) {
    std::vector<std::string> args{"discover", "--to", "127.0.0.1", "--port", peer.portText(), "--local-port", "0"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Both the expected and the discovered project get this same ParGen.xml, so their import-ede runs
// differ only in the EDE file they read.
void writeParGen(const TempDir& project) {
    writeFile(project / "ParGen.xml",
              "<ParGen><BACnet_Master_Type>0</BACnet_Master_Type></ParGen><!--SW_VERSION = 1.010-->");
}

TEST(CliDiscover, ListsDevicesInsideTheRangeOnly) {
    BacnetPeer peer({"--instance", "4711", "--objects", "3"});
    ASSERT_GT(peer.port(), 0);
    const auto found = runProgram("tessivor-cli", discover(peer, {"--range", "4000-5000", "--wait", "1"}));
    EXPECT_EQ(found.exitCode, 0) << found.err;
    // Output is tab-separated: a header line, then one line per device with its address as IP and
    // port.
    EXPECT_EQ(found.out, "instance\taddress\tvendor\tmax-apdu\tsegmentation\n4711\t127.0.0.1:" + peer.portText() +
                             "\t260\t1476\tboth\n");

    // A single number as range takes just that instance.
    const auto json = runProgram("tessivor-cli", discover(peer, {"--range", "4711", "--wait", "1", "--json"}));
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // The raw text is searched with no space after the colon, so the JSON must be written compact.
    EXPECT_NE(json.out.find("\"instance\":4711"), std::string::npos) << json.out;
    const nlohmann::json devices = nlohmann::json::parse(json.out).at("devices");
    ASSERT_EQ(devices.size(), 1u) << json.out;
    EXPECT_EQ(devices.at(0).at("port"), peer.port());

    const auto start = std::chrono::steady_clock::now();
    // 4711 lies just outside 1-4710, so nothing answers.
    const auto outside = runProgram("tessivor-cli", discover(peer, {"--range", "1-4710", "--wait", "1"}));
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_EQ(outside.out, "");
    EXPECT_EQ(outside.err, "no device answered\n");
    // The run must last at least the whole --wait of one second before it reports that no device
    // answered.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Object names and descriptions that need escaping, read back by a JSON
// parser as the device holds them (control characters are no part of a
// name read from a device: they could not go into an EDE file).
TEST(CliDiscover, JsonObjectListKeepsAwkwardNames) {
    TempDir files;
    // Split into two literals so that the d is not read as a further hex digit of \xBC.
    const std::string name = "Raum \"S\xC3\xBC"
                             "d\" \\ 1";
    // Two leading backslashes, one inner backslash and a euro sign in UTF-8.
    const std::string description = "\\\\server\\share \xE2\x82\xAC";
    const fs::path ede = files / "awkward.csv";
    // A CRLF EDE file with the device row and one object, K1, of type 0 and instance 10, which
    // carries the awkward name and description.
    writeFile(ede, "PROJECT_NAME;Awkward\r\nVERSION_OF_REFERENCEFILE;1\r\nTIMESTAMP_OF_LAST_CHANGE;2026-01-01\r\n"
                   "AUTHOR_OF_LAST_CHANGE;Tessivor tests\r\nVERSION_OF_LAYOUT;2.2\r\n"
                   "#mandatory;mandatory;mandatory;mandatory;mandatory;optional;optional;optional;optional;optional\r\n"
                   "# keyname;device obj.-instance;object-name;object-type;object-instance;description;"
                   "present-value-default;min-present-value;max-present-value;settable\r\n"
                   "DEV;4711;Device;8;4711;Controller;;;;N\r\n"
                   "K1;4711;" +
                       name + ";0;10;" + description + ";;;;N\r\n");
    BacnetPeer peer({"--instance", "4711", "--ede", ede.string()});
    ASSERT_GT(peer.port(), 0);
    const auto r = runProgram("tessivor-cli", discover(peer, {"--device", "4711", "--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("status"), "complete");
    bool found = false;
    // The object is found by instance, so the device row and the order of objects do not matter.
    for (const nlohmann::json& o : j.at("objects"))
        if (o.at("instance") == 10) {
            found = true;
            EXPECT_EQ(o.at("name"), name);
            EXPECT_EQ(o.at("description"), description);
        }
    EXPECT_TRUE(found) << r.out;
}

TEST(CliDiscover, SilentNetworkSaysNoDeviceAnswered) {
    // Bound on loopback and never read, so Who-Is datagrams arrive but get no answer.
    tessivor::update::UdpSocket silent; // takes Who-Is, never answers
    silent.bind({127, 0, 0, 1}, 0);
    const std::string port = std::to_string(silent.localPort());
    // Only the port is given here, no --to.
    const auto r = runProgram("tessivor-cli", {"discover", "--port", port, "--local-port", "0", "--wait", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "no device answered\n");
}

// The rules of the objects read from the network, through --ede and
// import-ede, equal the rules of the EDE file the device was made from:
// with segmentation and ReadPropertyMultiple, and without either.
TEST(CliDiscover, DiscoveredObjectsImportToTheRulesOfTheirEdeFile) {
    TempDir expected;
    writeParGen(expected);
    const auto fromFile =
        runProgram("tessivor-cli", {"import-ede", expected.path().string(), kDeviceEde, "--device", "127.0.0.1"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const std::string rules = readFile(expected / "BACnet_Master_Access.xml");

    // The peer runs once with all its abilities and once without segmentation and
    // ReadPropertyMultiple; both runs must end in the same rules.
    for (const std::vector<std::string>& abilities :
         {std::vector<std::string>{}, std::vector<std::string>{"--no-segmentation", "--no-rpm"}}) {
        std::vector<std::string> args{"--instance", "4711", "--ede", kDeviceEde};
        args.insert(args.end(), abilities.begin(), abilities.end());
        BacnetPeer peer(args);
        ASSERT_GT(peer.port(), 0);
        TempDir work;
        writeParGen(work);
        const std::string ede = (work / "device.csv").string();
        // Each pass uses a fresh peer and a fresh project, and the discovered objects are written
        // as an EDE file in the project folder.
        const auto read = runProgram("tessivor-cli", discover(peer, {"--device", "4711", "--ede", ede}));
        ASSERT_EQ(read.exitCode, 0) << read.err;
        // The quoted file name goes to stdout while the count of objects read goes to stderr.
        EXPECT_EQ(read.out, "\"" + ede + "\": 49 objects written\n");
        EXPECT_EQ(read.err, "Device 4711: 49 objects read\n");

        const auto imported =
            runProgram("tessivor-cli", {"import-ede", work.path().string(), ede, "--device", "127.0.0.1"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        // Both the import summary and the written XML must equal those from the original file,
        // byte for byte.
        EXPECT_EQ(imported.out, fromFile.out);
        EXPECT_EQ(readFile(work / "BACnet_Master_Access.xml"), rules);
    }
}

TEST(CliDiscover, ObjectListOfADevice) {
    BacnetPeer peer({"--instance", "4711", "--ede", kDeviceEde, "--no-segmentation"});
    const auto r = runProgram("tessivor-cli", discover(peer, {"--device", "4711"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first find ends the header, the second, searched from one past it, ends the device row;
    // the + 1 keeps that newline, so the two lines are compared whole.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "type\ttype-name\tinstance\tname\tdescription\tunits\tsettable\n"
              "8\t\t4711\tEmulated device 4711\tBACnet test peer\t\tN\n");
    // An object row gives type number, type name, instance, name, description, units and settable,
    // here with non-ASCII text kept as is.
    EXPECT_NE(r.out.find("1\tAnalog Output\t11\tAußentemperatur 2\tAnalog Output des Kreises 1\t63\tY\n"),
              std::string::npos)
        << r.out;
}

TEST(CliDiscover, DeviceStoppingHalfWayWritesNothingUnlessAsked) {
    BacnetPeer peer({"--instance", "4711", "--ede", kDeviceEde, "--no-segmentation", "--no-rpm", "--stop-after", "60"});
    TempDir work;
    const std::string ede = (work / "device.csv").string();
    // An apdu-timeout of 100 with a single retry; the same options are reused below with --partial
    // added.
    const std::vector<std::string> quick{"--device", "4711", "--apdu-timeout", "100", "--retries", "1", "--ede", ede};
    const auto r = runProgram("tessivor-cli", discover(peer, quick));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("error: Device 4711 stopped answering after "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written: --partial takes the objects read so far"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(ede));

    // A new peer is started because the first one has stopped answering.
    BacnetPeer again(
        {"--instance", "4711", "--ede", kDeviceEde, "--no-segmentation", "--no-rpm", "--stop-after", "60"});
    std::vector<std::string> partial = quick;
    partial.push_back("--partial");
    const auto kept = runProgram("tessivor-cli", discover(again, partial));
    // --partial writes the objects read so far, but the exit code is still 1.
    EXPECT_EQ(kept.exitCode, 1);
    ASSERT_TRUE(fs::exists(ede));
    EXPECT_NE(kept.out.find("objects written"), std::string::npos);
}

TEST(CliDiscover, WrongUsage) {
    // A target that is no address, a range whose start is above its end, --ede alone, a wait of
    // zero and a port above 65535 each count as wrong usage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"discover", "--to", "plant"},
                                                 {"discover", "--range", "9-3"},
                                                 {"discover", "--ede", "x.csv"},
                                                 {"discover", "--wait", "0"},
                                                 {"discover", "--port", "70000"}}) {
        const auto r = runProgram("tessivor-cli", args);
        // The last argument names the failing case.
        EXPECT_EQ(r.exitCode, 2) << args.back();
    }
}

} // namespace
