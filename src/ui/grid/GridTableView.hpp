#pragma once
#include "grid/GridTableModel.hpp"

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QTableView>
#include <functional>
#include <map>
#include <set>
#include <vector>

class QAbstractItemModel;
class QStringListModel;

namespace tessivor::ui {

// The view of a GridTableModel that the table editors share: a delegate per
// column kind, the carried columns hidden, the row number as first column,
// rows of one text line. Tab leaves the grid (arrows move between cells),
// so the keyboard reaches every control of the window.
//
// Optional behaviour, switched on by the editor that uses it:
// - Enter-key navigation (grid::Grid_Enter_Key) while `enterJumpEnabled`
//   answers true, also when Enter ends an edit;
// - auto-size of a column on a header double-click while
//   `headerAutoSizeEnabled` answers true;
// - `cellDoubleClicked`: a double-click on a data cell (or Ctrl+Enter on
//   the current one) goes to the editor first; when it answers true the
//   cell does not open its inline editor.
//
// Typing never loses a key: a key pressed on a cell opens the cell's editor
// and is the first thing it receives, whatever happened just before. A
// click on the cell that is already selected opens its editor too, but
// only once the time for a double click has passed without a key: a key
// pressed meanwhile opens the editor at once and goes into it (Qt's own
// delayed editing would drop such keys until its timer ran out).
class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(QWidget* parent = nullptr);

    // Shows `model` (not owned) with a delegate per column. Drop-down
    // columns list their grid::Column::items, unless setColumnItems gave
    // them a shared item model.
    void setGridModel(GridTableModel* model);
    GridTableModel* gridModel() const { return model_; }
    // A drop-down column lists `items` (kept by the caller, shared by every
    // editor of the column). Call before setGridModel.
    void setColumnItems(int col, QAbstractItemModel* items) { sharedItems_[col] = items; }
    QAbstractItemModel* columnItems(int col) const;
    // The drop-down column `col` takes its items typed, with completion
    // (TypedListDelegate). Call before setGridModel.
    void setTypedListColumn(int col) { typedLists_.insert(col); }

    std::function<bool()> enterJumpEnabled;
    std::function<bool()> headerAutoSizeEnabled;
    std::function<bool(int gridRow, int col)> cellDoubleClicked;

    // The spreadsheet work of a table editor: ranges and whole rows can be
    // selected (a click on a row number selects its row, Shift and Ctrl
    // extend the selection), and while no cell is being edited the
    // clipboard keys and Delete are signalled instead of handled here.
    void enableSpreadsheetWork();
    // The data rows with a selected cell, increasing; the current row when
    // nothing is selected.
    std::vector<int> selectedGridRows() const;
    // The selected cells (grid rows), row by row; the current cell when
    // nothing is selected.
    std::vector<std::pair<int, int>> selectedCells() const;
    // Selects the cells of grid rows first..last, columns `cols`, and makes
    // the first current.
    void selectGridRange(int firstRow, int lastRow, const std::vector<int>& cols);

    // The filter: only the rows that grid::rowMatches shows stay visible;
    // the model's rows (and so the row numbers) are the table's own. An
    // empty text shows every row. refilter() applies it again after the
    // rows changed.
    void setRowFilter(const QString& text);
    const QString& rowFilter() const { return filter_; }
    void refilter();
    bool isGridRowShown(int gridRow) const { return !isRowHidden(GridTableModel::modelRow(gridRow)); }

    // The current cell in grid coordinates (-1 when there is none).
    int currentGridRow() const;
    int currentColumn() const;
    // Makes a cell current and selected, scrolls it into view and gives
    // the grid the focus.
    void selectGridCell(int gridRow, int col);
    // Header double-click: sizes the column to its widest text, with no
    // extra padding.
    void autoSizeColumn(int col);
    // Whether a cell's editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Writes what the open cell editor holds into the cell and closes it.
    void commitOpenEditor();

signals:
    void copyRequested();
    void cutRequested();
    void pasteRequested();
    void clearRequested();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void enterKey();
    void applyColumns();

    // The click on the selected cell that opens its editor when no double
    // click and no key comes first.
    QBasicTimer clickEdit_;
    QPersistentModelIndex clickEditIndex_;
    bool pressedOnSelected_ = false;

    GridTableModel* model_ = nullptr;
    std::map<int, QAbstractItemModel*> sharedItems_;
    std::map<int, QStringListModel*> ownItems_;
    std::set<int> typedLists_;
    bool spreadsheet_ = false;
    QString filter_;
};

} // namespace tessivor::ui
