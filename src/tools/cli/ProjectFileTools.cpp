#include "Cli.hpp"
#include "ParGenTool.hpp"
#include "TopicFileTool.hpp"

#include "app/ProjectFiles.hpp"

namespace tessivor::cli {

ProjectFileTool bacnetAccessFileTool();

// The project files `check` and `resave` go through, in this order.
const std::vector<ProjectFileTool>& projectFileTools() {
    static const std::vector<ProjectFileTool> tools = {
        {app::kParGenFileName, checkParGen, resaveParGen},
        topicFileTool(),
        bacnetAccessFileTool(),
    };
    return tools;
}

} // namespace tessivor::cli
