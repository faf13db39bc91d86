/*
 * Builds the MQTT connection settings from a project's parameter and topic files, then checks them
 * against the broker in seven stages run in a fixed order: prepare the TLS files, look up the
 * name, open TCP, do a TLS handshake, connect over MQTT, subscribe, and an optional publish round
 * trip. BrokerCheck::run builds a Run that holds references to the settings, options, cancel flag
 * and listener. Run::go calls the stages one by one and stops at the first failure or
 * cancellation. Each stage passes its state to the next: name stores the addresses that tcp tries,
 * tcp opens the socket that tlsStage uses and closes, and mqtt creates the libmosquitto client
 * that subscribe and roundTrip use and closeMqtt ends. Every wait runs in 100 ms slices, so the
 * cancel flag is seen within about one slice.
 */
#include "mqtt/BrokerCheck.hpp"

#include "common/FileGuard.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "mqtt/CheckTexts.hpp"
#include "mqtt/TlsCheck.hpp"
#include "mqtt/TopicTables.hpp"
#include "params/ParGenImage.hpp"

#include <mosquitto.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace tessivor::mqtt {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using texts::say;

// ---------------------------------------------------------------- settings

ConnectionSettings connectionSettings(const params::ParGenValues& v) {
    // The values as the converter's image takes them.
    const params::ParGenImage p = params::readParGenImage(params::ParGenTexts::fromValues(v));
    // Flags read through a one-wide field are true when the value cut by cutToField is nonzero,
    // while tls, serverAuth and clientAuth below test the full value.
    const auto byte = [](std::int32_t value) { return params::cutToField(value, 1) != 0; };
    ConnectionSettings s;
    s.server = p.serverUrl;
    s.port = static_cast<int>(params::cutToField(p.serverPort, 2));
    s.clientId = p.clientId;
    s.keepAlive = static_cast<int>(params::cutToField(p.keepAlive, 2));
    s.cleanSession = byte(p.cleanSession);
    s.will = byte(p.willFlag);
    s.willTopic = p.willTopic;
    s.username = p.username;
    s.password = p.password;
    s.tls = p.tls != 0;
    s.serverAuth = p.serverAuth != 0;
    s.clientAuth = p.clientAuth != 0;
    s.serverCertificate = p.serverCertificate;
    s.caCertificate = p.caCertificate;
    s.clientCertificate = p.clientCertificate;
    s.clientKey = p.clientKey;
    s.keyPassword = p.keyPassword;
    // The converter's own messages: never published by the test.
    if (!s.willTopic.empty()) s.publishTopics.push_back(s.willTopic);
    // The connection topic joins the will topic in publishTopics, so roundTrip refuses to publish
    // to either one.
    if (!p.connectionTopic.empty()) s.publishTopics.push_back(p.connectionTopic);
    return s;
}

