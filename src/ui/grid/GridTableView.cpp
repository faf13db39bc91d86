/*
 * A QTableView over a GridTableModel that maps grid rows to model rows (grid row = model row + 1).
 * It builds a delegate per grid column in applyColumns and hides or shows rows for the text
 * filter. It also replaces Qt's delayed click editing with its own timer. mousePressEvent notes
 * whether the press hit the already selected current cell; mouseReleaseEvent then starts
 * clickEdit_ for one double-click interval, and timerEvent opens the editor. Keys, double-clicks
 * and a change of current cell stop that timer first, so no late editor takes keys. Optional
 * behaviour comes from std::function members that count as off while unset.
 */
#include "grid/GridTableView.hpp"

#include "common/MessageService.hpp"
#include "grid/GridDelegates.hpp"
#include "grid/GridOps.hpp"
#include "grid/GridSearch.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringListModel>

namespace tessivor::ui {

using grid::ColumnKind;

namespace {

// Starting widths in pixels per column kind; Text leaves the switch and shares the 100 that any
// other value gets.
int defaultWidth(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::RowNumber: return 44;
    case ColumnKind::CheckBox: return 60;
    case ColumnKind::DropDown: return 76;
    case ColumnKind::EditableDropDown: return 120;
    case ColumnKind::Text: break;
    }
    return 100;
}

} // namespace

GridTableView::GridTableView(QWidget* parent) : QTableView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click on the selected cell opens its editor through clickEdit_,
    // not through Qt's SelectedClicked, whose timer swallows keys.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tab moves to the next control; arrows (and Enter, when enabled) move
    // between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // An unset headerAutoSizeEnabled counts as off, so a header double-click then does nothing.
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int col) {
        if (headerAutoSizeEnabled && headerAutoSizeEnabled()) autoSizeColumn(col);
    });
}

// A shared item model given by setColumnItems wins over one this view built; null means neither
// exists yet.
QAbstractItemModel* GridTableView::columnItems(int col) const {
    if (auto it = sharedItems_.find(col); it != sharedItems_.end()) return it->second;
    if (auto it = ownItems_.find(col); it != ownItems_.end()) return it->second;
    return nullptr;
}

void GridTableView::setGridModel(GridTableModel* model) {
    model_ = model;
    setModel(model);
    // applyColumns reads sharedItems_ and typedLists_ now, so setColumnItems and
    // setTypedListColumn called after this only take effect on the next setGridModel.
    applyColumns();
}

void GridTableView::applyColumns() {
    // Without a grid there are no column definitions to apply, so the view keeps what it has.
    if (!model_ || !model_->grid()) return;
    const grid::TextGrid& g = *model_->grid();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int c = 0; c < g.columnCount(); ++c) {
        const grid::Column& column = g.column(c);
        QAbstractItemModel* items = nullptr;
        if (column.kind == ColumnKind::DropDown || column.kind == ColumnKind::EditableDropDown) {
            items = columnItems(c);
            // The list model built from column.items is parented to the view and kept in
            // ownItems_, so a later applyColumns finds it through columnItems instead of building
            // a second one.
            if (!items) {
                QStringList list;
                for (const std::string& item : column.items) list << qs(item);
                auto* own = new QStringListModel(list, this);
                ownItems_[c] = own;
                items = own;
            }
        }
        // setItemDelegateForColumn does not delete the delegate it replaces, so the old one is
        // released here.
        if (QAbstractItemDelegate* old = itemDelegateForColumn(c)) old->deleteLater();
        // The typed-list delegate applies only to DropDown; an EditableDropDown column in
        // typedLists_ still gets the usual delegate for its kind.
        if (column.kind == ColumnKind::DropDown && typedLists_.count(c) > 0)
            setItemDelegateForColumn(c, new TypedListDelegate(items, this));
        else
            setItemDelegateForColumn(c, makeColumnDelegate(column.kind, items, this));
        // Hidden columns stay in the model and are only hidden in the view; every apply resets the
        // width to the kind's default.
        setColumnHidden(c, !column.visible);
        setColumnWidth(c, defaultWidth(column.kind));
    }
}

int GridTableView::currentGridRow() const {
    const QModelIndex current = currentIndex();
    // Model row 0 is grid row 1; with no current cell the answer is -1.
    return current.isValid() ? GridTableModel::gridRow(current.row()) : -1;
}

int GridTableView::currentColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

