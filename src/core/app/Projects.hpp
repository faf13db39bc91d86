#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::app {

// Message rows of a refused project creation.
inline constexpr int kMsgNameInvalid = 105;
inline constexpr int kMsgNameExists = 106;
inline constexpr int kMsgNameEmpty = 107;

// Creates the project folder `name` (exactly as typed) inside
// `projectsDir`, with an empty `bin` folder. Returns 0 on success, else the
// message row of the refusal (107 empty name, 106 folder exists, 105 a name
// the file system or the one-folder rule refuses); nothing is created then.
int createProject(const std::filesystem::path& projectsDir, const std::string& name);

// The project name typed into the new-project dialog, without leading and
// trailing blanks: " Plant" would make a folder that looks like "Plant" in
// the list.
std::string projectNameFromInput(std::string_view typed);

// Names of the project folders, sorted without regard to letter case;
// hidden folders (names beginning with ".") are left out.
std::vector<std::string> Load_Existing_Configuration(const std::filesystem::path& projectsDir);

// Position of `name` in `list` comparing upper-cased texts, or -1.
int Search_Open_Conf(const std::vector<std::string>& list, const std::string& name);

// Which project the open dialog preselects: the active one when it is
// listed (its exact name first, else a match without regard to letter
// case), else the first; `Name_Conf` keeps its previous value when the
// list is empty.
struct OpenSelection {
    int index; // -1: nothing selected
    std::string Name_Conf;
};
OpenSelection openDialogSelection(const std::vector<std::string>& list, const std::string& activeName,
                                  const std::string& previousNameConf);

} // namespace tessivor::app
