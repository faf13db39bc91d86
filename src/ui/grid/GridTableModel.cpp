/*
 * Table model over a grid::TextGrid that it only points to. The model has one row fewer than the
 * grid, gridRow and modelRow map between the two, and each grid column is a model column. Cells
 * are UTF-8 std::string turned into a QString for each role; check boxes are stored as "Y" or "N".
 * Writes go straight into the grid and emit dataChanged. Changes made to the grid from outside
 * must be announced through reload or rowsChanged. The optional toolTip_, placeholder_ and check_
 * callbacks supply cell tips, placeholders and check-box results, and headers are message-table
 * rows.
 */
#include "grid/GridTableModel.hpp"

#include "common/MessageService.hpp"
#include "common/Text.hpp"

#include <algorithm>

namespace tessivor::ui {

using grid::ColumnKind;

namespace {

// A line break shown inside a one-line cell.
const QString kLineBreakMark = QStringLiteral(" \u21B5 ");

// Text with no CR or LF is returned as it is. "\r\n" is replaced first so a pair becomes one mark,
// not two; then a lone "\r" counts as a break. For example, "a\r\nb\rc" shows as "a ↵ b ↵ c".
QString displayText(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return qs(text);
    QString shown = qs(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    shown.replace(QLatin1Char('\n'), kLineBreakMark);
    return shown;
}

} // namespace

GridTableModel::GridTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset makes views drop their indexes and read the counts again; a null grid gives an empty
// model.
void GridTableModel::setGrid(grid::TextGrid* grid) {
    beginResetModel();
    grid_ = grid;
    endResetModel();
}

// Holds one message row per column for the header tip; a negative row or a missing entry gives no
// tip.
void GridTableModel::setHeaderHintRows(std::vector<int> rows) {
    hintRows_ = std::move(rows);
    refreshTexts();
}

ColumnKind GridTableModel::kind(int col) const {
    if (!grid_ || col < 0 || col >= grid_->columnCount()) return ColumnKind::Text;
    return grid_->column(col).kind;
}

// An empty reset, needed after rows or columns of the grid change outside the model.
void GridTableModel::reload() {
    beginResetModel();
    endResetModel();
}

// A negative last row means the grid's last row. The first row is raised to 1 because grid row 0
// has no model row: on a 5-row grid, rowsChanged(0, -1) repaints grid rows 1 to 4 in all columns.
void GridTableModel::rowsChanged(int firstGridRow, int lastGridRow) {
    if (!grid_) return;
    const int last = lastGridRow < 0 ? grid_->rowCount() - 1 : lastGridRow;
    const int first = std::max(firstGridRow, 1);
    if (first > last) return;
    emit dataChanged(index(modelRow(first), 0), index(modelRow(last), columnCount() - 1));
}

// Also rereads the header captions after a change of language, since they come from msg.
void GridTableModel::refreshTexts() {
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int GridTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    return grid_->rowCount() - 1;
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !grid_) return 0;
    return grid_->columnCount();
}

bool GridTableModel::isTicked(const std::string& text) { return grid::isTicked(text); }

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    // checkIndex rejects an index of another model or one outside the counts.
    if (!grid_ || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int row = gridRow(index.row());
    const int col = index.column();
    const std::string& text = grid_->at(row, col);
    const ColumnKind k = grid_->column(col).kind;

    switch (role) {
    case Qt::DisplayRole:
        // A check box shows its state, not its text.
        if (k == ColumnKind::CheckBox) return {};
        return displayText(text);
    case Qt::EditRole:
    // The editor and accessibility get the raw text with its real line breaks.
    case Qt::AccessibleTextRole: return qs(text);
    case Qt::CheckStateRole:
        if (k != ColumnKind::CheckBox) return {};
        return isTicked(text) ? Qt::Checked : Qt::Unchecked;
    // A null QString from the hook falls back to the cell's text; an empty but non-null tip is
    // returned as it is.
    case Qt::ToolTipRole: {
        if (toolTip_) {
            const QString tip = toolTip_(row, col);
            if (!tip.isNull()) return tip;
        }
        if (text.empty()) return {};
        return qs(text);
    }
    case PlaceholderRole:
        if (!placeholder_ || !text.empty()) return {};
        return placeholder_(row, col);
    // Lets a delegate learn the column kind through the index alone.
    case ColumnKindRole: return static_cast<int>(k);
    case Qt::TextAlignmentRole:
        if (k == ColumnKind::RowNumber) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

bool GridTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!grid_ || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    const int row = gridRow(index.row());
    const int col = index.column();
    const ColumnKind k = grid_->column(col).kind;
    if (k == ColumnKind::RowNumber) return false;

    std::string text;
    if (role == Qt::CheckStateRole) {
        if (k != ColumnKind::CheckBox) return false;
        const bool checked = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
        // The hook's result, not the requested state, is what gets stored.
        if (check_) {
            // The hook may have changed the cell itself: it is repainted
            // whatever it holds now.
            grid_->set(row, col, check_(row, col, checked) ? "Y" : "N");
            emit dataChanged(index, index);
            return true;
        }
        text = checked ? "Y" : "N";
    } else if (role == Qt::EditRole || role == Qt::DisplayRole) {
        text = utf8(value.toString());
    } else {
        return false;
    }
    // An unchanged text reports success without emitting dataChanged.
    if (grid_->at(row, col) == text) return true;
    grid_->set(row, col, std::move(text));
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
    if (!grid_ || !index.isValid()) return Qt::NoItemFlags;
    // A read-only column loses ItemIsEditable and ItemIsUserCheckable, so check boxes also ignore
    // clicks there.
    if (grid_->column(index.column()).readOnly) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (kind(index.column())) {
    case ColumnKind::RowNumber: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case ColumnKind::CheckBox: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    default: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}

QString GridTableModel::headerHint(int col) const {
    if (col < 0 || col >= static_cast<int>(hintRows_.size())) return {};
    const int row = hintRows_[static_cast<std::size_t>(col)];
    return row < 0 ? QString() : msg(row);
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!grid_) return {};
    if (orientation == Qt::Vertical) {
        // The vertical header shows grid row numbers, not model rows.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount()) return gridRow(section);
        return {};
    }
    if (section < 0 || section >= grid_->columnCount()) return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int row = grid_->column(section).headerRow;
        return row < 0 ? QString() : msg(row);
    }
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        const QString hint = headerHint(section);
        // An empty hint gives no tooltip at all, rather than an empty one.
        if (hint.isEmpty()) return {};
        return hint;
    }
    default: return {};
    }
}

} // namespace tessivor::ui
