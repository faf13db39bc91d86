// discover: BACnet/IP devices that answer Who-Is, or the objects of one of
// them, optionally written as an EDE file that import-ede takes.
#include "Cli.hpp"

#include "bacnet/EdeWriter.hpp"
#include "bacnet/discovery/Discovery.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"

#include "JsonOutput.hpp"

#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>
#include <map>

namespace tessivor::cli {

namespace fs = std::filesystem;
namespace d = bacnet::discovery;
// Members sorted by name, as discover --json always printed them.
using json = nlohmann::json;

namespace {

// Set by the SIGINT handler and read by the client's cancelled callback, so a Ctrl-C reaches a
// search or read in progress.
std::atomic<bool> interrupted{false};
extern "C" void onDiscoverInterrupt(int) { interrupted = true; }

struct Options {
    d::Ipv4 bind{0, 0, 0, 0};
    std::uint16_t port = d::kBacnetPort;
    std::optional<std::uint16_t> localPort;
    d::Ipv4 to{127, 0, 0, 1};
    std::optional<d::InstanceRange> range;
    int waitSeconds = 3;
    int apduTimeoutMs = 3000;
    int retries = 3;
    bool json = false;
    std::optional<std::uint32_t> device;
    std::optional<fs::path> ede;
    bool partial = false;
};

// Parses text as a 32-bit integer and accepts it only within low..high inclusive: with 1..60, "60"
// passes and "61" gives nothing.
std::optional<std::int32_t> number(const std::string& text, std::int32_t low, std::int32_t high) {
    const std::optional<std::int32_t> n = parseInt32(text);
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

// One found device as a JSON object; network and mac are added only when the address has a remote
// part, else the object has just the six fields.
json deviceJson(const d::FoundDevice& f) {
    json j = {{"instance", f.iam.device},  {"ip", update::ipText(f.address.ip)},
              {"port", f.address.port},    {"vendor", f.iam.vendor},
              {"max_apdu", f.iam.maxApdu}, {"segmentation", d::segmentationName(f.iam.segmentation)}};
    if (f.address.remote) {
        j["network"] = f.address.remote->network;
        j["mac"] = d::macText(f.address.remote->mac);
    }
    return j;
}

// The word for a read's status in the JSON "status" field; the empty string after the switch is
// returned only for a value outside the five listed.
const char* statusWord(d::ReadStatus s) {
    switch (s) {
    case d::ReadStatus::Complete: return "complete";
    case d::ReadStatus::NoAnswer: return "no-answer";
    case d::ReadStatus::Stopped: return "stopped";
    case d::ReadStatus::Refused: return "refused";
    case d::ReadStatus::Cancelled: return "cancelled";
    }
    return "";
}

// Today's local date as YYYY-MM-DD for the EDE file listObjects writes; its ten characters and the
// terminating zero fit the 16-byte buffer.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Sends Who-Is and prints the answers as one JSON object or as a tab-separated table with a
// header; the table is left out when nobody answered, while JSON always prints, with an empty
// array then.
int listDevices(d::Client& client, const Options& o, bool broadcast) {
    const d::SearchResult result =
        d::searchDevices(client, {o.to, o.port, broadcast, o.range, std::chrono::seconds(o.waitSeconds)});
    if (o.json) {
        json devices = json::array();
        for (const d::FoundDevice& f : result.devices) devices.push_back(deviceJson(f));
        std::cout << tools::compactJson(json{{"devices", devices}}) << "\n";
    } else if (!result.devices.empty()) {
        std::cout << "instance\taddress\tvendor\tmax-apdu\tsegmentation\n";
        for (const d::FoundDevice& f : result.devices)
            std::cout << f.iam.device << '\t' << d::addressText(f.address) << '\t' << f.iam.vendor << '\t'
                      << f.iam.maxApdu << '\t' << d::segmentationName(f.iam.segmentation) << '\n';
    }
    // No answer without a Ctrl-C fails with its own message; a cancelled search fails too, even
    // after devices were printed, but without that message.
    if (result.devices.empty() && !result.cancelled) {
        std::cerr << "no device answered\n";
        return kExitFailed;
    }
    return result.cancelled ? kExitFailed : kExitOk;
}

// Dereferences o.device, which run has checked before calling this.
int listObjects(d::Client& client, const Options& o, bool broadcast) {
    const d::DeviceObjects read =
        d::discoverDeviceObjects(client, o.to, o.port, broadcast, *o.device, std::chrono::seconds(o.waitSeconds));
    const bool complete = read.status == d::ReadStatus::Complete;
    // What was read is shown when the read completed, or when --partial asks for an unfinished
    // one.
    const bool show = complete || o.partial;
    const std::vector<bacnet::TBACnet_Var> objects = d::toEdeEntries(read, true);

    if (o.ede) {
        // An EDE file is written only when there is something to show and at least one object was
        // read; otherwise no file is made and only the status lines below are printed.
        if (show && !read.objects.empty()) {
            bacnet::writeEdeFile(*o.ede, objects, "Device " + std::to_string(read.device.iam.device), today());
            std::cout << quoted(*o.ede) << ": " << objects.size() << " objects written\n";
        }
    } else if (o.json) {
        json list = json::array();
        // JSON always prints its object with status, counts and summary, but the objects array
        // stays empty when the read is incomplete and --partial was not given.
        if (show)
            for (const bacnet::TBACnet_Var& v : objects) {
                json j = {{"type", v.objectType},
                          {"type_name", bacnet::Get_ObjType_EDE(v.objectType)},
                          {"instance", v.objectInstance},
                          {"name", tools::validUtf8(v.objectName)},
                          {"description", tools::validUtf8(v.description)},
                          {"settable", v.settable}};
                // An empty unit code becomes null; any other is written as a number.
                j["units"] = v.unitCode.empty() ? json(nullptr) : json(std::stoul(v.unitCode));
                list.push_back(j);
            }
        std::cout << tools::compactJson(json{{"device", deviceJson(read.device)},
                                             {"status", statusWord(read.status)},
                                             {"listed", read.listed},
                                             {"read", read.objects.size()},
                                             {"message", tools::validUtf8(d::readSummary(read))},
                                             {"objects", list}})
                  << "\n";
    } else if (show && !objects.empty()) {
        std::cout << "type\ttype-name\tinstance\tname\tdescription\tunits\tsettable\n";
        for (const bacnet::TBACnet_Var& v : objects)
            std::cout << v.objectType << '\t' << bacnet::Get_ObjType_EDE(v.objectType) << '\t' << v.objectInstance
                      << '\t' << v.objectName << '\t' << v.description << '\t' << v.unitCode << '\t'
                      << (v.settable ? "Y" : "N") << '\n';
    }
    // An incomplete read exits 1 even with --partial, after the objects were shown; without
    // --partial and with some objects read, a second line says that --partial would take them.
    if (!complete) {
        std::cerr << "error: " << d::readSummary(read) << "\n";
        if (!o.partial && !read.objects.empty())
            std::cerr << "nothing " << (o.ede ? "written" : "listed") << ": --partial takes the objects read so far\n";
        return kExitFailed;
    }
    // A complete read prints its summary too, on stderr, so stdout holds only the listing.
    std::cerr << d::readSummary(read) << "\n";
    return kExitOk;
}

// discover [--bind ADDR] [--port P] [--local-port P] [--to ADDR] [--range A-B]
//          [--wait S] [--json] [--device INSTANCE [--ede FILE] [--partial]]
//          [--apdu-timeout MS] [--retries N]
class DiscoverCommand : public Command {
public:
    DiscoverCommand()
        : Command("discover", "List the BACnet/IP devices that answer, or the objects of one of them.",
                  "  discover [--to ADDR] [--port P] [--range A-B] [--wait S] [--bind ADDR] [--local-port P] [--json]\n"
                  "      Send Who-Is to ADDR (default 127.0.0.1; a broadcast only when ADDR is a broadcast\n"
                  "      address) at UDP port P (default 47808) and list the BACnet/IP devices that answer\n"
                  "      within S seconds (default 3): instance, address, vendor, max-apdu, segmentation.\n"
                  "      Fails (exit 1) with \"no device answered\" when none does.\n"
                  "  discover --device INSTANCE [--to ADDR] [--port P] [--ede FILE] [--partial] [--json]\n"
                  "           [--apdu-timeout MS] [--retries N]\n"
                  "      Read the objects of one device and list them (type, type-name, instance, name,\n"
                  "      description, units, settable), or write them as an EDE file that import-ede reads.\n"
                  "      A device that stops answering fails the command; --partial lists or writes the\n"
                  "      objects read so far.\n") {
        // An option whose value is missing or wrong makes the same complaint.
        const auto value = [&](const char* name, const char* type, const char* help, const char* complaint) {
            // Each option's text lands in values_ and its CLI11 option in given_; std::map keeps
            // references to its elements valid as later keys are added, so every bound string
            // stays where CLI11 writes it.
            given_[name] = parser_.add_option(name, values_[name], help)->type_name(type);
            // The same sentence serves for a value left out and, in wrongUsage, for a wrong one,
            // e.g. "--port needs a UDP port from 1 to 65535".
            needsValue[name] = std::string(name) + " needs " + complaint;
        };
        value("--to", "ADDR", "Send to ADDR (default 127.0.0.1)", "an IPv4 address");
        value("--port", "P", "The devices' UDP port (default 47808)", "a UDP port from 1 to 65535");
        value("--range", "A-B", "Only the devices of instances A to B", "A-B, instances from 0 to 4194303");
        value("--wait", "S", "Wait S seconds for answers (default 3)", "a number of seconds from 1 to 60");
        value("--bind", "ADDR", "Send from the local IPv4 address ADDR", "an IPv4 address");
        value("--local-port", "P", "Send from the local UDP port P (default any)", "a UDP port from 0 (any) to 65535");
        value("--device", "INSTANCE", "Read the objects of the device INSTANCE", "an instance from 0 to 4194303");
        value("--ede", "FILE", "Write the objects as an EDE file", "a FILE");
        value("--apdu-timeout", "MS", "Wait MS milliseconds for each answer (default 3000)",
              "milliseconds from 10 to 60000");
        value("--retries", "N", "Ask again N times (default 3)", "a number from 0 to 10");
        parser_.add_flag("--partial", o_.partial, "List or write the objects read so far when the device stops");
        parser_.add_flag("--json", o_.json, "Print one JSON object");
        unexpectedWord = "unexpected argument";
        extraIsUnexpected = true;
    }

private:
    // Whether the option was on the command line; at() throws for a name no option was declared
    // for, so only the names declared in the constructor may be asked.
    bool given(const char* name) const { return given_.at(name)->count() > 0; }

    std::optional<std::string> wrongUsage() override {
        // Stores a parsed address into out and reports success when the option was not given at
        // all or its value parses as IPv4.
        const auto address = [&](const char* name, d::Ipv4& out) {
            const std::optional<d::Ipv4> ip = d::parseIpv4(values_[name]);
            if (ip) out = *ip;
            return !given(name) || ip.has_value();
        };
        const auto integer = [&](const char* name, std::int32_t low, std::int32_t high) {
            return number(values_[name], low, high);
        };
        // Options are checked in a fixed order and the first bad one's text is returned, so with a
        // bad --bind and a bad --to only --bind is named.
        if (!address("--bind", o_.bind)) return needsValue.at("--bind");
        if (!address("--to", o_.to)) return needsValue.at("--to");
        if (given("--port")) {
            const auto p = integer("--port", 1, 65535);
            if (!p) return needsValue.at("--port");
            o_.port = static_cast<std::uint16_t>(*p);
        }
        if (given("--local-port")) {
            const auto p = integer("--local-port", 0, 65535);
            if (!p) return needsValue.at("--local-port");
            o_.localPort = static_cast<std::uint16_t>(*p);
        }
        if (given("--range")) {
            o_.range = d::parseInstanceRange(values_["--range"]);
            if (!o_.range) return needsValue.at("--range");
        }
        if (given("--wait")) {
            const auto s = integer("--wait", 1, 60);
            if (!s) return needsValue.at("--wait");
            o_.waitSeconds = *s;
        }
        if (given("--device")) {
            // Instances go from 0 to kMaxInstance.
            const auto n = integer("--device", 0, static_cast<std::int32_t>(d::kMaxInstance));
            if (!n) return needsValue.at("--device");
            o_.device = static_cast<std::uint32_t>(*n);
        }
        if (given("--ede")) {
            // An empty --ede value names no file, so it gets the needs-a-FILE text.
            if (values_["--ede"].empty()) return needsValue.at("--ede");
            o_.ede = values_["--ede"];
        }
        if (given("--apdu-timeout")) {
            const auto ms = integer("--apdu-timeout", 10, 60000);
            if (!ms) return needsValue.at("--apdu-timeout");
            o_.apduTimeoutMs = *ms;
        }
        if (given("--retries")) {
            const auto n = integer("--retries", 0, 10);
            if (!n) return needsValue.at("--retries");
            o_.retries = *n;
        }
        // These pairings are checked last, after every value has been parsed: --ede or --partial
        // without --device is wrong usage, and --ede with --json is refused since listObjects
        // writes the file instead of any listing.
        if ((o_.ede || o_.partial) && !o_.device) return "--ede and --partial need --device INSTANCE";
        if (o_.ede && o_.json) return "--ede and --json do not go together";
        return std::nullopt;
    }

    int run() override {
        // A broadcast only when the user named a broadcast address.
        const bool broadcast = d::isBroadcastAddress(o_.to, d::listInterfaces());
        d::ClientOptions co;
        co.bindAddress = o_.bind;
        co.localPort = o_.localPort;
        co.apduTimeout = std::chrono::milliseconds(o_.apduTimeoutMs);
        co.retries = o_.retries;
        co.broadcast = broadcast;
        std::optional<d::Client> client;
        // A client that cannot be set up is reported as an error line and exit 1 instead of an
        // exception.
        try {
            client.emplace(co);
        } catch (const Error& e) {
            std::cerr << "error: " << e.what() << "\n";
            return kExitFailed;
        }
        // The callback lets the client poll for Ctrl-C; the handler is installed just for the
        // search or read and the previous one restored after it.
        client->cancelled = [] { return interrupted.load(); };
        const auto previous = std::signal(SIGINT, onDiscoverInterrupt);
        // With --device the objects of that one device are read, otherwise devices are searched
        // for.
        const int code = o_.device ? listObjects(*client, o_, broadcast) : listDevices(*client, o_, broadcast);
        std::signal(SIGINT, previous);
        return code;
    }

    Options o_;
    std::map<std::string, std::string> values_;
    std::map<std::string, CLI::Option*> given_;
};

} // namespace

std::unique_ptr<Command> makeDiscoverCommand() { return std::make_unique<DiscoverCommand>(); }

} // namespace tessivor::cli
