#include "TopicFileTool.hpp"

#include "CliDialogs.hpp"

#include "app/ProjectFiles.hpp"
#include "mqtt/TopicEditor.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

// Loads the topic file as the editor's window does and checks it as its OK
// button does; with `save`, OK writes it. A file that cannot be loaded in
// full is reported and left untouched: unlike the window, there is nobody
// here to look at the rows that did load.
FileOutcome runTopicFile(const fs::path& projectDir, bool save) {
    const fs::path file = app::ProjectFiles(projectDir).topics();
    mqtt::TopicEditor editor;
    const LoadResult load = editor.show(file);
    if (load.status == LoadStatus::Missing) return {true, "missing"};
    if (!load) return {false, load.message};
    if (!save) {
        if (const auto refusal = editor.check()) return {false, refusal->text};
        return {true, "OK"};
    }
    CliDialogs quiet;
    const auto ok = editor.ok(file, quiet);
    if (ok.refusal) return {false, ok.refusal->text};
    return {true, "saved"};
}

} // namespace

ProjectFileTool topicFileTool() {
    return {app::kTopicFileName, [](const fs::path& dir) { return runTopicFile(dir, false); },
            [](const fs::path& dir) { return runTopicFile(dir, true); }};
}

} // namespace tessivor::cli
