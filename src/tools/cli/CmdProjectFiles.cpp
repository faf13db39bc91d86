#include "Cli.hpp"

#include <iostream>

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
int runOverFiles(const Args& args, const char* command,
                 std::function<FileOutcome(const ProjectFileTool&, const fs::path&)> run) {
    if (args.size() != 1) return usageError(std::string(command) + ": expected PROJECT_DIR");
    const fs::path projectDir = args[0];
    std::error_code ec;
    if (!fs::is_directory(projectDir, ec)) {
        std::cerr << "error: \"" << projectDir.string() << "\" is not a project folder\n";
        return kExitFailed;
    }
    bool ok = true;
    for (const ProjectFileTool& tool : projectFileTools()) {
        FileOutcome outcome;
        try {
            outcome = run(tool, projectDir);
        } catch (const std::exception& e) {
            outcome = {false, e.what()};
        }
        ok = ok && outcome.ok;
        std::cout << tool.fileName << ": " << outcome.text << "\n";
    }
    return ok ? kExitOk : kExitFailed;
}
} // namespace

int cmdCheck(const Args& args) {
    return runOverFiles(args, "check", [](const ProjectFileTool& t, const fs::path& dir) { return t.check(dir); });
}

int cmdResave(const Args& args) {
    return runOverFiles(args, "resave", [](const ProjectFileTool& t, const fs::path& dir) { return t.resave(dir); });
}

} // namespace tessivor::cli
