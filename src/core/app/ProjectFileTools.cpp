/*
 * Runs every project file tool's check or resave in the list's order and collects one FileCheck
 * per file. An exception from a tool becomes that file's failed outcome, and the remaining files
 * are still handled.
 */
#include "app/ProjectFileTools.hpp"
#include "app/ParGenTool.hpp"
#include "app/TopicFileTool.hpp"

#include "app/ProjectFiles.hpp"

namespace tessivor::app {

ProjectFileTool bacnetAccessFileTool();

// The project files `check` and `resave` go through, in this order.
const std::vector<ProjectFileTool>& projectFileTools() {
    // Built once on first call; the order ParGen, topics, access is the order of the output.
    static const std::vector<ProjectFileTool> tools = {
        {app::kParGenFileName, checkParGen, resaveParGen},
        topicFileTool(),
        bacnetAccessFileTool(),
    };
    return tools;
}

namespace {
std::vector<FileCheck> runOverFiles(const std::filesystem::path& projectDir, bool save) {
    std::vector<FileCheck> out;
    for (const ProjectFileTool& tool : projectFileTools()) {
        // The outcome starts as failed with no text and is always replaced below.
        FileCheck c{tool.fileName, {false, {}}};
        try {
            c.outcome = save ? tool.resave(projectDir) : tool.check(projectDir);
        } catch (const std::exception& e) {
            // The loop goes on, so one file's error never hides the other files' results.
            c.outcome = {false, e.what()};
        }
        out.push_back(std::move(c));
    }
    return out;
}
} // namespace

std::vector<FileCheck> checkProjectFiles(const std::filesystem::path& projectDir) {
    return runOverFiles(projectDir, false);
}

std::vector<FileCheck> resaveProjectFiles(const std::filesystem::path& projectDir) {
    return runOverFiles(projectDir, true);
}

} // namespace tessivor::app