namespace {
// A topic as the converter takes it from the topic file: line breaks removed.
std::string topicName(std::string_view text) {
    // Removes every CR and LF, not only a trailing one: "a/b\r\n" becomes "a/b".
    std::string out;
    for (const char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}
} // namespace

// Adds the project's publish and subscribe topics to `settings`; when the topic file is missing,
// `settings` is left unchanged.
void addProjectTopics(const fs::path& projectDir, ConnectionSettings& settings) {
    const fs::path file = ProjectFiles(projectDir).topics();
    if (!fileExists(file)) return;
    pugi::xml_document doc;
    loadXmlFile(doc, file);
    const pugi::xml_node root = rootElement(doc);
    // Every row counts, not only the leading run the editor shows: a topic
    // of the project must never be published to by the test.
    for (const pugi::xml_node row : root.child(element::Publish).children())
        if (const pugi::xml_attribute topic = row.attribute(attr::Topic))
            settings.publishTopics.push_back(topicName(topic.value()));
    // Subscribe rows are kept only when they are elements with a Topic attribute.
    for (const pugi::xml_node row : root.child(element::Subscribe).children()) {
        const pugi::xml_attribute topic = row.attribute(attr::Topic);
        if (!topic || row.type() != pugi::node_element) continue;
        // The raw QoS text is kept next to its parsed value. Text that does not parse, such as
        // "x", gives -1, and the subscribe stage then rejects it with the original text in the
        // message.
        const std::string qos = row.attribute(attr::QoS).value();
        settings.subscribeTopics.push_back({topicName(topic.value()), parseInt32(trimView(qos)).value_or(-1), qos});
    }
}

// Parameter values first, then the topic file's topics appended to the publish and subscribe
// lists.
ConnectionSettings loadConnectionSettings(const fs::path& projectDir) {
    ConnectionSettings s = connectionSettings(params::loadParGen(ProjectFiles(projectDir).parGen()));
    addProjectTopics(projectDir, s);
    return s;
}

// "dev1" becomes "dev1-test", so the test never connects under the device's own id unless the
// options name one.
std::string checkClientId(std::string_view deviceId) { return std::string(deviceId) + "-test"; }

std::string_view stageWord(Stage stage) {
    switch (stage) {
    case Stage::Files: return "files";
    case Stage::Name: return "name";
    case Stage::Tcp: return "tcp";
    case Stage::Tls: return "tls";
    case Stage::Mqtt: return "mqtt";
    case Stage::Subscribe: return "subscribe";
    case Stage::RoundTrip: return "round-trip";
    }
    return "?";
}

// Uses the stage's enum value as an offset from texts::StageFiles, so the stage titles must sit in
// consecutive rows in the same order as Stage.
std::string stageTitle(Stage stage) { return lang::Msg(texts::StageFiles + static_cast<int>(stage)); }

std::string_view stateWord(StageState state) {
    switch (state) {
    case StageState::Running: return "running";
    case StageState::Passed: return "ok";
    case StageState::Failed: return "failed";
    case StageState::Skipped: return "skipped";
    case StageState::Cancelled: return "cancelled";
    }
    return "?";
}

// Only stores its arguments; nothing is connected or read until run.
BrokerCheck::BrokerCheck(ConnectionSettings settings, fs::path certificatesDir, BrokerCheckOptions options)
    : settings_(std::move(settings)), certificatesDir_(std::move(certificatesDir)), options_(std::move(options)) {}

// ---------------------------------------------------------------- the run

namespace {

// At most this many subscribe filters are tried, counted after shared subscriptions are removed;
// the rest are only counted in the message.
constexpr std::size_t kMaxSubscribeTopics = 1024;
// The most filters sent in one SUBSCRIBE packet.
constexpr std::size_t kSubscribeBatch = 64;
// Every wait loop below sleeps, polls or pumps in slices this long, then checks the cancel flag
// and the deadline again.
constexpr auto kSlice = std::chrono::milliseconds(100);

// Rounds up to whole seconds: 1500 ms gives "2", 1000 ms gives "1", 0 ms gives "0".
std::string secondsText(std::chrono::milliseconds d) {
    const auto s = (d.count() + 999) / 1000;
    return std::to_string(s);
}

// mosquitto_lib_init runs once per process, however many checks are run.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The result of a name look-up, shared with the thread that does it, so
// that a look-up that hangs can be left behind.
struct Lookup {
    // Held through a shared_ptr by both the stage and the look-up thread, so the data stays alive
    // after a stage that timed out or was cancelled has returned.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
};

// Gives an empty text for any family other than IPv4 or IPv6.
std::string addressText(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
    return buf;
}

// What the broker and libmosquitto told the test.
struct MqttState {
    // -1 means no CONNACK has arrived yet; otherwise it holds the code the broker returned.
    int connack = -1;
    bool disconnected = false;
    int disconnectReason = 0;
    int disconnectErrno = 0;                 // errno when the reason is MOSQ_ERR_ERRNO
    // Filled by onSubscribe; awaitSubacks checks its pending message ids against this map.
    std::map<int, std::vector<int>> subacks; // message id -> granted QoS
    std::string roundTripTopic, roundTripPayload;
    // Set only by onMessage, when a message with exactly the round-trip topic and payload comes
    // back.
    bool roundTripBack = false;
};

// One run of the check. It holds only references to BrokerCheck's members and the listener, so it
// must not outlive BrokerCheck::run, which is the only place it is built.
class Run {
public:
    Run(const ConnectionSettings& s, const fs::path& dir, const BrokerCheckOptions& o, const std::atomic<bool>& c,
        const BrokerCheck::Listener& l)
        : s_(s), dir_(dir), o_(o), cancelled_(c), listener_(l) {}
    // Closes the MQTT client and any open socket on every way out.
    ~Run() {
        closeMqtt();
        if (fd_ >= 0) ::close(fd_);
    }

