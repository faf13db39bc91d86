/*
 * Supplies the topic-specific answers the generic table editor asks for: which index means publish
 * or subscribe, the key column, the file columns in their written order, the text of an absent
 * cell, and the message rows for captions and questions. Opening reloads both tables from the
 * file. OK gathers the storability problems, then topicProblems. markUnchanged records the Allow
 * CR and LF option alongside the rows, so isModified also notices a change to that box alone.
 */
#include "mqtt/TopicEditor.hpp"

#include "common/Dialogs.hpp"
#include "common/Text.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::mqtt {

namespace fs = std::filesystem;

namespace {
constexpr int kMsgDeleteRow = 723;
// Captions of the publish and subscribe pages.
constexpr int kMsgPublishPage = 733;
constexpr int kMsgSubscribePage = 734;
// The text shown after a save that kept the original file as .bak.
constexpr int kMsgBackupKept = 790;
} // namespace

std::string deleteRowQuestion(int row) { return lang::Msg(kMsgDeleteRow) + std::to_string(row); }

// Only the leading rows with a Topic (topicCount) are written, so only those rows are tested, each
// across every attribute the file stores.
Problems storableProblems(const TopicTables& tables) {
    Problems problems;
    for (TopicTable table : {TopicTable::Publish, TopicTable::Subscribe}) {
        const grid::TextGrid& g = tables.table(table);
        const int count = topicCount(g);
        for (int row = 1; row <= count; ++row)
            for (const char* name : fileAttributeOrder(table))
                if (auto refusal = refuseUnstorableText(g.at(row, name), tableElement(table), row, name))
                    problems.push_back(Problem::error(std::move(*refusal)));
    }
    return problems;
}

std::optional<Refusal> checkStorable(const TopicTables& tables) { return firstError(storableProblems(tables)); }

LoadResult TopicEditor::show(const fs::path& file) {
    LoadResult load = loadTopicFile(file, tables);
    // The copy is forgotten after the load, so a row copied from the previous project cannot be
    // pasted into this one.
    forgetCopy();
    opened(load.status == LoadStatus::Incomplete);
    return load;
}

int TopicEditor::tableCaptionRow(int t) const { return t == 1 ? kMsgSubscribePage : kMsgPublishPage; }

bool TopicEditor::rowInUse(int t, int row) const { return !trimView(table(t).at(row, attr::Topic)).empty(); }

int TopicEditor::keyColumn(int t) const { return table(t).columnOf(attr::Topic); }

std::vector<int> TopicEditor::fileColumns(int t) const {
    std::vector<int> columns;
    for (const char* name : fileAttributeOrder(topicTable(t))) columns.push_back(table(t).columnOf(name));
    return columns;
}

std::string TopicEditor::absentCellText(int t, int col) const {
    return absentAttributeText(topicTable(t), table(t).column(col).key);
}

// The option is not a grid cell, so the base class's change tracking alone would miss it.
bool TopicEditor::isModified() const { return TableEditor::isModified() || tables.allowCrLf != unchangedCrLf_; }

int TopicEditor::deleteQuestionRow() const { return kMsgDeleteRow; }

Problems TopicEditor::tableProblems() const {
    Problems all = storableProblems(tables);
    for (Problem& p : topicProblems(tables)) all.push_back(std::move(p));
    return all;
}

void TopicEditor::write(const fs::path& file) { saveTopicFile(file, tables, false); }

void TopicEditor::markUnchanged() {
    TableEditor::markUnchanged();
    unchangedCrLf_ = tables.allowCrLf;
}

int TopicEditor::backupMessageRow() const { return kMsgBackupKept; }

} // namespace tessivor::mqtt
