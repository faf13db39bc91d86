#include "app/Projects.hpp"

#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"

#include <algorithm>

namespace tessivor::app {

namespace fs = std::filesystem;

int createProject(const fs::path& projectsDir, const std::string& name) {
    if (name.empty()) return kMsgNameEmpty;
    if (!isPlainName(name)) return kMsgNameInvalid;
    const fs::path dir = projectsDir / name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir, ec))) return kMsgNameExists;
    // One level only: the projects folder exists since start-up.
    if (!fs::create_directory(dir, ec) || ec) return kMsgNameInvalid;
    fs::create_directories(ProjectFiles(dir).bin(), ec);
    return 0;
}

std::string projectNameFromInput(std::string_view typed) { return trim(typed); }

std::vector<std::string> Load_Existing_Configuration(const fs::path& projectsDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(projectsDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeEc;
        if (it->is_directory(typeEc)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = toUpperAscii(a), ub = toUpperAscii(b);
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

OpenSelection openDialogSelection(const std::vector<std::string>& list, const std::string& activeName,
                                  const std::string& previousNameConf) {
    if (list.empty()) return {-1, previousNameConf};
    // The exact name first: "Plant A" and "plant a" may both exist, and OK
    // must not open the other one.
    int index = -1;
    if (!activeName.empty()) {
        const auto exact = std::find(list.begin(), list.end(), activeName);
        index = exact != list.end() ? static_cast<int>(exact - list.begin()) : Search_Open_Conf(list, activeName);
    }
    if (index < 0) index = 0;
    return {index, list[static_cast<std::size_t>(index)]};
}

} // namespace tessivor::app