    CheckResult go() {
        const std::pair<Stage, bool (Run::*)(StageReport&)> stages[] = {
            {Stage::Files, &Run::files},         {Stage::Name, &Run::name}, {Stage::Tcp, &Run::tcp},
            {Stage::Tls, &Run::tlsStage},        {Stage::Mqtt, &Run::mqtt}, {Stage::Subscribe, &Run::subscribe},
            {Stage::RoundTrip, &Run::roundTrip},
        };
        // The outcome stays Passed unless a stage fails or the run is cancelled.
        result_.outcome = CheckOutcome::Passed;
        for (const auto& [stage, fn] : stages) {
            StageReport report{stage, StageState::Running, {}, {}};
            // Cancelled before the stage starts: the listener gets only the final Cancelled
            // report, never a Running one.
            if (cancelled_) {
                report.state = StageState::Cancelled;
                report.message = say(texts::Cancelled);
                finish(report);
                result_.outcome = CheckOutcome::Cancelled;
                break;
            }
            // A stage that does start is reported twice: once here as Running, and again by finish
            // with its final state.
            if (listener_) listener_(report);
            const bool passed = (this->*fn)(report);
            // A stage that failed while the flag was set, or that called cancelledNow, counts as
            // cancelled, not failed. Here it also receives the Cancelled message, which
            // cancelledNow leaves empty.
            if (!passed && (cancelled_ || report.state == StageState::Cancelled)) {
                report.state = StageState::Cancelled;
                report.message = say(texts::Cancelled);
                finish(report);
                result_.outcome = CheckOutcome::Cancelled;
                break;
            }
            // A stage that set its own state keeps it. Skipped stages return true, so the run goes
            // on; Running becomes Passed or Failed.
            if (report.state == StageState::Running) report.state = passed ? StageState::Passed : StageState::Failed;
            finish(report);
            if (!passed) {
                result_.outcome = CheckOutcome::Failed;
                break;
            }
        }
        // Disconnects before the result is returned, not only in the destructor, so the broker
        // sees the end of the session before the caller does.
        closeMqtt();
        return std::move(result_);
    }

private:
    void finish(const StageReport& r) {
        if (listener_) listener_(r);
        result_.stages.push_back(r);
    }
    // Returns false so that a stage can end with `return fail(...)`.
    bool fail(StageReport& r, std::string message) {
        r.state = StageState::Failed;
        r.message = std::move(message);
        return false;
    }
    // Leaves the message empty; go fills in the Cancelled text.
    bool cancelledNow(StageReport& r) {
        r.state = StageState::Cancelled;
        return false;
    }
    // Each call starts a new full timeout, so each stage gets its own time limit, and in tcp each
    // address tried gets one as well.
    Clock::time_point deadline() const { return Clock::now() + o_.timeout; }

    // files -----------------------------------------------------------------
    bool files(StageReport& r) {
        // Fills context_, which tlsStage and mqtt use later.
        tls::Outcome out = tls::prepare(s_, dir_, context_);
        r.details = std::move(out.details);
        if (!out.ok()) return fail(r, std::move(out.error));
        r.message = std::move(out.message);
        return true;
    }

    // name ------------------------------------------------------------------
    bool name(StageReport& r) {
        // Cancellation is not checked here: the tests before the look-up are quick.
        if (s_.server.empty()) return fail(r, say(texts::NameEmpty));
        // A name or an address alone: no scheme, path, user or port (an
        // IPv6 address is the only text with a colon).
        in6_addr v6{};
        const bool ipv6 = ::inet_pton(AF_INET6, s_.server.c_str(), &v6) == 1;
        for (const char c : s_.server)
            if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '@' || c == '?' || (c == ':' && !ipv6))
                return fail(r, say(texts::NameNotAHost, {s_.server}));
        // The look-up runs on a detached thread because getaddrinfo cannot be interrupted. After a
        // timeout or cancel the thread may still run, and it writes into the shared Lookup when it
        // finishes.
        auto lookup = std::make_shared<Lookup>();
        std::thread([lookup, host = s_.server] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* list = nullptr;
            const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
            std::lock_guard lock(lookup->mutex);
            lookup->status = status;
            for (addrinfo* a = list; a; a = a->ai_next) {
                sockaddr_storage ss{};
                std::memcpy(&ss, a->ai_addr, a->ai_addrlen);
                const std::string text = addressText(ss);
                bool seen = false;
                // Entries with the same address text are dropped, so each address is tried only
                // once by tcp.
                for (const auto& known : lookup->addresses) seen = seen || addressText(known) == text;
                if (seen) continue;
                lookup->addresses.push_back(ss);
                lookup->lengths.push_back(a->ai_addrlen);
            }
            if (list) ::freeaddrinfo(list);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
        const Clock::time_point end = deadline();
        std::unique_lock lock(lookup->mutex);
        // Waits in slices so that cancellation and the deadline are noticed while the look-up
        // hangs.
        while (!lookup->finished) {
            if (cancelled_) return cancelledNow(r);
            if (Clock::now() >= end) return fail(r, say(texts::NameTimeout, {secondsText(o_.timeout)}));
            lookup->done.wait_for(lock, kSlice);
        }
        // A successful look-up with no addresses left also fails.
        if (lookup->status != 0 || lookup->addresses.empty())
            return fail(r, say(texts::NameUnknown, {s_.server, gai_strerror(lookup->status)}));
        addresses_ = lookup->addresses;
        lengths_ = lookup->lengths;
        std::string list;
        for (const auto& a : addresses_) list += (list.empty() ? "" : ", ") + addressText(a);
        r.message = list;
        return true;
    }

