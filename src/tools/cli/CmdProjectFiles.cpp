#include "Cli.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
bool isProjectFolder(const fs::path& projectDir) {
    std::error_code ec;
    if (fs::is_directory(projectDir, ec)) return true;
    std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
    return false;
}

int printOutcomes(const std::vector<app::FileCheck>& outcomes) {
    bool ok = true;
    for (const app::FileCheck& c : outcomes) {
        ok = ok && c.outcome.ok;
        std::cout << c.fileName << ": " << c.outcome.text << "\n";
    }
    return ok ? kExitOk : kExitFailed;
}
} // namespace

// The check the update runs before it builds an image for a device.
int cmdCheck(const Args& args) {
    if (args.size() != 1) return usageError("check: expected PROJECT_DIR");
    if (!isProjectFolder(args[0])) return kExitFailed;
    return printOutcomes(app::checkProjectFiles(args[0]));
}

int cmdResave(const Args& args) {
    if (args.size() != 1) return usageError("resave: expected PROJECT_DIR");
    if (!isProjectFolder(args[0])) return kExitFailed;
    return printOutcomes(app::resaveProjectFiles(args[0]));
}

} // namespace tessivor::cli
