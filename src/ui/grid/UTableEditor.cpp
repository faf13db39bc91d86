/*
 * Builds a table editor window: tabbed grid pages over the tables of `editor()`, a table bar
 * (find, filter, Fill Series, CSV import and export, data map) and a button band with row buttons,
 * the problems button and OK/Cancel. Every change goes through `grid::TableEditor`, comes back as
 * an `EditStep`, and `take`/`pushStep` refresh the changed model rows, refilter, then push a
 * `StepCommand` onto `history_`. Undo and redo call `applyStep`, which reverses or replays the
 * step and brings its first changed cell into view. `makePages` must run before `addTable`, and
 * the fill and data-map buttons must be added before `finishBand` to be placed in the bar.
 * `bandTextsChanged` sets texts and the least size before laying out, and `FormShow` reloads
 * everything each time the window is shown.
 */
#include "grid/UTableEditor.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/MessageService.hpp"
#include "common/Paths.hpp"
#include "common/ProblemList.hpp"
#include "grid/CellBlock.hpp"
#include "grid/TableCsv.hpp"
#include "grid/UFillSeries.hpp"
#include "image/DataAreaMap.hpp"
#include "lang/StringTable.hpp"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace tessivor::ui {

namespace {
// Margin around the table bar and the pages; the least width counts it on both sides of the bar.
constexpr int kMargin = 6;
// Space at both ends of the button band; `kBandGap` is the space between two of its controls.
constexpr int kBandLeft = 10;
constexpr int kBandGap = 6;
// Width every band button and OK/Cancel get while the whole band fits at these widths; push
// buttons in the band always get `kButtonHeight`.
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
// Space between the band's left group and OK when the window is narrow.
constexpr int kGroupGap = 16;
// The find and filter boxes grow between these widths.
constexpr int kSearchBoxLeast = 100;
// The boxes expand with stretch 1 between the two widths, sharing the bar's extra space.
constexpr int kSearchBoxMost = 220;
// Space between the table bar and the pages, and between the window's
// title and the bar when the bar stands beside the title.
constexpr int kBarGap = 4;
// `kTitleGap` keeps the bar this far right of the title's text.
constexpr int kTitleGap = 24;

// String-table rows of the CSV buttons' texts and tooltips and of the import dialog's file filter.
constexpr int kMsgImportCsv = 7220;
constexpr int kMsgExportCsv = 7221;
constexpr int kHintImportCsv = 7222;
constexpr int kHintExportCsv = 7223;
constexpr int kImportFilter = 7224;
// The export's file types, each with its delimiter and encoding.
struct ExportType {
    // `filterRow` is looked up with `msg` both to build the save dialog's filters and to match the
    // one the user picked back to its delimiter and encoding.
    int filterRow;
    CsvDelimiter delimiter;
    CsvEncoding encoding;
};
// The first entry is the filter the save dialog starts with.
constexpr ExportType kExportTypes[] = {
    {7225, CsvDelimiter::Semicolon, CsvEncoding::Utf8Bom},
    {7226, CsvDelimiter::Comma, CsvEncoding::Utf8Bom},
    {7227, CsvDelimiter::Tab, CsvEncoding::Utf8Bom},
    {7228, CsvDelimiter::Semicolon, CsvEncoding::Windows1252},
};
// `kAskReplaceRows` is asked when the table already has filled rows; `kCannotRead` and
// `kCannotWrite` get the quoted path and the error text.
constexpr int kAskReplaceRows = 7229;
constexpr int kCannotRead = 7230;
constexpr int kCannotWrite = 7231;
// How many refused rows the import's box lists.
constexpr int kRefusalsListed = 25;

// Only the folder is kept, in `csvFolder_`, as the next dialog's start.
QString lastFolder(const QString& file) { return QFileInfo(file).absolutePath(); }

// The first shown data column of a view.
int firstShownColumn(const GridTableView* view) {
    // Column 0 is not searched: it is treated in this file as the row-number column. When every
    // data column is hidden, column 1 is returned anyway.
    for (int c = 1; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c)) return c;
    return 1;
}

// String-table rows of the spreadsheet work's texts.
namespace text {
constexpr int Find = 7040, FindHint = 7041, FindPrevious = 7042, FindNext = 7043, Filter = 7044, FilterHint = 7045,
              NotFound = 7046, Fill = 7047, FillHint = 7048, Undo = 7049, Redo = 7050, Cut = 7051, Copy = 7052,
              Paste = 7053, Clear = 7054;
}

// One step of a table editor's history. The edit was made before the step
// is pushed, so the first redo (QUndoStack::push) does nothing.
class StepCommand : public QUndoCommand {
public:
    // The window is not owned; the step is moved in and kept for every later undo and redo.
    StepCommand(TFTableEditor* window, grid::EditStep step) : window_(window), step_(std::move(step)) {}
    void undo() override { window_->applyStep(step_, false); }
    void redo() override {
        // `done_` starts true so only the redo made by `QUndoStack::push` is skipped; after an
        // undo it is false and each redo replays the step.
        if (done_) {
            done_ = false;
            return;
        }
        window_->applyStep(step_, true);
    }

private:
    TFTableEditor* window_;
    grid::EditStep step_;
    bool done_ = true;
};

