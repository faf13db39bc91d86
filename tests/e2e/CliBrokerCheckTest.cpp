// tessivor-cli mqtt-test against a real broker on 127.0.0.1, with
// certificates made by openssl for each run: every fault names its stage.
#include "LocalBroker.hpp"
#include "RunProgram.hpp"
#include "TempDir.hpp"

#include "params/ParGen.hpp"

#include <gtest/gtest.h>

#include <mosquitto.h>

#include <map>
#include <memory>
#include <optional>

namespace {

using tessivor::test::ClosedLoopbackPort;
using tessivor::test::findProgram;
using tessivor::test::LocalBroker;
using tessivor::test::readFile;
using tessivor::test::runProgram;
using tessivor::test::runTool;
using tessivor::test::TempDir;
using tessivor::test::writeFile;
namespace fs = std::filesystem;

// The certificates, the password and ACL files and the broker, shared by
// every test of the suite (made once: a few hundred milliseconds).
//   ca            the CA of the broker and of the client certificates
//   other-ca      a CA nobody trusts
//   server        the broker's certificate: 127.0.0.1 and localhost
//   server-noip   a broker certificate that names only broker.invalid
//   server-old    a broker certificate that expired yesterday
//   client        the client certificate; its key is protected by "secret"
//   stranger      a client certificate issued by other-ca
//   other.key     a key that belongs to no certificate
struct Pki {
    // Holds every key, certificate, request, log, password and ACL file, and the broker's own
    // files. project() copies certificates out of it.
    TempDir dir;
    std::string skip;    // why the suite cannot run here (a program is missing)
    std::string failure; // why setting up the broker failed
    // These stay 0 unless the broker started. They are read in the same order as the listener
    // ports passed to the config builder.
    int goodPort = 0, noIpPort = 0, expiredPort = 0, plainPort = 0;
    std::unique_ptr<LocalBroker> broker;

