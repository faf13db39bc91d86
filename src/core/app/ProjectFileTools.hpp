#pragma once
// The three project files checked and re-saved as the editors' OK buttons
// would: what `tessivor-cli check` and `resave` run, and the check the
// update runs before it builds an image for a device.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessivor::app {

// What one project file's check or re-save came to: `ok` false makes the
// command fail; `text` follows "<file name>: " on its output line.
struct FileOutcome {
    bool ok;
    std::string text;
};

// A project file that `check` and `resave` work on, in the order listed.
struct ProjectFileTool {
    const char* fileName;
    std::function<FileOutcome(const std::filesystem::path& projectDir)> check;
    std::function<FileOutcome(const std::filesystem::path& projectDir)> resave;
};
const std::vector<ProjectFileTool>& projectFileTools();

// The check of every project file, in order: its name and its outcome (an
// error while checking is a failed outcome with the error's text).
struct FileCheck {
    std::string fileName;
    FileOutcome outcome;
};
std::vector<FileCheck> checkProjectFiles(const std::filesystem::path& projectDir);
// The same with each editor's OK: every file that passes is saved.
std::vector<FileCheck> resaveProjectFiles(const std::filesystem::path& projectDir);

} // namespace tessivor::app