void GridTableView::selectGridCell(int gridRow, int col) {
    if (!model_) return;
    const QModelIndex index = model_->gridIndex(gridRow, col);
    // Grid row 0 (the header) maps to model row -1, which gives an invalid index, so nothing is
    // selected.
    if (!index.isValid()) return;
    // The cell alone is selected, whatever was selected before.
    if (selectionModel())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    setFocus(Qt::OtherFocusReason);
}

void GridTableView::enableSpreadsheetWork() {
    spreadsheet_ = true;
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QItemSelectionModel::SelectionFlags GridTableView::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    // Only mouse presses and drags on column 0 in spreadsheet mode gain the Rows flag, so a click
    // on a row number selects its whole row while keyboard moves stay cell-wise.
    QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    // The row number stands for its row, as a row header does.
    if (spreadsheet_ && index.isValid() && index.column() == 0 && event &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove))
        flags |= QItemSelectionModel::Rows;
    return flags;
}

std::vector<int> GridTableView::selectedGridRows() const {
    // The std::set removes duplicates and sorts. Two selected cells on model row 2 give the single
    // entry 3. Cells on filtered-out rows are skipped.
    std::set<int> rows;
    if (selectionModel())
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            if (!isRowHidden(i.row())) rows.insert(GridTableModel::gridRow(i.row()));
    if (rows.empty() && currentIndex().isValid()) rows.insert(currentGridRow());
    return {rows.begin(), rows.end()};
}

std::vector<std::pair<int, int>> GridTableView::selectedCells() const {
    // Hidden columns are left out as well; std::pair ordering gives row by row, then column.
    std::set<std::pair<int, int>> cells;
    if (selectionModel())
        for (const QModelIndex& i : selectionModel()->selectedIndexes())
            if (!isRowHidden(i.row()) && !isColumnHidden(i.column()))
                cells.insert({GridTableModel::gridRow(i.row()), i.column()});
    if (cells.empty() && currentIndex().isValid()) cells.insert({currentGridRow(), currentColumn()});
    return {cells.begin(), cells.end()};
}

void GridTableView::selectGridRange(int firstRow, int lastRow, const std::vector<int>& cols) {
    if (!model_ || cols.empty()) return;
    QItemSelection range;
    // Each column gets its own first..last block, so non-adjacent columns select only themselves.
    for (int c : cols) range.select(model_->gridIndex(firstRow, c), model_->gridIndex(lastRow, c));
    // NoUpdate moves the current index without touching the selection; the ClearAndSelect that
    // follows then replaces the whole selection with the range.
    selectionModel()->setCurrentIndex(model_->gridIndex(firstRow, cols.front()), QItemSelectionModel::NoUpdate);
    selectionModel()->select(range, QItemSelectionModel::ClearAndSelect);
    scrollTo(model_->gridIndex(firstRow, cols.front()), QAbstractItemView::EnsureVisible);
}

void GridTableView::setRowFilter(const QString& text) {
    filter_ = text;
    refilter();
}

void GridTableView::refilter() {
    if (!model_ || !model_->grid()) return;
    const grid::TextGrid& g = *model_->grid();
    const std::string needle = utf8(filter_);
    // Painting is off while rows are hidden or shown, and only rows whose state changes are
    // touched, so a large grid repaints once.
    setUpdatesEnabled(false);
    // Grid rows start at 1 because row 0 is the header row.
    for (int r = 1; r < g.rowCount(); ++r) {
        const bool hide = !grid::rowMatches(g, r, needle);
        if (isRowHidden(GridTableModel::modelRow(r)) != hide) setRowHidden(GridTableModel::modelRow(r), hide);
    }
    setUpdatesEnabled(true);
    // The current cell stays on a shown row.
    if (currentIndex().isValid() && isRowHidden(currentIndex().row())) {
        for (int r = 0; r < model_->rowCount(); ++r)
            if (!isRowHidden(r)) {
                setCurrentIndex(model_->index(r, currentIndex().column()));
                break;
            }
    }
}

void GridTableView::autoSizeColumn(int col) {
    if (!model_ || col < 0 || col >= model_->columnCount()) return;
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics header = horizontalHeader()->fontMetrics();
    // The start is the header text's width, measured in the header's own font.
    int widest = header.horizontalAdvance(model_->headerData(col, Qt::Horizontal).toString());
    if (model_->kind(col) == ColumnKind::CheckBox) {
        widest = std::max(widest, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this));
    } else {
        // Every model row is measured, including filtered-out ones, using the display text.
        for (int r = 0; r < model_->rowCount(); ++r)
            widest = std::max(widest, cells.horizontalAdvance(model_->index(r, col).data().toString()));
    }
    // The delegates draw their text inside a small margin; the column is as
    // wide as that text needs and no wider.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    setColumnWidth(col, widest + margin);
}

