#pragma once
#include "grid/TextGrid.hpp"

#include <QStyledItemDelegate>

class QAbstractItemModel;

namespace tessivor::ui {

// The delegates of a GridTableModel's cells, one per grid::ColumnKind.
// Editors write back only when the text was changed, so opening and
// leaving a cell never rewrites it (a text with line breaks included).

// Free text in a one-line editor; an empty cell shows the model's
// placeholder in grey.
class TextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A drop-down list. Fixed (DropDown): only an item can be chosen; a cell
// whose text is no item keeps it until the user chooses one. Editable
// (EditableDropDown): any text may be typed, the items are suggestions.
// Every editor of the column shows the same item model, which the caller
// keeps (one list, however many cells and editors).
class ListDelegate : public TextDelegate {
    Q_OBJECT
public:
    ListDelegate(bool editable, QAbstractItemModel* items, QObject* parent = nullptr);
    QAbstractItemModel* items() const { return items_; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    bool editable_;
    QAbstractItemModel* items_;
};

// A long fixed list (the 1440 positions of a data area) whose items are
// typed rather than scrolled to: the editor takes only what begins an item
// (in any case) and offers the items that begin with what was typed; the
// cell takes the text when it is an item (grid::cellFromText), an empty
// text empties it, anything else leaves the cell as it was.
class TypedListDelegate : public TextDelegate {
    Q_OBJECT
public:
    TypedListDelegate(QAbstractItemModel* items, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QAbstractItemModel* items_;
};

// A check box centred in its cell, toggled by a click in the cell or by
// Space; it needs no editor.
class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The row-number column, drawn like a header section.
class RowNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The delegate of a column kind; `items` is the item model of a drop-down
// column (ignored by the other kinds).
QStyledItemDelegate* makeColumnDelegate(grid::ColumnKind kind, QAbstractItemModel* items, QObject* parent);

} // namespace tessivor::ui