// The first cell a step changed: its table, row and column.
struct StepCell {
    // The defaults (table 0, row 1, no column) are what an empty step yields.
    int table = 0;
    int row = 1;
    int col = -1;
};
StepCell firstCellOf(const grid::EditStep& step) {
    // A change with no listed cells is row-level, so the column is -1 and `applyStep` keeps a
    // column of the view's own.
    if (step.changes.empty()) return {};
    const grid::TableChange& c = step.changes.front();
    if (!c.cells.empty()) return {c.table, c.cells.front().row, c.cells.front().col};
    return {c.table, c.firstRow(), -1};
}
} // namespace

// The window can be maximized and resized; its history and actions exist before any table is
// added.
TFTableEditor::TFTableEditor(QWidget* parent) : TFFrameDialog(parent) {
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    history_ = new QUndoStack(this);
    // Once `kHistorySteps` steps are stored, the oldest drops off.
    history_->setUndoLimit(kHistorySteps);
    makeActions();
    // The file choosers are replaceable members; `importCsv` and `exportCsv` call them only when
    // set and stop on an empty answer.
    chooseCsvImportFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, msg(kImportFilter));
    };
    chooseCsvExportFile = [](QWidget* parent, const QString& folder) -> std::optional<CsvTarget> {
        QStringList filters;
        for (const ExportType& type : kExportTypes) filters << msg(type.filterRow);
        // The dialog writes back the filter the user picked; it starts at the first export type.
        QString chosen = filters.front();
        const QString file = QFileDialog::getSaveFileName(parent, QString(), folder, filters.join(QStringLiteral(";;")),
                                                          &chosen);
        if (file.isEmpty()) return std::nullopt;
        // When no type's text matches the picked filter, delimiter and encoding keep `CsvTarget`'s
        // own defaults.
        CsvTarget target{file};
        // Every type is compared, so if two rows gave the same text the later one would win.
        for (const ExportType& type : kExportTypes)
            if (msg(type.filterRow) == chosen) {
                target.delimiter = type.delimiter;
                target.encoding = type.encoding;
            }
        return target;
    };
}

// Creates `pages_` and the table bar; `addTable`, `finishBand` and `layoutPages` all use them, so
// this comes first.
QTabWidget* TFTableEditor::makePages(const char* objectName) {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QString::fromLatin1(objectName));
    makeTableBar();
    return pages_;
}

void TFTableEditor::makeActions() {
    // Undo and redo reach the window from any of its controls; a text box
    // being edited undoes its own typing first (it takes the keys).
    A_Undo = new QAction(this);
    A_Undo->setObjectName(QStringLiteral("A_Undo"));
    // Undo takes the platform's keys; redo below gets both Ctrl+Shift+Z and Ctrl+Y explicitly.
    A_Undo->setShortcuts(QKeySequence::Undo);
    A_Undo->setEnabled(false);
    // An edit still open is a step of its own before the history moves.
    connect(A_Undo, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            commitPendingEdits();
            history_->undo();
        });
    });
    // The actions' enabled state follows the stack, so the shortcuts and menu entries do nothing
    // when there is nothing to undo or redo.
    connect(history_, &QUndoStack::canUndoChanged, A_Undo, &QAction::setEnabled);
    A_Redo = new QAction(this);
    A_Redo->setObjectName(QStringLiteral("A_Redo"));
    A_Redo->setEnabled(false);
    connect(A_Redo, &QAction::triggered, this, [this] {
        guarded(this, [this] {
            commitPendingEdits();
            history_->redo();
        });
    });
    connect(history_, &QUndoStack::canRedoChanged, A_Redo, &QAction::setEnabled);
    A_Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // `WindowShortcut` lets the keys work whichever control of the window has focus.
    for (QAction* a : {A_Undo, A_Redo}) a->setShortcutContext(Qt::WindowShortcut);
    addAction(A_Undo);
    addAction(A_Redo);

    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        // Before the bar exists (no `makePages`) the key does nothing.
        if (!E_Find) return;
        E_Find->setFocus(Qt::ShortcutFocusReason);
        E_Find->selectAll();
    });
    auto* next = new QAction(this);
    next->setShortcut(QKeySequence::FindNext);
    connect(next, &QAction::triggered, this, [this] { guarded(this, [this] { findNext(true); }); });
    auto* previous = new QAction(this);
    previous->setShortcut(QKeySequence::FindPrevious);
    connect(previous, &QAction::triggered, this, [this] { guarded(this, [this] { findNext(false); }); });
    addActions({find, next, previous});

    // The grids' context menu: the keyboard's clipboard work, the history
    // and Fill Series.
    const auto cellAction = [this](const char* name, void (TFTableEditor::*slot)()) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded(this, [this, slot] { (this->*slot)(); }); });
        cellActions_.push_back(a);
        return a;
    };
    cellAction("A_Cut", &TFTableEditor::cutCells);
    cellAction("A_Copy", &TFTableEditor::copyCells);
    cellAction("A_Paste", &TFTableEditor::pasteCells);
    cellAction("A_Clear", &TFTableEditor::clearCells);
    // Separators also take slots in `cellActions_`, between the clipboard entries, the history and
    // Fill.
    const auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        cellActions_.push_back(s);
    };
    separator();
    // The same undo and redo actions, so their enabled state and texts are shared with the
    // shortcuts.
    cellActions_.push_back(A_Undo);
    cellActions_.push_back(A_Redo);
    separator();
    cellAction("A_Fill", &TFTableEditor::fillSeries);
}

