#pragma once
// The broker connection test: tries a project's MQTT settings against the
// real broker before the engineer goes on site, one stage after the other,
// and names the stage that fails in words a commissioning engineer
// understands.
//
//   files      the certificate and key files the TLS settings name
//   name       the broker's name resolves (the addresses are shown)
//   tcp        a TCP connection to the broker's port
//   tls        the TLS handshake, with the broker's chain (TLS on only)
//   mqtt       CONNECT and the broker's CONNACK
//   subscribe  the project's subscribe topics, each SUBACK checked
//   round-trip one message to a test topic and back (only when asked)
//
// The test must do no harm on a live system: it connects with its own
// client ID (never the converter's: a broker drops the older connection
// when an ID is reused), with a clean session (the broker keeps nothing
// for the test client), never publishes to the project's topics nor the
// message the converter publishes on connection, and always ends with a
// clean DISCONNECT so that the will is not sent.
//
// run() blocks until the test ends; a window runs it on a worker thread
// and may end it from any thread with cancel(). Each stage is reported to
// the listener when it starts and when it ends, on the thread that runs
// the test. A window testing the values it shows (not yet saved):
//
//   ConnectionSettings s = connectionSettings(valuesInTheWindow);
//   addProjectTopics(projectDir, s);
//   BrokerCheck test(s, params::certificatesFolder(projectDir), options);
//   worker: test.run(postToUiThread);   Cancel button: test.cancel();
#include "params/ParGen.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::mqtt {

// A subscribe topic of the project as the converter subscribes to it.
struct SubscribeTopic {
    std::string filter;
    int qos = 0;         // -1: not a number
    std::string qosText; // as the topic file holds it; empty: the number
};

// The MQTT settings of a project, as the image compiler reads them.
struct ConnectionSettings {
    std::string server;
    int port = 1883;
    std::string clientId;
    int keepAlive = 0;
    // The converter's flag; the test itself always asks for a clean session
    // so that the broker keeps no session (and queues no messages) for it.
    bool cleanSession = false;
    // The converter's will. The test never registers it (nor any will): a
    // test connection that broke would have the broker publish it, often
    // retained, on the live converter's topic.
    bool will = false;
    std::string willTopic;
    std::string username;
    std::string password;
    bool tls = false;
    bool serverAuth = false;
    bool clientAuth = false;
    // Bare file names in the project's Certificates folder.
    std::string serverCertificate; // trusted issuer(s) of the broker's certificate
    std::string caCertificate;     // issuer of the client certificate, sent with it
    std::string clientCertificate;
    std::string clientKey;
    std::string keyPassword;
    // The topics the converter publishes to (the message it publishes on
    // connection included): the test never publishes there.
    std::vector<std::string> publishTopics;
    std::vector<SubscribeTopic> subscribeTopics;
};

// The connection values of a parameter set as the converter's image takes
// them (params::readParGenImage: its defaults, numbers cut to their
// fields). The topics are not part of the set.
ConnectionSettings connectionSettings(const params::ParGenValues& values);

// The topics of the project's MQTT_Set_Topic.xml, added to `settings`: every
// row with a Topic (line breaks removed, as the converter takes it), the
// subscribe rows with their QoS. Nothing when there is no file; throws
// tessivor::Error when the file cannot be read or is not well-formed.
void addProjectTopics(const std::filesystem::path& projectDir, ConnectionSettings& settings);

// Everything the test needs from a saved project: ParGen.xml and
// MQTT_Set_Topic.xml. Throws tessivor::Error when a file cannot be read.
ConnectionSettings loadConnectionSettings(const std::filesystem::path& projectDir);

enum class Stage { Files, Name, Tcp, Tls, Mqtt, Subscribe, RoundTrip };
inline constexpr Stage kStages[] = {Stage::Files, Stage::Name,      Stage::Tcp,      Stage::Tls,
                                    Stage::Mqtt,  Stage::Subscribe, Stage::RoundTrip};

// The stage's word in the command line's output and in scripts: "files",
// "name", "tcp", "tls", "mqtt", "subscribe", "round-trip".
std::string_view stageWord(Stage stage);

// The stage's name for a window ("Certificate files", "Broker name", ...),
// from the string table.
std::string stageTitle(Stage stage);

enum class StageState {
    Running, // the stage has started
    Passed,
    Failed,    // the test stops here
    Skipped,   // not needed with these settings (TLS off, no round trip asked)
    Cancelled, // the user ended the test while this stage ran
};
// "running", "ok", "failed", "skipped", "cancelled".
std::string_view stateWord(StageState state);

struct StageReport {
    Stage stage = Stage::Files;
    StageState state = StageState::Running;
    // One line: what was found (Passed, Skipped) or what is wrong (Failed).
    std::string message;
    // Further lines: the addresses, the broker's certificate chain, ...
    std::vector<std::string> details;
};

struct BrokerCheckOptions {
    // The client ID of the test; empty: the converter's ID + "-test".
    std::string clientId;
    // The topic of the round trip; none: no round trip.
    std::optional<std::string> roundTripTopic;
    // The longest wait of each stage (name, connection, handshake, each
    // broker answer).
    std::chrono::milliseconds timeout{5000};
};

enum class CheckOutcome { Passed, Failed, Cancelled };

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Failed;
    // The final report of every stage that ran or was skipped, in order.
    std::vector<StageReport> stages;
};

// The client ID the test uses for the converter's ID `deviceId`.
std::string checkClientId(std::string_view deviceId);

class BrokerCheck {
public:
    using Listener = std::function<void(const StageReport&)>;

    BrokerCheck(ConnectionSettings settings, std::filesystem::path certificatesDir, BrokerCheckOptions options = {});

    // Runs the stages in order and stops at the first failure. Never throws
    // for anything the broker, the network or the files do.
    CheckResult run(const Listener& listener = {});

    // Ends a running test soon (within about 100 ms), from any thread.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    ConnectionSettings settings_;
    std::filesystem::path certificatesDir_;
    BrokerCheckOptions options_;
    std::atomic<bool> cancelled_{false};
};

} // namespace tessivor::mqtt
