#include "mqtt/TopicEditor.hpp"

#include "common/Dialogs.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::mqtt {

namespace fs = std::filesystem;

namespace {
constexpr int kMsgDeleteRow = 723;
}

std::string deleteRowQuestion(int row) { return lang::Msg(kMsgDeleteRow) + std::to_string(row); }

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

Problems TopicEditor::problems() const {
    Problems all = storableProblems(tables);
    for (Problem& p : topicProblems(tables)) all.push_back(std::move(p));
    return all;
}

std::optional<Refusal> TopicEditor::check() const { return firstError(problems()); }

LoadResult TopicEditor::show(const fs::path& file) {
    LoadResult load = loadTopicFile(file, tables);
    keepOriginal_ = load.status == LoadStatus::Incomplete;
    Do_Copy_Pub = false;
    Do_Copy_Sub = false;
    return load;
}

bool TopicEditor::deleteRow(TopicTable table, int row, Dialogs& dialogs) {
    grid::TextGrid& g = tables.table(table);
    if (!grid::isDataRow(g, row)) return false;
    if (!dialogs.askYesNo(deleteRowQuestion(row))) return false;
    grid::Grid_Delete_Row(g, row);
    return true;
}

void TopicEditor::insertRow(TopicTable table, int row) { grid::Grid_Insert_Row(tables.table(table), row, false); }

void TopicEditor::copyRow(TopicTable table, int row) {
    if (!grid::Grid_Copy_Row(tables.table(table), row)) return;
    Do_Copy_Pub = table == TopicTable::Publish;
    Do_Copy_Sub = table == TopicTable::Subscribe;
}

grid::PasteResult TopicEditor::pasteRow(TopicTable table, int row, Dialogs& dialogs) {
    const bool copiedHere = table == TopicTable::Publish ? Do_Copy_Pub : Do_Copy_Sub;
    return grid::Grid_Paste_Row(tables.table(table), row, copiedHere, dialogs);
}

TopicEditor::OkResult TopicEditor::ok(const fs::path& file, Dialogs& dialogs) {
    OkResult result;
    result.refusal = lang::refuseOrConfirm(problems(), dialogs);
    if (result.refusal) return result;
    result.backup = saveTopicFile(file, tables, keepOriginal_);
    // The original is kept; the file now holds what the user saw.
    keepOriginal_ = false;
    result.saved = true;
    return result;
}

} // namespace tessivor::mqtt
