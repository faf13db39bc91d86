/*
 * Paints and edits the cells of a view over a GridTableModel, and makeColumnDelegate picks the
 * delegate for a column kind. The text, list and typed-list editors store the cell's text on the
 * editor widget as kOriginal in setEditorData. setModelData compares against that stored text, so
 * a cell that was opened and left unchanged never reaches setData. The check-box column has no
 * editor: editorEvent flips CheckStateRole on the model directly. Painting lets the view's style
 * draw the cell without its text, then draws the text or the grey placeholder as one elided line.
 */
#include "grid/GridDelegates.hpp"

#include "grid/GridTableModel.hpp"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QValidator>

namespace tessivor::ui {

namespace {

// The text the editor started from, kept on the editor itself.
constexpr const char* kOriginal = "gridOriginalText";

// Uses the style of the view named in the option, so a style set on that view applies to its
// cells; with no widget it falls back to the application style.
QStyle* styleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// Draws only when the model gives a PlaceholderRole text. The text is italic and drawn in the
// disabled text colour, or in the highlighted-text colour on a selected cell so it stays readable
// on the selection. It is inset 4 pixels on each side and elided at the right.
void paintPlaceholder(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString placeholder = index.data(GridTableModel::PlaceholderRole).toString();
    if (placeholder.isEmpty()) return;
    painter->save();
    QColor grey = option.palette.color(QPalette::Disabled, QPalette::Text);
    if (option.state & QStyle::State_Selected) grey = option.palette.color(QPalette::HighlightedText);
    painter->setPen(grey);
    QFont italic = option.font;
    italic.setItalic(true);
    painter->setFont(italic);
    const QRect text = option.rect.adjusted(4, 0, -4, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(placeholder, Qt::ElideRight, text.width()));
    painter->restore();
}

} // namespace

// ---- TextDelegate ----

void TextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // initStyleOption fills the text, font, alignment and state from the model's roles; the text
    // is copied before it is cleared so it can be drawn by hand.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    QStyle* style = styleOf(opt);
    // The style draws the cell without its text, and the text is drawn as
    // one elided line: a grid cell never wraps, and this skips the style's
    // multi-line text layout, the dearest part of a repaint.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // Reached for an empty cell, whose placeholder goes over the background the style has just
    // drawn.
    if (text.isEmpty()) {
        paintPlaceholder(painter, option, index);
        return;
    }
    // Insets the text by the focus-frame margin plus one pixel on each side. For example, a margin
    // metric of 2 leaves a box 6 pixels narrower than the cell.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect box = opt.rect.adjusted(margin, 0, -margin, 0);
    painter->save();
    painter->setFont(opt.font);
    // A disabled view uses the disabled colour group. A selected cell takes the highlighted-text
    // colour so the text contrasts with the selection.
    const QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(box, int(opt.displayAlignment) | Qt::TextSingleLine,
                      opt.fontMetrics.elidedText(text, Qt::ElideRight, box.width()));
    painter->restore();
}

// The frameless line edit fills the cell without a border and shows the model's placeholder itself
// while it is empty.
QWidget* TextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setPlaceholderText(index.data(GridTableModel::PlaceholderRole).toString());
    return edit;
}

// Records the raw EditRole text, line breaks included, as the baseline that setModelData compares
// against.
void TextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    editor->setProperty(kOriginal, text);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
}

// Writes back only a text that differs from the baseline, so opening and leaving a cell leaves the
// grid untouched.
void TextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    if (edit->text() != editor->property(kOriginal).toString()) model->setData(index, edit->text(), Qt::EditRole);
}

// ---- ListDelegate ----

ListDelegate::ListDelegate(bool editable, QAbstractItemModel* items, QObject* parent)
    : TextDelegate(parent), editable_(editable), items_(items) {}

// Every combo of the column shows the same items_ model; with no model the list is empty.
QWidget* ListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    auto* combo = new QComboBox(parent);
    combo->setFrame(false);
    if (items_) combo->setModel(items_); // shared: the combo box does not own it
    if (editable_) {
        combo->setEditable(true);
        // What is typed is what the cell gets: no completion, and nothing
        // typed is added to the shared list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        // The model's placeholder shows in the typing field while it is empty.
        combo->lineEdit()->setPlaceholderText(index.data(GridTableModel::PlaceholderRole).toString());
    } else {
        // A choice reaches the cell at once; the list stays open for the
        // keyboard until the cell is left.
        connect(combo, &QComboBox::activated, this,
                [this, combo] { emit const_cast<ListDelegate*>(this)->commitData(combo); });
    }
    return combo;
}

// Records the cell's text as the baseline before the editor is filled.
void ListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    const QString text = index.data(Qt::EditRole).toString();
    editor->setProperty(kOriginal, text);
    if (editable_) {
        combo->setEditText(text);
        // As in a text cell: the first key typed replaces the text.
        combo->lineEdit()->selectAll();
    } else {
        // A text that is no item shows an empty list and stays in the cell
        // until an item is chosen.
        combo->setCurrentIndex(combo->findText(text));
    }
}

// Reached on each activated choice through commitData, and again when the editor is closed.
void ListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    // A fixed list with nothing chosen (index -1, the cell's text was no item) leaves the cell's
    // text as it was.
    if (!editable_ && combo->currentIndex() < 0) return;
    const QString text = combo->currentText();
    // Moving the baseline after a write means the second commit of the same choice, when the cell
    // is left, is skipped instead of written again.
    if (text != editor->property(kOriginal).toString()) {
        model->setData(index, text, Qt::EditRole);
        editor->setProperty(kOriginal, text);
    }
}