    // tcp -------------------------------------------------------------------
    bool tcp(StageReport& r) {
        // Port 0 or 70000, for example, fails before any socket is opened.
        const std::string port = std::to_string(s_.port);
        if (s_.port < 1 || s_.port > 65535) return fail(r, say(texts::TcpBadPort, {port}));
        std::string firstError;
        // Tries the addresses in the order the look-up gave them. The first one that connects
        // wins.
        for (std::size_t i = 0; i < addresses_.size(); ++i) {
            sockaddr_storage a = addresses_[i];
            if (a.ss_family == AF_INET)
                reinterpret_cast<sockaddr_in&>(a).sin_port = htons(static_cast<uint16_t>(s_.port));
            else
                reinterpret_cast<sockaddr_in6&>(a).sin6_port = htons(static_cast<uint16_t>(s_.port));
            const std::string host = addressText(a);
            // Non-blocking, so the connect can be waited on in slices that check cancellation and
            // the deadline.
            const int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                if (firstError.empty()) firstError = say(texts::TcpFailed, {host, port, std::strerror(errno)});
                continue;
            }
            // 0 means the connect finished at once; EINPROGRESS means it has to be waited on.
            int err = ::connect(fd, reinterpret_cast<sockaddr*>(&a), lengths_[i]) == 0 ? 0 : errno;
            if (err == EINPROGRESS) {
                // Preset to ETIMEDOUT, so the value stays when the socket never becomes writable
                // before the deadline.
                err = ETIMEDOUT;
                const Clock::time_point end = deadline();
                while (!cancelled_ && Clock::now() < end) {
                    pollfd p{fd, POLLOUT, 0};
                    // Only a ready socket ends the wait, and its result is read from SO_ERROR; a
                    // poll that returns 0 or an error just loops again.
                    if (::poll(&p, 1, static_cast<int>(kSlice.count())) > 0) {
                        socklen_t len = sizeof err;
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                        break;
                    }
                }
                if (cancelled_) {
                    ::close(fd);
                    return cancelledNow(r);
                }
            }
            // The open socket stays in fd_ for tlsStage.
            if (err == 0) {
                fd_ = fd;
                r.message = say(texts::TcpConnected, {host, port});
                return true;
            }
            ::close(fd);
            // Only the first address's error is reported. With two addresses, the first refused
            // and the second timed out, the message says refused.
            if (!firstError.empty()) continue;
            if (err == ECONNREFUSED)
                firstError = say(texts::TcpRefused, {host, port});
            else if (err == ENETUNREACH || err == EHOSTUNREACH)
                firstError = say(texts::TcpUnreachable, {host, std::strerror(err)});
            else if (err == ETIMEDOUT)
                firstError = say(texts::TcpTimeout, {host, port, secondsText(o_.timeout)});
            else
                firstError = say(texts::TcpFailed, {host, port, std::strerror(err)});
        }
        return fail(r, firstError);
    }

    // tls -------------------------------------------------------------------
    bool tlsStage(StageReport& r) {
        // Without TLS the socket is not needed: libmosquitto opens its own connection in mqtt. The
        // stage is skipped but returns true, so the run goes on.
        if (!s_.tls) {
            closeSocket();
            r.state = StageState::Skipped;
            r.message = say(texts::TlsOff);
            return true;
        }
        bool wasCancelled = false;
        // The handshake runs on the socket from tcp, which is closed afterwards whatever the
        // outcome. The MQTT stage connects again on its own.
        tls::Outcome out = tls::handshake(context_.get(), fd_, s_, deadline(), cancelled_, wasCancelled);
        closeSocket();
        r.details = std::move(out.details);
        if (wasCancelled) return cancelledNow(r);
        if (!out.ok()) return fail(r, std::move(out.error));
        r.message = std::move(out.message);
        return true;
    }

