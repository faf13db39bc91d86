#include "grid/GridTableView.hpp"

#include "common/MessageService.hpp"
#include "grid/GridDelegates.hpp"
#include "grid/GridOps.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringListModel>

namespace tessivor::ui {

using grid::ColumnKind;

namespace {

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
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int col) {
        if (headerAutoSizeEnabled && headerAutoSizeEnabled()) autoSizeColumn(col);
    });
}

QAbstractItemModel* GridTableView::columnItems(int col) const {
    if (auto it = sharedItems_.find(col); it != sharedItems_.end()) return it->second;
    if (auto it = ownItems_.find(col); it != ownItems_.end()) return it->second;
    return nullptr;
}

void GridTableView::setGridModel(GridTableModel* model) {
    model_ = model;
    setModel(model);
    applyColumns();
}

void GridTableView::applyColumns() {
    if (!model_ || !model_->grid()) return;
    const grid::TextGrid& g = *model_->grid();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int c = 0; c < g.columnCount(); ++c) {
        const grid::Column& column = g.column(c);
        QAbstractItemModel* items = nullptr;
        if (column.kind == ColumnKind::DropDown || column.kind == ColumnKind::EditableDropDown) {
            items = columnItems(c);
            if (!items) {
                QStringList list;
                for (const std::string& item : column.items) list << qs(item);
                auto* own = new QStringListModel(list, this);
                ownItems_[c] = own;
                items = own;
            }
        }
        if (QAbstractItemDelegate* old = itemDelegateForColumn(c)) old->deleteLater();
        setItemDelegateForColumn(c, makeColumnDelegate(column.kind, items, this));
        setColumnHidden(c, !column.visible);
        setColumnWidth(c, defaultWidth(column.kind));
    }
}

int GridTableView::currentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? GridTableModel::gridRow(current.row()) : -1;
}

int GridTableView::currentColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

void GridTableView::selectGridCell(int gridRow, int col) {
    if (!model_) return;
    const QModelIndex index = model_->gridIndex(gridRow, col);
    if (!index.isValid()) return;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    setFocus(Qt::OtherFocusReason);
}

void GridTableView::autoSizeColumn(int col) {
    if (!model_ || col < 0 || col >= model_->columnCount()) return;
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics header = horizontalHeader()->fontMetrics();
    int widest = header.horizontalAdvance(model_->headerData(col, Qt::Horizontal).toString());
    if (model_->kind(col) == ColumnKind::CheckBox) {
        widest = std::max(widest, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this));
    } else {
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
    if (row < 1) return;
    const grid::EnterKeyResult next = grid::Grid_Enter_Key(*model_->grid(), row, col, grid::kKeyEnter, true);
    if (next.row != row || next.col != col) selectGridCell(next.row, next.col);
}

void GridTableView::commitOpenEditor() {
    if (!isEditing()) return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTableView::mousePressEvent(QMouseEvent* event) {
    clickEdit_.stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedOnSelected_ = index.isValid() && index == currentIndex() && selectionModel() &&
                         selectionModel()->isSelected(index) && !isEditing();
    QTableView::mousePressEvent(event);
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (pressedOnSelected_ && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        index == currentIndex() && !isEditing() && (model()->flags(index) & Qt::ItemIsEditable)) {
        clickEditIndex_ = index;
        clickEdit_.start(QApplication::doubleClickInterval(), this);
    }
    pressedOnSelected_ = false;
}

void GridTableView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != clickEdit_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    clickEdit_.stop();
    if (clickEditIndex_.isValid() && clickEditIndex_ == currentIndex() && !isEditing() && hasFocus())
        edit(clickEditIndex_);
}

void GridTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (current != clickEditIndex_) clickEdit_.stop();
    QTableView::currentChanged(current, previous);
}

void GridTableView::keyPressEvent(QKeyEvent* event) {
    // A key opens the editor itself (and goes into it): no editor may open
    // later and take the keys that follow.
    clickEdit_.stop();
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
        if (index != currentIndex()) setCurrentIndex(index);
        if (cellDoubleClicked(GridTableModel::gridRow(index.row()), index.column())) {
            event->accept();
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Enter in an editor ends the edit with SubmitModelCache; with the jump
    // option it then moves on like Enter outside an editor.
    if (hint == QAbstractItemDelegate::SubmitModelCache && enterJumpEnabled && enterJumpEnabled()) enterKey();
}

} // namespace tessivor::ui
