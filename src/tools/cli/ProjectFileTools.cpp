#include "Cli.hpp"

namespace tessivor::cli {

// The project files `check` and `resave` go through, in this order.
const std::vector<ProjectFileTool>& projectFileTools() {
    static const std::vector<ProjectFileTool> tools = {
    };
    return tools;
}

} // namespace tessivor::cli
