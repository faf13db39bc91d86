#include "grid/UTableEditor.hpp"

#include "common/MessageService.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "grid/TableCsv.hpp"
#include "lang/StringTable.hpp"

#include <QFileDialog>
#include <QFileInfo>

#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <utility>

namespace tessivor::ui {

namespace {
constexpr int kMargin = 6;
constexpr int kBandLeft = 10;
constexpr int kBandGap = 6;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
// Space between the band's left group and OK when the window is narrow.
constexpr int kGroupGap = 16;

constexpr int kMsgImportCsv = 7220;
constexpr int kMsgExportCsv = 7221;
constexpr int kHintImportCsv = 7222;
constexpr int kHintExportCsv = 7223;
constexpr int kImportFilter = 7224;
// The export's file types, each with its delimiter and encoding.
struct ExportType {
    int filterRow;
    CsvDelimiter delimiter;
    CsvEncoding encoding;
};
constexpr ExportType kExportTypes[] = {
    {7225, CsvDelimiter::Semicolon, CsvEncoding::Utf8Bom},
    {7226, CsvDelimiter::Comma, CsvEncoding::Utf8Bom},
    {7227, CsvDelimiter::Tab, CsvEncoding::Utf8Bom},
    {7228, CsvDelimiter::Semicolon, CsvEncoding::Windows1252},
};
constexpr int kAskReplaceRows = 7229;
constexpr int kCannotRead = 7230;
constexpr int kCannotWrite = 7231;
// How many refused rows the import's box lists.
constexpr int kRefusalsListed = 25;

QString lastFolder(const QString& file) { return QFileInfo(file).absolutePath(); }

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
    chooseCsvImportFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, msg(kImportFilter));
    };
    chooseCsvExportFile = [](QWidget* parent, const QString& folder) -> std::optional<CsvTarget> {
        QStringList filters;
        for (const ExportType& type : kExportTypes) filters << msg(type.filterRow);
        QString chosen = filters.front();
        const QString file = QFileDialog::getSaveFileName(parent, QString(), folder, filters.join(QStringLiteral(";;")),
                                                          &chosen);
        if (file.isEmpty()) return std::nullopt;
        CsvTarget target{file};
        for (const ExportType& type : kExportTypes)
            if (msg(type.filterRow) == chosen) {
                target.delimiter = type.delimiter;
                target.encoding = type.encoding;
            }
        return target;
    };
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
    // The table's own actions stand beside its page tabs, where they are
    // seen with the table they act on and leave the band its width.
    auto* tableBar = new QWidget(pages_);
    tableBar->setObjectName(QStringLiteral("TableBar"));
    auto* barLayout = new QHBoxLayout(tableBar);
    barLayout->setContentsMargins(0, 0, 2, 2);
    barLayout->setSpacing(kBandGap);
    for (auto [button, name] : {std::pair{&Btn_Import_Table_CSV, "Btn_Import_Table_CSV"},
                                std::pair{&Btn_Export_Table_CSV, "Btn_Export_Table_CSV"}}) {
        *button = new QPushButton(tableBar);
        (*button)->setObjectName(QString::fromLatin1(name));
        (*button)->setAutoDefault(false);
        barLayout->addWidget(*button);
    }
    pages_->setCornerWidget(tableBar, Qt::TopRightCorner);
    connect(Btn_Import_Table_CSV, &QPushButton::clicked, this, [this] { guarded(this, [this] { importCsv(); }); });
    connect(Btn_Export_Table_CSV, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportCsv(); }); });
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
    Btn_Import_Table_CSV->setText(msg(kMsgImportCsv));
    Btn_Import_Table_CSV->setToolTip(msg(kHintImportCsv));
    Btn_Export_Table_CSV->setText(msg(kMsgExportCsv));
    Btn_Export_Table_CSV->setToolTip(msg(kHintExportCsv));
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
        MessageService::error(this, qs(lang::say(kCannotRead, {quoted(path), e.what()})));
        return;
    }
    const int t = currentTable();
    grid::TableEditor& e = editor();
    // With rows in use the user says whether the file replaces them or
    // follows them.
    bool append = false;
    int lastFilled = 0;
    for (int row = 1; row < e.table(t).rowCount(); ++row)
        if (!grid::rowIsBlank(e.table(t), row)) lastFilled = row;
    if (lastFilled > 0) {
        const BoxAnswer answer = MessageService::askYesNoCancel(this, msg(kAskReplaceRows));
        if (answer == BoxAnswer::Cancel) return;
        append = answer == BoxAnswer::No;
    }
    const grid::TableImport plan = grid::planTableImport(e, t, bytes, append);
    if (!plan.accepted()) {
        MessageService::error(this, qs(grid::importRefusalText(plan, kRefusalsListed)));
        return;
    }
    if (!MessageService::confirm(this, qs(grid::importSummaryText(plan) + "\n\n" + lang::Msg(grid::kMsgCsvTakeRows))))
        return;
    grid::applyTableImport(e, t, plan);
    model(t)->rowsChanged(1);
    // The first row taken from the file.
    view(t)->selectGridCell(append ? lastFilled + 1 : 1, firstShownColumn(view(t)));
}

void TFTableEditor::exportCsv() {
    commitPendingEdits();
    if (csvFolder_.isEmpty()) csvFolder_ = qs(editorFile().parent_path().string());
    const std::optional<CsvTarget> target = chooseCsvExportFile ? chooseCsvExportFile(this, csvFolder_) : std::nullopt;
    if (!target || target->file.isEmpty()) return;
    csvFolder_ = lastFolder(target->file);
    const grid::TableExport out = grid::exportTableCsv(editor(), currentTable(), target->delimiter, target->encoding);
    if (out.refusal) {
        MessageService::error(this, qs(*out.refusal));
        return;
    }
    const std::filesystem::path path = target->file.toStdString();
    try {
        writeFileAtomic(path, out.bytes);
    } catch (const Error& e) {
        MessageService::error(this, qs(lang::say(kCannotWrite, {quoted(path), e.what()})));
        return;
    }
    MessageService::information(this, qs(lang::say(grid::kMsgCsvExported, {std::to_string(out.rows), quoted(path)})));
}

void TFTableEditor::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    if (pages_)
        pages_->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, height() - kTitleHeight - kButtonPanelHeight);
    layoutBand();
}

} // namespace tessivor::ui
