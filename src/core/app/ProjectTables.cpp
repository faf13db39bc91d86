/*
 * Opens the editor behind one of the four named tables and hands it back with the table's index,
 * the file the editor saves to, and the load result. The load result is returned without being
 * judged, so the caller decides what a missing or failed load means. An unknown name gives
 * nothing, and no editor is created for it.
 */
#include "app/ProjectTables.hpp"

#include "common/ProjectFiles.hpp"
#include "bacnet/AccessEditor.hpp"
#include "mqtt/TopicEditor.hpp"

namespace tessivor::app {

const std::vector<std::string>& projectTableNames() {
    static const std::vector<std::string> names = {"publish", "subscribe", "read", "write"};
    return names;
}

std::optional<OpenedTable> openProjectTable(const std::filesystem::path& projectDir, std::string_view name,
                                            Dialogs& dialogs) {
    const ProjectFiles files(projectDir);
    OpenedTable opened;
    if (name == "publish" || name == "subscribe") {
        auto editor = std::make_unique<mqtt::TopicEditor>();
        opened.load = editor->show(files.topics());
        // Publish is table 0 and subscribe is table 1 of the topic editor; read and write map the
        // same way below.
        opened.table = name == "publish" ? 0 : 1;
        opened.file = files.topics();
        opened.fileName = kTopicFileName;
        opened.editor = std::move(editor);
        return opened;
    }
    if (name == "read" || name == "write") {
        auto editor = std::make_unique<bacnet::AccessEditor>();
        // The access editor also reads ParGen.xml, and any message it shows while loading goes to
        // the caller's `dialogs`.
        opened.load = editor->show(files.access(), files.parGen(), dialogs);
        opened.table = name == "read" ? 0 : 1;
        opened.file = files.access();
        opened.fileName = kAccessFileName;
        opened.editor = std::move(editor);
        return opened;
    }
    return std::nullopt;
}

} // namespace tessivor::app
