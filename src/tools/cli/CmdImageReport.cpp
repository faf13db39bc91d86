// inspect and diff: what a configuration image holds, field by field.
#include "Cli.hpp"

#include "image/ImageReader.hpp"

#include <cstdio>
#include <iomanip>
#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;
using image::DecodedImage;
using image::ImageField;

namespace {

// Longest text shown whole in a readable report (certificates are longer).
constexpr std::size_t kReportTextChars = 60;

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

void printReport(const fs::path& dir, const DecodedImage& img, bool showSecrets) {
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

void printJson(const fs::path& dir, const DecodedImage& img, bool showSecrets) {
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
    const DecodedImage img = image::readImageFolder(o.paths[0]);
    if (o.json)
        printJson(o.paths[0], img, o.showSecrets);
    else
        printReport(o.paths[0], img, o.showSecrets);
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
    const auto shown = [&](const std::optional<ImageField>& f) {
        return f ? image::displayValue(*f, o.showSecrets, kReportTextChars) : std::string();
    };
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
        for (const auto& c : changes) {
            if (c.before && c.after)
                std::cout << "~ " << c.name << ": " << shown(c.before) << " -> " << shown(c.after) << "\n";
            else if (c.after)
                std::cout << "+ " << c.name << ": " << shown(c.after) << "\n";
            else
                std::cout << "- " << c.name << ": " << shown(c.before) << "\n";
        }
        if (changes.empty())
            std::cout << "no differences\n";
        else
            std::cout << changes.size() << (changes.size() == 1 ? " difference\n" : " differences\n");
    }
    for (const std::string& p : a.problems) std::cerr << "error: " << o.paths[0] << ": " << p << "\n";
    for (const std::string& p : b.problems) std::cerr << "error: " << o.paths[1] << ": " << p << "\n";
    return a.valid() && b.valid() ? kExitOk : kExitFailed;
}

} // namespace tessivor::cli
