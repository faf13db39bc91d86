// The discovery client and the object reader against a scripted device on
// 127.0.0.1: Who-Is with ranges, the standard fallbacks (segments, the
// object list element by element, ReadProperty instead of
// ReadPropertyMultiple), retries, a device falling silent, cancelling;
// and the objects read becoming the same rules as an EDE file of them.
#include <gtest/gtest.h>

#include "FakeBacnetDevice.hpp"
#include "TempDir.hpp"
#include "bacnet/EdeImport.hpp"
#include "bacnet/EdeWriter.hpp"

#include <set>

namespace {

using namespace tessivor::bacnet::discovery;
using tessivor::test::FakeBacnetDevice;
using tessivor::test::FakeDeviceOptions;
using namespace std::chrono_literals;

// Both the client and every scripted device bind here, so the traffic stays on this host.
const Ipv4 kLoopback{127, 0, 0, 1};

// A client on a free loopback port with short timeouts.
ClientOptions testOptions(std::chrono::milliseconds timeout = 300ms, int retries = 3) {
    // Port 0 lets the system pick a free port. An unanswered request is sent retries + 1 times,
    // each waiting apduTimeout: 50 ms with 3 retries gives 4 sends and at least 200 ms.
    ClientOptions o;
    o.bindAddress = kLoopback;
    o.localPort = 0;
    o.apduTimeout = timeout;
    o.retries = retries;
    return o;
}

// Options of the scripted device; what the device can do.
FakeDeviceOptions abilities(bool segmentation, bool rpm = true, bool servicesProperty = true,
                            std::uint32_t maxApdu = kMaxApduIp, bool ignoreFirstCopy = false) {
    // Maps each ability onto the device options. ignoreFirstCopy is used by the retry test, where
    // the answer arrives only after a second send.
    FakeDeviceOptions o;
    o.segmentation = segmentation;
    o.readPropertyMultiple = rpm;
    o.servicesProperty = servicesProperty;
    o.maxApdu = maxApdu;
    o.ignoreFirstCopy = ignoreFirstCopy;
    return o;
}

// Sends a unicast Who-Is with no range to the device's port. If the count is not one, the
// expectation fails; an empty result gives a default FoundDevice so the calling test can still run
// and fail on its own checks.
FoundDevice findOne(Client& client, const FakeBacnetDevice& device) {
    const auto found = client.whoIs(kLoopback, device.port(), false, std::nullopt, 2s, {}, 1);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? FoundDevice{} : found.front();
}

TEST(DiscoveryClient, WhoIsReturnsOnlyDevicesInTheRange) {
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(3), [] {
        FakeDeviceOptions o;
        o.instance = 1234;
        return o;
    }());
    Client client(testOptions());
    // 1234 lies inside 1000–2000, so the device answers. Its I-Am and the address it came from are
    // compared field by field.
    const auto inRange = client.whoIs(kLoopback, device.port(), false, InstanceRange{1000, 2000}, 300ms);
    ASSERT_EQ(inRange.size(), 1u);
    EXPECT_EQ(inRange[0].iam, (IAm{1234, kMaxApduIp, segmentation::Both, 260}));
    EXPECT_EQ(inRange[0].address, device.address());
    // 1234 is outside 1–1233, and the device answers nothing.
    EXPECT_TRUE(client.whoIs(kLoopback, device.port(), false, InstanceRange{1, 1233}, 300ms).empty());

    // A device that answers whatever range it is asked for is left out.
    FakeBacnetDevice careless(FakeBacnetDevice::sampleObjects(3), [] {
        FakeDeviceOptions o;
        o.instance = 77;
        o.ignoreRange = true;
        return o;
    }());
    // The careless device answers even a range it is outside, and the client drops the answer
    // itself: 77 is outside 1–10 and gives nothing, while the range 77–77 keeps the one answer.
    EXPECT_TRUE(client.whoIs(kLoopback, careless.port(), false, InstanceRange{1, 10}, 300ms).empty());
    EXPECT_EQ(client.whoIs(kLoopback, careless.port(), false, InstanceRange{77, 77}, 2s, {}, 1).size(), 1u);
}

