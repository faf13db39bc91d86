// The broker connection test without a broker: settings, file checks,
// stage order, time limits and cancel, against sockets on 127.0.0.1 only.
#include "ScriptedBroker.hpp"
#include "SilentListener.hpp"
#include "TempDir.hpp"

#include "mqtt/BrokerCheck.hpp"
#include "mqtt/CheckTexts.hpp"

#include "common/Error.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace {

using namespace tessivor::mqtt;
using tessivor::params::ParGenValues;
using tessivor::test::ScriptedBroker;
using tessivor::test::SilentListener;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// Each test here builds ConnectionSettings, runs a BrokerCheck on them and reads the CheckResult
// it returns: the stage reports in order, each with its state and message, plus an overall
// outcome. The counterparts listen on loopback only: a SilentListener accepts the TCP connection
// and never answers, and a ScriptedBroker gets through the connection and then answers
// subscriptions slowly, breaks the protocol or closes. The stages run in the order of kStages, and
// a run that fails ends at that stage, so the length of the stage list shows where it stopped. run
// may take a callback that gets every report as it happens, and cancel may be called from another
// thread while run waits.
ConnectionSettings loopback(int port) {
    ConnectionSettings s;
    s.server = "127.0.0.1";
    s.port = port;
    s.clientId = "dev1";
    return s;
}

// Keeps only the stage of each report, in order, so a test can check where a run stopped without
// matching the messages.
std::vector<Stage> stagesOf(const CheckResult& r) {
    std::vector<Stage> out;
    for (const StageReport& s : r.stages) out.push_back(s.stage);
    return out;
}

TEST(BrokerCheckTexts, ValuesReplaceTheirPlaceholders) {
    // Values fill the placeholders in order: the first value goes to %1 and the second to %2.
    EXPECT_EQ(texts::say(texts::TcpConnected, {"127.0.0.1", "1883"}), "Connected to 127.0.0.1 port 1883");
    // A value holding "%2" is not expanded again; a missing value is empty.
    EXPECT_EQ(texts::say(texts::TcpConnected, {"%2"}), "Connected to %2 port ");
    EXPECT_EQ(texts::say(texts::NameEmpty), "No broker address is set");
}

// words and titles are matched to kStages by index, so both arrays need one entry per stage in the
// same order as kStages.
TEST(BrokerCheckTexts, EveryStageHasItsWordAndTitle) {
    const char* words[] = {"files", "name", "tcp", "tls", "mqtt", "subscribe", "round-trip"};
    const char* titles[] = {"Certificate files", "Broker name",      "TCP connection", "TLS handshake",
                            "MQTT connection",   "Subscribe topics", "Round trip"};
    for (std::size_t i = 0; i < std::size(kStages); ++i) {
        EXPECT_EQ(stageWord(kStages[i]), words[i]);
        EXPECT_EQ(stageTitle(kStages[i]), titles[i]);
    }
}

TEST(BrokerCheckSettings, ReadAsTheImageCompilerReadsThem) {
    ParGenValues v;
    v.setText("MQTT_Server_URL", "broker.local");
    // A port that is not wholly a number gives 1883, and a keep-alive with blanks around it is
    // still read: " 45 " gives 45.
    v.setText("MQTT_Server_Port", "8883x"); // not a number: the compiler's 1883
    v.setText("MQTT_Client_ID", "plant-7");
    v.setText("MQTT_Keep_Alive", " 45 ");
    v.setChecked("MQTT_WillFlag", true);
    v.setText("MQTT_Will_Topic_Name", "plant/7/status");
    v.setText("MQTT_Connection_Topic_Name", "plant/7/hello");
    // TLS and client authentication are on but server authentication is never set, so serverAuth
    // stays false.
    v.setChecked("TLS_Enable", true);
    v.setChecked("TLS_En_Client_Auth", true);
    v.setText("TLS_Client_Auth_Key", "k.pem");
    const ConnectionSettings s = connectionSettings(v);
    EXPECT_EQ(s.server, "broker.local");
    EXPECT_EQ(s.port, 1883);
    EXPECT_EQ(s.keepAlive, 45);
    EXPECT_TRUE(s.will);
    EXPECT_EQ(s.willTopic, "plant/7/status");
    EXPECT_TRUE(s.tls);
    EXPECT_FALSE(s.serverAuth);
    EXPECT_TRUE(s.clientAuth);
    EXPECT_EQ(s.clientKey, "k.pem");
    // The converter's own messages are never published by the test.
    EXPECT_EQ(s.publishTopics, (std::vector<std::string>{"plant/7/status", "plant/7/hello"}));
    // The check connects under its own client ID, the project's ID with "-test" added, so that it
    // does not take the place of the converter's session.
    EXPECT_EQ(checkClientId(s.clientId), "plant-7-test");
}

