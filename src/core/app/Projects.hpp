#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::app {

// Message rows of a refused project creation.
inline constexpr int kMsgNameInvalid = 105;
inline constexpr int kMsgNameExists = 106;
inline constexpr int kMsgNameEmpty = 107;
// Names a Windows computer cannot hold as a folder: projects are copied
// between Linux and Windows machines, so they are refused everywhere.
inline constexpr int kMsgNameHidden = 6240;    // begins with "."
inline constexpr int kMsgNameDevice = 6241;    // CON, PRN, AUX, NUL, COM1-9, LPT1-9 (%1 the name)
inline constexpr int kMsgNameCharacter = 6242; // < > : " / \ | ? * (%1 the character)
inline constexpr int kMsgNameControl = 6243;   // a control character
inline constexpr int kMsgNameTrailing = 6244;  // ends with a dot or a blank

// Why a project could not be created: the message row and the text shown.
struct ProjectRefusal {
    int row = 0; // 0: created
    std::string message;
    explicit operator bool() const { return row != 0; }
};

// Why `name` cannot be a project name on every system the projects travel
// to (empty, hidden, a character or device name Windows refuses, a trailing
// dot or blank), or nothing. The file system may still refuse a name this
// accepts (too long, say).
std::optional<ProjectRefusal> projectNameRefusal(std::string_view name);

// Creates the project folder `name` (exactly as typed) inside
// `projectsDir`, with an empty `bin` folder. Returns no refusal on success,
// else the refusal (107 empty name, projectNameRefusal, 106 folder exists,
// 105 a name the file system refuses); nothing is created then.
ProjectRefusal createProject(const std::filesystem::path& projectsDir, const std::string& name);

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
// case), else the first. An empty list selects nothing and chooses no
// name: a name chosen at an earlier showing may name a project that has
// been deleted since.
struct OpenSelection {
    int index; // -1: nothing selected
    std::string Name_Conf;
};
OpenSelection openDialogSelection(const std::vector<std::string>& list, const std::string& activeName);

} // namespace tessivor::app
