#include "Cli.hpp"

#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "mqtt/BrokerCheck.hpp"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

std::atomic<mqtt::BrokerCheck*> runningTest{nullptr};

// Ctrl-C ends the test cleanly: the broker gets its DISCONNECT.
extern "C" void onInterrupt(int) {
    if (mqtt::BrokerCheck* t = runningTest.load()) t->cancel();
}

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A message goes after "failed: " in lower case ("The broker ..." becomes
// "the broker ..."), unless its first word is an abbreviation ("TLS").
std::string inLine(const std::string& message) {
    std::string m = message;
    if (m.size() > 1 && m[0] >= 'A' && m[0] <= 'Z' && m[1] >= 'a' && m[1] <= 'z')
        m[0] = static_cast<char>(m[0] - 'A' + 'a');
    return m;
}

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

} // namespace

// mqtt-test PROJECT_DIR [--round-trip TOPIC] [--client-id ID] [--timeout S] [--json]:
// tries the project's MQTT settings against its broker, stage by stage.
int cmdMqttTest(const Args& args) {
    std::optional<fs::path> projectDir;
    mqtt::BrokerCheckOptions options;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) return nullptr;
            (void)what;
            return &args[++i];
        };
        if (a == "--json") {
            json = true;
        } else if (a == "--round-trip") {
            const std::string* v = value("TOPIC");
            if (!v) return usageError("mqtt-test: --round-trip needs a TOPIC");
            options.roundTripTopic = *v;
        } else if (a == "--client-id") {
            const std::string* v = value("ID");
            if (!v || v->empty()) return usageError("mqtt-test: --client-id needs an ID");
            options.clientId = *v;
        } else if (a == "--timeout") {
            const std::string* v = value("S");
            const std::optional<std::int32_t> s = v ? parseInt32(*v) : std::nullopt;
            if (!s || *s < 1 || *s > 600)
                return usageError("mqtt-test: --timeout needs a number of seconds from 1 to 600");
            options.timeout = std::chrono::seconds(*s);
        } else if (startsWith(a, "--") || projectDir) {
            return usageError("mqtt-test: unexpected argument \"" + a + "\"");
        } else {
            projectDir = a;
        }
    }
    if (!projectDir) return usageError("mqtt-test: expected PROJECT_DIR");
    std::error_code ec;
    if (!fs::is_directory(*projectDir, ec)) {
        std::cerr << "error: \"" << projectDir->string() << "\" is not a project folder\n";
        return kExitFailed;
    }
    const mqtt::ConnectionSettings settings = mqtt::loadConnectionSettings(*projectDir);
    mqtt::BrokerCheck test(settings, ProjectFiles(*projectDir).certificates(), options);

    runningTest = &test;
    const auto previous = std::signal(SIGINT, onInterrupt);
    const mqtt::CheckResult result = test.run([&](const mqtt::StageReport& r) {
        if (json || r.state == mqtt::StageState::Running) return;
        std::cout << textLine(r) << std::flush;
    });
    std::signal(SIGINT, previous);
    runningTest = nullptr;

    if (json) {
        const char* outcome = result.outcome == mqtt::CheckOutcome::Passed   ? "passed"
                              : result.outcome == mqtt::CheckOutcome::Failed ? "failed"
                                                                             : "cancelled";
        std::string out =
            "{\"outcome\":" + jsonString(outcome) + ",\"client_id\":" +
            jsonString(options.clientId.empty() ? mqtt::checkClientId(settings.clientId) : options.clientId) +
            ",\"stages\":[";
        for (std::size_t i = 0; i < result.stages.size(); ++i) {
            const mqtt::StageReport& r = result.stages[i];
            out += i ? "," : "";
            out += "{\"stage\":" + jsonString(mqtt::stageWord(r.stage)) +
                   ",\"state\":" + jsonString(mqtt::stateWord(r.state)) + ",\"message\":" + jsonString(r.message) +
                   ",\"details\":[";
            for (std::size_t j = 0; j < r.details.size(); ++j) out += (j ? "," : "") + jsonString(r.details[j]);
            out += "]}";
        }
        out += "]}\n";
        std::cout << out;
    }
    return result.outcome == mqtt::CheckOutcome::Passed ? kExitOk : kExitFailed;
}

} // namespace tessivor::cli
