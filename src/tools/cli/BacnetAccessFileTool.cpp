// check / resave of BACnet_Master_Access.xml: the access editor opened,
// checked and, for resave, confirmed with OK.
#include "Cli.hpp"
#include "CliDialogs.hpp"
#include "EditorRun.hpp"

#include "app/ProjectFiles.hpp"
#include "bacnet/AccessEditor.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
FileOutcome runAccessFile(const fs::path& projectDir, bool save) {
    const app::ProjectFiles files(projectDir);
    bacnet::AccessEditor editor;
    CliDialogs quiet; // the master type's messages are the build's business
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

} // namespace tessivor::cli
