// discover: BACnet/IP devices that answer Who-Is, or the objects of one of
// them, optionally written as an EDE file that import-ede takes.
#include "Cli.hpp"

#include "bacnet/EdeWriter.hpp"
#include "bacnet/discovery/Discovery.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "common/Text.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <ctime>
#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;
namespace d = bacnet::discovery;
using nlohmann::json;

namespace {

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

std::optional<std::int32_t> number(const std::string& text, std::int32_t low, std::int32_t high) {
    const std::optional<std::int32_t> n = parseInt32(text);
    if (!n || *n < low || *n > high) return std::nullopt;
    return n;
}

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

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

int listDevices(d::Client& client, const Options& o, bool broadcast) {
    const d::SearchResult result =
        d::searchDevices(client, {o.to, o.port, broadcast, o.range, std::chrono::seconds(o.waitSeconds)});
    if (o.json) {
        json devices = json::array();
        for (const d::FoundDevice& f : result.devices) devices.push_back(deviceJson(f));
        std::cout << json{{"devices", devices}}.dump() << "\n";
    } else if (!result.devices.empty()) {
        std::cout << "instance\taddress\tvendor\tmax-apdu\tsegmentation\n";
        for (const d::FoundDevice& f : result.devices)
            std::cout << f.iam.device << '\t' << d::addressText(f.address) << '\t' << f.iam.vendor << '\t'
                      << f.iam.maxApdu << '\t' << d::segmentationName(f.iam.segmentation) << '\n';
    }
    if (result.devices.empty() && !result.cancelled) {
        std::cerr << "no device answered\n";
        return kExitFailed;
    }
    return result.cancelled ? kExitFailed : kExitOk;
}

int listObjects(d::Client& client, const Options& o, bool broadcast) {
    const d::DeviceObjects read =
        d::discoverDeviceObjects(client, o.to, o.port, broadcast, *o.device, std::chrono::seconds(o.waitSeconds));
    const bool complete = read.status == d::ReadStatus::Complete;
    const bool show = complete || o.partial;
    const std::vector<bacnet::TBACnet_Var> objects = d::toEdeEntries(read, true);

    if (o.ede) {
        if (show && !read.objects.empty()) {
            bacnet::writeEdeFile(*o.ede, objects, "Device " + std::to_string(read.device.iam.device), today());
            std::cout << quoted(*o.ede) << ": " << objects.size() << " objects written\n";
        }
    } else if (o.json) {
        json list = json::array();
        if (show)
            for (const bacnet::TBACnet_Var& v : objects) {
                json j = {{"type", v.objectType},         {"type_name", bacnet::Get_ObjType_EDE(v.objectType)},
                          {"instance", v.objectInstance}, {"name", v.objectName},
                          {"description", v.description}, {"settable", v.settable}};
                j["units"] = v.unitCode.empty() ? json(nullptr) : json(std::stoul(v.unitCode));
                list.push_back(j);
            }
        std::cout
            << json{{"device", deviceJson(read.device)}, {"status", statusWord(read.status)}, {"listed", read.listed},
                    {"read", read.objects.size()},       {"message", d::readSummary(read)},   {"objects", list}}
                   .dump()
            << "\n";
    } else if (show && !objects.empty()) {
        std::cout << "type\ttype-name\tinstance\tname\tdescription\tunits\tsettable\n";
        for (const bacnet::TBACnet_Var& v : objects)
            std::cout << v.objectType << '\t' << bacnet::Get_ObjType_EDE(v.objectType) << '\t' << v.objectInstance
                      << '\t' << v.objectName << '\t' << v.description << '\t' << v.unitCode << '\t'
                      << (v.settable ? "Y" : "N") << '\n';
    }
    if (!complete) {
        std::cerr << "error: " << d::readSummary(read) << "\n";
        if (!o.partial && !read.objects.empty())
            std::cerr << "nothing " << (o.ede ? "written" : "listed") << ": --partial takes the objects read so far\n";
        return kExitFailed;
    }
    std::cerr << d::readSummary(read) << "\n";
    return kExitOk;
}

} // namespace