void TFTableEditor::makeTableBar() {
    // The table bar holds what acts on the table shown: find (box, previous,
    // next) and the filter on the left; Fill Series, the CSV files and the
    // data-area map on the right (placed by finishBand). It stands beside
    // the title or above the pages (layoutPages). The button band below
    // keeps the row buttons, the check and OK/Cancel, which is what fits a
    // small or scaled screen.
    tableBar_ = new QWidget(this);
    tableBar_->setObjectName(QStringLiteral("TableBar"));
    tableBarLayout_ = new QHBoxLayout(tableBar_);
    tableBarLayout_->setContentsMargins(0, 0, 0, 0);
    tableBarLayout_->setSpacing(4);
    L_Find = new QLabel(tableBar_);
    L_Find->setObjectName(QStringLiteral("L_Find"));
    E_Find = new QLineEdit(tableBar_);
    E_Find->setObjectName(QStringLiteral("E_Find"));
    E_Find->setClearButtonEnabled(true);
    L_Find->setBuddy(E_Find);
    Btn_Find_Prev = new QToolButton(tableBar_);
    Btn_Find_Prev->setObjectName(QStringLiteral("Btn_Find_Prev"));
    Btn_Find_Prev->setArrowType(Qt::UpArrow);
    Btn_Find_Next = new QToolButton(tableBar_);
    Btn_Find_Next->setObjectName(QStringLiteral("Btn_Find_Next"));
    Btn_Find_Next->setArrowType(Qt::DownArrow);
    L_Filter = new QLabel(tableBar_);
    L_Filter->setObjectName(QStringLiteral("L_Filter"));
    E_Filter = new QLineEdit(tableBar_);
    E_Filter->setObjectName(QStringLiteral("E_Filter"));
    E_Filter->setClearButtonEnabled(true);
    L_Filter->setBuddy(E_Filter);
    // Both boxes keep one height and grow only within the least and most widths.
    for (QLineEdit* box : {E_Find, E_Filter}) {
        box->setMinimumWidth(kSearchBoxLeast);
        box->setMaximumWidth(kSearchBoxMost);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    tableBarLayout_->addWidget(L_Find);
    tableBarLayout_->addWidget(E_Find, 1);
    tableBarLayout_->addWidget(Btn_Find_Prev);
    tableBarLayout_->addWidget(Btn_Find_Next);
    tableBarLayout_->addSpacing(12);
    tableBarLayout_->addWidget(L_Filter);
    tableBarLayout_->addWidget(E_Filter, 1);
    // The stretch ends the left group; `finishBand` appends the bar's buttons after it, at the
    // right.
    tableBarLayout_->addStretch(0);
    // Tool buttons get Tab focus so previous and next can be reached from the keyboard.
    for (QToolButton* b : {Btn_Find_Prev, Btn_Find_Next}) b->setFocusPolicy(Qt::StrongFocus);
    connect(Btn_Find_Prev, &QToolButton::clicked, this, [this] { guarded(this, [this] { findNext(false); }); });
    connect(Btn_Find_Next, &QToolButton::clicked, this, [this] { guarded(this, [this] { findNext(true); }); });
    // An open cell edit is committed before rows hide, and the filter applies to every table's
    // view, not just the one shown.
    connect(E_Filter, &QLineEdit::textChanged, this, [this](const QString& filter) {
        commitPendingEdits();
        for (GridTableView* v : views_) v->setRowFilter(filter);
    });
    // Enter in the boxes finds (or does nothing): it never reaches OK.
    E_Find->installEventFilter(this);
    E_Filter->installEventFilter(this);
}

// With `autoDefault` off, pressing Enter in the window does not press a bar button.
QPushButton* TFTableEditor::addBarButton(const char* objectName) {
    auto* button = new QPushButton(tableBar_);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    return button;
}

bool TFTableEditor::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the find box searches forward, or backward with Shift; in the filter box it is
    // swallowed. Returning true keeps the key from the dialog's default button.
    if ((watched == E_Find || watched == E_Filter) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == E_Find) guarded(this, [&] { findNext(!(key->modifiers() & Qt::ShiftModifier)); });
            return true;
        }
    }
    return TFFrameDialog::eventFilter(watched, event);
}