    // The openssl path is looked up once per process. It is dereferenced unchecked, which relies
    // on the constructor having confirmed that openssl exists before calling ca or leaf. On a
    // non-zero exit, failure takes the text of the log.
    bool openssl(const std::vector<std::string>& args) {
        static const auto exe = findProgram("openssl");
        const int rc = runTool(*exe, args, dir / "openssl.log");
        if (rc != 0) failure = "openssl failed: " + readFile(dir / "openssl.log");
        return rc == 0;
    }
    // Writes a self-signed P-256 certificate named name.pem with an unencrypted name.key, valid
    // for 30 days, with CN set to the name.
    bool ca(const std::string& name) {
        return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-keyout", (dir / (name + ".key")).string(), "-out", (dir / (name + ".pem")).string(), "-days",
                        "30", "-subj", "/CN=" + name});
    }
    // Makes a key and request, then signs the request with the issuer's key. The explicit serial
    // keeps the certificates of one issuer distinct. A days value of "-1" gives a certificate that
    // has already expired (server-old). An empty san still needs an extension file, so a
    // basicConstraints line is written instead.
    bool leaf(const std::string& name, const std::string& issuer, const std::string& san, const std::string& days,
              int serial, const std::string& password = {}) {
        std::vector<std::string> req{"req",      "-new",
                                     "-newkey",  "ec",
                                     "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                     "-keyout",  (dir / (name + ".key")).string(),
                                     "-out",     (dir / (name + ".csr")).string(),
                                     "-subj",    "/CN=" + name};
        if (password.empty())
            req.push_back("-nodes");
        else
            req.insert(req.end(), {"-passout", "pass:" + password});
        writeFile(dir / (name + ".ext"), san.empty() ? "basicConstraints=CA:FALSE\n" : "subjectAltName=" + san + "\n");
        // Because of &&, the signing step runs only if the request was made.
        return openssl(req) &&
               openssl({"x509", "-req", "-in", (dir / (name + ".csr")).string(), "-CA",
                        (dir / (issuer + ".pem")).string(), "-CAkey", (dir / (issuer + ".key")).string(), "-set_serial",
                        std::to_string(serial), "-days", days, "-extfile", (dir / (name + ".ext")).string(), "-out",
                        (dir / (name + ".pem")).string()});
    }

    // The three program checks set skip and stop at the first one missing. The && chain stops at
    // the first openssl failure, and openssl() has already set failure by then.
    Pki() {
        if (!LocalBroker::program()) {
            skip = "mosquitto is not installed (scripts/install-deps installs it)";
            return;
        }
        if (!findProgram("openssl")) {
            skip = "openssl is not installed (scripts/install-deps installs it)";
            return;
        }
        if (!findProgram("mosquitto_passwd")) {
            skip = "mosquitto_passwd is not installed (it comes with mosquitto)";
            return;
        }
        if (!(ca("ca") && ca("other-ca") && leaf("server", "ca", "IP:127.0.0.1,DNS:localhost", "30", 2) &&
              leaf("server-noip", "ca", "DNS:broker.invalid", "30", 3) &&
              leaf("server-old", "ca", "IP:127.0.0.1,DNS:localhost", "-1", 4) &&
              leaf("client", "ca", "", "30", 5, "secret") && leaf("stranger", "other-ca", "", "30", 6) &&
              leaf("other", "ca", "", "30", 7)))
            return;
        // -c creates the password file with tester's entry, so it must run first. The second call,
        // without -c, adds demo to the same file.
        if (runTool(*findProgram("mosquitto_passwd"), {"-c", "-b", (dir / "passwords").string(), "tester", "pw-ok"},
                    dir / "passwd.log") != 0) {
            failure = "mosquitto_passwd failed: " + readFile(dir / "passwd.log");
            return;
        }
        if (runTool(*findProgram("mosquitto_passwd"), {"-b", (dir / "passwords").string(), "demo", "demo-password"},
                    dir / "passwd.log") != 0) {
            failure = "mosquitto_passwd failed: " + readFile(dir / "passwd.log");
            return;
        }
        // tester may only read ro/#, so a round trip to ro/rt is denied and never comes back.
        // rt/ok is readable and writable, which lets the passing round trip succeed.
        writeFile(dir / "acl", "user demo\n"
                               "topic readwrite plant/demo/#\n"
                               "user tester\n"
                               "topic readwrite plant/#\n"
                               "topic read ro/#\n"
                               "topic readwrite rt/ok\n");
        // The broker drops its root rights: it must be able to read its files.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        // Every file, private keys included, is made readable to all users so the broker can still
        // open them after dropping its rights.
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);

        // require_certificate true makes these listeners refuse a client without a certificate,
        // which the ClientCertificateMissing case expects. cafile is also the CA used to judge
        // client certificates, so a certificate from other-ca is rejected.
        const auto tlsListener = [&](int port, const std::string& cert) {
            return "listener " + std::to_string(port) + " 127.0.0.1\n" + "cafile " + (dir / "ca.pem").string() +
                   "\ncertfile " + (dir / (cert + ".pem")).string() + "\nkeyfile " + (dir / (cert + ".key")).string() +
                   "\nrequire_certificate true\n";
        };
        const auto config = [&](const std::vector<int>& p) {
            return "per_listener_settings false\n"
                   "allow_anonymous false\n"
                   "persistence false\n"
                   "log_dest stderr\n"
                   "log_type all\n"
                   "password_file " +
                   (dir / "passwords").string() + "\n" + "acl_file " + (dir / "acl").string() + "\n" +
                   tlsListener(p[0], "server") + tlsListener(p[1], "server-noip") + tlsListener(p[2], "server-old") +
                   "listener " + std::to_string(p[3]) + " 127.0.0.1\n";
        };
        // The 4 is the number of ports the broker gets, matching the four indices the config
        // builder reads.
        broker = std::make_unique<LocalBroker>(dir.path(), config, 4);
        if (broker->started()) {
            goodPort = broker->port(0);
            noIpPort = broker->port(1);
            expiredPort = broker->port(2);
            plainPort = broker->port(3);
        }
        if (!broker->started()) failure = "the broker did not start: " + broker->log();
    }
};

// Set by SetUpTestSuite and deleted by TearDownTestSuite. The parameterised suite inherits both
// static functions, so each of the two suites builds its own Pki.
Pki* pki = nullptr;

class CliBrokerCheck : public ::testing::Test {
public:
    static void SetUpTestSuite() { pki = new Pki(); }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

protected:
    // The skip check comes first, so a missing program skips the test instead of reporting the
    // empty-failure assertion.
    void SetUp() override {
        if (!pki->skip.empty()) GTEST_SKIP() << pki->skip;
        ASSERT_TRUE(pki->failure.empty()) << pki->failure;
    }

