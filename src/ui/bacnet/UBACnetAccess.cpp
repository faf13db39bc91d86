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
constexpr int kMargin = 6;

// String-table rows of the window's texts.
constexpr int kCaption = 4700;
constexpr int kTitle = 4701;
constexpr int kReadPage = 4706;
constexpr int kWritePage = 4707;
constexpr int kByteCountHint = 4834;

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
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : kWideScreen;
}

} // namespace

TFBACnetAccess::TFBACnetAccess(AppContext& ctx, TFImportEDEFile& importWindow, QWidget* parent)
    : TFFrameDialog(parent), ctx_(ctx), import_(importWindow) {
    setObjectName(QStringLiteral("TFBACnetAccess"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    PC_Access = new QTabWidget(this);
    PC_Access->setObjectName(QStringLiteral("PC_Access"));
    TS_Read = new QWidget;
    TS_Read->setObjectName(QStringLiteral("TS_Read"));
    TS_Write = new QWidget;
    TS_Write->setObjectName(QStringLiteral("TS_Write"));
    PC_Access->addTab(TS_Read, QString());
    PC_Access->addTab(TS_Write, QString());

    QStringList positions;
    for (const std::string& item : bacnet::positionItems()) positions << qs(item);
    positions_ = new QStringListModel(positions, this);

    readModel_ = new GridTableModel(this);
    writeModel_ = new GridTableModel(this);
    ACG1 = new GridTableView(TS_Read);
    ACG1->setObjectName(QStringLiteral("ACG1"));
    ACG2 = new GridTableView(TS_Write);
    ACG2->setObjectName(QStringLiteral("ACG2"));
    setupTable(Table::Read, ACG1, readModel_);
    setupTable(Table::Write, ACG2, writeModel_);
    for (auto [page, grid] : {std::pair<QWidget*, QWidget*>{TS_Read, ACG1}, {TS_Write, ACG2}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
    }

    // The byte count of a read row's property: the NByte cell's tip, and
    // its grey text while the cell is empty.
    const auto byteCount = [this](int row, int col) {
        if (col != bacnet::readcol::NumByte) return QString();
        const std::string hint = bacnet::Str_Hint_Read(editor_.tables.read(), row);
        return hint.empty() ? QString() : qs(hint);
    };
    readModel_->setPlaceholderHook(byteCount);
    readModel_->setToolTipHook([byteCount](int row, int col) {
        const QString count = byteCount(row, col);
        return count.isEmpty() ? QString() : msg(kByteCountHint) + count;
    });
    // A new Object Type or Property changes the hint of the row's NByte cell.
    connect(readModel_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int col : {bacnet::readcol::ObjectType, bacnet::readcol::Property})
            if (from.column() <= col && col <= to.column()) {
                for (int r = from.row(); r <= to.row(); ++r)
                    ACG1->update(readModel_->index(r, bacnet::readcol::NumByte));
                return;
            }
    });

    Btn_DelRow = addPanelButton("Btn_DelRow", 10);
    Btn_InsRow = addPanelButton("Btn_InsRow", 126);
    Btn_Import_CSV = addPanelButton("Btn_Import_CSV", 242);
    Btn_Discover = addPanelButton("Btn_Discover", 358);
    Btn_OK = addPanelButton("Btn_OK", kWideClientWidth - 236);
    Btn_Cancel = addPanelButton("Btn_Cancel", kWideClientWidth - 120);
    const auto on = [this](QPushButton* button, void (TFBACnetAccess::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    on(Btn_OK, &TFBACnetAccess::Btn_OKClick);
    on(Btn_DelRow, &TFBACnetAccess::Btn_DelRowClick);
    on(Btn_InsRow, &TFBACnetAccess::Btn_InsRowClick);
    on(Btn_Import_CSV, &TFBACnetAccess::Btn_Import_CSVClick);
    on(Btn_Discover, &TFBACnetAccess::Btn_DiscoverClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    chooseEdeFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, msg(bacnet::kEdeFileFilter));
    };

    // Tab follows the order of creation: the pages, the grid of the page
    // shown, the row buttons, Import EDE, Discover, OK, Cancel.

    setMinimumSize(740, 260);
    setClientSize(screenWidth(this) >= kWideScreen ? kWideClientWidth : kNarrowClientWidth, kClientHeight);
    Set_Lang();
}

void TFBACnetAccess::setupTable(Table table, GridTableView* view, GridTableModel* model) {
    model->setGrid(&editor_.tables.grid(table));
    view->setColumnItems(bacnet::columnsOf(table).position, positions_);
    view->setGridModel(model);
    const grid::TextGrid& g = editor_.tables.grid(table);
    for (int c = 1; c < g.columnCount(); ++c) {
        const int width = columnWidth(g.column(c).key);
        if (width > 0) view->setColumnWidth(c, width);
    }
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
    readModel_->refreshTexts();
    writeModel_->refreshTexts();
    applyTexts(Btn_OK, kOk);
    applyTexts(Btn_Cancel, kCancel);
    applyTexts(Btn_DelRow, kDeleteRow);
    applyTexts(Btn_InsRow, kInsertRow);
    applyTexts(Btn_Import_CSV, kImportEde);
    applyTexts(Btn_Discover, {bacnet::discovery::texts::DiscoverButton, bacnet::discovery::texts::DiscoverHint});
}

Table TFBACnetAccess::shownTable() const { return PC_Access->currentIndex() == 1 ? Table::Write : Table::Read; }

GridTableView* TFBACnetAccess::view(Table table) const { return table == Table::Read ? ACG1 : ACG2; }

GridTableModel* TFBACnetAccess::model(Table table) const { return table == Table::Read ? readModel_ : writeModel_; }

std::filesystem::path TFBACnetAccess::accessFile() const { return ctx_.project.File_BACnet_Master_Access; }

void TFBACnetAccess::setVisible(bool visible) {
    if (visible && !isVisible()) guarded(this, [this] { FormShow(); });
    TFFrameDialog::setVisible(visible);
}

void TFBACnetAccess::FormShow() {
    UiDialogs dialogs(this);
    const LoadResult load = editor_.show(accessFile(), ctx_.project.File_ParGen, dialogs);
    readModel_->reload();
    writeModel_->reload();
    showDeviceColumn();
    PC_Access->setCurrentIndex(0);
    for (GridTableView* v : {ACG1, ACG2}) {
        v->scrollToTop();
        v->setCurrentIndex(v->gridModel()->gridIndex(1, 1));
    }
    ACG1->setFocus(Qt::OtherFocusReason);
    if (!load) MessageService::error(this, qs(load.message));
}

void TFBACnetAccess::showDeviceColumn() {
    for (Table t : {Table::Read, Table::Write}) {
        const grid::TextGrid& g = editor_.tables.grid(t);
        for (int c = 1; c < g.columnCount(); ++c) view(t)->setColumnHidden(c, !g.column(c).visible);
        model(t)->refreshTexts();
    }
}

void TFBACnetAccess::Btn_OKClick() {
    UiDialogs dialogs(this);
    const OkResult result = editor_.ok(accessFile(), dialogs);
    if (result.refusal) {
        showRefusal(*result.refusal);
        return;
    }
    if (!result.saved) return;
    if (result.backup) MessageService::information(this, qs(bacnet::backupKeptMessage(result.backup)));
    accept();
}

void TFBACnetAccess::showRefusal(const Refusal& refusal) {
    // The message was shown by the check; the refused cell is brought into
    // view so that the user can mend it at once.
    const Table table = refusal.table == bacnet::element::Write ? Table::Write : Table::Read;
    PC_Access->setCurrentIndex(table == Table::Read ? 0 : 1);
    const int col = editor_.tables.grid(table).columnOf(refusal.field);
    view(table)->selectGridCell(refusal.row > 0 ? refusal.row : 1, col > 0 ? col : 1);
}

void TFBACnetAccess::Btn_DelRowClick() {
    const Table table = shownTable();
    const int row = view(table)->currentGridRow();
    UiDialogs dialogs(this);
    if (editor_.deleteRow(table, row, dialogs)) model(table)->rowsChanged(row);
}

void TFBACnetAccess::Btn_InsRowClick() {
    const Table table = shownTable();
    const int row = view(table)->currentGridRow();
    if (row < 1) return;
    editor_.insertRow(table, row);
    model(table)->rowsChanged(row);
}

void TFBACnetAccess::Btn_Import_CSVClick() {
    const QString file = chooseEdeFile ? chooseEdeFile(this, edeFolder_) : QString();
    if (file.isEmpty()) return;
    // The folder is remembered for the next import, whatever happens next.
    const QFileInfo info(file);
    edeFolder_ = info.absolutePath();
    if (!info.exists()) return;
    import_.EDE_File = std::filesystem::path(file.toStdString());
    import_.App_BACnet_Type = editor_.masterType();
    if (import_.exec() != QDialog::Accepted) return;

    UiDialogs dialogs(this);
    const bacnet::AccessEditor::ImportResult result =
        editor_.importEde(import_.list().entries(), import_.deviceAddress(), dialogs);
    if (result.refusal) return;
    readModel_->rowsChanged(1);
    writeModel_->rowsChanged(1);
    const std::string leftOut = bacnet::leftOutMessage(result.added);
    if (!leftOut.empty()) MessageService::warning(this, qs(leftOut));
}

void TFBACnetAccess::Btn_DiscoverClick() {
    if (!discover_) discover_ = new TFDiscoverBACnet(this);
    discover_->masterType = editor_.masterType();
    if (discover_->exec() != QDialog::Accepted) return;
    import_.useEntries(discover_->entries(), discover_->deviceAddress());
    import_.App_BACnet_Type = editor_.masterType();
    if (import_.exec() != QDialog::Accepted) return;

    UiDialogs dialogs(this);
    const bacnet::AccessEditor::ImportResult result =
        editor_.importEde(import_.list().entries(), import_.deviceAddress(), dialogs);
    if (result.refusal) return;
    readModel_->rowsChanged(1);
    writeModel_->rowsChanged(1);
    const std::string leftOut = bacnet::leftOutMessage(result.added);
    if (!leftOut.empty()) MessageService::warning(this, qs(leftOut));
}

void TFBACnetAccess::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    PC_Access->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, height() - kTitleHeight - kButtonPanelHeight);
    Btn_OK->move(width() - 236, Btn_OK->y());
    Btn_Cancel->move(width() - 120, Btn_Cancel->y());
}

} // namespace tessivor::ui
