#pragma once
#include "grid/TextGrid.hpp"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

namespace tessivor::ui {

// A table model over a core grid, for any column set. The model holds no
// cells of its own: every call reads or writes the grid::TextGrid it shows,
// so a grid of 1024 rows costs no item objects.
//
// Model rows are the grid's data rows (model row r is grid row r + 1; the
// grid's header row 0 is the view's horizontal header). Model columns are
// the grid's columns one to one, hidden (carried) columns included: they
// stay in the model and the view hides them, so row operations and the
// accessibility tree see whole rows.
//
// Roles: Qt::DisplayRole shows the cell (line breaks as a visible mark, so
// a multi-line text stays on its row), Qt::EditRole and
// Qt::AccessibleTextRole give the text verbatim, Qt::ToolTipRole the text
// (or the tool-tip hook's), Qt::CheckStateRole the state of a check-box
// cell: "Y" (any case) is checked, "N" or empty unchecked. Unticking writes
// "N"; an empty check-box cell stays empty until the user toggles it.
// Cells of a read-only column (grid::Column::readOnly) take no edits and
// no clicks.
class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        // Grey text an empty cell shows (from the placeholder hook).
        PlaceholderRole = Qt::UserRole + 1,
        // The column's grid::ColumnKind, as an int.
        ColumnKindRole,
    };
    // A per-cell text, given the grid row and column; a null QString means
    // "nothing special".
    using CellTextHook = std::function<QString(int gridRow, int col)>;

    explicit GridTableModel(QObject* parent = nullptr);

    // The grid shown (not owned; it must outlive the model or be replaced).
    // Resets the model.
    void setGrid(grid::TextGrid* grid);
    grid::TextGrid* grid() const { return grid_; }

    // String-table rows of the header hints, one per grid column (-1 or a
    // missing entry: no hint).
    void setHeaderHintRows(std::vector<int> rows);
    // Optional hooks: the grey text of an empty cell, and a tool tip that
    // replaces the cell's text as tip.
    void setPlaceholderHook(CellTextHook hook) { placeholder_ = std::move(hook); }
    void setToolTipHook(CellTextHook hook) { toolTip_ = std::move(hook); }
    // A click that asks a check box for `checked` goes to this hook, which
    // decides (and may refuse with a message): it returns the state the box
    // shows afterwards, and the cell gets "Y" or "N" for it.
    using CheckHook = std::function<bool(int gridRow, int col, bool checked)>;
    void setCheckHook(CheckHook hook) { check_ = std::move(hook); }

    static int gridRow(int modelRow) { return modelRow + 1; }
    static int modelRow(int gridRow) { return gridRow - 1; }
    QModelIndex gridIndex(int gridRow, int col) const { return index(modelRow(gridRow), col); }
    grid::ColumnKind kind(int col) const;

    // The whole grid changed (loaded again): resets the model.
    void reload();
    // Grid rows first..last (last -1: to the end) changed under the model,
    // as after a row delete, insert or paste.
    void rowsChanged(int firstGridRow, int lastGridRow = -1);
    // The string table changed: headers and hints are read again.
    void refreshTexts();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether a check-box text counts as ticked (grid::isTicked).
    static bool isTicked(const std::string& text);

private:
    QString headerHint(int col) const;

    grid::TextGrid* grid_ = nullptr;
    std::vector<int> hintRows_;
    CellTextHook placeholder_;
    CellTextHook toolTip_;
    CheckHook check_;
};

} // namespace tessivor::ui
