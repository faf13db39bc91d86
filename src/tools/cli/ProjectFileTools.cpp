#include "Cli.hpp"

namespace tessivor::cli {

ProjectFileTool bacnetAccessFileTool();

// The project files `check` and `resave` go through, in this order.
const std::vector<ProjectFileTool>& projectFileTools() {
    static const std::vector<ProjectFileTool> tools = {
        bacnetAccessFileTool(), // third: BACnet_Master_Access.xml
    };
    return tools;
}

} // namespace tessivor::cli
