/*
 * Validates project names, creates project folders, lists the existing ones, and chooses what the
 * open dialog preselects. projectNameRefusal applies its rules in a fixed order, so the first rule
 * broken gives the message. createProject adds the plain-name and existence checks before making
 * the folder. The list is sorted without regard to letter case, and the selection prefers the
 * active project's exact name over a case-blind match.
 */
#include "app/Projects.hpp"

#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {
ProjectRefusal refusal(int row, std::initializer_list<std::string_view> args = {}) {
    return {row, lang::say(row, args)};
}

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any letter case.
bool isWindowsDeviceName(std::string_view base) {
    // The base is trimmed, so "con .txt" gives the base "con ", which becomes "CON" and is a
    // device name.
    const std::string upper = toUpperAscii(trimView(base));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (upper == device) return true;
    // Only four characters with a digit 1 to 9 qualify: "COM1" and "lpt9" match, while "COM0" and
    // "COM10" do not.
    return upper.size() == 4 && (startsWith(upper, "COM") || startsWith(upper, "LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}
} // namespace

std::optional<ProjectRefusal> projectNameRefusal(std::string_view name) {
    if (name.empty()) return refusal(kMsgNameEmpty);
    // A folder whose name begins with "." is hidden: never listed.
    if (name.front() == '.') return refusal(kMsgNameHidden);
    // Control characters are tested before the forbidden characters, so a name holding both gets
    // the control-character message.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return refusal(kMsgNameControl);
    for (const char c : name)
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            return refusal(kMsgNameCharacter, {std::string(1, c)});
    if (name.back() == '.' || name.back() == ' ') return refusal(kMsgNameTrailing);
    // A device name stays one with an extension ("con.txt", "COM1.plant").
    const std::string_view base = name.substr(0, name.find('.'));
    if (isWindowsDeviceName(base)) return refusal(kMsgNameDevice, {name});
    return std::nullopt;
}

ProjectRefusal createProject(const fs::path& projectsDir, const std::string& name) {
    if (auto refused = projectNameRefusal(name)) return *refused;
    if (!isPlainName(name)) return refusal(kMsgNameInvalid);
    const fs::path dir = projectsDir / name;
    std::error_code ec;
    // symlink_status makes a link count as existing even when it points nowhere.
    if (fs::exists(fs::symlink_status(dir, ec))) return refusal(kMsgNameExists);
    // One level only: the projects folder exists since start-up.
    if (!fs::create_directory(dir, ec) || ec) return refusal(kMsgNameInvalid);
    fs::create_directories(ProjectFiles(dir).bin(), ec);
    return {};
}

std::string projectNameFromInput(std::string_view typed) { return trim(typed); }

std::vector<std::string> Load_Existing_Configuration(const fs::path& projectsDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Listing ends at the first iteration error, and the names found up to then are returned
    // sorted.
    for (fs::directory_iterator it(projectsDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeEc;
        // An entry whose type cannot be read is left out.
        if (it->is_directory(typeEc)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = toUpperAscii(a), ub = toUpperAscii(b);
        // Names equal apart from letter case keep a fixed order through the plain comparison:
        // "Plant A" comes before "plant a".
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

int Search_Open_Conf(const std::vector<std::string>& list, const std::string& name) {
    const std::string wanted = toUpperAscii(name);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (toUpperAscii(list[i]) == wanted) return static_cast<int>(i);
    return -1;
}

OpenSelection openDialogSelection(const std::vector<std::string>& list, const std::string& activeName) {
    if (list.empty()) return {-1, {}};
    // The exact name first: "Plant A" and "plant a" may both exist, and OK
    // must not open the other one.
    int index = -1;
    if (!activeName.empty()) {
        const auto exact = std::find(list.begin(), list.end(), activeName);
        index = exact != list.end() ? static_cast<int>(exact - list.begin()) : Search_Open_Conf(list, activeName);
    }
    // An active name that is empty or not listed selects the first project.
    if (index < 0) index = 0;
    return {index, list[static_cast<std::size_t>(index)]};
}

} // namespace tessivor::app
