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
class TopicEditor {
public:
    TopicTables tables;
    // Which table the row in Row_Clipboard came from; Paste Row refuses in
    // the other table.
    bool Do_Copy_Pub = false;
    bool Do_Copy_Sub = false;

    // Opening the window: reloads both tables from `file` and clears the
    // copy flags. After an Incomplete load the next save keeps the
    // original file first (see ok()).
    TopicLoad show(const std::filesystem::path& file);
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

    struct OkResult {
        bool saved = false;                        // the window closes
        std::optional<TopicRefusal> refusal;        // shown as an error box
        std::optional<std::filesystem::path> backup; // original kept there
    };
    // OK: runs Controllo_dati; on a refusal shows its text in an error box
    // and saves nothing; otherwise writes `file`. Throws tessivor::Error
    // when the file cannot be written.
    OkResult ok(const std::filesystem::path& file, Dialogs& dialogs);

private:
    bool keepOriginal_ = false;
};

// The text of the Delete Row question for `row`.
std::string deleteRowQuestion(int row);

} // namespace tessivor::mqtt