// discover [--bind ADDR] [--port P] [--local-port P] [--to ADDR] [--range A-B]
//          [--wait S] [--json] [--device INSTANCE [--ede FILE] [--partial]]
//          [--apdu-timeout MS] [--retries N]
int cmdDiscover(const Args& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const auto address = [&](d::Ipv4& out) {
            const std::string* v = value();
            const std::optional<d::Ipv4> ip = v ? d::parseIpv4(*v) : std::nullopt;
            if (ip) out = *ip;
            return ip.has_value();
        };
        const auto integer = [&](std::int32_t low, std::int32_t high) {
            const std::string* v = value();
            return v ? number(*v, low, high) : std::nullopt;
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--partial") {
            o.partial = true;
        } else if (a == "--bind") {
            if (!address(o.bind)) return usageError("discover: --bind needs an IPv4 address");
        } else if (a == "--to") {
            if (!address(o.to)) return usageError("discover: --to needs an IPv4 address");
        } else if (a == "--port") {
            const auto p = integer(1, 65535);
            if (!p) return usageError("discover: --port needs a UDP port from 1 to 65535");
            o.port = static_cast<std::uint16_t>(*p);
        } else if (a == "--local-port") {
            const auto p = integer(0, 65535);
            if (!p) return usageError("discover: --local-port needs a UDP port from 0 (any) to 65535");
            o.localPort = static_cast<std::uint16_t>(*p);
        } else if (a == "--range") {
            const std::string* v = value();
            o.range = v ? d::parseInstanceRange(*v) : std::nullopt;
            if (!o.range) return usageError("discover: --range needs A-B, instances from 0 to 4194303");
        } else if (a == "--wait") {
            const auto s = integer(1, 60);
            if (!s) return usageError("discover: --wait needs a number of seconds from 1 to 60");
            o.waitSeconds = *s;
        } else if (a == "--device") {
            const auto n = integer(0, static_cast<std::int32_t>(d::kMaxInstance));
            if (!n) return usageError("discover: --device needs an instance from 0 to 4194303");
            o.device = static_cast<std::uint32_t>(*n);
        } else if (a == "--ede") {
            const std::string* v = value();
            if (!v || v->empty()) return usageError("discover: --ede needs a FILE");
            o.ede = *v;
        } else if (a == "--apdu-timeout") {
            const auto ms = integer(10, 60000);
            if (!ms) return usageError("discover: --apdu-timeout needs milliseconds from 10 to 60000");
            o.apduTimeoutMs = *ms;
        } else if (a == "--retries") {
            const auto n = integer(0, 10);
            if (!n) return usageError("discover: --retries needs a number from 0 to 10");
            o.retries = *n;
        } else {
            return usageError("discover: unexpected argument \"" + a + "\"");
        }
    }
    if ((o.ede || o.partial) && !o.device) return usageError("discover: --ede and --partial need --device INSTANCE");
    if (o.ede && o.json) return usageError("discover: --ede and --json do not go together");

    // A broadcast only when the user named a broadcast address.
    const bool broadcast = d::isBroadcastAddress(o.to, d::listInterfaces());
    d::ClientOptions co;
    co.bindAddress = o.bind;
    co.localPort = o.localPort;
    co.apduTimeout = std::chrono::milliseconds(o.apduTimeoutMs);
    co.retries = o.retries;
    co.broadcast = broadcast;
    std::optional<d::Client> client;
    try {
        client.emplace(co);
    } catch (const Error& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kExitFailed;
    }
    client->cancelled = [] { return interrupted.load(); };
    const auto previous = std::signal(SIGINT, onDiscoverInterrupt);
    const int code = o.device ? listObjects(*client, o, broadcast) : listDevices(*client, o, broadcast);
    std::signal(SIGINT, previous);
    return code;
}

} // namespace tessivor::cli