    void closeSocket() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // mqtt ------------------------------------------------------------------
    static void onConnect(mosquitto*, void* user, int rc) { static_cast<MqttState*>(user)->connack = rc; }
    static void onDisconnect(mosquitto*, void* user, int rc) {
        auto* st = static_cast<MqttState*>(user);
        st->disconnected = true;
        st->disconnectReason = rc;
    }
    static void onSubscribe(mosquitto*, void* user, int mid, int count, const int* granted) {
        // A later SUBACK with the same message id replaces the earlier one.
        static_cast<MqttState*>(user)->subacks[mid] = std::vector<int>(granted, granted + count);
    }
    static void onMessage(mosquitto*, void* user, const mosquitto_message* m) {
        auto* st = static_cast<MqttState*>(user);
        // Other messages, and those whose payload differs in any byte, are ignored.
        if (!st->roundTripTopic.empty() && m->topic && st->roundTripTopic == m->topic &&
            std::string_view(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)) ==
                st->roundTripPayload)
            st->roundTripBack = true;
    }

    // Lets libmosquitto read and write for about one slice; false when the
    // connection is gone.
    bool pump() {
        // Handles at most one packet per call. errno is saved at once because it is read only when
        // rc is an error.
        const int rc = mosquitto_loop(mosq_, static_cast<int>(kSlice.count()), 1);
        const int err = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
            // A nonzero reason already recorded by onDisconnect is kept; otherwise the loop's
            // error code becomes the reason.
            if (!state_.disconnected || state_.disconnectReason == MOSQ_ERR_SUCCESS) state_.disconnectReason = rc;
            state_.disconnected = true;
            state_.disconnectErrno = err;
        }
        return !state_.disconnected;
    }

    // How the connection ended, told apart: the broker closed it, or the
    // test's library closed it because of what the broker sent or did not
    // send, or the network failed.
    enum class Ending { BrokerClosed, Protocol, KeepAlive, Network, Other };
    // MOSQ_ERR_ERRNO with ECONNRESET, EPIPE or no errno at all counts as the broker closing, any
    // other errno as a network failure.
    Ending ending() const {
        switch (state_.disconnectReason) {
        case MOSQ_ERR_CONN_LOST: return Ending::BrokerClosed;
        case MOSQ_ERR_ERRNO:
            return state_.disconnectErrno == ECONNRESET || state_.disconnectErrno == EPIPE ||
                           state_.disconnectErrno == 0
                       ? Ending::BrokerClosed
                       : Ending::Network;
        case MOSQ_ERR_PROTOCOL:
        case MOSQ_ERR_MALFORMED_PACKET:
        case MOSQ_ERR_MALFORMED_UTF8:
        case MOSQ_ERR_DUPLICATE_PROPERTY:
        case MOSQ_ERR_PAYLOAD_SIZE:
        case MOSQ_ERR_OVERSIZE_PACKET:
        case MOSQ_ERR_NOT_SUPPORTED: return Ending::Protocol;
        case MOSQ_ERR_KEEPALIVE: return Ending::KeepAlive;
        default: return Ending::Other;
        }
    }
    // The library's words for the reason.
    std::string reasonText() const {
        const int rc = state_.disconnectReason;
        return rc == MOSQ_ERR_ERRNO ? std::string(std::strerror(state_.disconnectErrno))
                                    : std::string(mosquitto_strerror(rc));
    }
    // One sentence on how the connection ended, once the test has connected.
    std::string endedText() const {
        switch (ending()) {
        case Ending::BrokerClosed: return say(texts::EndBrokerClosed);
        case Ending::Protocol: return say(texts::EndProtocol, {reasonText()});
        case Ending::KeepAlive: return say(texts::EndKeepAlive);
        case Ending::Network: return say(texts::EndNetwork, {reasonText()});
        case Ending::Other: break;
        }
        return say(texts::EndOther, {reasonText()});
    }

    bool mqtt(StageReport& r) {
        // The options' client id wins; otherwise the device id with "-test" appended.
        clientId_ = o_.clientId.empty() ? checkClientId(s_.clientId) : o_.clientId;
        // The test refuses to connect under the same client id as the device.
        if (clientId_ == s_.clientId) return fail(r, say(texts::MqttDeviceId, {s_.clientId}));
        initLibrary();
        // A clean session, with state_ as the user data of every callback.
        mosq_ = mosquitto_new(clientId_.c_str(), true, &state_);
        if (!mosq_) return fail(r, say(texts::MqttCannotStart, {std::strerror(errno)}));
        // Pins MQTT 3.1.1, whose CONNACK return codes 0 to 5 are the cases handled below.
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(mosq_, onConnect);
        mosquitto_disconnect_callback_set(mosq_, onDisconnect);
        mosquitto_subscribe_callback_set(mosq_, onSubscribe);
        mosquitto_message_callback_set(mosq_, onMessage);
        int rc = MOSQ_ERR_SUCCESS;
        if (!s_.username.empty())
            rc = mosquitto_username_pw_set(mosq_, s_.username.c_str(),
                                           s_.password.empty() ? nullptr : s_.password.c_str());
        // No will, by design: see ConnectionSettings::will.
        if (rc == MOSQ_ERR_SUCCESS && s_.tls) {
            // Uses the TLS context prepared in the files stage instead of libmosquitto's own
            // settings.
            rc = mosquitto_void_option(mosq_, MOSQ_OPT_SSL_CTX, context_.get());
            if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_int_option(mosq_, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
        }
        // The converter's keep-alive; libmosquitto refuses 1 to 4 s, which
        // become 5 s (the test is over long before it matters).
        const int keepAlive = s_.keepAlive == 0 ? 0 : std::max(s_.keepAlive, 5);
        // MOSQ_ERR_CONN_PENDING is not a failure: the connect goes on while pump runs.
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_connect_async(mosq_, s_.server.c_str(), s_.port, keepAlive);
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING)
            return fail(
                r, say(texts::MqttCannotStart, {rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc)}));
        const Clock::time_point end = deadline();
        // Loops until a CONNACK arrives, the connection ends, the deadline passes or the check is
        // cancelled.
        while (state_.connack < 0) {
            if (cancelled_) return cancelledNow(r);
            if (!pump() && state_.connack < 0) {
                // Without TLS, a port that expects it answers with bytes
                // that are not MQTT, or closes at once.
                switch (ending()) {
                case Ending::BrokerClosed:
                    return fail(r, say(s_.tls ? texts::MqttClosed : texts::MqttClosedPlain, {reasonText()}));
                case Ending::Protocol:
                    return fail(r, say(s_.tls ? texts::MqttNotMqtt : texts::MqttNotMqttPlain, {reasonText()}));
                default: return fail(r, endedText());
                }
            }
            // Checked after the pump, so a CONNACK that came in during that slice still counts.
            if (state_.connack < 0 && Clock::now() >= end)
                return fail(r, say(texts::MqttTimeout, {secondsText(o_.timeout)}));
        }
        // The MQTT 3.1.1 CONNACK codes: 1 unacceptable protocol version, 2 identifier rejected, 3
        // server unavailable, 4 bad user name or password, 5 not authorised.
        switch (state_.connack) {
        case 0:
            // With a will configured, the message says the test connected without it, naming the
            // converter's will topic.
            r.message = s_.will ? say(texts::MqttAcceptedNoWill, {clientId_, s_.willTopic})
                                : say(texts::MqttAccepted, {clientId_});
            return true;
        case 1: return fail(r, say(texts::MqttBadProtocol));
        case 2: return fail(r, say(texts::MqttIdRejected, {clientId_}));
        case 3: return fail(r, say(texts::MqttUnavailable));
        case 4: return fail(r, say(texts::MqttBadLogin));
        case 5: return fail(r, say(texts::MqttNotAuthorised));
        default: return fail(r, say(texts::MqttRefused, {std::to_string(state_.connack)}));
        }
    }

    // Sends one SUBSCRIBE for `topics` (one QoS) and returns its message id,
    // or -1 with the failure in `error`. The library refuses to send what
    // the protocol does not allow (a topic that is not UTF-8, a packet too
    // large): that is the test's refusal, not the broker's.
    int sendSubscribe(const std::vector<std::string>& topics, int qos, std::string& error) {
        // The pointers point into `topics`, which must stay alive and unchanged until the call
        // returns.
        std::vector<char*> list;
        for (const std::string& t : topics) list.push_back(const_cast<char*>(t.c_str()));
        int mid = 0;
        const int rc =
            mosquitto_subscribe_multiple(mosq_, &mid, static_cast<int>(list.size()), list.data(), qos, 0, nullptr);
        if (rc == MOSQ_ERR_SUCCESS) return mid;
        // A lost connection is reported like any other ending, through endedText.
        if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
            state_.disconnectReason = rc;
            error = endedText();
        } else {
            // A batch is named by its first topic followed by ", ...".
            const std::string which = topics.size() == 1 ? topics.front() : topics.front() + ", ...";
            error = say(texts::SubNotSent, {which, mosquitto_strerror(rc)});
        }
        return -1;
    }

    // Waits until `end` for the SUBACKs of `pending`; false with `r` set on
    // a failure.
    bool awaitSubacks(StageReport& r, const std::map<int, std::vector<std::string>>& pending, bool roundTrip,
                      Clock::time_point end) {
        // Recounted from state_.subacks on every pass, so SUBACKs that arrive in any order are
        // counted.
        std::size_t acked = 0;
        while (acked < pending.size()) {
            if (cancelled_) return cancelledNow(r);
            if (!pump()) return fail(r, endedText());
            std::size_t now = 0;
            for (const auto& [mid, topics] : pending) {
                const auto it = state_.subacks.find(mid);
                if (it == state_.subacks.end()) continue;
                ++now;
                for (std::size_t i = 0; i < topics.size(); ++i) {
                    // A granted list shorter than the topic list counts as failure code 0x80 for
                    // each missing topic. Any value outside 0 to 2 fails, naming that topic.
                    const int granted = i < it->second.size() ? it->second[i] : 0x80;
                    if (granted < 0 || granted > 2)
                        return fail(r, say(roundTrip ? texts::RtSubRefused : texts::SubRefused, {topics[i]}));
                }
            }
            acked = now;
            // One time limit for the whole stage, however many answers come.
            if (acked < pending.size() && Clock::now() >= end)
                return fail(r, acked == 0
                                   ? say(texts::SubTimeout, {secondsText(o_.timeout)})
                                   : say(texts::SubTimeoutSome, {std::to_string(acked), std::to_string(pending.size()),
                                                                 secondsText(o_.timeout)}));
        }
        return true;
    }

    bool subscribe(StageReport& r) {
        // One deadline for the whole stage, covering every batch and every answer.
        const Clock::time_point end = deadline();
        // A shared subscription would take messages meant for the
        // converter: those topics are not tried.
        std::vector<SubscribeTopic> all;
        for (const SubscribeTopic& t : s_.subscribeTopics) {
            // Shared subscriptions are only noted in the details; they count neither toward
            // `count` nor toward the total in the message.
            if (startsWith(t.filter, "$share/"))
                r.details.push_back(say(texts::SubShared, {t.filter}));
            else
                all.push_back(t);
        }
        // With nothing left to subscribe, the stage passes.
        if (all.empty()) {
            r.message = say(texts::SubNone);
            return true;
        }
        // With 1500 usable filters, the first 1024 are tried, and the message reports 1024 of
        // 1500.
        const std::size_t count = std::min(all.size(), kMaxSubscribeTopics);
        for (std::size_t i = 0; i < count; ++i) {
            // Every filter is checked before any SUBSCRIBE is sent, so a bad QoS or filter fails
            // the stage without subscribing to anything.
            if (all[i].qos < 0 || all[i].qos > 2)
                return fail(r, say(texts::SubBadQos, {all[i].filter, all[i].qosText.empty() ? std::to_string(all[i].qos)
                                                                                            : all[i].qosText}));
            if (mosquitto_sub_topic_check(all[i].filter.c_str()) != MOSQ_ERR_SUCCESS)
                return fail(r, say(texts::SubInvalid, {all[i].filter}));
        }
        // Runs of topics with one QoS, at most kSubscribeBatch to a SUBSCRIBE.
        std::map<int, std::vector<std::string>> pending;
        // Consecutive filters with the same QoS share a packet. QoS values 0,0,1,0 give three
        // SUBSCRIBEs ([0,0], [1], [0]); 130 filters at one QoS give 64, 64 and 2.
        for (std::size_t i = 0; i < count;) {
            std::vector<std::string> batch;
            const int qos = all[i].qos;
            while (i < count && all[i].qos == qos && batch.size() < kSubscribeBatch) batch.push_back(all[i++].filter);
            std::string error;
            const int mid = sendSubscribe(batch, qos, error);
            if (mid < 0) return fail(r, error);
            // Keyed by message id, so awaitSubacks can match each SUBACK to the topics it answers.
            pending.emplace(mid, std::move(batch));
        }
        if (!awaitSubacks(r, pending, false, end)) return false;
        r.message = count == all.size()
                        ? say(texts::SubAccepted, {std::to_string(count)})
                        : say(texts::SubAcceptedFirst, {std::to_string(count), std::to_string(all.size())});
        return true;
    }

    // round trip ------------------------------------------------------------
    bool roundTrip(StageReport& r) {
        // The round trip runs only when the options name a topic.
        if (!o_.roundTripTopic) {
            r.state = StageState::Skipped;
            r.message = say(texts::RtNotAsked);
            return true;
        }
        const Clock::time_point end = deadline();
        const std::string& topic = *o_.roundTripTopic;
        // mosquitto_pub_topic_check rejects wildcards, so the test publishes to exactly one topic.
        if (topic.empty() || mosquitto_pub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS)
            return fail(r, say(texts::RtBadTopic, {topic}));
        // A topic the converter publishes to is refused outright, whatever the broker would allow.
        for (const std::string& p : s_.publishTopics)
            if (p == topic) return fail(r, say(texts::RtProjectTopic, {topic, p}));
        for (const SubscribeTopic& f : s_.subscribeTopics) {
            // A shared subscription "$share/GROUP/FILTER" receives what FILTER matches.
            std::string filter = f.filter;
            if (startsWith(filter, "$share/")) {
                // Searching from index 7 skips "$share/": "$share/g/a/#" gives "a/#". When there
                // is no second slash the filter becomes empty.
                const auto slash = filter.find('/', 7);
                filter = slash == std::string::npos ? std::string() : filter.substr(slash + 1);
            }
            bool match = false;
            if (mosquitto_topic_matches_sub(filter.c_str(), topic.c_str(), &match) == MOSQ_ERR_SUCCESS && match)
                return fail(r, say(texts::RtProjectTopic, {topic, f.filter}));
        }
        std::string error;
        // Subscribes to the topic at QoS 1 before publishing, so the message can come back to the
        // test.
        const int mid = sendSubscribe({topic}, 1, error);
        if (mid < 0) return fail(r, error);
        if (!awaitSubacks(r, {{mid, {topic}}}, true, end)) return false;

        std::random_device rd;
        state_.roundTripTopic = topic;
        // Two random_device draws make the payload tell the test's own message apart from others
        // on the same topic.
        state_.roundTripPayload = "connection test " + std::to_string(rd()) + std::to_string(rd());
        const int rc =
            mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(state_.roundTripPayload.size()),
                              state_.roundTripPayload.data(), 1, false);
        if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
            state_.disconnectReason = rc;
            return fail(r, endedText());
        }
        if (rc != MOSQ_ERR_SUCCESS) return fail(r, say(texts::RtNotSent, {mosquitto_strerror(rc)}));
        // Waits for onMessage to see the payload come back, within the same deadline as the
        // subscription.
        while (!state_.roundTripBack) {
            if (cancelled_) return cancelledNow(r);
            if (!pump()) return fail(r, endedText());
            if (!state_.roundTripBack && Clock::now() >= end)
                return fail(r, say(texts::RtNotBack, {topic, secondsText(o_.timeout)}));
        }
        r.message = say(texts::RtBack, {topic});
        return true;
    }

    // A clean DISCONNECT on every path, so that the broker drops the will.
    void closeMqtt() {
        // Can be called twice (by go and then by the destructor) because mosq_ is cleared at the
        // end.
        if (!mosq_) return;
        // Waits at most 500 ms for the disconnect to go through; the client is destroyed either
        // way.
        if (mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS) {
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(500);
            while (!state_.disconnected && Clock::now() < end) pump();
        }
        mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }

    // These references point at BrokerCheck's members and the caller's listener; see the note on
    // Run.
    const ConnectionSettings& s_;
    const fs::path& dir_;
    const BrokerCheckOptions& o_;
    const std::atomic<bool>& cancelled_;
    const BrokerCheck::Listener& listener_;
    CheckResult result_;
    // Filled by files, then used by tlsStage for the handshake and by mqtt for libmosquitto.
    tls::Context context_;
    std::vector<sockaddr_storage> addresses_;
    std::vector<socklen_t> lengths_;
    // -1 whenever no socket is open.
    int fd_ = -1;
    std::string clientId_;
    mosquitto* mosq_ = nullptr;
    MqttState state_;
};

} // namespace

// A fresh Run on each call, so no addresses, socket or MQTT state carry over from an earlier run.
// cancelled_ is an atomic member of BrokerCheck that can be set while the run is going on.
CheckResult BrokerCheck::run(const Listener& listener) {
    Run run(settings_, certificatesDir_, options_, cancelled_, listener);
    return run.go();
}

} // namespace tessivor::mqtt