TEST(BrokerCheckSettings, ProjectTopicsComeFromTheTopicFile) {
    TempDir dir;
    writeFile(dir / "ParGen.xml", "<Par_Gen><MQTT_Server_URL>h</MQTT_Server_URL></Par_Gen>");
    // Every row counts, also past an empty topic; line breaks are not part
    // of a topic, as the converter takes it.
    writeFile(dir / "MQTT_Set_Topic.xml",
              "<MQTT_Set_Topic><MQTT_Publish><row Topic=\"a/out\" Retained=\"N\" QoS=\"0\" Mnemonic=\"m\"/>"
              "<row Topic=\"\"/><row Topic=\"a/&#10;late\"/></MQTT_Publish><MQTT_Subscribe>"
              "<row Topic=\"a/in/#\" QoS=\"1\"/><row Topic=\"a/set\" QoS=\" 2\"/><row Topic=\"a/x\" QoS=\"one\"/>"
              "</MQTT_Subscribe></MQTT_Set_Topic>");
    // Server settings come from ParGen.xml and the topics from MQTT_Set_Topic.xml in the same
    // project folder.
    const ConnectionSettings s = loadConnectionSettings(dir.path());
    EXPECT_EQ(s.server, "h");
    // The empty topic of row 2 stays in the list, and the encoded line break of row 3 is dropped,
    // giving "a/late".
    EXPECT_EQ(s.publishTopics, (std::vector<std::string>{"a/out", "", "a/late"}));
    ASSERT_EQ(s.subscribeTopics.size(), 3u);
    EXPECT_EQ(s.subscribeTopics[0].filter, "a/in/#");
    // A QoS of " 2" is read as 2 despite its leading blank.
    EXPECT_EQ(s.subscribeTopics[1].qos, 2);
    // A QoS that is not a number is kept as -1, and its text is kept so that a message can quote
    // it.
    EXPECT_EQ(s.subscribeTopics[2].qos, -1);
    EXPECT_EQ(s.subscribeTopics[2].qosText, "one");

    // No topic file: no topics; a broken one is reported.
    TempDir none;
    EXPECT_TRUE(loadConnectionSettings(none.path()).subscribeTopics.empty());
    writeFile(dir / "MQTT_Set_Topic.xml", "<MQTT_Set_Topic><MQTT_Publish>");
    // The topic file is cut off in the middle of an element, so reading it throws tessivor::Error
    // instead of yielding no topics.
    EXPECT_THROW(loadConnectionSettings(dir.path()), tessivor::Error);
}

// One certificate name for server authentication, with the exact message the Files stage must give
// for it.
struct FilesCase {
    const char* name;
    const char* serverCertificate;
    const char* expected;
};

// Makes gtest print the case name when a case fails.
void PrintTo(const FilesCase& c, std::ostream* os) { *os << c.name; }

class BrokerCheckFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(BrokerCheckFiles, StopsAtTheFilesStage) {
    TempDir project, outside;
    writeFile(project / "Certificates/notes.pem", "no certificate here\n");
    writeFile(outside / "ca.pem", "-----BEGIN CERTIFICATE-----\n");
    // The link lies in the Certificates folder, but its target is in another temporary folder,
    // outside the project.
    fs::create_symlink(outside / "ca.pem", project / "Certificates/linked.pem");
    // Port 1 is never reached: every case fails in the Files stage, before any connection is
    // tried.
    ConnectionSettings s = loopback(1);
    s.tls = true;
    s.serverAuth = true;
    s.serverCertificate = GetParam().serverCertificate;
    BrokerCheck test(s, project / "Certificates");
    const CheckResult r = test.run();
    EXPECT_EQ(r.outcome, CheckOutcome::Failed);
    // A failed Files stage is the only report: no later stage is announced.
    ASSERT_EQ(stagesOf(r), std::vector<Stage>{Stage::Files});
    EXPECT_EQ(r.stages[0].state, StageState::Failed);
    EXPECT_EQ(r.stages[0].message, GetParam().expected);
}