// The bar and the fill button may not exist, so their texts are set only when made; the cell
// actions and undo/redo always exist after the constructor.
void TFTableEditor::applySharedTexts() {
    if (L_Find) {
        L_Find->setText(msg(text::Find));
        E_Find->setToolTip(msg(text::FindHint));
        L_Find->setToolTip(msg(text::FindHint));
        Btn_Find_Prev->setAccessibleName(msg(text::FindPrevious));
        // The tooltips name the keys that `QKeySequence::FindPrevious`/`FindNext` give.
        Btn_Find_Prev->setToolTip(msg(text::FindPrevious) + QStringLiteral(" (Shift+F3)"));
        Btn_Find_Next->setAccessibleName(msg(text::FindNext));
        Btn_Find_Next->setToolTip(msg(text::FindNext) + QStringLiteral(" (F3)"));
        L_Filter->setText(msg(text::Filter));
        E_Filter->setToolTip(msg(text::FilterHint));
        L_Filter->setToolTip(msg(text::FilterHint));
    }
    if (Btn_Fill) {
        Btn_Fill->setText(msg(text::Fill));
        Btn_Fill->setToolTip(msg(text::FillHint));
    }
    const int texts[] = {text::Cut, text::Copy, text::Paste, text::Clear};
    for (std::size_t k = 0; k < std::size(texts); ++k) cellActions_[k]->setText(msg(texts[k]));
    cellActions_.back()->setText(msg(text::Fill));
    A_Undo->setText(msg(text::Undo));
    A_Redo->setText(msg(text::Redo));
    // The fill dialog is made on first use, so it is only retranslated once it exists.
    if (fill_) fill_->Set_Lang();
}

// The table index is the number of views added so far, so tables must be added in the editor's
// table order; the model shows `editor().table(t)`.
GridTableView* TFTableEditor::addTable(const char* pageName, const char* gridName) {
    const int t = static_cast<int>(views_.size());
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(pageName));
    pages_->addTab(page, QString());
    auto* model = new GridTableModel(this);
    model->setGrid(&editor().table(t));
    auto* view = new GridTableView(page);
    view->setObjectName(QString::fromLatin1(gridName));
    view->enableSpreadsheetWork();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    view->addActions({cellActions_.begin(), cellActions_.end()});
    // Typed values go through `editCell`, so they are checked by the editor and recorded in the
    // history; a refused value returns false.
    model->setEditHook([this, t](int row, int col, const std::string& text) { return editCell(t, row, col, text); });
    connect(view, &GridTableView::copyRequested, this, [this] { guarded(this, [this] { copyCells(); }); });
    connect(view, &GridTableView::cutRequested, this, [this] { guarded(this, [this] { cutCells(); }); });
    connect(view, &GridTableView::pasteRequested, this, [this] { guarded(this, [this] { pasteCells(); }); });
    connect(view, &GridTableView::clearRequested, this, [this] { guarded(this, [this] { clearCells(); }); });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    views_.push_back(view);
    models_.push_back(model);
    return view;
}

// Band buttons get width `kButtonWidth` while the band fits, and are placed by `layoutBand` in the
// order added.
QPushButton* TFTableEditor::addBandButton(const char* objectName) {
    QPushButton* button = addPanelButton(objectName, 0);
    addBandControl(button, kButtonWidth);
    return button;
}

void TFTableEditor::addBandControl(QWidget* control, int preferredWidth) {
    // The control moves to the button panel whatever its parent was; `layoutBand` sets its
    // geometry.
    control->setParent(buttonPanel());
    band_.push_back({control, preferredWidth});
}

// Must be called before `finishBand`, which places the bar's buttons.
QPushButton* TFTableEditor::addFillButton() {
    Btn_Fill = addBarButton("Btn_Fill");
    connect(Btn_Fill, &QPushButton::clicked, this, [this] { guarded(this, [this] { fillSeries(); }); });
    return Btn_Fill;
}

QPushButton* TFTableEditor::addRowButton(RowAction action, const char* objectName) {
    QPushButton* button = addBandButton(objectName);
    connect(button, &QPushButton::clicked, this, [this, action] { guarded(this, [&] { rowAction(action); }); });
    return button;
}

void TFTableEditor::finishBand() {
    // The first callback commits open edits before asking the editor for its problems; the second
    // brings a refused cell into view.
    Btn_Show_Problems = new TProblemsButton(
        this,
        [this] {
            commitPendingEdits();
            return editor().problems();
        },
        [this](const Refusal& refusal) { showRefused(refusal); }, buttonPanel());
    addBandControl(Btn_Show_Problems, kButtonWidth);
    Btn_Import_Table_CSV = addBarButton("Btn_Import_Table_CSV");
    Btn_Export_Table_CSV = addBarButton("Btn_Export_Table_CSV");
    // The bar's buttons in one order, on the screen, for Tab (after the
    // filter, before the pages) and for a screen reader (raise() puts each
    // last among the bar's children).
    QWidget* before = E_Filter;
    // Fill and Data Map exist only when added, so a null one is skipped.
    for (QPushButton* b : {Btn_Fill, Btn_Import_Table_CSV, Btn_Export_Table_CSV, Btn_Data_Map}) {
        if (!b) continue;
        tableBarLayout_->addWidget(b);
        b->raise();
        setTabOrder(before, b);
        before = b;
    }
    // Tab goes from the last bar button to the pages.
    setTabOrder(before, pages_);
    connect(Btn_Import_Table_CSV, &QPushButton::clicked, this, [this] { guarded(this, [this] { importCsv(); }); });
    connect(Btn_Export_Table_CSV, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportCsv(); }); });
    // OK and Cancel are not in `band_`; `layoutBand` places them at the right end on their own.
    Btn_OK = addPanelButton("Btn_OK", 0);
    Btn_Cancel = addPanelButton("Btn_Cancel", 0);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_OKClick(); }); });
    // Cancel closes without saving; OK goes through `Btn_OKClick`.
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);
}

