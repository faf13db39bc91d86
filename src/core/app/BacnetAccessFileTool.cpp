// check / resave of BACnet_Master_Access.xml: the access editor opened,
// checked and, for resave, confirmed with OK.
#include "app/EditorRun.hpp"
#include "app/ProjectFileTools.hpp"

#include "app/ProjectFiles.hpp"
#include "bacnet/AccessEditor.hpp"

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {
FileOutcome runAccessFile(const fs::path& projectDir, bool save) {
    const app::ProjectFiles files(projectDir);
    bacnet::AccessEditor editor;
    QuietDialogs quiet; // the master type's messages are the build's business
    const LoadResult load = editor.show(files.access(), files.parGen(), quiet);
    return checkOrResave(editor, load, files.access(), save);
}
} // namespace

ProjectFileTool bacnetAccessFileTool() {
    return {
        app::kAccessFileName,
        [](const fs::path& dir) { return runAccessFile(dir, false); },
        [](const fs::path& dir) { return runAccessFile(dir, true); },
    };
}

} // namespace tessivor::app