// ---- TypedListDelegate ----

namespace {

// Takes what begins an item of the list, in any case.
class ItemPrefixValidator : public QValidator {
public:
    // Keeps only a pointer to the item model; with no model every input is Intermediate.
    ItemPrefixValidator(QAbstractItemModel* items, QObject* parent) : QValidator(parent), items_(items) {}
    // Empty input is Intermediate so the field can be cleared. An input equal to an item, ignoring
    // case, is Acceptable. A prefix of some item is Intermediate, and anything else is Invalid,
    // which the line edit refuses to take. With items "A12" and "B3": "a1" is Intermediate, "b3"
    // is Acceptable and "C" is Invalid. Each check scans every row of the model.
    State validate(QString& input, int&) const override {
        if (input.isEmpty() || !items_) return Intermediate;
        bool begins = false;
        for (int r = 0; r < items_->rowCount(); ++r) {
            const QString item = items_->index(r, 0).data().toString();
            if (item.compare(input, Qt::CaseInsensitive) == 0) return Acceptable;
            begins = begins || item.startsWith(input, Qt::CaseInsensitive);
        }
        return begins ? Intermediate : Invalid;
    }

private:
    QAbstractItemModel* items_;
};

} // namespace

TypedListDelegate::TypedListDelegate(QAbstractItemModel* items, QObject* parent)
    : TextDelegate(parent), items_(items) {}

// The combo is editable with NoInsert, so typing never adds to the shared list. The completer pops
// up items whatever their case, and the validator limits typing to item prefixes. Both are
// children of the combo and go with the editor.
QWidget* TypedListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* combo = new QComboBox(parent);
    combo->setFrame(false);
    if (items_) combo->setModel(items_);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* completer = new QCompleter(items_, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
    combo->lineEdit()->setValidator(new ItemPrefixValidator(items_, combo));
    return combo;
}

// The text is selected so the first key typed replaces it, as in a text cell.
void TypedListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    const QString text = index.data(Qt::EditRole).toString();
    editor->setProperty(kOriginal, text);
    combo->setEditText(text);
    combo->lineEdit()->selectAll();
}

// The baseline moves only when the model accepts the text. A text the model refused is offered
// again at the next commit.
void TypedListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo) return;
    const QString text = combo->currentText();
    if (text != editor->property(kOriginal).toString() && model->setData(index, text, Qt::EditRole))
        editor->setProperty(kOriginal, text);
}

// ---- CheckBoxDelegate ----

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The check state is kept before the indicator feature is removed from the option.
    const Qt::CheckState state = opt.checkState;
    QStyle* style = styleOf(opt);
    // The cell (background, selection, focus) without its own indicator...
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // ...then the indicator in the middle of the cell.
    QStyleOptionViewItem check = opt;
    // Centres the indicator with the style's own size. For example, a 100x24 cell at (0,0) has its
    // centre at (49,11), so a 13x13 indicator lands at (43,5).
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
    check.rect = QRect(opt.rect.center().x() - w / 2, opt.rect.center().y() - h / 2, w, h);
    // The indicator takes only on or off, so PartiallyChecked is drawn as off. Focus is dropped
    // from it because the cell drawn above already shows the focus.
    check.state = check.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
    check.state |= state == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
}

bool CheckBoxDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    const Qt::ItemFlags flags = model->flags(index);
    // A cell that is not checkable or not enabled, such as a read-only column, passes the event on
    // untouched.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A release outside the cell, or with another button, does not toggle.
        if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint())) return false;
        break;
    }
    // The event is swallowed here, so it neither toggles the cell nor goes on to the view.
    case QEvent::MouseButtonDblClick:
        // The second click of a double click toggles on its release.
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
        break;
    }
    default: return false;
    }
    // Any state other than Checked becomes Checked. The result is the model's own answer, which
    // may be a refusal.
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// ---- RowNumberDelegate ----

void RowNumberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Builds a header option from the view's palette and font, so the cell looks like a vertical
    // header section.
    QStyleOptionHeader header;
    if (option.widget) header.initFrom(option.widget);
    header.rect = option.rect;
    header.text = index.data(Qt::DisplayRole).toString();
    header.textAlignment = Qt::AlignCenter;
    header.state = QStyle::State_Enabled | QStyle::State_Raised;
    // A selected row draws its number section as pressed.
    if (option.state & QStyle::State_Selected) header.state |= QStyle::State_On;
    header.position = QStyleOptionHeader::Middle;
    header.orientation = Qt::Vertical;
    // The style may leave a clip behind after a header section; the cells
    // painted after this one must not inherit it.
    painter->save();
    styleOf(option)->drawControl(QStyle::CE_Header, &header, painter, option.widget);
    painter->restore();
}

// Text, and any kind not listed, falls through to TextDelegate; TypedListDelegate is never made
// here. The drop-down delegates keep items without owning it.
QStyledItemDelegate* makeColumnDelegate(grid::ColumnKind kind, QAbstractItemModel* items, QObject* parent) {
    switch (kind) {
    case grid::ColumnKind::RowNumber: return new RowNumberDelegate(parent);
    case grid::ColumnKind::CheckBox: return new CheckBoxDelegate(parent);
    case grid::ColumnKind::DropDown: return new ListDelegate(false, items, parent);
    case grid::ColumnKind::EditableDropDown: return new ListDelegate(true, items, parent);
    case grid::ColumnKind::Text: break;
    }
    return new TextDelegate(parent);
}

} // namespace tessivor::ui
