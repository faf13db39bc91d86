#include "grid/UTableEditor.hpp"

#include "image/DataAreaMap.hpp"

#include "common/MessageService.hpp"
#include "common/ProblemList.hpp"

#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessivor::ui {

namespace {
constexpr int kMargin = 6;
constexpr int kBandLeft = 10;
constexpr int kBandGap = 6;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
// Space between the band's left group and OK when the window is narrow.
constexpr int kGroupGap = 16;

// The first shown data column of a view.
int firstShownColumn(const GridTableView* view) {
    for (int c = 1; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c)) return c;
    return 1;
}
} // namespace

TFTableEditor::TFTableEditor(QWidget* parent) : TFFrameDialog(parent) {
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
}

QTabWidget* TFTableEditor::makePages(const char* objectName) {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(objectName));
    return pages_;
}

GridTableView* TFTableEditor::addTable(const char* pageName, const char* gridName) {
    const int t = static_cast<int>(views_.size());
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(pageName));
    pages_->addTab(page, QString());
    auto* model = new GridTableModel(this);
    model->setGrid(&editor().table(t));
    auto* view = new GridTableView(page);
    view->setObjectName(QString::fromLatin1(gridName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    views_.push_back(view);
    models_.push_back(model);
    return view;
}

QPushButton* TFTableEditor::addBandButton(const char* objectName) {
    QPushButton* button = addPanelButton(objectName, 0);
    addBandControl(button, kButtonWidth);
    return button;
}

void TFTableEditor::addBandControl(QWidget* control, int preferredWidth) {
    control->setParent(buttonPanel());
    band_.push_back({control, preferredWidth});
}

QPushButton* TFTableEditor::addRowButton(RowAction action, const char* objectName) {
    QPushButton* button = addBandButton(objectName);
    connect(button, &QPushButton::clicked, this, [this, action] { guarded(this, [&] { rowAction(action); }); });
    return button;
}

void TFTableEditor::finishBand() {
    Btn_Show_Problems = new TProblemsButton(
        this,
        [this] {
            commitPendingEdits();
            return editor().problems();
        },
        [this](const Refusal& refusal) { showRefused(refusal); }, buttonPanel());
    addBandControl(Btn_Show_Problems, kButtonWidth);
    Btn_OK = addPanelButton("Btn_OK", 0);
    Btn_Cancel = addPanelButton("Btn_Cancel", 0);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);
}

int TFTableEditor::bandWidth(bool preferred) const {
    int width = kBandLeft;
    for (const BandControl& c : band_)
        width += (preferred ? std::max(c.preferredWidth, c.widget->sizeHint().width()) : c.widget->sizeHint().width()) +
                 kBandGap;
    for (const QPushButton* b : {Btn_OK, Btn_Cancel})
        width += (preferred ? std::max(kButtonWidth, b->sizeHint().width()) : b->sizeHint().width()) + kBandGap;
    return width + kBandLeft - kBandGap + (preferred ? 0 : kGroupGap);
}

void TFTableEditor::bandTextsChanged() {
    if (Btn_Show_Problems) Btn_Show_Problems->Set_Lang();
    setLeastSize(QSize(bandWidth(false), kTitleHeight + kButtonPanelHeight + 120));
    layoutBand();
}

void TFTableEditor::layoutBand() {
    if (!Btn_OK) return;
    // At the starting sizes every control has its preferred width; on a
    // narrow screen they shrink to their texts, so that OK and Cancel stay
    // in the window.
    const bool preferred = bandWidth(true) <= width();
    const auto widthOf = [preferred](QWidget* w, int preferredWidth) {
        return preferred ? std::max(preferredWidth, w->sizeHint().width()) : w->sizeHint().width();
    };
    const int top = (kButtonPanelHeight - kButtonHeight) / 2;
    int x = kBandLeft;
    for (const BandControl& c : band_) {
        const int w = widthOf(c.widget, c.preferredWidth);
        const int h = qobject_cast<QPushButton*>(c.widget) ? kButtonHeight : c.widget->sizeHint().height();
        c.widget->setGeometry(x, (kButtonPanelHeight - h) / 2, w, h);
        x += w + kBandGap;
    }
    int right = width() - kBandLeft;
    for (QPushButton* b : {Btn_Cancel, Btn_OK}) {
        const int w = widthOf(b, kButtonWidth);
        right -= w;
        b->setGeometry(right, top, w, kButtonHeight);
        right -= kBandGap;
    }
}