TEST(DiscoveryClient, SilentNetworkEndsAfterTheListeningTime) {
    // The socket takes datagrams on a free port and never replies, so the search can end only by
    // its listening time.
    tessivor::update::UdpSocket silent; // takes datagrams, never answers
    silent.bind(kLoopback, 0);
    Client client(testOptions());
    const auto start = std::chrono::steady_clock::now();
    // With no answer, the search still lasts the full 400 ms of listening, and the 2 s bound shows
    // it ends soon after.
    const SearchResult result = searchDevices(client, {kLoopback, silent.localPort(), false, std::nullopt, 400ms});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.devices.empty());
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(searchSummary(result), "No device answered");
}

// The device options and object count, then the path the read must report: ReadPropertyMultiple
// used, object list read by index, segmented answers seen.
struct ReadCase {
    const char* what;
    FakeDeviceOptions options;
    std::size_t objects;
    bool rpm, byIndex, segments;
};

class DiscoveryRead : public ::testing::TestWithParam<ReadCase> {};

// Whatever fallback is taken, the objects read must equal the device's in order, and the last
// progress report must be in the Properties phase with every object done.
TEST_P(DiscoveryRead, ReadsEveryObjectWhateverTheDeviceSupports) {
    const ReadCase& c = GetParam();
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(c.objects), c.options);
    Client client(testOptions());
    std::vector<ReadProgress> progress;
    const DeviceObjects read =
        readDeviceObjects(client, findOne(client, device), [&](const ReadProgress& p) { progress.push_back(p); });
    EXPECT_EQ(read.status, ReadStatus::Complete) << read.detail;
    EXPECT_EQ(read.objects, device.objects());
    EXPECT_EQ(read.listed, device.objects().size());
    EXPECT_EQ(read.usedReadPropertyMultiple, c.rpm);
    EXPECT_EQ(read.readListByIndex, c.byIndex);
    EXPECT_EQ(read.sawSegments, c.segments);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().phase, ReadProgress::Phase::Properties);
    EXPECT_EQ(progress.back().done, device.objects().size());
    EXPECT_EQ(readSummary(read), "Device " + std::to_string(c.options.instance) + ": " +
                                     std::to_string(device.objects().size()) + " objects read");
}

// Each case names what the device lacks and the path that must follow. Example: without
// segmentation the 400-object list is read by index. A max APDU of 128 with 60 objects also forces
// reading by index, with ReadPropertyMultiple still in use.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, DiscoveryRead,
    ::testing::Values(
        ReadCase{"segments and ReadPropertyMultiple", abilities(true), 400, true, false, true},
        ReadCase{"no segmentation: the list element by element", abilities(false), 400, true, true, false},
        ReadCase{"no segmentation, no ReadPropertyMultiple", abilities(false, false), 400, false, true, false},
        ReadCase{"ReadPropertyMultiple refused although not announced", abilities(false, false, false), 40, false,
                 false, false},
        ReadCase{"small answers: batches shrink until they fit", abilities(false, true, true, 128), 60, true, true,
                 false},
        ReadCase{"segments, no ReadPropertyMultiple", abilities(true, false), 400, false, false, true}),
    [](const auto& info) {
        // gtest parameter names may hold only letters, digits and underscores, so only letters and
        // digits of the description are kept.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// The device drops the first copy of a request, so with a 100 ms timeout the answer comes to the
// second send, and requestsSent counts both.
TEST(DiscoveryClient, RetriesKeepTheInvokeIdAndCountEverySend) {
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(2), abilities(true, true, true, kMaxApduIp, true));
    Client client(testOptions(100ms));
    const Answer a = client.request(device.address(), service::ReadProperty,
                                    readPropertyRequest({objtype::Device, 1234}, {prop::ObjectName, std::nullopt}));
    ASSERT_EQ(a.kind, Answer::Kind::Ack);
    EXPECT_EQ(decodeReadPropertyAck(a.data).values.at(0), Value{CharString{"Fake device"}});
    EXPECT_EQ(client.requestsSent(), 2u);
}

