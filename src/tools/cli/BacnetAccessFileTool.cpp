// check / resave of BACnet_Master_Access.xml: the access editor opened,
// checked and, for resave, confirmed with OK.
#include "Cli.hpp"
#include "CliDialogs.hpp"

#include "app/ProjectFiles.hpp"
#include "bacnet/AccessEditor.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {
// A file that cannot be loaded in full is reported and left untouched.
FileOutcome runAccessFile(const fs::path& projectDir, bool save) {
    const app::ProjectFiles files(projectDir);
    bacnet::AccessEditor editor;
    CliDialogs quiet; // the master type's messages are the build's business
    const LoadResult load = editor.show(files.access(), files.parGen(), quiet);
    if (load.status == LoadStatus::Missing) return {true, "missing"};
    if (!load) return {false, load.message};
    if (!save) {
        if (const auto refusal = editor.check()) return {false, refusal->text};
        return {true, "OK"};
    }
    const auto ok = editor.ok(files.access(), quiet);
    if (ok.refusal) return {false, ok.refusal->text};
    return {true, "saved"};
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
