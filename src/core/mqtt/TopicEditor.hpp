#pragma once
#include "grid/GridOps.hpp"
#include "mqtt/TopicChecks.hpp"
#include "mqtt/TopicFile.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivor {
class Dialogs;
}

namespace tessivor::mqtt {

// The topic editor's state and the decisions of its buttons, without the
// window: the window shows `tables`, passes the selected row and the table
// of the active page, and puts the questions and messages through Dialogs.
// Cancel needs nothing from here: only ok() writes. The command line's
// check and resave of MQTT_Set_Topic.xml go through the same class.
class TopicEditor {
public:
    TopicTables tables;
    // Which table the row in Row_Clipboard came from; Paste Row refuses in
    // the other table.
    bool Do_Copy_Pub = false;
    bool Do_Copy_Sub = false;

    // Opening the window: reloads both tables from `file` (see
    // loadTopicFile) and clears the copy flags. After an Incomplete load
    // the next save keeps the original file first (see ok()).
    LoadResult show(const std::filesystem::path& file);
    // Whether the last load stopped at an error and no save has happened
    // since.
    bool loadIncomplete() const { return keepOriginal_; }

    // Delete Row: asks "Are you sure to delete the Row number " + row; on
    // Yes deletes the row. Returns whether it was deleted.
    bool deleteRow(TopicTable table, int row, Dialogs& dialogs);
    // Insert Row: an empty row at `row` (nothing ticked).
    void insertRow(TopicTable table, int row);
    // Copy Row: every column of the row, carried fields included, into
    // Row_Clipboard; remembers the table it came from.
    void copyRow(TopicTable table, int row);
    // Paste Row: Row_Clipboard into the row, only when it was copied from
    // this same table (message 1102 otherwise).
    grid::PasteResult pasteRow(TopicTable table, int row, Dialogs& dialogs);

    // Everything OK checks, in order: the saved cells a project file cannot
    // hold, then topicProblems (the rules of Controllo_dati, what the image
    // would carry otherwise, the warnings).
    Problems problems() const;
    // What OK refuses: the first error of problems().
    std::optional<Refusal> check() const;

    using OkResult = tessivor::OkResult;
    // OK: the first error of problems() is shown in an error box and
    // nothing is saved; warnings are put to the user ("Save anyway?") and a
    // No saves nothing either. Otherwise writes `file` (after an Incomplete
    // load the original is kept as MQTT_Set_Topic.xml.bak first). Throws
    // tessivor::Error when a file cannot be read or written; nothing is
    // written then.
    OkResult ok(const std::filesystem::path& file, Dialogs& dialogs);

private:
    bool keepOriginal_ = false;
};

// The text of the Delete Row question for `row`.
std::string deleteRowQuestion(int row);

// The first saved cell (rows of the leading run with a Topic, every
// attribute written) that a project file cannot hold, or nothing.
std::optional<Refusal> checkStorable(const TopicTables& tables);
// Every such cell.
Problems storableProblems(const TopicTables& tables);

} // namespace tessivor::mqtt
