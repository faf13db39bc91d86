#include "mqtt/UMQTT_Set_Topic.hpp"

#include "common/MessageService.hpp"
#include "mqtt/TopicTables.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessivor::ui {

using mqtt::TopicTable;

namespace {

constexpr int kClientWidth = 1100;
constexpr int kClientHeight = 337;
constexpr int kMargin = 6;

// String-table rows of the window's texts.
constexpr int kCaption = 700;
constexpr int kTitle = 701;
constexpr int kPublishPage = 733;
constexpr int kSubscribePage = 734;
constexpr int kAllowCrLf = 799;
// The text shown after a save that kept the original file as .bak.
constexpr int kBackupKept = 790;

struct ButtonTexts {
    int caption;
    int hint;
};
constexpr ButtonTexts kOk{702, 708};
constexpr ButtonTexts kCancel{703, 709};
constexpr ButtonTexts kDeleteRow{704, 710};
constexpr ButtonTexts kInsertRow{705, 711};
constexpr ButtonTexts kCopyRow{706, 712};
constexpr ButtonTexts kPasteRow{707, 713};

void applyTexts(QPushButton* button, ButtonTexts texts) {
    button->setText(msg(texts.caption));
    button->setToolTip(msg(texts.hint));
}

// Starting widths of the shown columns; the last one (Mnemonic) takes the
// rest of the width.
int columnWidth(TopicTable table, const std::string& key) {
    namespace a = mqtt::attr;
    const bool pub = table == TopicTable::Publish;
    if (key == a::Topic) return pub ? 180 : 270;
    if (key == a::Template) return pub ? 140 : 250;
    if (key == a::QoS) return 50;
    if (key == a::DataType) return 76;
    if (key == a::Dimension) return 72;
    if (key == a::Time) return 64;
    if (key == a::Position) return 64;
    return -1;
}

} // namespace

