// inspect, diff, device-diff and pull: what a configuration image holds,
// field by field, in files and in a device.
#include "Cli.hpp"

#include "common/ProjectFiles.hpp"
#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Text.hpp"
#include "image/DiffText.hpp"
#include "image/ImageReader.hpp"
#include "update/DeviceCompare.hpp"
#include "update/EchoProbe.hpp"

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>

namespace tessivor::cli {

namespace fs = std::filesystem;
using image::DecodedImage;
using image::ImageField;

namespace {

using image::kReportTextChars;

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char buf[8];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                std::snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf;
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                // Keep well-formed UTF-8 sequences; a stray byte becomes its Latin-1 character.
                std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
                bool ok = n > 0 && i + n <= s.size();
                for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
                if (ok) {
                    out.append(s, i, n);
                    i += n - 1;
                } else {
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                }
            }
        }
    }
    return out + "\"";
}

std::string jsonValue(const ImageField& f, bool showSecrets) {
    const std::string& v = f.secret && !showSecrets ? f.masked : f.value;
    if (f.isText || v.empty() || v.find_first_not_of("0123456789-") != std::string::npos) return jsonString(v);
    return v;
}

struct Options {
    std::vector<std::string> paths;
    bool json = false;
    bool showSecrets = false;
};

bool parseOptions(const Args& args, Options& o, std::string& error) {
    for (const std::string& a : args) {
        if (a == "--json") {
            o.json = true;
        } else if (a == "--show-secrets") {
            o.showSecrets = true;
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option \"" + a + "\"";
            return false;
        } else {
            o.paths.push_back(a);
        }
    }
    return true;
}

std::string groupOf(const std::string& name) {
    if (name.rfind("parameters.", 0) == 0) return "Parameter block (bank1.bin)";
    if (name.rfind("bacnet[", 0) == 0) return "BACnet records (bank2.bin)";
    return "MQTT section (bank2.bin)";
}

void printProblems(const DecodedImage& img) {
    for (const std::string& p : img.problems) std::cerr << "error: " << p << "\n";
}

void printReport(const fs::path& dir, const DecodedImage& img, const std::optional<update::PairReport>& pair,
                 bool showSecrets) {
    std::cout << "image " << image::bankFolder(dir).string() << "\n";
    if (img.hasBank1) {
        std::cout << "bank1.bin: " << img.bank1Size << " bytes";
        if (img.block)
            std::cout << ", checksum " << img.storedChecksum << (img.checksumValid() ? " (valid)" : " (INVALID)");
        std::cout << "\n";
    } else {
        std::cout << "bank1.bin: missing\n";
    }
    if (img.hasBank2) {
        std::cout << "bank2.bin: " << img.bank2Size << " bytes, " << img.records.size() << " BACnet records";
        if (img.hasMqtt)
            std::cout << ", MQTT section " << img.mqttSectionLength << " bytes with " << img.mqtt.Publish_Data.size()
                      << " publish and " << img.mqtt.Topic_Filters.size() << " subscribe topics";
        std::cout << "\n";
    } else {
        std::cout << "bank2.bin: missing\n";
    }
    if (pair)
        for (const std::string& line : pair->lines) std::cout << line << "\n";
    const std::vector<ImageField> fields = image::imageFields(img);
    std::size_t width = 0;
    for (const ImageField& f : fields) width = std::max(width, f.name.size());
    std::string group;
    for (const ImageField& f : fields) {
        if (groupOf(f.name) != group) {
            group = groupOf(f.name);
            std::cout << "\n" << group << "\n";
        }
        std::cout << "  " << std::left << std::setw(static_cast<int>(width)) << f.name << "  "
                  << image::displayValue(f, showSecrets, kReportTextChars);
        if (!f.meaning.empty()) std::cout << " (" << f.meaning << ")";
        std::cout << "\n";
    }
    std::cout << "\n";
    if (img.problems.empty()) {
        std::cout << "problems: none\n";
    } else {
        std::cout << "problems: " << img.problems.size() << "\n";
        for (const std::string& p : img.problems) std::cout << "  " << p << "\n";
    }
}

const char* pairName(update::CommitState::Pair p) {
    switch (p) {
    case update::CommitState::Pair::None: return "none";
    case update::CommitState::Pair::Committed: return "committed";
    case update::CommitState::Pair::NeverCommitted: return "never-committed";
    }
    return "none";
}

std::string commitJson(const update::CommitState& s) {
    return std::string("{\"pair\": \"") + pairName(s.pair) +
           "\", \"last_update_interrupted\": " + (s.interrupted ? "true" : "false") + "}";
}

