#pragma once
// The four tables of a project by the names the command line gives them:
// "publish" and "subscribe" (MQTT_Set_Topic.xml, the topic editor),
// "read" and "write" (BACnet_Master_Access.xml, the access editor). Each
// is opened through its editor, as its window opens it, so that an export
// shows what the window shows and an import is saved by the editor's OK.
#include "common/Result.hpp"
#include "grid/TableEditor.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::app {

// "publish", "subscribe", "read", "write".
const std::vector<std::string>& projectTableNames();

struct OpenedTable {
    std::unique_ptr<grid::TableEditor> editor;
    int table = 0;               // the table's index in the editor
    std::filesystem::path file;  // the file the editor's OK writes
    const char* fileName = "";   // its name
    LoadResult load;             // what opening gave
};

// Opens the editor of the project file that holds table `name`; nothing
// for a name that is not one of projectTableNames(). The access editor's
// master-type messages go to `dialogs`.
std::optional<OpenedTable> openProjectTable(const std::filesystem::path& projectDir, std::string_view name,
                                            Dialogs& dialogs);

} // namespace tessivor::app