const FilesCase kFilesCases[] = {
    {"NoName", "", "Server authentication is on but no server certificate is named"},
    {"Missing", "ca.pem", "ca.pem is not in the Certificates folder"},
    {"PathInName", "../ParGen.xml", "../ParGen.xml is not the bare name of a file in the Certificates folder"},
    {"NotPem", "notes.pem", "notes.pem holds no certificate in PEM form"},
    {"LinkOutOfProject", "linked.pem", "linked.pem leads out of the project folder"},
};
// The case name becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Cases, BrokerCheckFiles, ::testing::ValuesIn(kFilesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every stage sends a Running report before its final state. Without TLS the Tls stage is
// announced and then Skipped, and the Mqtt stage fails because the silent listener never answers
// the connection request.
TEST(BrokerCheck, EachStageIsAnnouncedThenReported) {
    SilentListener silent;
    BrokerCheckOptions o;
    o.timeout = std::chrono::milliseconds(300);
    BrokerCheck test(loopback(silent.port()), "/nonexistent", o);
    std::vector<std::pair<Stage, StageState>> seen;
    const CheckResult r = test.run([&](const StageReport& s) { seen.emplace_back(s.stage, s.state); });
    EXPECT_EQ(r.outcome, CheckOutcome::Failed);
    const std::vector<std::pair<Stage, StageState>> expected = {
        {Stage::Files, StageState::Running}, {Stage::Files, StageState::Passed}, {Stage::Name, StageState::Running},
        {Stage::Name, StageState::Passed},   {Stage::Tcp, StageState::Running},  {Stage::Tcp, StageState::Passed},
        {Stage::Tls, StageState::Running},   {Stage::Tls, StageState::Skipped},  {Stage::Mqtt, StageState::Running},
        {Stage::Mqtt, StageState::Failed},
    };
    EXPECT_EQ(seen, expected);
    // The message gives the limit in whole seconds, so the 300 ms limit reads as 1 s.
    EXPECT_EQ(r.stages.back().message, "No answer to the connection request within 1 s");
}

TEST(BrokerCheck, SilentBrokerTimesOutInTheTlsHandshake) {
    SilentListener silent;
    ConnectionSettings s = loopback(silent.port());
    // With neither server nor client authentication no certificate file is read, so the Files
    // stage passes although the folder does not exist.
    s.tls = true; // no authentication either way: no files needed
    BrokerCheckOptions o;
    o.timeout = std::chrono::milliseconds(300);
    const CheckResult r = BrokerCheck(s, "/nonexistent", o).run();
    ASSERT_EQ(stagesOf(r), (std::vector<Stage>{Stage::Files, Stage::Name, Stage::Tcp, Stage::Tls}));
    EXPECT_EQ(r.stages.back().state, StageState::Failed);
    EXPECT_EQ(r.stages.back().message, "No TLS answer from the broker within 1 s");
}