// Against the silent socket, a 50 ms timeout with 3 retries gives 4 sends, and the wait is at
// least 4 × 50 ms.
TEST(DiscoveryClient, UnansweredRequestTimesOutAfterEveryRetry) {
    tessivor::update::UdpSocket silent;
    silent.bind(kLoopback, 0);
    Client client(testOptions(50ms, 3));
    const auto start = std::chrono::steady_clock::now();
    const Answer a = client.request({kLoopback, silent.localPort(), std::nullopt}, service::ReadProperty,
                                    readPropertyRequest({objtype::Device, 1}, {prop::ObjectName, std::nullopt}));
    EXPECT_EQ(a.kind, Answer::Kind::Timeout);
    EXPECT_EQ(client.requestsSent(), 4u) << "the first send and three retries";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    // Each copy carries the same invoke ID.
    std::set<std::uint8_t> ids;
    while (auto r = silent.receiveNow()) ids.insert(decodeApdu(decodeDatagram(r->bytes)->apdu).invokeId);
    // The socket is drained after the request ends. All four datagrams decode to the same invoke
    // ID, so a retry resends instead of starting a new request.
    EXPECT_EQ(ids.size(), 1u);
}

// The device answers 230 requests and then falls silent, and one retry of 50 ms makes the silence
// end the read quickly. After the list, 126 requests remain: at 3 per object that is 42 objects,
// at 2 it is 63, hence the bounds 35 and 65.
TEST(DiscoveryClient, DeviceFallingSilentGivesWhatWasReadSoFar) {
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(100), [] {
        FakeDeviceOptions o = abilities(false, false, true, 480);
        o.answerRequests = 230;
        return o;
    }());
    Client client(testOptions(50ms, 1));
    const DeviceObjects read = readDeviceObjects(client, findOne(client, device));
    EXPECT_EQ(read.status, ReadStatus::Stopped);
    EXPECT_EQ(read.listed, 101u);
    // 104 requests for the list, then 2 or 3 per object: about 50 objects.
    ASSERT_GT(read.objects.size(), 35u);
    ASSERT_LT(read.objects.size(), 65u);
    // The objects kept are the first ones of the device, in the device's order.
    for (std::size_t i = 0; i < read.objects.size(); ++i) EXPECT_EQ(read.objects[i], device.objects()[i]);
    EXPECT_EQ(readSummary(read), "Device 1234 stopped answering after " + std::to_string(read.objects.size()) +
                                     " of 101 objects (no answer)");
}

// Even with answerRequests 0, the device still answers the Who-Is in findOne. The read then gets
// no answer at all and ends with NoAnswer and no objects.
TEST(DiscoveryClient, DeviceThatNeverAnswersAndOneThatIsNotThere) {
    FakeBacnetDevice mute(FakeBacnetDevice::sampleObjects(5), [] {
        FakeDeviceOptions o;
        o.answerRequests = 0;
        return o;
    }());
    Client client(testOptions(50ms, 1));
    const DeviceObjects read = readDeviceObjects(client, findOne(client, mute));
    EXPECT_EQ(read.status, ReadStatus::NoAnswer);
    EXPECT_TRUE(read.objects.empty());
    EXPECT_EQ(readSummary(read), "Device 1234 did not answer (no answer)");

    // No device has instance 999, so discovery finds nothing to read and reports NoAnswer.
    const DeviceObjects absent = discoverDeviceObjects(client, kLoopback, mute.port(), false, 999, 200ms);
    EXPECT_EQ(absent.status, ReadStatus::NoAnswer);
}

// The client polls cancelled during the read. Once more than 20 progress reports have come in, it
// returns true, and the read stops as Cancelled before all 200 objects.
TEST(DiscoveryClient, CancelStopsTheRead) {
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(200), abilities(false, false));
    Client client(testOptions());
    std::size_t reports = 0;
    client.cancelled = [&] { return reports > 20; };
    const DeviceObjects read =
        readDeviceObjects(client, findOne(client, device), [&](const ReadProgress&) { ++reports; });
    EXPECT_EQ(read.status, ReadStatus::Cancelled);
    EXPECT_LT(read.objects.size(), 200u);
}

