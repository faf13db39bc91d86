#pragma once
#include "grid/TableEditor.hpp"
#include "mqtt/TopicChecks.hpp"
#include "mqtt/TopicFile.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::mqtt {

// The topic editor's state and the decisions of its buttons, without the
// window: the window shows `tables`, passes the selected row and the table
// of the active page (table index 0 publish, 1 subscribe), and puts the
// questions and messages through Dialogs. The row buttons, the OK flow and
// the tracking of changes are those of every table editor
// (grid::TableEditor). The command line's check and resave of
// MQTT_Set_Topic.xml go through the same class.
class TopicEditor : public grid::TableEditor {
public:
    TopicTables tables;

    // Opening the window: reloads both tables from `file` (see
    // loadTopicFile) and forgets the copied row. After an Incomplete load
    // the next save keeps the original file first.
    LoadResult show(const std::filesystem::path& file);

    int tableCount() const override { return 2; }
    grid::TextGrid& table(int t) override { return tables.table(topicTable(t)); }
    const grid::TextGrid& table(int t) const override { return tables.table(topicTable(t)); }
    const char* tableElement(int t) const override { return mqtt::tableElement(topicTable(t)); }
    int tableCaptionRow(int t) const override;
    bool rowInUse(int t, int row) const override;
    int keyColumn(int t) const override;
    std::vector<int> fileColumns(int t) const override;
    std::string absentCellText(int t, int col) const override;
    bool ticksNewRows() const override { return false; }
    bool isModified() const override;
    int positionColumn(int t) const override { return table(t).columnOf(attr::Position); }
    int sizeColumn(int t) const override { return table(t).columnOf(attr::Dimension); }
    int areaSize() const override { return Byte_IN; }
    std::vector<int> patternColumns(int t) const override {
        return {table(t).columnOf(attr::Topic), table(t).columnOf(attr::Mnemonic)};
    }

    // The row buttons by table.
    bool deleteRow(TopicTable t, int row, Dialogs& dialogs) { return TableEditor::deleteRow(index(t), row, dialogs); }
    bool insertRow(TopicTable t, int row, Dialogs& dialogs) { return TableEditor::insertRow(index(t), row, dialogs); }
    void copyRow(TopicTable t, int row) { TableEditor::copyRow(index(t), row); }
    grid::PasteResult pasteRow(TopicTable t, int row, Dialogs& dialogs) {
        return TableEditor::pasteRow(index(t), row, dialogs);
    }
    using TableEditor::copyRow;
    using TableEditor::deleteRow;
    using TableEditor::insertRow;
    using TableEditor::pasteRow;

    static int index(TopicTable t) { return t == TopicTable::Publish ? 0 : 1; }
    static TopicTable topicTable(int t) { return t == 1 ? TopicTable::Subscribe : TopicTable::Publish; }

protected:
    int deleteQuestionRow() const override;
    // Everything OK checks, in order: the saved cells a project file cannot
    // hold, then topicProblems (the rules of Controllo_dati, what the image
    // would carry otherwise, the warnings).
    Problems tableProblems() const override;
    void write(const std::filesystem::path& file) override;
    void markUnchanged() override;
    int backupMessageRow() const override;

private:
    bool unchangedCrLf_ = false;
};

// The text of the Delete Row question for `row`.
std::string deleteRowQuestion(int row);

// The first saved cell (rows of the leading run with a Topic, every
// attribute written) that a project file cannot hold, or nothing.
std::optional<Refusal> checkStorable(const TopicTables& tables);
// Every such cell.
Problems storableProblems(const TopicTables& tables);

} // namespace tessivor::mqtt
