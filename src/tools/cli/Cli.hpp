#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessivor::cli {

// Exit codes every command keeps: scripts depend on them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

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

int cmdStrings(const Args& args);
int cmdCheck(const Args& args);
int cmdResave(const Args& args);
int cmdBuild(const Args& args);
int cmdImportEde(const Args& args);
int cmdInspect(const Args& args);
int cmdDiff(const Args& args);
int cmdMqttTest(const Args& args);
int cmdDiscover(const Args& args);

// Prints the usage to stderr and returns kExitUsage.
int usageError(const std::string& why);

} // namespace tessivor::cli