TFMQTT_Set_Topic::TFMQTT_Set_Topic(AppContext& ctx, TFTopicTemplate& templateWindow, QWidget* parent)
    : TFFrameDialog(parent), ctx_(ctx), template_(templateWindow) {
    setObjectName(QStringLiteral("TFMQTT_Set_Topic"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    PC_Topics = new QTabWidget(this);
    PC_Topics->setObjectName(QStringLiteral("PC_Topics"));
    TS_Pub = new QWidget;
    TS_Pub->setObjectName(QStringLiteral("TS_Pub"));
    TS_Sub = new QWidget;
    TS_Sub->setObjectName(QStringLiteral("TS_Sub"));
    PC_Topics->addTab(TS_Pub, QString());
    PC_Topics->addTab(TS_Sub, QString());

    pubModel_ = new GridTableModel(this);
    subModel_ = new GridTableModel(this);
    ACG_Pub = new GridTableView(TS_Pub);
    ACG_Pub->setObjectName(QStringLiteral("ACG_Pub"));
    ACG_Sub = new GridTableView(TS_Sub);
    ACG_Sub->setObjectName(QStringLiteral("ACG_Sub"));
    setupTable(TopicTable::Publish, ACG_Pub, pubModel_);
    setupTable(TopicTable::Subscribe, ACG_Sub, subModel_);
    for (auto [page, grid] : {std::pair<QWidget*, QWidget*>{TS_Pub, ACG_Pub}, {TS_Sub, ACG_Sub}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
    }

    CB_Allow_CR_LF = new QCheckBox(buttonPanel());
    CB_Allow_CR_LF->setObjectName(QStringLiteral("CB_Allow_CR_LF"));
    CB_Allow_CR_LF->move(10, 11);
    connect(CB_Allow_CR_LF, &QCheckBox::toggled, this, [this](bool on) { editor_.tables.CB_Allow_CR_LF = on; });

    Btn_Delete_Row = addPanelButton("Btn_Delete_Row", 250);
    Btn_Insert_Row = addPanelButton("Btn_Insert_Row", 366);
    Btn_Copy_Row = addPanelButton("Btn_Copy_Row", 482);
    Btn_Paste_Row = addPanelButton("Btn_Paste_Row", 598);
    Btn_OK = addPanelButton("Btn_OK", kClientWidth - 236);
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 120);
    const auto on = [this](QPushButton* button, void (TFMQTT_Set_Topic::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
    };
    on(Btn_OK, &TFMQTT_Set_Topic::Btn_OKClick);
    on(Btn_Delete_Row, &TFMQTT_Set_Topic::Btn_Delete_RowClick);
    on(Btn_Insert_Row, &TFMQTT_Set_Topic::Btn_Insert_RowClick);
    on(Btn_Copy_Row, &TFMQTT_Set_Topic::Btn_Copy_RowClick);
    on(Btn_Paste_Row, &TFMQTT_Set_Topic::Btn_Paste_RowClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Tab follows the order of creation: the pages, the grid of the page
    // shown, the option, the row buttons, OK, Cancel.

    // Narrower, OK would cover Paste Row.
    setMinimumSize(960, 240);
    setClientSize(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFMQTT_Set_Topic::setupTable(TopicTable table, GridTableView* view, GridTableModel* model) {
    mqtt::TopicTables& tables = editor_.tables;
    model->setGrid(&tables.table(table));
    std::vector<int> hints;
    for (const mqtt::TopicColumn& c : mqtt::topicColumns(table)) hints.push_back(c.hintRow);
    model->setHeaderHintRows(std::move(hints));
    view->setGridModel(model);
    const grid::TextGrid& g = tables.table(table);
    for (int c = 1; c < g.columnCount(); ++c) {
        const int width = columnWidth(table, g.column(c).key);
        if (width > 0) view->setColumnWidth(c, width);
    }
    view->enterJumpEnabled = [this] { return ctx_.settings.enable_jump_field_tables; };
    view->headerAutoSizeEnabled = [this] { return ctx_.settings.Double_Click_Auto_Size; };
    view->cellDoubleClicked = [this, table](int row, int col) {
        if (!mqtt::isTemplateColumn(table, col)) return false;
        guarded(this, [&] { Show_Form_Topic(table, row, col); });
        return true;
    };
}

void TFMQTT_Set_Topic::Set_Lang() {
    setWindowTitle(msg(kCaption));
    L_SW_Desc->setText(msg(kTitle));
    L_SW_Desc->adjustSize();
    PC_Topics->setTabText(0, msg(kPublishPage));
    PC_Topics->setTabText(1, msg(kSubscribePage));
    ACG_Pub->setAccessibleName(msg(kPublishPage));
    ACG_Sub->setAccessibleName(msg(kSubscribePage));
    pubModel_->refreshTexts();
    subModel_->refreshTexts();
    CB_Allow_CR_LF->setText(msg(kAllowCrLf));
    CB_Allow_CR_LF->adjustSize();
    applyTexts(Btn_OK, kOk);
    applyTexts(Btn_Cancel, kCancel);
    applyTexts(Btn_Delete_Row, kDeleteRow);
    applyTexts(Btn_Insert_Row, kInsertRow);
    applyTexts(Btn_Copy_Row, kCopyRow);
    applyTexts(Btn_Paste_Row, kPasteRow);
}

TopicTable TFMQTT_Set_Topic::shownTable() const {
    return PC_Topics->currentIndex() == 1 ? TopicTable::Subscribe : TopicTable::Publish;
}

GridTableView* TFMQTT_Set_Topic::view(TopicTable table) const {
    return table == TopicTable::Publish ? ACG_Pub : ACG_Sub;
}

GridTableModel* TFMQTT_Set_Topic::model(TopicTable table) const {
    return table == TopicTable::Publish ? pubModel_ : subModel_;
}

std::filesystem::path TFMQTT_Set_Topic::topicFile() const { return ctx_.project.File_MQTT_Set_Topic; }

void TFMQTT_Set_Topic::setVisible(bool visible) {
    if (visible && !isVisible()) guarded(this, [this] { FormShow(); });
    TFFrameDialog::setVisible(visible);
}

void TFMQTT_Set_Topic::FormShow() {
    const LoadResult load = editor_.show(topicFile());
    pubModel_->reload();
    subModel_->reload();
    {
        const QSignalBlocker block(CB_Allow_CR_LF);
        CB_Allow_CR_LF->setChecked(editor_.tables.CB_Allow_CR_LF);
    }
    PC_Topics->setCurrentIndex(0);
    for (GridTableView* v : {ACG_Pub, ACG_Sub}) {
        v->scrollToTop();
        v->setCurrentIndex(v->gridModel()->gridIndex(1, 1));
    }
    ACG_Pub->setFocus(Qt::OtherFocusReason);
    reportLoad(load);
}

void TFMQTT_Set_Topic::reportLoad(const LoadResult& load) {
    if (!load) MessageService::error(this, qs(load.message));
}

void TFMQTT_Set_Topic::Btn_OKClick() {
    UiDialogs dialogs(this);
    const OkResult result = editor_.ok(topicFile(), dialogs);
    if (result.refusal) {
        showRefusal(*result.refusal);
        return;
    }
    if (result.saved) {
        reportSaved(result);
        accept();
    }
}

void TFMQTT_Set_Topic::showRefusal(const Refusal& refusal) {
    // The message was shown by the check; the refused cell is brought into
    // view so that the user can mend it at once.
    const TopicTable table = refusal.table == mqtt::element::Subscribe ? TopicTable::Subscribe : TopicTable::Publish;
    PC_Topics->setCurrentIndex(table == TopicTable::Publish ? 0 : 1);
    const int col = editor_.tables.table(table).columnOf(refusal.field);
    view(table)->selectGridCell(refusal.row > 0 ? refusal.row : 1, col > 0 ? col : 1);
}

void TFMQTT_Set_Topic::reportSaved(const OkResult& result) {
    if (result.backup)
        MessageService::information(this, msg(kBackupKept) + QLatin1Char('"') + qs(result.backup->string()) +
                                              QLatin1Char('"'));
}

void TFMQTT_Set_Topic::Btn_Delete_RowClick() {
    const TopicTable table = shownTable();
    const int row = view(table)->currentGridRow();
    UiDialogs dialogs(this);
    if (editor_.deleteRow(table, row, dialogs)) model(table)->rowsChanged(row);
}

void TFMQTT_Set_Topic::Btn_Insert_RowClick() {
    const TopicTable table = shownTable();
    const int row = view(table)->currentGridRow();
    if (row < 1) return;
    editor_.insertRow(table, row);
    model(table)->rowsChanged(row);
}

void TFMQTT_Set_Topic::Btn_Copy_RowClick() {
    const TopicTable table = shownTable();
    editor_.copyRow(table, view(table)->currentGridRow());
}

void TFMQTT_Set_Topic::Btn_Paste_RowClick() {
    const TopicTable table = shownTable();
    const int row = view(table)->currentGridRow();
    UiDialogs dialogs(this);
    if (editor_.pasteRow(table, row, dialogs) == grid::PasteResult::Pasted) model(table)->rowsChanged(row, row);
}

void TFMQTT_Set_Topic::Show_Form_Topic(TopicTable table, int row, int col) {
    GridTableModel* m = model(table);
    const QModelIndex index = m->gridIndex(row, col);
    if (!index.isValid()) return;
    template_.TopicTemplate = true;
    template_.setTemplateText(editor_.tables.table(table).at(row, col));
    if (template_.exec() == QDialog::Accepted) m->setData(index, qs(template_.templateText()), Qt::EditRole);
}

void TFMQTT_Set_Topic::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    PC_Topics->setGeometry(kMargin, kTitleHeight, width() - 2 * kMargin, height() - kTitleHeight - kButtonPanelHeight);
    Btn_OK->move(width() - 236, Btn_OK->y());
    Btn_Cancel->move(width() - 120, Btn_Cancel->y());
}

} // namespace tessivor::ui
