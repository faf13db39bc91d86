#include "app/TopicFileTool.hpp"

#include "app/EditorRun.hpp"

#include "app/ProjectFiles.hpp"
#include "mqtt/TopicEditor.hpp"

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {

// The topic editor opened on the file, checked, and for `save` its OK.
FileOutcome runTopicFile(const fs::path& projectDir, bool save) {
    const fs::path file = app::ProjectFiles(projectDir).topics();
    mqtt::TopicEditor editor;
    const LoadResult load = editor.show(file);
    return checkOrResave(editor, load, file, save);
}

} // namespace

ProjectFileTool topicFileTool() {
    return {app::kTopicFileName, [](const fs::path& dir) { return runTopicFile(dir, false); },
            [](const fs::path& dir) { return runTopicFile(dir, true); }};
}

} // namespace tessivor::app