    // A project whose ParGen.xml holds the working TLS settings with the
    // given elements replaced, and two subscribe topics (plus `extraTopic`).
    fs::path project(const std::map<std::string, std::string>& changes, const std::string& extraTopic = {}) {
        // The defaults are a complete TLS setup with server and client authentication on the good
        // port, using the password-protected client key and user tester. Each fault case changes
        // only the entries it needs.
        std::map<std::string, std::string> v = {
            {"MQTT_Server_URL", "127.0.0.1"},
            {"MQTT_Server_Port", std::to_string(pki->goodPort)},
            {"MQTT_Client_ID", "dev1"},
            {"MQTT_Keep_Alive", "30"},
            {"MQTT_WillFlag", "1"},
            {"MQTT_Will_Topic_Name", "plant/dev1/status"},
            {"MQTT_Will_Message", "offline"},
            {"MQTT_PublishTopicConnection", "1"},
            {"MQTT_Connection_Topic_Name", "plant/dev1/status"},
            {"MQTT_Connection_Message", "online"},
            {"MQTT_Username", "tester"},
            {"MQTT_Password", "pw-ok"},
            {"TLS_Enable", "1"},
            {"TLS_En_Server_Auth", "1"},
            {"TLS_Server_Auth_Certificate", "ca.pem"},
            {"TLS_En_Client_Auth", "1"},
            {"TLS_Client_CA_Certificate", "ca.pem"},
            {"TLS_Client_Auth_Certificate", "client.pem"},
            {"TLS_Client_Auth_Key", "client.key"},
            {"TLS_Client_Auth_Key_Password", "secret"},
        };
        // Changes replace defaults or add further elements, for example the will's retain and QoS
        // flags.
        for (const auto& [k, val] : changes) v[k] = val;
        std::string xml = "<Par_Gen>";
        // std::map iterates in key order, so the elements are written alphabetically.
        for (const auto& [k, val] : v) xml += "<" + k + ">" + val + "</" + k + ">";
        xml += "</Par_Gen><!--SW_VERSION = 1.010-->";
        // Each call gets a new numbered folder, so tests never share a project.
        const fs::path dir = projects_.path() / std::to_string(++count_);
        writeFile(dir / "ParGen.xml", xml);
        // The two subscribe rows are what make the stage report "2 topics accepted". An extra
        // topic is added as a third row.
        std::string topics = "<MQTT_Set_Topic><MQTT_Publish>"
                             "<row Topic=\"plant/dev1/values\" Retained=\"N\" QoS=\"0\" Mnemonic=\"v\"/>"
                             "</MQTT_Publish><MQTT_Subscribe>"
                             "<row Topic=\"plant/dev1/cmd/#\" QoS=\"1\"/>"
                             "<row Topic=\"plant/dev1/set\" QoS=\"0\"/>";
        if (!extraTopic.empty()) topics += "<row Topic=\"" + extraTopic + "\" QoS=\"0\"/>";
        topics += "</MQTT_Subscribe></MQTT_Set_Topic>";
        writeFile(dir / "MQTT_Set_Topic.xml", topics);
        fs::create_directories(dir / "Certificates");
        // Every test certificate and key is copied, so a case only has to name another file.
        // gone.pem is deliberately absent.
        for (const char* f :
             {"ca.pem", "other-ca.pem", "client.pem", "client.key", "stranger.pem", "stranger.key", "other.key"})
            fs::copy_file(pki->dir / f, dir / "Certificates" / f);
        return dir;
    }

    TempDir projects_;
    int count_ = 0;
};