// The device sits behind a router on network 5 with the one-byte MAC 0x0A. The found address keeps
// both, and the read goes through the router's IP and port.
TEST(DiscoveryClient, RoutedDeviceIsAddressedThroughItsRouter) {
    const RemoteAddress behind{5, {0x0A}};
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(20), [&] {
        FakeDeviceOptions o;
        o.behindRouter = behind;
        return o;
    }());
    Client client(testOptions());
    const FoundDevice found = findOne(client, device);
    EXPECT_EQ(found.address.remote, behind);
    EXPECT_EQ(addressText(found.address), "127.0.0.1:" + std::to_string(device.port()) + " net 5 mac 0a");
    const DeviceObjects read = readDeviceObjects(client, found);
    EXPECT_EQ(read.status, ReadStatus::Complete);
    EXPECT_EQ(read.objects.size(), 21u);
    // With 1, importAddress gives the MAC byte 0x0A as decimal 10; with 0 it gives the router's IP
    // address.
    EXPECT_EQ(importAddress(found.address, 1), "10");
    EXPECT_EQ(importAddress(found.address, 0), "127.0.0.1");
}

// The rules made from the objects read equal the rules an EDE file of the
// same objects gives, read back through the EDE reader.
TEST(DiscoveryToRules, DiscoveredObjectsAndTheirEdeFileGiveTheSameRules) {
    FakeBacnetDevice device(FakeBacnetDevice::sampleObjects(60));
    Client client(testOptions());
    const DeviceObjects read = readDeviceObjects(client, findOne(client, device));
    ASSERT_EQ(read.status, ReadStatus::Complete);

    tessivor::test::TempDir dir;
    // The file is written from the entries made with the second argument true, while the direct
    // entries use the default, and both must give the same rules.
    tessivor::bacnet::writeEdeFile(dir / "device.csv", toEdeEntries(read, true), "Fake", "2026-01-01");
    const tessivor::bacnet::EdeLoad ede = tessivor::bacnet::Load_EDE_File(dir / "device.csv");
    ASSERT_TRUE(ede) << ede.message;

    const std::vector<tessivor::bacnet::TBACnet_Var> direct = toEdeEntries(read);
    ASSERT_EQ(direct.size(), ede.entries.size());
    // Both tables get master type 0 and the same IP, so any difference in the cells comes from the
    // entries alone.
    tessivor::bacnet::AccessTables fromNetwork(0), fromFile(0);
    const auto a = tessivor::bacnet::importEdeEntries(fromNetwork, direct, "127.0.0.1");
    const auto b = tessivor::bacnet::importEdeEntries(fromFile, ede.entries, "127.0.0.1");
    EXPECT_EQ(a.readAdded, b.readAdded);
    EXPECT_EQ(a.writeAdded, b.writeAdded);
    EXPECT_GT(a.writeAdded, 0);
    // Compares every cell of rows 1 to kDataRows from column 1 up to the last column; column 0 is
    // not compared.
    for (auto t : {tessivor::bacnet::Table::Read, tessivor::bacnet::Table::Write})
        for (int r = 1; r <= tessivor::bacnet::kDataRows; ++r)
            for (int c = 1; c < fromNetwork.grid(t).columnCount(); ++c)
                ASSERT_EQ(fromNetwork.grid(t).at(r, c), fromFile.grid(t).at(r, c)) << "row " << r << " column " << c;
}

TEST(DiscoveryToRules, EntriesFollowTheEdeRules) {
    DeviceObjects read;
    read.device.iam.device = 7;
    // Objects of types 8 and 10 give no entry, leaving three. The first entry shows the object
    // name trimmed with the control byte turned into a blank, the tab turned into a blank, and
    // unit 62 kept as text. Only the type 1 object is settable and marked for writing. The bytes
    // after "Door " are dropped along with the blank.
    read.objects = {
        {{8, 7}, "Controller", "", std::nullopt},
        {{0, 1}, "  Temp\x01 Room ", "Room\ttemperature", 62},
        {{1, 2}, "Valve", "", 98},
        {{3, 3}, "Alarm;1", "Door \xEF\xBF\xBE", std::nullopt},
        {{10, 4}, "File", "", std::nullopt},
    };
    const auto entries = toEdeEntries(read);
    ASSERT_EQ(entries.size(), 3u) << "the device and the file are not rules";
    EXPECT_EQ(entries[0].objectName, "Temp  Room");
    EXPECT_EQ(entries[0].description, "Room temperature");
    EXPECT_FALSE(entries[0].settable);
    EXPECT_FALSE(entries[0].writeMark);
    EXPECT_EQ(entries[0].unitCode, "62");
    EXPECT_TRUE(entries[1].settable);
    EXPECT_TRUE(entries[1].writeMark);
    EXPECT_EQ(entries[2].description, "Door");
    EXPECT_EQ(entries[2].objectName, "Alarm;1");
    // The entry keeps the ';' of the name, and edeField turns it into ',' for the file.
    EXPECT_EQ(tessivor::bacnet::edeField(entries[2].objectName), "Alarm,1");
}