// Width the band needs. With preferred widths, two controls whose hints are 80 and 130: 10 +
// (110+6) + (130+6) + (110+6) + (110+6) = 494, then +10−6 = 498. Without them the hint widths are
// summed and `kGroupGap` is added.
int TFTableEditor::bandWidth(bool preferred) const {
    int width = kBandLeft;
    for (const BandControl& c : band_)
        width += (preferred ? std::max(c.preferredWidth, c.widget->sizeHint().width()) : c.widget->sizeHint().width()) +
                 kBandGap;
    for (const QPushButton* b : {Btn_OK, Btn_Cancel})
        width += (preferred ? std::max(kButtonWidth, b->sizeHint().width()) : b->sizeHint().width()) + kBandGap;
    // The last gap is replaced by the right-hand `kBandLeft`.
    return width + kBandLeft - kBandGap + (preferred ? 0 : kGroupGap);
}

void TFTableEditor::bandTextsChanged() {
    if (Btn_Show_Problems) Btn_Show_Problems->Set_Lang();
    // The texts every table editor shares come with the window's own.
    applySharedTexts();
    Btn_Import_Table_CSV->setText(msg(kMsgImportCsv));
    Btn_Import_Table_CSV->setToolTip(msg(kHintImportCsv));
    Btn_Export_Table_CSV->setText(msg(kMsgExportCsv));
    Btn_Export_Table_CSV->setToolTip(msg(kHintExportCsv));
    // The least width fits either the band at its texts' widths or the bar's least width plus both
    // margins, whichever is wider; 160 pixels are left for the pages.
    const int barWidth = tableBar_ ? tableBar_->minimumSizeHint().width() + 2 * kMargin : 0;
    setLeastSize(QSize(std::max(bandWidth(false), barWidth), kTitleHeight + kButtonPanelHeight + 160));
    // Texts of another length may move the bar beside the title or above
    // the pages.
    layoutPages();
    // Needs `finishBand` to have run, since `layoutBand` returns early without OK.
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
        // Push buttons get the fixed height; other controls their hint height; both are centred in
        // the panel.
        const int h = qobject_cast<QPushButton*>(c.widget) ? kButtonHeight : c.widget->sizeHint().height();
        c.widget->setGeometry(x, (kButtonPanelHeight - h) / 2, w, h);
        x += w + kBandGap;
    }
    int right = width() - kBandLeft;
    // Cancel stands at the far right, OK to its left, with right-to-left placement.
    for (QPushButton* b : {Btn_Cancel, Btn_OK}) {
        const int w = widthOf(b, kButtonWidth);
        right -= w;
        b->setGeometry(right, top, w, kButtonHeight);
        right -= kBandGap;
    }
}

// With no tab, `currentIndex` is -1 and table 0 is answered.
int TFTableEditor::currentTable() const { return pages_ ? std::max(0, pages_->currentIndex()) : 0; }

void TFTableEditor::showTable(int t) { pages_->setCurrentIndex(t); }

// `FormShow` runs only when a hidden window is being shown, before the base shows it, so the
// tables are loaded before they appear.
void TFTableEditor::setVisible(bool visible) {
    if (visible && !isVisible()) guarded(this, [this] { FormShow(); });
    TFFrameDialog::setVisible(visible);
}

void TFTableEditor::FormShow() {
    const LoadResult load = openEditor();
    // Steps from an earlier opening refer to other data, so the history starts empty.
    history_->clear();
    for (GridTableModel* m : models_) m->reload();
    if (E_Filter) E_Filter->clear();
    // The filter is cleared on every view too, in case `E_Filter` is absent.
    for (GridTableView* v : views_) v->setRowFilter(QString());
    editorOpened();
    showTable(0);
    for (GridTableView* v : views_) {
        v->scrollToTop();
        // Each view starts at the top, at grid row 1 in its first shown column.
        v->setCurrentIndex(v->gridModel()->gridIndex(1, firstShownColumn(v)));
    }
    if (!views_.empty()) views_.front()->setFocus(Qt::OtherFocusReason);
    // A failed load is reported only after the window is set up.
    if (!load) MessageService::error(this, qs(load.message));
}

void TFTableEditor::commitPendingEdits() {
    for (GridTableView* v : views_) v->commitOpenEditor();
}

// Tells every model its rows changed from row 1 on.
void TFTableEditor::refreshTables() {
    for (GridTableModel* m : models_) m->rowsChanged(1);
}

// The changes `ok` makes (such as removing empty rows) are recorded as one step. If nothing was
// saved the window stays and the step is pushed so it can be undone; `pushStep` ignores an empty
// step. After a save a kept backup is reported, then the window closes.
void TFTableEditor::Btn_OKClick() {
    commitPendingEdits();
    UiDialogs dialogs(this, [this](const Refusal& refusal) { showRefused(refusal); });
    OkResult result;
    // The empty rows may have been removed: the tables are shown afresh,
    // and the removal is a step of the history when the window stays.
    grid::EditStep removed = editor().record([&] { result = editor().ok(editorFile(), dialogs); });
    refreshTables();
    if (!result.saved) {
        pushStep(std::move(removed));
        return;
    }
    if (result.backup) MessageService::information(this, qs(editor().backupKeptMessage(*result.backup)));
    accept();
}