// Whether the broker's log shows `text` within `seconds` (the broker may
// still be working on the last packets when the command has ended).
bool logShows(const LocalBroker& broker, const std::string& text, int seconds = 1) {
    // Polls every 10 ms, for example 500 times when seconds is 5, and returns as soon as the text
    // appears.
    for (int i = 0; i < 100 * seconds; ++i) {
        if (broker.log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The line of `stage` in the output, or an empty text.
std::string stageLine(const std::string& out, const std::string& stage) {
    // Prefixing out with a line break lets the first line match too. The break in the key stops
    // "tls" from matching in the middle of a line. For example, "files: ok\ntls: ok (x)\n" becomes
    // text with at=10 and end=22, and substr(11, 11) is "tls: ok (x)".
    const std::string key = "\n" + stage + ": ";
    const std::string text = "\n" + out;
    const auto at = text.find(key);
    if (at == std::string::npos) return {};
    const auto end = text.find('\n', at + 1);
    return text.substr(at + 1, end - at - 1);
}

// The full TLS setup with a round trip on rt/ok, which the ACL lets tester both publish and read.
TEST_F(CliBrokerCheck, EveryStagePassesWithTlsClientCertificateAndRoundTrip) {
    const fs::path dir = project({});
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.string(), "--round-trip", "rt/ok", "--timeout", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(stageLine(r.out, "files").rfind("files: ok", 0), 0u) << r.out;
    EXPECT_EQ(stageLine(r.out, "name"), "name: ok (127.0.0.1)");
    EXPECT_EQ(stageLine(r.out, "tcp"), "tcp: ok (connected to 127.0.0.1 port " + std::to_string(pki->goodPort) + ")");
    EXPECT_NE(stageLine(r.out, "tls").find("the broker's certificate is trusted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("names: IP:127.0.0.1, DNS:localhost"), std::string::npos) << r.out;
    // The test connects as the configured client ID plus "-test", and reports the configured will
    // without registering it.
    EXPECT_EQ(stageLine(r.out, "mqtt"), "mqtt: ok (the broker accepted the connection of dev1-test"
                                        "; the will (plant/dev1/status) was not tried: if the test connection broke, "
                                        "the broker would publish it on the converter's topic)");
    EXPECT_EQ(stageLine(r.out, "subscribe"), "subscribe: ok (2 topics accepted by the broker)");
    EXPECT_EQ(stageLine(r.out, "round-trip"), "round-trip: ok (the message to rt/ok came back)");
    // It ends with a DISCONNECT and publishes only to the test topic.
    EXPECT_TRUE(logShows(*pki->broker, "Received DISCONNECT from dev1-test"));
    const std::string log = pki->broker->log();
    int publishes = 0;
    // Each PUBLISH from the test client is counted and must target rt/ok. A count of one shows
    // that neither the connection message nor anything else was published.
    for (std::size_t at = log.find("Received PUBLISH from dev1-test"); at != std::string::npos;
         at = log.find("Received PUBLISH from dev1-test", at + 1), ++publishes)
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find("'rt/ok'"), std::string::npos);
    EXPECT_EQ(publishes, 1);
}

struct FaultCase {
    const char* name;
    std::map<std::string, std::string> changes;
    std::vector<std::string> extraArgs;
    const char* stage;
    const char* message; // part of the failed stage's line
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class CliBrokerCheckFault : public CliBrokerCheck, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliBrokerCheckFault, NamesTheStageAndTheCause) {
    const FaultCase& c = GetParam();
    std::map<std::string, std::string> changes = c.changes;
    // Created for each case, but its port is used only for the "free" placeholder.
    const ClosedLoopbackPort closed;
    // The words noip, expired, plain and free stand for listener ports that are known only once
    // the broker has started, so they are swapped for real port numbers here.
    if (changes.count("MQTT_Server_Port") && changes["MQTT_Server_Port"] == "noip")
        changes["MQTT_Server_Port"] = std::to_string(pki->noIpPort);
    else if (changes.count("MQTT_Server_Port") && changes["MQTT_Server_Port"] == "expired")
        changes["MQTT_Server_Port"] = std::to_string(pki->expiredPort);
    else if (changes.count("MQTT_Server_Port") && changes["MQTT_Server_Port"] == "plain")
        changes["MQTT_Server_Port"] = std::to_string(pki->plainPort);
    else if (changes.count("MQTT_Server_Port") && changes["MQTT_Server_Port"] == "free")
        changes["MQTT_Server_Port"] = std::to_string(closed.port());
    // An "extra" entry, if present, becomes a third subscribe topic.
    const fs::path dir = project(changes, changes.count("extra") ? changes["extra"] : "");
    std::vector<std::string> args{"mqtt-test", dir.string(), "--timeout", "1"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const auto r = runProgram("tessivor-cli", args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string line = stageLine(r.out, c.stage);
    // rfind from 0 means the stage's line must begin with "<stage>: failed: ".
    EXPECT_EQ(line.rfind(std::string(c.stage) + ": failed: ", 0), 0u) << r.out;
    EXPECT_NE(line.find(c.message), std::string::npos) << r.out;
    // The test stops at the failed stage.
    EXPECT_EQ(r.out.find(": failed: "), r.out.rfind(": failed: ")) << r.out;
    // Nothing after the failed line may report a successful round trip.
    EXPECT_EQ(r.out.substr(r.out.find(line) + line.size()).find("\n" + std::string("round-trip: ok")),
              std::string::npos);
}

// The files-stage cases fail before any connection is made. "free" hits a port nobody listens on.
// RoundTripDenied publishes to ro/rt, which the ACL makes read-only for tester, so the message
// cannot come back within the 1 s timeout.
const FaultCase kFaults[] = {
    {"WrongCa",
     {{"TLS_Server_Auth_Certificate", "other-ca.pem"}},
     {},
     "tls",
     "the broker's certificate was not issued by a CA of other-ca.pem (unknown CA); its issuer is CN = ca"},
    {"NameNotInCertificate",
     {{"MQTT_Server_Port", "noip"}},
     {},
     "tls",
     "the broker's certificate does not name 127.0.0.1 (its names: DNS:broker.invalid)"},
    {"ExpiredServerCertificate",
     {{"MQTT_Server_Port", "expired"}},
     {},
     "tls",
     "the broker's certificate CN = server-old expired on "},
    {"ClientCertificateFromUnknownCa",
     {{"TLS_Client_Auth_Certificate", "stranger.pem"}, {"TLS_Client_Auth_Key", "stranger.key"}},
     {},
     "tls",
     "the broker rejected the client certificate stranger.pem: it does not trust its issuer"},
    {"ClientCertificateMissing",
     {{"TLS_En_Client_Auth", "0"}},
     {},
     "tls",
     "the broker requires a client certificate: turn client authentication on"},
    {"KeyDoesNotMatch",
     {{"TLS_Client_Auth_Key", "other.key"}},
     {},
     "files",
     "the key other.key does not belong to the client certificate client.pem"},
    {"WrongKeyPassword",
     {{"TLS_Client_Auth_Key_Password", "wrong"}},
     {},
     "files",
     "the key password does not open the key client.key"},
    {"NoKeyPassword",
     {{"TLS_Client_Auth_Key_Password", ""}},
     {},
     "files",
     "the key client.key is protected by a password, but no key password is set"},
    {"MissingCertificateFile",
     {{"TLS_Server_Auth_Certificate", "gone.pem"}},
     {},
     "files",
     "gone.pem is not in the Certificates folder"},
    {"NothingListens", {{"MQTT_Server_Port", "free"}}, {}, "tcp", "refuses the connection"},
    {"TlsAgainstPlainPort", {{"MQTT_Server_Port", "plain"}}, {}, "tls", "does not answer TLS on this port"},
    {"PlainAgainstTlsPort", {{"TLS_Enable", "0"}}, {}, "mqtt", "does this port expect TLS?"},
    {"WrongPassword", {{"MQTT_Password", "pw-bad"}}, {}, "mqtt", "the broker does not authorise this client"},
    {"RoundTripDenied",
     {},
     {"--round-trip", "ro/rt"},
     "round-trip",
     "the message to ro/rt did not come back within 1 s"},
    {"RoundTripOnAProjectTopic",
     {},
     {"--round-trip", "plant/dev1/cmd/x"},
     "round-trip",
     "plant/dev1/cmd/x is a topic of the project (plant/dev1/cmd/#)"},
    {"ConverterClientId", {}, {"--client-id", "dev1"}, "mqtt", "must not use the converter's client ID dev1"},
};

// Each test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, CliBrokerCheckFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// An ACL file of this broker does not refuse subscriptions; its dynamic
// security plugin does, with a SUBACK failure code.
TEST_F(CliBrokerCheck, SubscribeDeniedByTheBrokerIsNamed) {
    // Looks one directory level below /usr/lib for the dynamic security plugin, and skips the test
    // if it is not there.
    std::optional<fs::path> plugin;
    for (const auto& e : fs::directory_iterator("/usr/lib"))
        if (e.is_directory() && fs::exists(e.path() / "mosquitto_dynamic_security.so"))
            plugin = e.path() / "mosquitto_dynamic_security.so";
    if (!plugin) GTEST_SKIP() << "the broker's dynamic security plugin is not installed";
    TempDir brokerDir;
    fs::permissions(brokerDir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    // Subscriptions are refused by default. Anonymous clients get a role that allows only the
    // plant/# pattern, so the extra topic secret/in is refused while the project's own topics are
    // accepted.
    writeFile(brokerDir / "dynsec.json",
              R"({"defaultACLAccess":{"publishClientSend":false,"publishClientReceive":true,"subscribe":false,)"
              R"("unsubscribe":true},"clients":[],"groups":[{"groupname":"anon","roles":[{"rolename":"plant"}],)"
              R"("clients":[]}],"roles":[{"rolename":"plant","acls":[{"acltype":"subscribePattern",)"
              R"("topic":"plant/#","priority":0,"allow":true}]}],"anonymousGroup":"anon"})");
    fs::permissions(brokerDir / "dynsec.json", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    // Called without a port count, this broker gets one listener, which port() with no argument
    // returns.
    LocalBroker broker(brokerDir.path(), [&](const std::vector<int>& p) {
        return "per_listener_settings false\nallow_anonymous true\npersistence false\nlog_type all\n"
               "plugin " +
               plugin->string() + "\nplugin_opt_config_file " + (brokerDir / "dynsec.json").string() + "\nlistener " +
               std::to_string(p[0]) + " 127.0.0.1\n";
    });
    const int port = broker.port();
    ASSERT_TRUE(broker.started()) << broker.log();
    // A plain connection, no username (anonymous clients are allowed here) and no will, with
    // secret/in as the third subscribe topic.
    const fs::path dir = project({{"MQTT_Server_Port", std::to_string(port)},
                                  {"TLS_Enable", "0"},
                                  {"MQTT_Username", ""},
                                  {"MQTT_WillFlag", "0"}},
                                 "secret/in");
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.string(), "--timeout", "2"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // With the will turned off, the mqtt line has no will remark, unlike the passing TLS test.
    EXPECT_EQ(stageLine(r.out, "mqtt"), "mqtt: ok (the broker accepted the connection of dev1-test)") << r.out;
    EXPECT_EQ(stageLine(r.out, "subscribe"), "subscribe: failed: the broker refuses the subscription to secret/in")
        << r.out;
    EXPECT_TRUE(logShows(broker, "Received DISCONNECT from dev1-test"));
}

// A shared subscription would take the converter's messages: it is neither
// tried nor published to.
TEST_F(CliBrokerCheck, SharedSubscriptionIsLeftToTheConverter) {
    // The shared subscription is not sent to the broker, so only the two ordinary topics are
    // counted as accepted.
    const fs::path dir = project({}, "$share/grp/plant/dev1/shared");
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.string(), "--round-trip", "plant/dev1/shared"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(stageLine(r.out, "subscribe"), "subscribe: ok (2 topics accepted by the broker)") << r.out;
    EXPECT_NE(r.out.find("\n    $share/grp/plant/dev1/shared not tried: a shared subscription would take messages "
                         "meant for the converter\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(stageLine(r.out, "round-trip"),
              "round-trip: failed: plant/dev1/shared is a topic of the project ($share/grp/plant/dev1/shared): "
              "the test does not publish there");
    // The broker's log must not show the shared group within a second, so neither a subscription
    // nor a publish to it reached the broker.
    EXPECT_FALSE(logShows(*pki->broker, "$share/grp"));
}

TEST_F(CliBrokerCheck, PlainConnectionSkipsTlsAndJsonListsTheStages) {
    const fs::path dir = project(
        {{"MQTT_Server_Port", std::to_string(pki->plainPort)}, {"MQTT_Server_URL", "localhost"}, {"TLS_Enable", "0"}});
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.string(), "--json", "--client-id", "probe-7"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("{\"outcome\":\"passed\",\"client_id\":\"probe-7\",\"stages\":[", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"stage\":\"files\",\"state\":\"ok\",\"message\":\"TLS is off: no certificate is used\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"stage\":\"tls\",\"state\":\"skipped\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"stage\":\"round-trip\",\"state\":\"skipped\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("127.0.0.1"), std::string::npos) << r.out;
    // The JSON document ends with a line break.
    EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(CliBrokerCheck, DemoProjectPointedAtALocalBrokerPassesEveryStage) {
    // The demo project lives two levels above the test data folder. It is copied so that editing
    // its ParGen.xml leaves the original untouched.
    const fs::path demo = fs::path(TESSIVOR_TEST_DATA).parent_path().parent_path() / "examples" / "demo";
    const fs::path dir = projects_ / "demo";
    fs::copy(demo, dir, fs::copy_options::recursive);
    // The demo's broker and certificates are not real: the local broker,
    // without TLS, stands in for them.
    tessivor::params::ParGenValues v = tessivor::params::loadParGen(dir / "ParGen.xml");
    v.setText("MQTT_Server_URL", "127.0.0.1");
    v.setText("MQTT_Server_Port", std::to_string(pki->plainPort));
    v.setChecked("TLS_Enable", false);
    tessivor::params::saveParGen(v, dir / "ParGen.xml");
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.string(), "--round-trip", "plant/demo/test"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The exact full text output: every stage line in order, with the demo's client ID plus
    // "-test".
    EXPECT_EQ(r.out, "files: ok (TLS is off: no certificate is used)\n"
                     "name: ok (127.0.0.1)\n"
                     "tcp: ok (connected to 127.0.0.1 port " +
                         std::to_string(pki->plainPort) +
                         ")\n"
                         "tls: skipped (TLS is off)\n"
                         "mqtt: ok (the broker accepted the connection of tessivor-demo-01-test; the will "
                         "(plant/demo/status) was not tried: if the test connection broke, the broker would "
                         "publish it on the converter's topic)\n"
                         "subscribe: ok (2 topics accepted by the broker)\n"
                         "round-trip: ok (the message to plant/demo/test came back)\n");
}

// Ctrl-C while the test waits ends it at once, and still with a DISCONNECT:
// the broker drops the will instead of sending it.
TEST_F(CliBrokerCheck, InterruptEndsTheTestWithACleanDisconnect) {
    // fork and execv are used instead of runProgram, so the program can be signalled while it
    // runs. Its standard output goes to a file that is read after it ends.
    const fs::path dir = project({});
    const fs::path out = projects_ / "interrupt.out";
    const std::string cli = (fs::path(TESSIVOR_BIN_DIR) / "tessivor-cli").string();
    std::vector<std::string> store{cli,         "mqtt-test", dir.string(),  "--round-trip", "ro/rt",
                                   "--timeout", "30",        "--client-id", "interrupted"};
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Runs in the child: the file becomes standard output. _exit(127) ends the child only if
        // execv fails.
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Wait until it publishes its round-trip message, then interrupt it.
    // (The broker refuses it: "Denied PUBLISH".)
    const bool published = logShows(*pki->broker, "PUBLISH from interrupted", 5);
    ::kill(pid, SIGINT);
    // The clock starts when SIGINT is sent, so the measured time is how long the program takes to
    // end after it.
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    // Polls without blocking every 10 ms. After 5 s the child is killed and reaped, so the test
    // cannot hang.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // This is asserted only after the child has been reaped, so a failure does not leave it
    // running.
    ASSERT_TRUE(published) << readFile(out);
    // The program must end within 2 s of the signal, well below its 30 s timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(stageLine(readFile(out), "round-trip"), "round-trip: cancelled") << readFile(out);
    EXPECT_TRUE(logShows(*pki->broker, "Received DISCONNECT from interrupted"));
}

// The retained messages the broker holds on the topics `filter` matches, as a
// new subscriber receives them (user tester on the plain port). A marker
// message sent after the subscription arrives after every retained one.
std::vector<std::string> retainedMessages(int port, const std::string& filter) {
    // The callbacks reach this state through the user-data pointer given to mosquitto_new.
    struct Seen {
        std::string marker;
        bool subscribed = false, markerBack = false;
        std::vector<std::string> retained;
    } seen;
    // The process ID makes the marker distinct for each run of the test program.
    seen.marker = "marker/" + std::to_string(::getpid());
    mosquitto_lib_init();
    // No client ID and a clean session: the broker assigns an ID and keeps no session afterwards.
    mosquitto* m = mosquitto_new(nullptr, true, &seen);
    mosquitto_username_pw_set(m, "tester", "pw-ok");
    mosquitto_subscribe_callback_set(
        m, [](mosquitto*, void* u, int, int, const int*) { static_cast<Seen*>(u)->subscribed = true; });
    mosquitto_message_callback_set(m, [](mosquitto*, void* u, const mosquitto_message* msg) {
        auto* s = static_cast<Seen*>(u);
        const std::string payload(static_cast<const char*>(msg->payload), static_cast<std::size_t>(msg->payloadlen));
        if (payload == s->marker) s->markerBack = true;
        // Only retained messages are collected. The marker is published without retain, so it only
        // ends the wait.
        if (msg->retain) s->retained.push_back(std::string(msg->topic) + " " + payload);
    });
    // The default result is not empty, so a failed connection or a missing marker can never pass
    // as "no retained messages".
    std::vector<std::string> out{"no answer from the broker"};
    if (mosquitto_connect(m, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
        mosquitto_subscribe(m, nullptr, filter.c_str(), 0) == MOSQ_ERR_SUCCESS) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool sent = false;
        while (!seen.markerBack && std::chrono::steady_clock::now() < end) {
            // Each pass handles network traffic for up to 50 ms. The loop stops at the first error
            // or after 5 s.
            if (mosquitto_loop(m, 50, 1) != MOSQ_ERR_SUCCESS) break;
            // The marker is sent once, after the subscription is acknowledged, on plant/marker,
            // which the filter plant/# matches and tester may write.
            if (seen.subscribed && !sent)
                sent = mosquitto_publish(m, nullptr, "plant/marker", static_cast<int>(seen.marker.size()),
                                         seen.marker.data(), 0, false) == MOSQ_ERR_SUCCESS;
        }
        if (seen.markerBack) out = seen.retained;
        mosquitto_disconnect(m);
    }
    mosquitto_destroy(m);
    return out;
}

// A test connection that breaks (the program killed, the laptop's Wi-Fi
// lost) must not have the broker publish anything on the converter's
// topics: the test registers no will. The project's will here is the one
// that did harm, "offline" retained on the live device's status topic.
TEST_F(CliBrokerCheck, KilledDuringARoundTripLeavesNothingOnTheProjectTopics) {
    // The will is retained with QoS 1, the kind of will that would leave "offline" on the device's
    // status topic if the test registered it.
    const fs::path dir = project({{"MQTT_Will_Retained", "1"}, {"MQTT_Will_QoS", "1"}});
    const std::string cli = (fs::path(TESSIVOR_BIN_DIR) / "tessivor-cli").string();
    std::vector<std::string> store{cli,         "mqtt-test", dir.string(),  "--round-trip", "ro/rt",
                                   "--timeout", "30",        "--client-id", "killed"};
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard output is discarded, because only the broker's view matters here.
        const int fd = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // In the middle of the round trip (the broker denies ro/rt: the test
    // waits for its message), the program dies without a word.
    const bool published = logShows(*pki->broker, "PUBLISH from killed", 5);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(published) << pki->broker->log();
    // The broker has noticed (it would have sent the will by now).
    ASSERT_TRUE(logShows(*pki->broker, "Client killed closed its connection", 3) ||
                logShows(*pki->broker, "on client killed, disconnecting", 1))
        << pki->broker->log();
    EXPECT_EQ(pki->broker->log().find("Will message specified"), std::string::npos);
    // No retained message may exist under plant/#, checked from a separate plain connection.
    EXPECT_EQ(retainedMessages(pki->plainPort, "plant/#"), std::vector<std::string>{});
}

// Each wrong command line must exit with 2 and print nothing on standard output.
TEST(CliBrokerCheckUsage, WrongUsageExitsWithTwo) {
    TempDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"mqtt-test"},
             {"mqtt-test", dir.path().string(), "--timeout"},
             {"mqtt-test", dir.path().string(), "--timeout", "0"},
             {"mqtt-test", dir.path().string(), "--timeout", "x"},
             {"mqtt-test", dir.path().string(), "--round-trip"},
             {"mqtt-test", dir.path().string(), "--client-id", ""},
             {"mqtt-test", dir.path().string(), "--bogus"},
             {"mqtt-test", dir.path().string(), dir.path().string()},
         }) {
        const auto r = runProgram("tessivor-cli", args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_EQ(r.out, "");
    }
    // A missing project folder is a fault (exit code 1), not wrong usage.
    const auto missing = runProgram("tessivor-cli", {"mqtt-test", (dir / "none").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("is not a project folder"), std::string::npos);
}

TEST(CliBrokerCheckUsage, ProjectWithoutBrokerFailsAtTheName) {
    TempDir dir; // no ParGen.xml: no broker address
    const auto r = runProgram("tessivor-cli", {"mqtt-test", dir.path().string()});
    EXPECT_EQ(r.exitCode, 1);
    // The files stage passes because TLS counts as off, and the test stops at the name stage.
    EXPECT_EQ(r.out, "files: ok (TLS is off: no certificate is used)\nname: failed: no broker address is set\n");
}

} // namespace
