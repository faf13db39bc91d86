// map PROJECT_DIR [--json]: who writes and who reads each byte of the
// converter's two data areas, from the project's files as saved.
#include "Cli.hpp"

#include "app/ProjectCheck.hpp"
#include "image/DataAreaMap.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* kindWord(image::FindingKind kind) {
    switch (kind) {
    case image::FindingKind::Conflict: return "conflict";
    case image::FindingKind::PastEnd: return "past-end";
    case image::FindingKind::Unwritten: return "unwritten";
    case image::FindingKind::Unread: return "unread";
    }
    return "";
}

json mapJson(const image::DataAreaMap& map) {
    json findings = json::array();
    for (const image::AreaFinding& f : map.findings()) {
        json rows = json::array();
        for (const image::RowRef& r : f.rows) rows.push_back(image::rowName(r));
        findings.push_back({{"class", image::classWord(f.findingClass())},
                            {"kind", kindWord(f.kind)},
                            {"area", image::areaWord(f.area)},
                            {"first_byte", f.firstByte()},
                            {"last_byte", f.lastByte()},
                            {"first_bit", f.firstBit},
                            {"last_bit", f.endBit - 1},
                            {"rows", rows}});
    }
    json areas = json::object();
    for (image::Area a : {image::Area::Input, image::Area::Output}) {
        const image::AreaSummary s = map.summary(a);
        areas[image::areaWord(a)] = {{"written", s.written}, {"read", s.read}, {"conflicts", s.conflicts}};
    }
    return {{"findings", findings}, {"areas", areas}, {"errors", map.hasErrors()}};
}

} // namespace

int cmdMap(const Args& args) {
    bool asJson = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--json")
            asJson = true;
        else if (a.rfind("--", 0) == 0)
            return usageError("map: unknown option \"" + a + "\"");
        else
            positional.push_back(a);
    }
    if (positional.size() != 1) return usageError("map: expected PROJECT_DIR");
    const fs::path dir = positional.front();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::cerr << "error: \"" << dir.string() << "\" is not a project folder\n";
        return kExitFailed;
    }
    const app::ProjectMap project = app::mapProject(dir);
    // A table read only in part would show bytes as free that are not.
    if (!project.loadErrors.empty()) {
        for (const std::string& e : project.loadErrors) std::cerr << "error: " << e << "\n";
        return kExitFailed;
    }
    const image::DataAreaMap& map = project.map;
    if (asJson) {
        std::cout << mapJson(map).dump() << "\n";
    } else {
        for (const image::AreaFinding& f : map.findings()) std::cout << image::findingLine(f) << "\n";
        for (image::Area a : {image::Area::Input, image::Area::Output}) std::cout << image::summaryLine(map, a) << "\n";
    }
    return map.hasErrors() ? kExitFailed : kExitOk;
}

} // namespace tessivor::cli