void TFTableEditor::addDataMapButton() {
    Btn_Data_Map = addBarButton("Btn_Data_Map");
    connect(Btn_Data_Map, &QPushButton::clicked, this, &TFTableEditor::dataMapRequested);
    dataMapTexts();
}

void TFTableEditor::dataMapTexts() {
    Btn_Data_Map->setText(msg(image::maptext::Button));
    Btn_Data_Map->setToolTip(msg(image::maptext::ButtonHint));
}

// The refusal's field is mapped to a column; when it has none (below 1) or it is hidden, the first
// shown column is used, and a row of 0 or less becomes row 1.
void TFTableEditor::showRefused(const Refusal& refusal) {
    const int t = editor().tableOf(refusal);
    showTable(t);
    GridTableView* v = view(t);
    int col = editor().table(t).columnOf(refusal.field);
    if (col < 1 || v->isColumnHidden(col)) col = firstShownColumn(v);
    v->selectGridCell(refusal.row > 0 ? refusal.row : 1, col);
}

// Delete works on the selected rows, the others on the current row. Copy only remembers a row and
// makes no step, so nothing is pushed for it.
void TFTableEditor::rowAction(RowAction action) {
    commitPendingEdits();
    const int t = currentTable();
    const int row = view(t)->currentGridRow();
    UiDialogs dialogs(this);
    grid::TableEditor& e = editor();
    switch (action) {
    case RowAction::Delete: pushStep(e.deleteRows(t, view(t)->selectedGridRows(), dialogs).step); break;
    case RowAction::Insert: pushStep(e.insertEmptyRow(t, row, dialogs).step); break;
    case RowAction::Copy: e.copyRow(t, row); break;
    case RowAction::Paste: pushStep(e.pasteCopiedRow(t, row, dialogs).step); break;
    }
}

// ---- The spreadsheet work

bool TFTableEditor::editCell(int t, int row, int col, const std::string& text) {
    // A typed value keeps its row in view, even when the filter would now
    // hide it.
    return take(editor().setCell(t, row, col, text), false);
}

// A refused edit shows its message and pushes nothing; callers that pass one argument get the
// header's default for `refilter`.
bool TFTableEditor::take(grid::Edit edit, bool refilter) {
    if (edit.refused()) {
        MessageService::error(this, qs(edit.refusal));
        return false;
    }
    pushStep(std::move(edit.step), refilter);
    return true;
}

// The edit is already in the editor: here only the changed rows are reported to the models, views
// with a filter are refiltered when asked, and the step is pushed with its first redo skipped.
void TFTableEditor::pushStep(grid::EditStep step, bool refilter) {
    if (step.empty()) return;
    for (const grid::TableChange& c : step.changes) {
        const grid::TextGrid& g = editor().table(c.table);
        model(c.table)->rowsChanged(c.firstRow(), c.lastRow(g));
        if (refilter && !view(c.table)->rowFilter().isEmpty()) view(c.table)->refilter();
    }
    history_->push(new StepCommand(this, std::move(step)));
}

// Unlike a typed cell, undo and redo always refilter a filtered view, so a row that no longer
// matches hides.
void TFTableEditor::applyStep(const grid::EditStep& step, bool forward) {
    if (forward)
        editor().redo(step);
    else
        editor().undo(step);
    for (const grid::TableChange& c : step.changes) {
        model(c.table)->rowsChanged(c.firstRow(), c.lastRow(editor().table(c.table)));
        if (!view(c.table)->rowFilter().isEmpty()) view(c.table)->refilter();
    }
    // What changed comes into view.
    const StepCell cell = firstCellOf(step);
    showTable(cell.table);
    GridTableView* v = view(cell.table);
    // The step's column when it has one and it is shown; else the view's current column when it is
    // at least 1; else the first shown column.
    const int col = cell.col >= 1 && !v->isColumnHidden(cell.col)
                        ? cell.col
                        : (v->currentColumn() >= 1 ? v->currentColumn() : firstShownColumn(v));
    // A row hidden by the filter is not selected; the table is still switched to.
    if (v->isGridRowShown(cell.row)) v->selectGridCell(cell.row, col);
}

namespace {
// Rows and columns of a set of cells, each once, increasing.
template <class Cells>
std::pair<std::vector<int>, std::vector<int>> rowsAndColumns(const Cells& cells) {
    // Sets sort and drop duplicates: cells (2,3), (1,3), (2,1) give rows {1,2} and columns {1,3}.
    std::set<int> rows;
    std::set<int> cols;
    for (const auto& [r, c] : cells) {
        rows.insert(r);
        cols.insert(c);
    }
    return {{rows.begin(), rows.end()}, {cols.begin(), cols.end()}};
}
} // namespace