// The 30 s limit means that only cancel can end the wait within the bounds checked below.
TEST(BrokerCheck, CancelEndsAWaitingTestSoon) {
    SilentListener silent;
    BrokerCheckOptions o;
    o.timeout = std::chrono::seconds(30);
    BrokerCheck test(loopback(silent.port()), "/nonexistent", o);
    std::promise<void> mqttStarted;
    auto result = std::async(std::launch::async, [&] {
        return test.run([&](const StageReport& s) {
            // Signals once the check is blocked waiting for an answer to its connection request.
            if (s.stage == Stage::Mqtt && s.state == StageState::Running) mqttStarted.set_value();
        });
    });
    ASSERT_EQ(mqttStarted.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto start = std::chrono::steady_clock::now();
    test.cancel();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    // The run must return within 2 s of the cancel, well before the 30 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const CheckResult r = result.get();
    EXPECT_EQ(r.outcome, CheckOutcome::Cancelled);
    EXPECT_EQ(r.stages.back().stage, Stage::Mqtt);
    EXPECT_EQ(r.stages.back().state, StageState::Cancelled);
}

TEST(BrokerCheck, NameThatIsNotAHostIsRefusedBeforeAnyLookUp) {
    // A scheme, a blank, a user part and a port each make the name fail, and the list holds only
    // Files and Name, so no look-up or connection came after.
    for (const char* server : {"mqtt://broker.local", "broker local", "user@broker", "broker.local:1883"}) {
        ConnectionSettings s = loopback(1883);
        s.server = server;
        const CheckResult r = BrokerCheck(s, "/nonexistent").run();
        ASSERT_EQ(r.stages.size(), 2u) << server;
        EXPECT_EQ(r.stages[1].state, StageState::Failed) << server;
        EXPECT_NE(r.stages[1].message.find("is not a host name or address"), std::string::npos) << server;
    }
}

// A broker that stands in for faults a real one cannot be made to show.
ConnectionSettings scripted(const ScriptedBroker& broker, int topics) {
    // Every topic gets QoS 0 and no QoS text, so only the broker's behaviour decides the Subscribe
    // stage.
    ConnectionSettings s = loopback(broker.port());
    s.will = true; // the project has a will: the test still registers none
    s.willTopic = "plant/dev1/status";
    for (int i = 0; i < topics; ++i) s.subscribeTopics.push_back({"plant/dev1/in/" + std::to_string(i), 0, {}});
    return s;
}

TEST(BrokerCheck, RegistersNoWillAndSaysSo) {
    ScriptedBroker broker(ScriptedBroker::OnSubscribe::AnswerSlowly);
    const CheckResult r = BrokerCheck(scripted(broker, 1), "/nonexistent").run();
    ASSERT_EQ(r.outcome, CheckOutcome::Passed);
    // Bit 0x04 of the CONNECT flags is the MQTT will flag; the test connection must leave it clear
    // although the settings ask for a will.
    EXPECT_EQ(broker.connectFlags() & 0x04, 0) << "the CONNECT carries a will";
    // Report 4 is the Mqtt stage, after Files, Name, Tcp and Tls.
    EXPECT_EQ(r.stages[4].message,
              "The broker accepted the connection of dev1-test; the will (plant/dev1/status) was not tried: if the "
              "test connection broke, the broker would publish it on the converter's topic");
}

// Every answer comes within the time limit of the one before it, but all of
// them take longer than the limit: the stage ends at the limit.
TEST(BrokerCheck, SubscribeStageWaitsAtMostTheTimeoutInAll) {
    // Each SUBSCRIBE is answered 450 ms after it is received.
    ScriptedBroker broker(ScriptedBroker::OnSubscribe::AnswerSlowly, std::chrono::milliseconds(450));
    BrokerCheckOptions o;
    o.timeout = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    const CheckResult r = BrokerCheck(scripted(broker, 256), "/nonexistent", o).run(); // 4 SUBSCRIBE packets
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.stages.back().stage, Stage::Subscribe);
    EXPECT_EQ(r.stages.back().state, StageState::Failed);
    // With 450 ms per answer the replies come at 450 and 900 ms, and the third would come at 1350
    // ms, past the 1 s limit, hence 2 of 4.
    EXPECT_EQ(r.stages.back().message, "The broker answered 2 of 4 subscription requests within 1 s");
    // Under 1.6 s shows that the limit holds for the whole stage, not for each answer alone.
    EXPECT_LT(took, std::chrono::milliseconds(1600)); // all four answers take 1.8 s
}

// What the broker did, not a guess: a packet that breaks the protocol is
// not the broker closing the connection, and a topic the library refuses
// to send never reached the broker.
TEST(BrokerCheck, SaysHowTheConnectionEnded) {
    {
        // The broker's reply to the subscription breaks the protocol; the message must say so and
        // not claim that the broker closed the connection.
        ScriptedBroker broker(ScriptedBroker::OnSubscribe::BreakTheProtocol);
        const CheckResult r = BrokerCheck(scripted(broker, 2), "/nonexistent").run();
        ASSERT_EQ(r.stages.back().stage, Stage::Subscribe);
        EXPECT_EQ(r.stages.back().message.rfind("The broker sent a packet that breaks the MQTT protocol (", 0), 0u)
            << r.stages.back().message;
    }
    {
        ScriptedBroker broker(ScriptedBroker::OnSubscribe::Close);
        const CheckResult r = BrokerCheck(scripted(broker, 2), "/nonexistent").run();
        ASSERT_EQ(r.stages.back().stage, Stage::Subscribe);
        EXPECT_EQ(r.stages.back().message, "The broker closed the connection");
    }
    {
        ScriptedBroker broker(ScriptedBroker::OnSubscribe::AnswerSlowly);
        ConnectionSettings s = scripted(broker, 0);
        // A byte that is not UTF-8 makes the library refuse the topic, so the stage fails before
        // anything is sent.
        s.subscribeTopics.push_back({"plant/\xFF", 0, {}}); // not UTF-8
        const CheckResult r = BrokerCheck(s, "/nonexistent").run();
        ASSERT_EQ(r.stages.back().stage, Stage::Subscribe);
        EXPECT_EQ(r.stages.back().message.rfind("The subscription to plant/\xFF could not be sent: ", 0), 0u)
            << r.stages.back().message;
        // No SUBSCRIBE arrived at the broker, which shows that the refusal happened on the client
        // side.
        EXPECT_EQ(broker.subscribes(), 0);
    }
}

} // namespace
