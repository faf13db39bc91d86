#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace tessivor::cli {

// Exit codes every command keeps: scripts depend on them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

int cmdStrings(const Args& args);
int cmdCheck(const Args& args);
int cmdResave(const Args& args);
int cmdBuild(const Args& args);
int cmdImportEde(const Args& args);
int cmdInspect(const Args& args);
int cmdDiff(const Args& args);
int cmdMqttTest(const Args& args);
int cmdDeviceDiff(const Args& args);
int cmdPull(const Args& args);
int cmdDiscover(const Args& args);
int cmdMap(const Args& args);
int cmdExport(const Args& args);
int cmdImport(const Args& args);

// Prints the usage to stderr and returns kExitUsage.
int usageError(const std::string& why);

} // namespace tessivor::cli