int TFTableEditor::currentTable() const { return pages_ ? std::max(0, pages_->currentIndex()) : 0; }

void TFTableEditor::showTable(int t) { pages_->setCurrentIndex(t); }

void TFTableEditor::setVisible(bool visible) {
    if (visible && !isVisible()) guarded(this, [this] { FormShow(); });
    TFFrameDialog::setVisible(visible);
}

void TFTableEditor::FormShow() {
    const LoadResult load = openEditor();
    for (GridTableModel* m : models_) m->reload();
    editorOpened();
    showTable(0);
    for (GridTableView* v : views_) {
        v->scrollToTop();
        v->setCurrentIndex(v->gridModel()->gridIndex(1, firstShownColumn(v)));
    }
    if (!views_.empty()) views_.front()->setFocus(Qt::OtherFocusReason);
    if (!load) MessageService::error(this, qs(load.message));
}

void TFTableEditor::commitPendingEdits() {
    for (GridTableView* v : views_) v->commitOpenEditor();
}

void TFTableEditor::refreshTables() {
    for (GridTableModel* m : models_) m->rowsChanged(1);
}

void TFTableEditor::Btn_OKClick() {
    commitPendingEdits();
    UiDialogs dialogs(this, [this](const Refusal& refusal) { showRefused(refusal); });
    const OkResult result = editor().ok(editorFile(), dialogs);
    // The empty rows may have been removed: the tables are shown afresh.
    refreshTables();
    if (!result.saved) return;
    if (result.backup) MessageService::information(this, qs(editor().backupKeptMessage(*result.backup)));
    accept();
}

void TFTableEditor::addDataMapButton() {
    // Beside the page tabs: it concerns the tables, and the button band has
    // no room left for it on a small or scaled screen.
    Btn_Data_Map = new QPushButton(pages_);
    Btn_Data_Map->setObjectName(QStringLiteral("Btn_Data_Map"));
    Btn_Data_Map->setAutoDefault(false);
    pages_->setCornerWidget(Btn_Data_Map, Qt::TopRightCorner);
    connect(Btn_Data_Map, &QPushButton::clicked, this, &TFTableEditor::dataMapRequested);
    dataMapTexts();
}

void TFTableEditor::dataMapTexts() {
    Btn_Data_Map->setText(msg(image::maptext::Button));
    Btn_Data_Map->setToolTip(msg(image::maptext::ButtonHint));
}

void TFTableEditor::showRefused(const Refusal& refusal) {
    const int t = editor().tableOf(refusal);
    showTable(t);
    GridTableView* v = view(t);
    int col = editor().table(t).columnOf(refusal.field);
    if (col < 1 || v->isColumnHidden(col)) col = firstShownColumn(v);
    v->selectGridCell(refusal.row > 0 ? refusal.row : 1, col);
}

void TFTableEditor::rowAction(RowAction action) {
    commitPendingEdits();
    const int t = currentTable();
    const int row = view(t)->currentGridRow();
    UiDialogs dialogs(this);
    grid::TableEditor& e = editor();
    switch (action) {
    case RowAction::Delete:
        if (e.deleteRow(t, row, dialogs)) model(t)->rowsChanged(row);
        break;
    case RowAction::Insert:
        if (e.insertRow(t, row, dialogs)) model(t)->rowsChanged(row);
        break;
    case RowAction::Copy: e.copyRow(t, row); break;
    case RowAction::Paste:
        if (e.pasteRow(t, row, dialogs) == grid::PasteResult::Pasted) model(t)->rowsChanged(row, row);
        break;
    }
}

void TFTableEditor::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    if (pages_)
        pages_->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, height() - kTitleHeight - kButtonPanelHeight);
    layoutBand();
}

} // namespace tessivor::ui
