#include "grid/TableEditor.hpp"

#include "common/Dialogs.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::grid {

int TableEditor::tableOf(const Refusal& refusal) const {
    for (int t = 0; t < tableCount(); ++t)
        if (refusal.table == tableElement(t)) return t;
    return 0;
}

bool TableEditor::deleteRow(int t, int row, Dialogs& dialogs) {
    TextGrid& g = table(t);
    if (!isDataRow(g, row)) return false;
    if (!dialogs.askYesNo(lang::Msg(deleteQuestionRow()) + std::to_string(row))) return false;
    Grid_Delete_Row(g, row);
    // The emptied last row is a new row like any other.
    if (ticksNewRows()) g.set(g.rowCount() - 1, 1, "Y");
    return true;
}

bool TableEditor::insertRow(int t, int row, Dialogs& dialogs) {
    TextGrid& g = table(t);
    if (!isDataRow(g, row)) return false;
    if (Grid_Insert_Row(g, row, ticksNewRows())) return true;
    dialogs.error(lang::Msg(kMsgTableFull));
    return false;
}

void TableEditor::copyRow(int t, int row) {
    if (Grid_Copy_Row(table(t), row)) copiedFrom_ = t;
}

PasteResult TableEditor::pasteRow(int t, int row, Dialogs& dialogs) {
    return Grid_Paste_Row(table(t), row, copiedFrom(t), dialogs);
}

std::optional<RowGap> TableEditor::gap(int t) const {
    return findRowGap(table(t), [this, t](int row) { return rowInUse(t, row); });
}

std::optional<Refusal> TableEditor::gapRefusal() const {
    for (int t = 0; t < tableCount(); ++t)
        if (auto refusal = gapRefusal(t)) return refusal;
    return std::nullopt;
}

std::optional<Refusal> TableEditor::gapRefusal(int t) const {
    const std::optional<RowGap> g = gap(t);
    if (!g) return std::nullopt;
    const Column& key = table(t).column(keyColumn(t));
    const std::string keyName = key.headerRow >= 0 ? lang::Msg(key.headerRow) : key.key;
    Refusal refusal;
    refusal.messageRow = kMsgGapRefused;
    refusal.table = tableElement(t);
    refusal.row = g->row;
    refusal.field = key.key;
    refusal.text = lang::say(kMsgGapRefused, {std::to_string(g->row), lang::Msg(tableCaptionRow(t)), keyName,
                                              std::to_string(g->usedBelow)});
    return refusal;
}

int TableEditor::removeEmptyRows(int t) {
    return removeBlankRows(
        table(t), [this, t](int row) { return rowInUse(t, row); }, ticksNewRows());
}

Problems TableEditor::problems() const {
    // Past a gap the editor's own checks would look at rows a save drops.
    if (auto refusal = gapRefusal()) return {Problem::error(std::move(*refusal))};
    return tableProblems();
}

std::optional<Refusal> TableEditor::beforeCheck(Dialogs& dialogs) {
    for (int t = 0; t < tableCount(); ++t) {
        const std::optional<RowGap> g = gap(t);
        // With nothing to remove (the row holds values but no key) the
        // check refuses with the plain error, and the user mends the row.
        if (!g || g->blankRows == 0) continue;
        const Refusal refusal = *gapRefusal(t);
        dialogs.bringIntoView(refusal);
        if (!dialogs.askYesNo(refusal.text + "\n\n" + lang::Msg(kMsgGapRemoveRows))) return refusal;
        removeEmptyRows(t);
    }
    return std::nullopt;
}

bool TableEditor::isModified() const {
    if (static_cast<int>(unchanged_.size()) != tableCount()) return true;
    for (int t = 0; t < tableCount(); ++t)
        if (table(t).cells() != unchanged_[static_cast<std::size_t>(t)]) return true;
    return false;
}

void TableEditor::markUnchanged() {
    unchanged_.clear();
    for (int t = 0; t < tableCount(); ++t) unchanged_.push_back(table(t).cells());
}

} // namespace tessivor::grid