void printJson(const fs::path& dir, const DecodedImage& img, const std::optional<update::PairReport>& pair,
               bool showSecrets) {
    const auto optional = [](bool has, std::size_t v) { return has ? std::to_string(v) : std::string("null"); };
    std::cout << "{\n";
    std::cout << "  \"folder\": " << jsonString(image::bankFolder(dir).string()) << ",\n";
    std::cout << "  \"valid\": " << (img.valid() ? "true" : "false") << ",\n";
    std::cout << "  \"bank1_bytes\": " << optional(img.hasBank1, img.bank1Size) << ",\n";
    std::cout << "  \"bank2_bytes\": " << optional(img.hasBank2, img.bank2Size) << ",\n";
    if (img.block)
        std::cout << "  \"checksum\": {\"stored\": " << img.storedChecksum << ", \"computed\": " << img.computedChecksum
                  << ", \"valid\": " << (img.checksumValid() ? "true" : "false") << "},\n";
    else
        std::cout << "  \"checksum\": null,\n";
    std::cout << "  \"device_commit\": " << (pair ? commitJson(pair->state) : std::string("null")) << ",\n";
    std::cout << "  \"bacnet_records\": " << img.records.size() << ",\n";
    std::cout << "  \"publish_topics\": " << optional(img.hasMqtt, img.mqtt.Publish_Data.size()) << ",\n";
    std::cout << "  \"subscribe_topics\": " << optional(img.hasMqtt, img.mqtt.Topic_Filters.size()) << ",\n";
    std::cout << "  \"fields\": {";
    bool first = true;
    for (const ImageField& f : image::imageFields(img)) {
        std::cout << (first ? "\n" : ",\n") << "    " << jsonString(f.name) << ": " << jsonValue(f, showSecrets);
        first = false;
    }
    std::cout << (first ? "},\n" : "\n  },\n");
    std::cout << "  \"problems\": [";
    first = true;
    for (const std::string& p : img.problems) {
        std::cout << (first ? "\n" : ",\n") << "    " << jsonString(p);
        first = false;
    }
    std::cout << (first ? "]\n" : "\n  ]\n") << "}\n";
}

} // namespace

// inspect DIR [--json] [--show-secrets]
int cmdInspect(const Args& args) {
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) return usageError("inspect: " + error);
    if (o.paths.size() != 1) return usageError("inspect: expected PROJECT_DIR or BANK_DIR");
    DecodedImage img = image::readImageFolder(o.paths[0]);
    // The memory of a simulated converter (or what `pull` saved) says which
    // pair the device committed: banks that are not that pair are no image
    // the device runs.
    const std::optional<update::PairReport> pair = update::pairReport(image::bankFolder(o.paths[0]));
    if (pair) img.problems.insert(img.problems.end(), pair->problems.begin(), pair->problems.end());
    if (o.json)
        printJson(o.paths[0], img, pair, o.showSecrets);
    else
        printReport(o.paths[0], img, pair, o.showSecrets);
    printProblems(img);
    return img.valid() ? kExitOk : kExitFailed;
}

// diff A B [--json] [--show-secrets]
int cmdDiff(const Args& args) {
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) return usageError("diff: " + error);
    if (o.paths.size() != 2) return usageError("diff: expected two project or bank folders");
    const DecodedImage a = image::readImageFolder(o.paths[0]);
    const DecodedImage b = image::readImageFolder(o.paths[1]);
    const auto changes = image::diffImages(a, b);
    if (o.json) {
        std::cout << "{\n  \"differences\": [";
        bool first = true;
        for (const auto& c : changes) {
            std::cout << (first ? "\n" : ",\n") << "    {\"field\": " << jsonString(c.name)
                      << ", \"before\": " << (c.before ? jsonValue(*c.before, o.showSecrets) : "null")
                      << ", \"after\": " << (c.after ? jsonValue(*c.after, o.showSecrets) : "null") << "}";
            first = false;
        }
        std::cout << (first ? "]\n" : "\n  ]\n") << "}\n";
    } else {
        for (const auto& c : changes) std::cout << image::changeLine(c, o.showSecrets) << "\n";
        std::cout << image::differenceCount(changes.size()) << "\n";
    }
    for (const std::string& p : a.problems) std::cerr << "error: " << o.paths[0] << ": " << p << "\n";
    for (const std::string& p : b.problems) std::cerr << "error: " << o.paths[1] << ": " << p << "\n";
    return a.valid() && b.valid() ? kExitOk : kExitFailed;
}

