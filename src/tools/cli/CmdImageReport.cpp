// inspect, diff, device-diff and pull: what a configuration image holds,
// field by field, in files and in a device.
#include "Cli.hpp"
#include "JsonOutput.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "image/DiffText.hpp"
#include "image/ImageReader.hpp"
#include "update/DeviceCompare.hpp"
#include "update/EchoProbe.hpp"

#include <charconv>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>

namespace tessivor::cli {

namespace fs = std::filesystem;
using image::DecodedImage;
using image::ImageField;

namespace {

using image::kReportTextChars;
using tools::Json;

// Each line goes through jsonText before it enters the array.
Json texts(const std::vector<std::string>& lines) {
    Json list = Json::array();
    for (const std::string& line : lines) list.push_back(tools::jsonText(line));
    return list;
}

// A field's value: a number when the field is one and its text is the
// number's own (no sign but "-", no leading zeros), else its text.
Json jsonValue(const ImageField& f, bool showSecrets) {
    // Secret fields give their masked text unless --show-secrets was given.
    const std::string& v = f.secret && !showSecrets ? f.masked : f.value;
    // Text fields and empty values always stay strings.
    if (!f.isText && !v.empty()) {
        const char* end = v.data() + v.size();
        // A value is a number only when it parses entirely and prints back unchanged: "-3" becomes
        // -3, while "007" and "+5" stay text. A value past the int64 range, such as
        // "18446744073709551615", fails this signed test and is taken by the unsigned one below.
        if (std::int64_t n = 0; std::from_chars(v.data(), end, n).ptr == end && std::to_string(n) == v) return n;
        if (std::uint64_t n = 0; std::from_chars(v.data(), end, n).ptr == end && std::to_string(n) == v) return n;
    }
    return tools::jsonText(v);
}

// The heading a field falls under, chosen by the prefix of its name; every name without the
// "parameters." or "bacnet[" prefix is counted as MQTT.
std::string groupOf(const std::string& name) {
    if (name.rfind("parameters.", 0) == 0) return "Parameter block (bank1.bin)";
    if (name.rfind("bacnet[", 0) == 0) return "BACnet records (bank2.bin)";
    return "MQTT section (bank2.bin)";
}

void printProblems(const DecodedImage& img) {
    for (const std::string& p : img.problems) std::cerr << "error: " << p << "\n";
}

// Prints the readable report: bank sizes and checksum, the device's pair lines when there are any,
// every field aligned under its group heading, then the problems.
void printReport(const fs::path& dir, const DecodedImage& img, const std::optional<update::PairReport>& pair,
                 bool showSecrets) {
    std::cout << "image " << image::bankFolder(dir).string() << "\n";
    if (img.hasBank1) {
        std::cout << "bank1.bin: " << img.bank1Size << " bytes";
        // The checksum is shown only when a parameter block was decoded; a bank1.bin without one
        // prints its size alone.
        if (img.block)
            std::cout << ", checksum " << img.storedChecksum << (img.checksumValid() ? " (valid)" : " (INVALID)");
        std::cout << "\n";
    } else {
        std::cout << "bank1.bin: missing\n";
    }
    if (img.hasBank2) {
        std::cout << "bank2.bin: " << img.bank2Size << " bytes, " << img.records.size() << " BACnet records";
        // The MQTT counts appear only when bank2.bin has an MQTT section.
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
    // The name column is as wide as the longest name: with names of 5 and 12 characters, both are
    // padded to 12.
    for (const ImageField& f : fields) width = std::max(width, f.name.size());
    std::string group;
    for (const ImageField& f : fields) {
        // A heading is printed each time a field's group differs from the one before, so a group
        // that came back after another would be headed again.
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
    // This list repeats what printProblems then also writes to stderr.
    if (img.problems.empty()) {
        std::cout << "problems: none\n";
    } else {
        std::cout << "problems: " << img.problems.size() << "\n";
        for (const std::string& p : img.problems) std::cout << "  " << p << "\n";
    }
}

// The fallback after the switch covers a value outside the three listed and reads as "none".
const char* pairName(update::CommitState::Pair p) {
    switch (p) {
    case update::CommitState::Pair::None: return "none";
    case update::CommitState::Pair::Committed: return "committed";
    case update::CommitState::Pair::NeverCommitted: return "never-committed";
    }
    return "none";
}

Json commitJson(const update::CommitState& s) {
    return {{"pair", pairName(s.pair)}, {"last_update_interrupted", s.interrupted}};
}

void printJson(const fs::path& dir, const DecodedImage& img, const std::optional<update::PairReport>& pair,
               bool showSecrets) {
    // A count for a bank or section that is absent becomes null instead of 0, so an empty bank and
    // an absent one stay apart.
    const auto optional = [](bool has, std::size_t v) { return has ? Json(v) : Json(nullptr); };
    Json report;
    report["folder"] = tools::jsonText(image::bankFolder(dir).string());
    report["valid"] = img.valid();
    report["bank1_bytes"] = optional(img.hasBank1, img.bank1Size);
    report["bank2_bytes"] = optional(img.hasBank2, img.bank2Size);
    // Stored and computed checksums are both given, so a mismatch shows both numbers; null when no
    // parameter block was decoded.
    report["checksum"] =
        img.block
            ? Json{{"stored", img.storedChecksum}, {"computed", img.computedChecksum}, {"valid", img.checksumValid()}}
            : Json(nullptr);
    report["device_commit"] = pair ? commitJson(pair->state) : Json(nullptr);
    report["bacnet_records"] = img.records.size();
    report["publish_topics"] = optional(img.hasMqtt, img.mqtt.Publish_Data.size());
    report["subscribe_topics"] = optional(img.hasMqtt, img.mqtt.Topic_Filters.size());
    Json fields = Json::object();
    // Field names go through validUtf8 before they serve as JSON keys.
    for (const ImageField& f : image::imageFields(img)) fields[tools::validUtf8(f.name)] = jsonValue(f, showSecrets);
    report["fields"] = fields;
    report["problems"] = texts(img.problems);
    std::cout << tools::reportJson(report, {"fields"});
}

// inspect DIR [--json] [--show-secrets]
class InspectCommand : public Command {
public:
    InspectCommand()
        : Command("inspect", "Decode a configuration image field by field.",
                  "  inspect PROJECT_DIR|BANK_DIR [--json] [--show-secrets]\n"
                  "      Decode bin/bank1.bin and bin/bank2.bin of a project (or bank1.bin and bank2.bin of\n"
                  "      a folder) field by field and check the checksum and every internal address.\n"
                  "      Passwords, PINs and keys are shown as *** unless --show-secrets is given.\n"
                  "      Fails (exit 1) when the image is not well-formed; its problems go to stderr.\n") {
        // type_name("") leaves the type out of the help line.
        parser_.add_option("DIR", folder_, "A project folder, or a folder of bank1.bin and bank2.bin")
            ->required()
            ->type_name("");
        parser_.add_flag("--json", json_, "Print one JSON object");
        parser_.add_flag("--show-secrets", showSecrets_, "Show passwords, PINs and keys");
        expected = "expected PROJECT_DIR or BANK_DIR";
        unexpectedWord = "unknown option";
    }

private:
    int run() override {
        DecodedImage img = image::readImageFolder(folder_);
        // The memory of a simulated converter (or what `pull` saved) says
        // which pair the device committed: banks that are not that pair are
        // no image the device runs.
        const std::optional<update::PairReport> pair = update::pairReport(image::bankFolder(folder_));
        // The pair's problems are appended before printing, so they appear in the report's problem
        // list and on stderr with the image's own.
        if (pair) img.problems.insert(img.problems.end(), pair->problems.begin(), pair->problems.end());
        if (json_)
            printJson(folder_, img, pair, showSecrets_);
        else
            printReport(folder_, img, pair, showSecrets_);
        // In both modes the problems also go to stderr as "error:" lines, after the report.
        printProblems(img);
        return img.valid() ? kExitOk : kExitFailed;
    }

    fs::path folder_;
    bool json_ = false;
    bool showSecrets_ = false;
};

// diff A B [--json] [--show-secrets]
class DiffCommand : public Command {
public:
    DiffCommand()
        : Command("diff", "Show the field-by-field differences between two images.",
                  "  diff A B [--json] [--show-secrets]\n"
                  "      Field-by-field differences between two images (project or bank folders):\n"
                  "      \"~ NAME: OLD -> NEW\", \"+ NAME: VALUE\", \"- NAME: VALUE\", then \"N differences\"\n"
                  "      or \"no differences\". Fails (exit 1) when either image is not well-formed.\n") {
        parser_.add_option("A", a_, "The first image: a project or bank folder")->required()->type_name("DIR");
        parser_.add_option("B", b_, "The second image: a project or bank folder")->required()->type_name("DIR");
        parser_.add_flag("--json", json_, "Print one JSON object");
        parser_.add_flag("--show-secrets", showSecrets_, "Show passwords, PINs and keys");
        expected = "expected two project or bank folders";
        unexpectedWord = "unknown option";
    }

private:
    int run() override {
        const DecodedImage a = image::readImageFolder(a_);
        const DecodedImage b = image::readImageFolder(b_);
        // Each change carries before and after fields; a field only in B has no before and one
        // only in A has no after, which JSON shows as null.
        const auto changes = image::diffImages(a, b);
        if (json_) {
            Json differences = Json::array();
            for (const auto& c : changes)
                differences.push_back({{"field", tools::jsonText(c.name)},
                                       {"before", c.before ? jsonValue(*c.before, showSecrets_) : Json(nullptr)},
                                       {"after", c.after ? jsonValue(*c.after, showSecrets_) : Json(nullptr)}});
            std::cout << tools::reportJson({{"differences", differences}});
        } else {
            for (const auto& c : changes) std::cout << image::changeLine(c, showSecrets_) << "\n";
            std::cout << image::differenceCount(changes.size()) << "\n";
        }
        // Differences are printed even when an image is not well-formed; each image's problems
        // then follow on stderr, prefixed with its folder, and the exit is 1.
        for (const std::string& p : a.problems) std::cerr << "error: " << a_ << ": " << p << "\n";
        for (const std::string& p : b.problems) std::cerr << "error: " << b_ << ": " << p << "\n";
        return a.valid() && b.valid() ? kExitOk : kExitFailed;
    }

    std::string a_;
    std::string b_;
    bool json_ = false;
    bool showSecrets_ = false;
};

// --device IP and --port P of the commands that read a device.
struct DeviceTarget {
    // deviceText and portText hold the raw option text until check parses them into device and
    // port.
    std::string deviceText;
    std::string portText;
    CLI::Option* portOption = nullptr;
    update::Ipv4 device{};
    // Stays kDefaultBootPort unless --port is given.
    std::uint16_t port = update::kDefaultBootPort;

    // Declares both options on `parser`, with the words of a missing --device.
    void declare(CLI::App& parser, std::map<std::string, std::string>& missingOption) {
        // --device is required, so CLI11 reports its absence, and missingOption gives the sentence
        // used for it.
        parser.add_option("--device", deviceText, "The device's IPv4 address")->required()->type_name("IP");
        portOption = parser.add_option("--port", portText, "The device's boot port (default 2008)")->type_name("P");
        missingOption["--device"] = "--device IP is required";
    }

    // Runs `read`, a read of the device; a failed read is told on stderr.
    template <class Read> static bool reads(Read&& read) {
        // Only UpdateFailed is caught and turned into an error line and false; any other exception
        // goes on to the caller.
        try {
            read();
            return true;
        } catch (const update::UpdateFailed& e) {
            std::cerr << "error: " << e.what() << "\n";
            return false;
        }
    }

    // Checks the address first, then that it names one device, then the port if given; device is
    // set only after both address checks pass, and port keeps its default when --port is absent.
    std::optional<std::string> check() {
        const auto ip = update::parseIpv4(deviceText);
        if (!ip)
            return "--device: \"" + deviceText +
                   "\" is not an IPv4 address (four numbers 0 to 255 without leading zeros)";
        if (const auto why = update::notOneDevice(*ip))
            return "--device: \"" + deviceText + "\" is not the address of one device (" + *why + ")";
        device = *ip;
        if (portOption->count()) {
            const auto p = parseInt32(portText);
            if (!p || *p < 1 || *p > 65535) return "--port: \"" + portText + "\" is not a port number (1 to 65535)";
            port = static_cast<std::uint16_t>(*p);
        }
        return std::nullopt;
    }
};

// device-diff PROJECT_DIR --device IP [--port P] [--json]
class DeviceDiffCommand : public ProjectCommand {
public:
    DeviceDiffCommand()
        : ProjectCommand("device-diff", "Show how the image a device holds differs from the project's.",
                         "  device-diff PROJECT_DIR --device IP [--port P] [--json]\n"
                         "      Read the configuration the device at IP holds (its boot port P, default 2008;\n"
                         "      nothing is written to it) and print how it differs, field by field, from the image\n"
                         "      the project compiles into, as diff does (OLD is the device's value, NEW the\n"
                         "      project's), or \"the device holds this project's image\". The first line tells the\n"
                         "      device's commit state. Fails (exit 1) when the device cannot be read, or holds a pair\n"
                         "      that was never committed or is not well-formed. Sends only to IP.\n") {
        target_.declare(parser_, missingOption);
        parser_.add_flag("--json", json_, "Print one JSON object");
        unexpectedWord = "unknown option";
    }

private:
    std::optional<std::string> wrongUsage() override { return target_.check(); }

    int run() override {
        // A cancel flag that nothing sets, so the read runs until it ends or fails.
        const std::atomic<bool> never{false};
        update::DeviceComparison c;
        if (!DeviceTarget::reads([&] {
                // The project's compiled image is compared with what the device holds, the
                // device's value as before and the project's as after.
                c = update::compareWithDevice(projectDir, target_.device, target_.port, update::UpdaterOptions{},
                                              never);
            }))
            return kExitFailed;
        if (json_) {
            Json differences = Json::array();
            for (const auto& d : c.changes)
                differences.push_back({{"field", tools::jsonText(d.name)},
                                       {"device", d.before ? jsonValue(*d.before, false) : Json(nullptr)},
                                       {"project", d.after ? jsonValue(*d.after, false) : Json(nullptr)}});
            std::cout << tools::reportJson({{"device", update::ipText(target_.device)},
                                            {"port", target_.port},
                                            {"commit", commitJson(c.device.state)},
                                            {"identical", c.identical},
                                            {"differences", differences},
                                            {"problems", texts(c.problems)}});
        } else {
            // Lines starting with "problem: " are left out here, since the problems go to stderr
            // as "error:" lines just below.
            for (const std::string& line : update::comparisonLines(c))
                if (line.rfind("problem: ", 0) != 0) std::cout << line << "\n";
        }
        for (const std::string& p : c.problems) std::cerr << "error: " << p << "\n";
        // Any problem, a never-committed pair or an image that is not well-formed among them,
        // makes the exit 1, even after the comparison was printed.
        return c.problems.empty() ? kExitOk : kExitFailed;
    }

    DeviceTarget target_;
    bool json_ = false;
};

// pull --device IP DIR [--port P]
class PullCommand : public Command {
public:
    PullCommand()
        : Command("pull", "Save the configuration a device holds.",
                  "  pull --device IP DIR [--port P]\n"
                  "      Save the configuration the device at IP holds as DIR/bank1.bin and DIR/bank2.bin,\n"
                  "      with its commit state in DIR/commit.txt (inspect DIR reads it).\n") {
        parser_.add_option("DIR", folder_, "The folder the banks are saved in")->required()->type_name("");
        target_.declare(parser_, missingOption);
        expected = "expected DIR";
        unexpectedWord = "unknown option";
    }

private:
    std::optional<std::string> wrongUsage() override { return target_.check(); }

    int run() override {
        // As in device-diff, the read cannot be cancelled from here.
        const std::atomic<bool> never{false};
        update::DeviceConfiguration config;
        // Without a project, the variant is not known: both are tried.
        if (!DeviceTarget::reads([&] {
                config = update::readDeviceConfiguration(target_.device, target_.port,
                                                         {update::kProtectionCodesIp, update::kProtectionCodesMstp},
                                                         update::UpdaterOptions{}, never);
            }))
            return kExitFailed;
        const std::string device = "device " + update::ipText(target_.device) + " port " + std::to_string(target_.port);
        // A device with neither bank is an error and nothing is written; one with a single bank
        // saves that bank with the commit record.
        if (!config.bank1 && !config.bank2) {
            std::cerr << "error: the " << device << " holds no configuration (no bank1.bin, no bank2.bin)\n";
            return kExitFailed;
        }
        // The banks and the device's commit state, replaced together: the
        // folder then reads as the device's memory (`inspect DIR`).
        const std::string record = update::commitRecordText(config.state);
        std::vector<FolderFile> files;
        if (config.bank1) files.push_back({kBank1FileName, *config.bank1});
        if (config.bank2) files.push_back({kBank2FileName, *config.bank2});
        // The commit record always goes with the banks, since inspect reads it to judge the pair.
        files.push_back({update::kCommitRecordName, record});
        writeFilesTogether(folder_, files);
        std::cout << device << " (" << update::variantName(config.acceptedCodes)
                  << "): " << update::describeCommitState(config.state) << "\n";
        // The first line already describes the commit state, so only the banks get a "pulled" line
        // with their byte count.
        for (const FolderFile& f : files)
            if (f.name != update::kCommitRecordName)
                std::cout << "pulled " << f.name << ": " << f.bytes.size() << " bytes\n";
        return kExitOk;
    }

    fs::path folder_;
    DeviceTarget target_;
};

} // namespace

std::unique_ptr<Command> makeInspectCommand() { return std::make_unique<InspectCommand>(); }
std::unique_ptr<Command> makeDiffCommand() { return std::make_unique<DiffCommand>(); }
std::unique_ptr<Command> makeDeviceDiffCommand() { return std::make_unique<DeviceDiffCommand>(); }
std::unique_ptr<Command> makePullCommand() { return std::make_unique<PullCommand>(); }

} // namespace tessivor::cli