// An address alone is enough: the request is unicast to port 47808 with no instance range and 3 s
// of listening.
TEST(DiscoverySearch, InputIsCheckedFieldByField) {
    SearchInput in;
    in.address = "127.0.0.1";
    SearchCheck ok = checkSearchInput(in);
    ASSERT_TRUE(ok.request);
    EXPECT_FALSE(ok.request->broadcast);
    EXPECT_EQ(ok.request->port, 47808);
    EXPECT_FALSE(ok.request->range);
    EXPECT_EQ(ok.request->listen, 3s);

    struct Case {
        const char* what;
        SearchInput input;
        const char* field;
    };
    // Builds an input with a valid port and listening time, so each refused case changes only the
    // field under test.
    const auto input = [](const char* address, const char* port = "47808", const char* low = "", const char* high = "",
                          const char* listen = "3") {
        SearchInput i;
        i.address = address;
        i.port = port;
        i.rangeLow = low;
        i.rangeHigh = high;
        i.listenSeconds = listen;
        return i;
    };
    SearchInput broadcastWithout;
    broadcastWithout.broadcast = true;
    // Each refused input must name the field at fault and give a refusal text. A host name counts
    // as no address, and a broadcast with no interface broadcast address is refused on the address
    // too.
    const Case refused[] = {
        {"no address", input(""), "address"},
        {"a host name", input("plant.local"), "address"},
        {"broadcast without an interface", broadcastWithout, "address"},
        {"port 0", input("10.0.0.1", "0"), "port"},
        {"range upside down", input("10.0.0.1", "47808", "9", "3"), "range"},
        {"range too high", input("10.0.0.1", "47808", "", "4194304"), "range"},
        {"listen 0 s", input("10.0.0.1", "47808", "", "", "0"), "listen"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        const SearchCheck check = checkSearchInput(c.input);
        EXPECT_FALSE(check.request);
        EXPECT_EQ(check.field, c.field);
        EXPECT_FALSE(check.refusal.empty());
    }
    // The broadcast goes to the interface's broadcast address. With only a low bound of 100, the
    // range runs up to kMaxInstance.
    SearchInput onInterface;
    onInterface.broadcast = true;
    onInterface.interfaceBroadcast = Ipv4{10, 0, 0, 255};
    onInterface.rangeLow = "100";
    const SearchCheck broadcast = checkSearchInput(onInterface);
    ASSERT_TRUE(broadcast.request);
    EXPECT_TRUE(broadcast.request->broadcast);
    EXPECT_EQ(broadcast.request->to, (Ipv4{10, 0, 0, 255}));
    EXPECT_EQ(broadcast.request->range, (InstanceRange{100, kMaxInstance}));

    // A single number gives a range of that one instance. A range upside down or with non-numbers
    // gives none.
    EXPECT_EQ(parseInstanceRange("5-9"), (InstanceRange{5, 9}));
    EXPECT_EQ(parseInstanceRange("12"), (InstanceRange{12, 12}));
    EXPECT_FALSE(parseInstanceRange("9-5"));
    EXPECT_FALSE(parseInstanceRange("a-b"));
    EXPECT_TRUE(isBroadcastAddress({255, 255, 255, 255}, {}));
    EXPECT_TRUE(isBroadcastAddress({10, 0, 0, 255}, {{"eth0", {10, 0, 0, 5}, {10, 0, 0, 255}}}));
    EXPECT_FALSE(isBroadcastAddress({10, 0, 0, 5}, {{"eth0", {10, 0, 0, 5}, {10, 0, 0, 255}}}));
}

} // namespace
