/*
 * Defines the mqtt-test command, which tries a project's MQTT connection settings against its
 * broker one stage at a time. The constructor binds the options to CLI11, wrongUsage turns their
 * texts into BrokerCheckOptions, and run loads the project's settings and certificates and hands
 * them to a BrokerCheck. While the check runs, a SIGINT handler reaches it through a shared atomic
 * pointer and cancels it. Each finished stage is printed as it arrives, or with --json the whole
 * result is printed as one object at the end; the exit code is 0 only when the check passed.
 */
#include "Cli.hpp"

#include "JsonOutput.hpp"

#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "mqtt/BrokerCheck.hpp"

#include <atomic>
#include <csignal>
#include <iostream>

namespace tessivor::cli {

namespace {

// The check a Ctrl-C cancels: set only while run has onInterrupt installed, atomic so the handler
// reads a whole pointer.
std::atomic<mqtt::BrokerCheck*> runningTest{nullptr};

// Ctrl-C ends the test cleanly: the broker gets its DISCONNECT.
extern "C" void onInterrupt(int) {
    if (mqtt::BrokerCheck* t = runningTest.load()) t->cancel();
}

// A message goes after "failed: " in lower case ("The broker ..." becomes
// "the broker ..."), unless its first word is an abbreviation ("TLS").
std::string inLine(const std::string& message) {
    // Only the first letter is lowered, and only when the second is lower case: "The broker
    // closed" becomes "the broker closed", while "TLS ..." and a one-letter message stay as they
    // are.
    std::string m = message;
    if (m.size() > 1 && m[0] >= 'A' && m[0] <= 'Z' && m[1] >= 'a' && m[1] <= 'z')
        m[0] = static_cast<char>(m[0] - 'A' + 'a');
    return m;
}

// One stage as text: a failure as "tcp: failed: connection refused", any other state with a
// message as "tcp: ok (message)", a cancelled stage without its message; each detail follows on
// its own line, indented by four spaces.
std::string textLine(const mqtt::StageReport& r) {
    std::string line(mqtt::stageWord(r.stage));
    line += ": ";
    line += mqtt::stateWord(r.state);
    if (r.state == mqtt::StageState::Failed)
        line += ": " + inLine(r.message);
    else if (!r.message.empty() && r.state != mqtt::StageState::Cancelled)
        line += " (" + inLine(r.message) + ")";
    line += "\n";
    for (const std::string& d : r.details) line += "    " + d + "\n";
    return line;
}

// mqtt-test PROJECT_DIR [--round-trip TOPIC] [--client-id ID] [--timeout S] [--json]:
// tries the project's MQTT settings against its broker, stage by stage.
constexpr const char* kTimeoutNeeds = "--timeout needs a number of seconds from 1 to 600";

class MqttTestCommand : public ProjectCommand {
public:
    MqttTestCommand()
        : ProjectCommand("mqtt-test", "Try the project's MQTT settings against its broker.",
                         "  mqtt-test PROJECT_DIR [--round-trip TOPIC] [--client-id ID] [--timeout S] [--json]\n"
                         "      Try the project's MQTT settings against its broker, stage by stage, and print one\n"
                         "      line per stage: files, name, tcp, tls, mqtt, subscribe, round-trip, each \"ok\",\n"
                         "      \"failed: WHY\" or \"skipped\". The test connects as ID (default: the project's\n"
                         "      client ID + \"-test\"), publishes only to TOPIC (round trip, off by default) and\n"
                         "      waits at most S seconds (default 5) at each stage. --json prints one JSON object.\n") {
        roundTrip_ =
            parser_.add_option("--round-trip", roundTripTopic_, "Publish to TOPIC and wait for it to come back")
                ->type_name("TOPIC");
        clientId_ = parser_.add_option("--client-id", options_.clientId, "Connect as ID")->type_name("ID");
        timeout_ = parser_.add_option("--timeout", timeoutText_, "Wait at most S seconds at each stage (1 to 600)")
                       ->type_name("S");
        parser_.add_flag("--json", json_, "Print one JSON object");
        unexpectedWord = "unexpected argument";
        extraIsUnexpected = true;
        needsValue["--round-trip"] = "--round-trip needs a TOPIC";
        needsValue["--client-id"] = "--client-id needs an ID";
        needsValue["--timeout"] = kTimeoutNeeds;
    }

private:
    std::optional<std::string> wrongUsage() override {
        // The topic is copied into the options only when --round-trip was given, so the round trip
        // stays off by default.
        if (roundTrip_->count()) options_.roundTripTopic = roundTripTopic_;
        // --client-id is bound straight to options_.clientId; an empty value given on the command
        // line is refused here instead of falling back to the default ID.
        if (clientId_->count() && options_.clientId.empty()) return "--client-id needs an ID";
        if (timeout_->count()) {
            const std::optional<std::int32_t> s = parseInt32(timeoutText_);
            // The timeout must be a whole number from 1 to 600: "0" and "601" both give the
            // kTimeoutNeeds text.
            if (!s || *s < 1 || *s > 600) return kTimeoutNeeds;
            options_.timeout = std::chrono::seconds(*s);
        }
        return std::nullopt;
    }

    int run() override {
        const mqtt::ConnectionSettings settings = mqtt::loadConnectionSettings(projectDir);
        mqtt::BrokerCheck test(settings, ProjectFiles(projectDir).certificates(), options_);

        // Set before the handler goes in and cleared only after the previous handler is back, so
        // onInterrupt always finds the live check.
        runningTest = &test;
        const auto previous = std::signal(SIGINT, onInterrupt);
        const mqtt::CheckResult result = test.run([&](const mqtt::StageReport& r) {
            // Running reports, and in JSON mode every report, are skipped; the flush shows each
            // finished stage at once.
            if (json_ || r.state == mqtt::StageState::Running) return;
            std::cout << textLine(r) << std::flush;
        });
        std::signal(SIGINT, previous);
        runningTest = nullptr;

        if (json_) {
            const char* outcome = result.outcome == mqtt::CheckOutcome::Passed   ? "passed"
                                  : result.outcome == mqtt::CheckOutcome::Failed ? "failed"
                                                                                 : "cancelled";
            tools::Json stages = tools::Json::array();
            for (const mqtt::StageReport& r : result.stages) {
                tools::Json details = tools::Json::array();
                for (const std::string& d : r.details) details.push_back(tools::jsonText(d));
                stages.push_back({{"stage", std::string(mqtt::stageWord(r.stage))},
                                  {"state", std::string(mqtt::stateWord(r.state))},
                                  {"message", tools::jsonText(r.message)},
                                  {"details", details}});
            }
            const tools::Json out = {
                {"outcome", outcome},
                {"client_id", tools::jsonText(options_.clientId.empty() ? mqtt::checkClientId(settings.clientId)
                                                                        : options_.clientId)},
                {"stages", stages}};
            std::cout << tools::compactJson(out) << "\n";
        }
        // Failed and cancelled runs both exit with kExitFailed.
        return result.outcome == mqtt::CheckOutcome::Passed ? kExitOk : kExitFailed;
    }

    mqtt::BrokerCheckOptions options_;
    std::string roundTripTopic_;
    std::string timeoutText_;
    bool json_ = false;
    CLI::Option* roundTrip_ = nullptr;
    CLI::Option* clientId_ = nullptr;
    CLI::Option* timeout_ = nullptr;
};

} // namespace

std::unique_ptr<Command> makeMqttTestCommand() { return std::make_unique<MqttTestCommand>(); }

} // namespace tessivor::cli
