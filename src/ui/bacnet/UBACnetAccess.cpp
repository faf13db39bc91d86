/*
 * The BACnet access editor: two grid pages, read rules and write rules, on a shared table-editor
 * base. The constructor builds the pages, a position list shared by both grids, a byte-count hint
 * on the read grid's NByte cells and the band buttons, then sizes the window to the screen and
 * applies the texts. Rules can come from an EDE file or from a network discovery; both paths end
 * in importChosenObjects, which hands the entries to the import window and records what it adds as
 * one undo step.
 */
#include "bacnet/UBACnetAccess.hpp"

#include "bacnet/BACnetChecks.hpp"
#include "bacnet/UDiscoverBACnet.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "bacnet/discovery/Discovery.hpp"
#include "common/MessageService.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessivor::ui {

using bacnet::Table;

namespace {

// The window is 1305 pixels wide on screens at least 1271 pixels wide,
// 1000 pixels on smaller ones.
constexpr int kWideClientWidth = 1305;
constexpr int kNarrowClientWidth = 1000;
constexpr int kWideScreen = 1271;
constexpr int kClientHeight = 480;

// String-table rows of the window's texts.
constexpr int kCaption = 4700;
constexpr int kTitle = 4701;
constexpr int kReadPage = 4706;
constexpr int kWritePage = 4707;
constexpr int kByteCountHint = 4834;

// A string-table row for a button's caption and one for its tool tip.
struct ButtonTexts {
    int caption;
    int hint;
};
constexpr ButtonTexts kOk{4702, 4829};
constexpr ButtonTexts kCancel{4703, 4830};
constexpr ButtonTexts kDeleteRow{4704, 4831};
constexpr ButtonTexts kInsertRow{4705, 4832};
constexpr ButtonTexts kImportEde{4759, 4833};

void applyTexts(QPushButton* button, ButtonTexts texts) {
    button->setText(msg(texts.caption));
    button->setToolTip(msg(texts.hint));
}

// Starting widths of the shown columns; the last one (Mnemonic) takes the
// rest of the width.
int columnWidth(const std::string& key) {
    namespace a = bacnet::attr;
    // Keys not listed get -1, which setupTable skips, so those columns keep the grid's default
    // width.
    if (key == a::Device) return 110;
    if (key == a::ObjectType) return 150;
    if (key == a::Property) return 140;
    if (key == a::DataType) return 110;
    if (key == a::Instance) return 76;
    if (key == a::Enable || key == a::EnDest || key == a::Change || key == a::Timer) return 54;
    if (key == a::NumByte || key == a::DNet || key == a::DLen || key == a::Priority || key == a::StartBit) return 54;
    if (key == a::DAdd) return 120;
    if (key == a::PollTime || key == a::MaxErr || key == a::Position) return 66;
    return -1;
}

int screenWidth(const QWidget* window) {
    // Before the window is placed it may have no screen, so the primary screen is used; with no
    // screen at all the window is sized as if wide.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : kWideScreen;
}

} // namespace

TFBACnetAccess::TFBACnetAccess(AppContext& ctx, TFImportEDEFile& importWindow, QWidget* parent)
    : TFTableEditor(parent), ctx_(ctx), import_(importWindow) {
    setObjectName(QStringLiteral("TFBACnetAccess"));

    QStringList positions;
    for (const std::string& item : bacnet::positionItems()) positions << qs(item);
    // One model serves the position column of both grids.
    positions_ = new QStringListModel(positions, this);

    PC_Access = makePages("PC_Access");
    ACG1 = addTable("TS_Read", "ACG1");
    ACG2 = addTable("TS_Write", "ACG2");
    // Index 0 and 1 follow the order of the addTable calls above.
    TS_Read = PC_Access->widget(0);
    TS_Write = PC_Access->widget(1);
    setupTable(Table::Read, ACG1);
    setupTable(Table::Write, ACG2);

    // The byte count of a read row's property: the NByte cell's tip, and
    // its grey text while the cell is empty.
    GridTableModel* readModel = model(Table::Read);
    // Empty for every column but NumByte, so both hooks leave other cells alone.
    const auto byteCount = [this](int row, int col) {
        if (col != bacnet::readcol::NumByte) return QString();
        const std::string hint = bacnet::Str_Hint_Read(editor_.tables.read(), row);
        return hint.empty() ? QString() : qs(hint);
    };
    readModel->setPlaceholderHook(byteCount);
    // The row label is prefixed only when a byte count exists, so a row without one has no tool
    // tip.
    readModel->setToolTipHook([byteCount](int row, int col) {
        const QString count = byteCount(row, col);
        return count.isEmpty() ? QString() : msg(kByteCountHint) + count;
    });
    // A new Object Type or Property changes the hint of the row's NByte cell.
    connect(readModel, &QAbstractItemModel::dataChanged, this,
            [this, readModel](const QModelIndex& from, const QModelIndex& to) {
                // The hint is computed on each paint, so only a repaint of NumByte is needed. The
                // return stops the outer loop, so a range covering both columns repaints its rows
                // once.
                for (int col : {bacnet::readcol::ObjectType, bacnet::readcol::Property})
                    if (from.column() <= col && col <= to.column()) {
                        for (int r = from.row(); r <= to.row(); ++r)
                            ACG1->update(readModel->index(r, bacnet::readcol::NumByte));
                        return;
                    }
            });

    Btn_DelRow = addRowButton(RowAction::Delete, "Btn_DelRow");
    Btn_InsRow = addRowButton(RowAction::Insert, "Btn_InsRow");
    addFillButton();
    Btn_Import_CSV = addBandButton("Btn_Import_CSV");
    Btn_Discover = addBandButton("Btn_Discover");
    // guarded runs the handler within the window, so a failure in it is reported there.
    connect(Btn_Import_CSV, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_Import_CSVClick(); }); });
    connect(Btn_Discover, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_DiscoverClick(); }); });
    addDataMapButton();
    finishBand();

    // A replaceable function; the default shows the open-file dialog filtered to EDE files.
    chooseEdeFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, msg(bacnet::kEdeFileFilter));
    };

    // Tab goes through the table bar (find, filter, Fill Series, the CSV
    // files, Data Areas), the pages, the grid of the page shown, the row
    // buttons, Import EDE, Discover, Show all problems, OK, Cancel.

    setClientSize(screenWidth(this) >= kWideScreen ? kWideClientWidth : kNarrowClientWidth, kClientHeight);
    // Run last, once every labelled widget exists.
    Set_Lang();
}