namespace {

struct DeviceOptions {
    std::vector<std::string> paths;
    std::optional<update::Ipv4> device;
    std::uint16_t port = update::kDefaultBootPort;
    bool json = false;
};

// [--device IP] [--port P] [--json] and the folders; an error for usage.
bool parseDeviceOptions(const Args& args, bool jsonAllowed, DeviceOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json" && jsonAllowed) {
            o.json = true;
        } else if (a == "--device" || a == "--port") {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            if (a == "--device") {
                const auto ip = update::parseIpv4(v);
                if (!ip) {
                    error =
                        "--device: \"" + v + "\" is not an IPv4 address (four numbers 0 to 255 without leading zeros)";
                    return false;
                }
                if (const auto why = update::notOneDevice(*ip)) {
                    error = "--device: \"" + v + "\" is not the address of one device (" + *why + ")";
                    return false;
                }
                o.device = *ip;
            } else {
                const auto port = parseInt32(v);
                if (!port || *port < 1 || *port > 65535) {
                    error = "--port: \"" + v + "\" is not a port number (1 to 65535)";
                    return false;
                }
                o.port = static_cast<std::uint16_t>(*port);
            }
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option \"" + a + "\"";
            return false;
        } else {
            o.paths.push_back(a);
        }
    }
    if (!o.device) {
        error = "--device IP is required";
        return false;
    }
    return true;
}

} // namespace

// device-diff PROJECT_DIR --device IP [--port P] [--json]
int cmdDeviceDiff(const Args& args) {
    DeviceOptions o;
    std::string error;
    if (!parseDeviceOptions(args, true, o, error)) return usageError("device-diff: " + error);
    if (o.paths.size() != 1) return usageError("device-diff: expected PROJECT_DIR");
    std::error_code ec;
    if (!fs::is_directory(o.paths[0], ec)) {
        std::cerr << "error: \"" << o.paths[0] << "\" is not a project folder\n";
        return kExitFailed;
    }
    const std::atomic<bool> never{false};
    update::DeviceComparison c;
    try {
        c = update::compareWithDevice(o.paths[0], *o.device, o.port, update::UpdaterOptions{}, never);
    } catch (const update::UpdateFailed& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kExitFailed;
    }
    if (o.json) {
        std::cout << "{\n  \"device\": " << jsonString(update::ipText(*o.device)) << ",\n  \"port\": " << o.port
                  << ",\n  \"commit\": " << commitJson(c.device.state)
                  << ",\n  \"identical\": " << (c.identical ? "true" : "false") << ",\n  \"differences\": [";
        bool first = true;
        for (const auto& d : c.changes) {
            std::cout << (first ? "\n" : ",\n") << "    {\"field\": " << jsonString(d.name)
                      << ", \"device\": " << (d.before ? jsonValue(*d.before, false) : "null")
                      << ", \"project\": " << (d.after ? jsonValue(*d.after, false) : "null") << "}";
            first = false;
        }
        std::cout << (first ? "],\n" : "\n  ],\n") << "  \"problems\": [";
        first = true;
        for (const std::string& p : c.problems) {
            std::cout << (first ? "\n" : ",\n") << "    " << jsonString(p);
            first = false;
        }
        std::cout << (first ? "]\n" : "\n  ]\n") << "}\n";
    } else {
        for (const std::string& line : update::comparisonLines(c))
            if (line.rfind("problem: ", 0) != 0) std::cout << line << "\n";
    }
    for (const std::string& p : c.problems) std::cerr << "error: " << p << "\n";
    return c.problems.empty() ? kExitOk : kExitFailed;
}

// pull --device IP DIR [--port P]
int cmdPull(const Args& args) {
    DeviceOptions o;
    std::string error;
    if (!parseDeviceOptions(args, false, o, error)) return usageError("pull: " + error);
    if (o.paths.size() != 1) return usageError("pull: expected DIR");
    const std::atomic<bool> never{false};
    update::DeviceConfiguration config;
    try {
        // Without a project, the variant is not known: both are tried.
        config = update::readDeviceConfiguration(*o.device, o.port,
                                                 {update::kProtectionCodesIp, update::kProtectionCodesMstp},
                                                 update::UpdaterOptions{}, never);
    } catch (const update::UpdateFailed& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kExitFailed;
    }
    const std::string device = "device " + update::ipText(*o.device) + " port " + std::to_string(o.port);
    if (!config.bank1 && !config.bank2) {
        std::cerr << "error: the " << device << " holds no configuration (no bank1.bin, no bank2.bin)\n";
        return kExitFailed;
    }
    // The banks and the device's commit state, replaced together: the folder
    // then reads as the device's memory (`inspect DIR`).
    const std::string record = update::commitRecordText(config.state);
    std::vector<FolderFile> files;
    if (config.bank1) files.push_back({kBank1FileName, *config.bank1});
    if (config.bank2) files.push_back({kBank2FileName, *config.bank2});
    files.push_back({update::kCommitRecordName, record});
    writeFilesTogether(o.paths[0], files);
    std::cout << device << " (" << update::variantName(config.acceptedCodes)
              << "): " << update::describeCommitState(config.state) << "\n";
    for (const FolderFile& f : files)
        if (f.name != update::kCommitRecordName)
            std::cout << "pulled " << f.name << ": " << f.bytes.size() << " bytes\n";
    return kExitOk;
}

} // namespace tessivor::cli
