// map PROJECT_DIR [--json]: who writes and who reads each byte of the
// converter's two data areas, from the project's files as saved.
#include "Cli.hpp"

#include "app/ProjectCheck.hpp"
#include "image/DataAreaMap.hpp"

#include "JsonOutput.hpp"

#include <filesystem>
#include <iostream>

namespace tessivor::cli {

// Members sorted by name, as map --json always printed them.
using json = nlohmann::json;

namespace {

// Maps a finding kind to the word printed in the JSON "kind" field; a value outside the four named
// kinds yields an empty word.
const char* kindWord(image::FindingKind kind) {
    switch (kind) {
    case image::FindingKind::Conflict: return "conflict";
    case image::FindingKind::PastEnd: return "past-end";
    case image::FindingKind::Unwritten: return "unwritten";
    case image::FindingKind::Unread: return "unread";
    }
    return "";
}

// Builds the single object printed by --json: findings in the order map.findings() gives them, a
// per-area summary and the map's error flag. endBit is one past the last bit, so a finding with
// firstBit 3 and endBit 8 prints first_bit 3 and last_bit 7.
json mapJson(const image::DataAreaMap& map) {
    json findings = json::array();
    for (const image::AreaFinding& f : map.findings()) {
        json rows = json::array();
        // Row names pass through validUtf8 so the JSON holds only valid UTF-8 text.
        for (const image::RowRef& r : f.rows) rows.push_back(tools::validUtf8(image::rowName(r)));
        findings.push_back({{"class", image::classWord(f.findingClass())},
                            {"kind", kindWord(f.kind)},
                            {"area", image::areaWord(f.area)},
                            {"first_byte", f.firstByte()},
                            {"last_byte", f.lastByte()},
                            {"first_bit", f.firstBit},
                            {"last_bit", f.endBit - 1},
                            {"rows", rows}});
    }
    // Both areas are always present, with zero counts when nothing touches them, so a reader need
    // not test for a missing key.
    json areas = json::object();
    for (image::Area a : {image::Area::Input, image::Area::Output}) {
        const image::AreaSummary s = map.summary(a);
        areas[image::areaWord(a)] = {{"written", s.written}, {"read", s.read}, {"conflicts", s.conflicts}};
    }
    return {{"findings", findings}, {"areas", areas}, {"errors", map.hasErrors()}};
}

// Loads the saved project once, prints every finding and then one summary per area, either as text
// lines or as one JSON object.
class MapCommand : public ProjectCommand {
public:
    MapCommand()
        : ProjectCommand("map", "Show who writes and who reads each byte of the two data areas.",
                         "  map PROJECT_DIR [--json]\n"
                         "      Who writes and who reads each byte of the converter's two data areas, from the\n"
                         "      project's files as saved: one line per conflict, value past the end, byte written\n"
                         "      but never read or read but never written, then a summary line per area. Fails\n"
                         "      (exit 1) on conflicts and values past the end. --json prints one JSON object.\n") {
        parser_.add_flag("--json", asJson_, "Print one JSON object");
        unexpectedWord = "unknown option";
    }

private:
    int run() override {
        const app::ProjectMap project = app::mapProject(projectDir);
        // A table read only in part would show bytes as free that are not.
        if (!project.loadErrors.empty()) {
            for (const std::string& e : project.loadErrors) std::cerr << "error: " << e << "\n";
            return kExitFailed;
        }
        const image::DataAreaMap& map = project.map;
        // The text and JSON forms come from the same map, so they list the same findings and lead
        // to the same exit code.
        if (asJson_) {
            std::cout << tools::compactJson(mapJson(map)) << "\n";
        } else {
            for (const image::AreaFinding& f : map.findings()) std::cout << image::findingLine(f) << "\n";
            for (image::Area a : {image::Area::Input, image::Area::Output})
                std::cout << image::summaryLine(map, a) << "\n";
        }
        // The exit code follows hasErrors alone, whichever form was printed; printing findings
        // does not by itself make the command fail.
        return map.hasErrors() ? kExitFailed : kExitOk;
    }

    bool asJson_ = false;
};

} // namespace

std::unique_ptr<Command> makeMapCommand() { return std::make_unique<MapCommand>(); }

} // namespace tessivor::cli