void GridTableView::enterKey() {
    if (!model_ || !model_->grid()) return;
    const int row = currentGridRow();
    const int col = currentColumn();
    // Row below 1 means there is no current cell (-1) or it points at the header.
    if (row < 1) return;
    const grid::EnterKeyResult next = grid::Grid_Enter_Key(*model_->grid(), row, col, grid::kKeyEnter, true);
    // The view only moves when grid::Grid_Enter_Key names another cell.
    if (next.row != row || next.col != col) selectGridCell(next.row, next.col);
}

void GridTableView::commitOpenEditor() {
    if (!isEditing()) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    // commitData sends the editor's text through its delegate into the model. closeEditor with
    // NoHint then closes it without moving to another cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTableView::mousePressEvent(QMouseEvent* event) {
    clickEdit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    // This is checked before the base class handles the press, which may change the current cell
    // and selection.
    pressedOnSelected_ = index.isValid() && index == currentIndex() && selectionModel() &&
                         selectionModel()->isSelected(index) && !isEditing();
    QTableView::mousePressEvent(event);
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only a plain left click that ends on the cell it started on, which was already current and
    // selected, starts the delayed edit. A second click within the interval arrives as a
    // double-click, which stops the timer.
    if (pressedOnSelected_ && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        index == currentIndex() && !isEditing() && (model()->flags(index) & Qt::ItemIsEditable)) {
        // A persistent index follows the cell if rows move before the timer fires.
        clickEditIndex_ = index;
        clickEdit_.start(QApplication::doubleClickInterval(), this);
    }
    pressedOnSelected_ = false;
}

void GridTableView::timerEvent(QTimerEvent* event) {
    // Other timers, including Qt's own, still reach the base class.
    if (event->timerId() != clickEdit_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    clickEdit_.stop();
    // The editor opens only if that cell is still current, no editor is open and the view still
    // has the focus.
    if (clickEditIndex_.isValid() && clickEditIndex_ == currentIndex() && !isEditing() && hasFocus())
        edit(clickEditIndex_);
}

void GridTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Moving to another cell cancels a pending click edit.
    if (current != clickEditIndex_) clickEdit_.stop();
    QTableView::currentChanged(current, previous);
}

void GridTableView::keyPressEvent(QKeyEvent* event) {
    // A key opens the editor itself (and goes into it): no editor may open
    // later and take the keys that follow.
    clickEdit_.stop();
    if (spreadsheet_ && state() != QAbstractItemView::EditingState) {
        // Picks the signal to emit through a member-function pointer; Delete counts only without
        // modifiers.
        const auto signal = [&]() -> void (GridTableView::*)() {
            if (event->matches(QKeySequence::Copy)) return &GridTableView::copyRequested;
            if (event->matches(QKeySequence::Cut)) return &GridTableView::cutRequested;
            if (event->matches(QKeySequence::Paste)) return &GridTableView::pasteRequested;
            if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier)
                return &GridTableView::clearRequested;
            return nullptr;
        }();
        if (signal) {
            // The key is accepted and the base class never sees it, so the owner's slot alone
            // handles the clipboard keys and Delete.
            event->accept();
            emit(this->*signal)();
            return;
        }
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != QAbstractItemView::EditingState) {
        if (event->modifiers() & Qt::ControlModifier) {
            // The keyboard's way to what a double-click does.
            if (cellDoubleClicked && currentIndex().isValid() && cellDoubleClicked(currentGridRow(), currentColumn())) {
                event->accept();
                return;
            }
        } else if (enterJumpEnabled && enterJumpEnabled()) {
            enterKey();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    clickEdit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && cellDoubleClicked) {
        // The cell becomes current before the hook runs, so currentGridRow matches what the hook
        // gets.
        if (index != currentIndex()) setCurrentIndex(index);
        if (cellDoubleClicked(GridTableModel::gridRow(index.row()), index.column())) {
            event->accept();
            return;
        }
    }
    // With the hook unset or answering false, the base class's double-click handling applies,
    // which with the DoubleClicked trigger opens the inline editor.
    QTableView::mouseDoubleClickEvent(event);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Enter in an editor ends the edit with SubmitModelCache; with the jump
    // option it then moves on like Enter outside an editor.
    if (hint == QAbstractItemDelegate::SubmitModelCache && enterJumpEnabled && enterJumpEnabled()) enterKey();
}

} // namespace tessivor::ui