// The editor gets the lists of rows and columns, not the cell pairs, so selecting (1,1) and (2,3)
// passes rows 1,2 and columns 1,3.
void TFTableEditor::copyCells() {
    commitPendingEdits();
    const int t = currentTable();
    const auto [rows, cols] = rowsAndColumns(view(t)->selectedCells());
    std::vector<int> dataCols = cols;
    // Whole rows (or a row number) copy every shown column.
    if (std::find(cols.begin(), cols.end(), 0) != cols.end()) {
        dataCols.clear();
        // With column 0 in the selection, columns 1 to `columnCount()`−1 are passed.
        for (int c = 1; c < editor().table(t).columnCount(); ++c) dataCols.push_back(c);
    }
    const grid::CellBlock block = editor().copyCells(t, rows, dataCols);
    // An empty block leaves the clipboard as it was.
    if (block.empty() || block.front().empty()) return;
    // The clipboard gets tab-separated plain text and a `text/csv` copy of the same block; it
    // takes the mime data.
    auto* mime = new QMimeData;
    mime->setText(qs(grid::formatTsv(block)));
    mime->setData(QStringLiteral("text/csv"), QByteArray::fromStdString(grid::formatCsv(block)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Copy first, then clear; the clear is the only step in the history.
void TFTableEditor::cutCells() {
    copyCells();
    clearCells();
}

void TFTableEditor::clearCells() {
    commitPendingEdits();
    const int t = currentTable();
    std::vector<grid::CellPos> cells;
    for (const auto& [r, c] : view(t)->selectedCells()) cells.push_back({r, c});
    // Every selected cell is passed, column 0 included; the editor decides what clearing it means.
    take(editor().clearCells(t, cells));
}

void TFTableEditor::pasteCells() {
    commitPendingEdits();
    const int t = currentTable();
    GridTableView* v = view(t);
    // Only the clipboard's plain text is read; with no mime data the block comes from an empty
    // string.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const grid::CellBlock block = grid::parseTsv(utf8(mime ? mime->text() : QString()));
    const auto selected = v->selectedCells();
    std::vector<grid::CellPos> cells;
    for (const auto& [r, c] : selected)
        if (c >= 1) cells.push_back({r, c});
    // One copied value over a selection fills every selected cell.
    if (block.size() == 1 && block.front().size() == 1 && cells.size() > 1) {
        take(editor().setCells(t, cells, block.front().front()));
        return;
    }
    const auto [rows, cols] = rowsAndColumns(selected);
    // The block starts at the smallest selected row and column; with no selection, row 1 and
    // column 0.
    const int row = rows.empty() ? 1 : rows.front();
    const int col = cols.empty() ? 0 : cols.front();
    // Under a filter the block goes to the rows shown: a hidden row is
    // never overwritten unseen.
    const bool filtered = !v->rowFilter().isEmpty();
    if (!take(editor().pasteBlock(t, row, col, block,
                                  filtered ? [v](int r) { return v->isGridRowShown(r); } : std::function<bool(int)>())))
        return;
    // The pasted cells are selected.
    if (filtered || block.empty()) return;
    std::vector<int> target;
    const grid::TextGrid& g = editor().table(t);
    // Target columns start at the anchor (column 0 counts as 1), skip hidden ones, and stop at the
    // block's first-row width: anchor 2, width 3, column 3 hidden gives 2, 4, 5.
    for (int c = std::max(col, 1); c < g.columnCount() && target.size() < block.front().size(); ++c)
        if (!v->isColumnHidden(c)) target.push_back(c);
    v->selectGridRange(row, row + static_cast<int>(block.size()) - 1, target);
}

// Rows come from the selection; no selected row means no dialog.
void TFTableEditor::fillSeries() {
    commitPendingEdits();
    const int t = currentTable();
    GridTableView* v = view(t);
    const std::vector<int> rows = v->selectedGridRows();
    if (rows.empty()) return;
    grid::TableEditor& e = editor();
    std::vector<std::pair<int, QString>> columns;
    const int position = e.positionColumn(t);
    // The position column is offered first, then each shown pattern column, each with its header
    // text.
    if (position >= 1) columns.emplace_back(position, model(t)->headerData(position, Qt::Horizontal).toString());
    for (int c : e.patternColumns(t))
        if (c >= 1 && !v->isColumnHidden(c))
            columns.emplace_back(c, model(t)->headerData(c, Qt::Horizontal).toString());
    if (columns.empty()) return;
    // Made on first use.
    if (!fill_) fill_ = new TFFillSeries(this);
    fill_->setColumns(columns, position, v->currentColumn());
    if (fill_->exec() != QDialog::Accepted) return;
    // The dialog's choice decides between following the row above and numbering by pattern, first
    // and step.
    if (fill_->fillsPositions())
        take(e.fillPositions(t, rows));
    else
        take(e.fillPattern(t, rows, fill_->column(), utf8(fill_->pattern()), fill_->first(), fill_->step()));
}

// An empty search text only puts focus in the find box. The search starts at the current row (at
// least 1) and column (at least 0) and looks only at rows the filter shows.
void TFTableEditor::findNext(bool forward) {
    commitPendingEdits();
    const std::string needle = utf8(E_Find->text());
    if (needle.empty()) {
        E_Find->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int t = currentTable();
    GridTableView* v = view(t);
    const grid::CellPos from{std::max(v->currentGridRow(), 1), std::max(v->currentColumn(), 0)};
    const std::optional<grid::CellPos> hit =
        grid::findCell(editor().table(t), from, needle, forward, [v](int row) { return v->isGridRowShown(row); });
    if (!hit) {
        MessageService::information(this, qs(lang::say(text::NotFound, {needle})));
        return;
    }
    // The cell is shown and made current; the focus stays where the search
    // was started, so that Enter finds the next one.
    QWidget* focus = QApplication::focusWidget();
    v->selectGridCell(hit->row, hit->col);
    if (focus && focus != v && isAncestorOf(focus)) focus->setFocus(Qt::OtherFocusReason);
}

// The first dialog opens in the folder of the editor's file; later ones where the last CSV file
// was.
void TFTableEditor::importCsv() {
    commitPendingEdits();
    if (csvFolder_.isEmpty()) csvFolder_ = qs(editorFile().parent_path().string());
    const QString file = chooseCsvImportFile ? chooseCsvImportFile(this, csvFolder_) : QString();
    if (file.isEmpty()) return;
    csvFolder_ = lastFolder(file);
    const std::filesystem::path path = file.toStdString();
    std::string bytes;
    try {
        bytes = readRegularFileBytes(path);
    } catch (const Error& e) {
        // A read error is shown with the quoted path and the error text; the table is untouched.
        MessageService::error(this, qs(lang::say(kCannotRead, {quoted(path), e.what()})));
        return;
    }
    const int t = currentTable();
    grid::TableEditor& e = editor();
    // With rows in use the user says whether the file replaces them or
    // follows them.
    bool append = false;
    int lastFilled = 0;
    // `lastFilled` is the last non-blank row: rows 1 to 5 filled and 6 to 8 blank give 5, and
    // appended rows start at 6.
    for (int row = 1; row < e.table(t).rowCount(); ++row)
        if (!grid::rowIsBlank(e.table(t), row)) lastFilled = row;
    if (lastFilled > 0) {
        // Yes replaces the rows, No appends after them, Cancel stops; an empty table is not asked.
        const BoxAnswer answer = MessageService::askYesNoCancel(this, msg(kAskReplaceRows));
        if (answer == BoxAnswer::Cancel) return;
        append = answer == BoxAnswer::No;
    }
    // The import is planned before anything changes; a refused plan lists at most
    // `kRefusalsListed` refused rows.
    const grid::TableImport plan = grid::planTableImport(e, t, bytes, append);
    if (!plan.accepted()) {
        MessageService::error(this, qs(grid::importRefusalText(plan, kRefusalsListed)));
        return;
    }
    // Declining the summary leaves the table as it was.
    if (!MessageService::confirm(this, qs(grid::importSummaryText(plan) + "\n\n" + lang::Msg(grid::kMsgCsvTakeRows))))
        return;
    // The rows taken from the file are one step of the history.
    grid::EditStep taken = e.record([&] { grid::applyTableImport(e, t, plan); });
    model(t)->rowsChanged(1);
    pushStep(std::move(taken));
    // The first row taken from the file.
    view(t)->selectGridCell(append ? lastFilled + 1 : 1, firstShownColumn(view(t)));
}

void TFTableEditor::exportCsv() {
    commitPendingEdits();
    // The export remembers its folder the same way as the import, in the same `csvFolder_`.
    if (csvFolder_.isEmpty()) csvFolder_ = qs(editorFile().parent_path().string());
    const std::optional<CsvTarget> target = chooseCsvExportFile ? chooseCsvExportFile(this, csvFolder_) : std::nullopt;
    if (!target || target->file.isEmpty()) return;
    csvFolder_ = lastFolder(target->file);
    const grid::TableExport out = grid::exportTableCsv(editor(), currentTable(), target->delimiter, target->encoding);
    // A refusal from the exporter is shown and no file is written.
    if (out.refusal) {
        MessageService::error(this, qs(*out.refusal));
        return;
    }
    const std::filesystem::path path = target->file.toStdString();
    try {
        writeFileAtomic(path, out.bytes);
    } catch (const Error& e) {
        // A write error is shown with the quoted path and the error text, and no success message
        // follows.
        MessageService::error(this, qs(lang::say(kCannotWrite, {quoted(path), e.what()})));
        return;
    }
    // Reports the number of rows written and the path.
    MessageService::information(this, qs(lang::say(grid::kMsgCsvExported, {std::to_string(out.rows), quoted(path)})));
}

void TFTableEditor::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    // The bar's place and the band's widths both depend on the window's width.
    layoutPages();
    layoutBand();
}

// Example: width 900 and a title ending at 300 give `titleRight` 324 and 570 pixels of room. A bar
// whose least width fits stands beside the title, ending `kBarGap` above `kTitleHeight`; otherwise
// it gets a row below the title and the pages move down by its height plus `kBarGap`.
void TFTableEditor::layoutPages() {
    if (!pages_) return;
    // The bar stands at the right of the window's title where it fits,
    // else in a row of its own above the pages.
    const int barHeight = tableBar_->sizeHint().height();
    const int titleRight = titleTextRight() + kTitleGap;
    int top = kTitleHeight;
    if (width() - kMargin - titleRight >= tableBar_->minimumSizeHint().width()) {
        tableBar_->setGeometry(titleRight, kTitleHeight - barHeight - kBarGap, width() - kMargin - titleRight, barHeight);
    } else {
        tableBar_->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, barHeight);
        top += barHeight + kBarGap;
    }
    // The pages fill the space between the bar or title and the button panel.
    pages_->setGeometry(kMargin, top, width() - 2 * kMargin, height() - top - kButtonPanelHeight);
}

} // namespace tessivor::ui