void TFBACnetAccess::setupTable(Table table, GridTableView* view) {
    view->setColumnItems(bacnet::columnsOf(table).position, positions_);
    // 1440 positions are typed (with completion), not scrolled to.
    view->setTypedListColumn(bacnet::columnsOf(table).position);
    view->setGridModel(model(table));
    const grid::TextGrid& g = editor_.tables.grid(table);
    // Column 0 is skipped, both here and when columns are hidden in editorOpened.
    for (int c = 1; c < g.columnCount(); ++c) {
        const int width = columnWidth(g.column(c).key);
        if (width > 0) view->setColumnWidth(c, width);
    }
    // The settings are read on each use, so a change in the options applies without rebuilding the
    // grid.
    view->enterJumpEnabled = [this] { return ctx_.settings.enable_jump_field_tables; };
    view->headerAutoSizeEnabled = [this] { return ctx_.settings.Double_Click_Auto_Size; };
}

void TFBACnetAccess::Set_Lang() {
    setWindowTitle(msg(kCaption));
    L_SW_Desc->setText(msg(kTitle));
    L_SW_Desc->adjustSize();
    PC_Access->setTabText(0, msg(kReadPage));
    PC_Access->setTabText(1, msg(kWritePage));
    ACG1->setAccessibleName(msg(kReadPage));
    ACG2->setAccessibleName(msg(kWritePage));
    model(Table::Read)->refreshTexts();
    model(Table::Write)->refreshTexts();
    applyTexts(Btn_OK, kOk);
    applyTexts(Btn_Cancel, kCancel);
    applyTexts(Btn_DelRow, kDeleteRow);
    applyTexts(Btn_InsRow, kInsertRow);
    applyTexts(Btn_Import_CSV, kImportEde);
    applyTexts(Btn_Discover, {bacnet::discovery::texts::DiscoverButton, bacnet::discovery::texts::DiscoverHint});
    dataMapTexts();
    bandTextsChanged();
}

LoadResult TFBACnetAccess::openEditor() {
    UiDialogs dialogs(this);
    return editor_.show(editorFile(), ctx_.project.File_ParGen, dialogs);
}

void TFBACnetAccess::editorOpened() {
    for (Table t : {Table::Read, Table::Write}) {
        const grid::TextGrid& g = editor_.tables.grid(t);
        // Column visibility comes from the loaded file, so it is applied after each open.
        for (int c = 1; c < g.columnCount(); ++c) view(t)->setColumnHidden(c, !g.column(c).visible);
        model(t)->refreshTexts();
    }
}

void TFBACnetAccess::Btn_Import_CSVClick() {
    // With no chooser set, the import ends here as if cancelled.
    const QString file = chooseEdeFile ? chooseEdeFile(this, edeFolder_) : QString();
    if (file.isEmpty()) return;
    // The folder is remembered for the next import, whatever happens next.
    const QFileInfo info(file);
    edeFolder_ = info.absolutePath();
    // A name typed for a file that does not exist ends the import silently.
    if (!info.exists()) return;
    import_.EDE_File = std::filesystem::path(file.toStdString());
    importChosenObjects();
}

void TFBACnetAccess::Btn_DiscoverClick() {
    // Made once with this window as parent and reused, so it keeps its state between discoveries.
    if (!discover_) discover_ = new TFDiscoverBACnet(this);
    discover_->masterType = editor_.masterType();
    if (discover_->exec() != QDialog::Accepted) return;
    import_.useEntries(discover_->entries(), discover_->deviceAddress());
    importChosenObjects();
}

void TFBACnetAccess::importChosenObjects() {
    // An edit still open in a cell is written to the table before the import changes it.
    commitPendingEdits();
    import_.App_BACnet_Type = editor_.masterType();
    if (import_.exec() != QDialog::Accepted) return;

    UiDialogs dialogs(this);
    bacnet::AccessEditor::ImportResult result;
    // The rules added are one step of the history.
    grid::EditStep added =
        editor_.record([&] { result = editor_.importEde(import_.list().entries(), import_.deviceAddress(), dialogs); });
    // On refusal the step is dropped: no refresh and no undo entry.
    if (result.refusal) return;
    // The grids are refreshed before the step is pushed, so the shown tables match the state the
    // history now holds.
    refreshTables();
    pushStep(std::move(added));
    // How many rules were added, and how many did not fit.
    const bacnet::ImportReport report = bacnet::importReport(result.added);
    // The report chooses the box: a warning when some rules did not fit, otherwise information.
    if (report.warning)
        MessageService::warning(this, qs(report.text));
    else
        MessageService::information(this, qs(report.text));
}

} // namespace tessivor::ui
