/*
 * Builds the topic editor window on TFTableEditor: two grid pages for the publish and subscribe
 * tables, a CR/LF check box bound to editor_.tables.allowCrLf, and row, fill and data-map buttons
 * in the band. setupTable connects each grid to its model, sets starting column widths and routes
 * double-clicks on template columns to Show_Form_Topic. Show_Form_Topic passes the cell through
 * the shared TFTopicTemplate dialog. Set_Lang takes every text from numbered string-table rows.
 * editorOpened copies the loaded CR/LF value into the check box without writing it back.
 */
#include "mqtt/UMQTT_Set_Topic.hpp"

#include "common/MessageService.hpp"
#include "mqtt/TopicTables.hpp"
#include "mqtt/UTopicTemplate.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace tessivor::ui {

using mqtt::TopicTable;

namespace {

constexpr int kClientWidth = 1100;
constexpr int kClientHeight = 337;
// The option's room at the left of the band: the row buttons start at 250.
constexpr int kOptionWidth = 234;

// String-table rows of the window's texts.
constexpr int kCaption = 700;
constexpr int kTitle = 701;
constexpr int kPublishPage = 733;
constexpr int kSubscribePage = 734;
constexpr int kAllowCrLf = 799;
constexpr int kAllowCrLfHint = 6546;

// A button's caption row and tooltip row in the string table.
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
    // The publish page has more columns, so its Topic and Template start narrower: 180 and 140
    // against 270 and 250.
    const bool pub = table == TopicTable::Publish;
    if (key == a::Topic) return pub ? 180 : 270;
    if (key == a::Template) return pub ? 140 : 250;
    if (key == a::QoS) return 50;
    if (key == a::DataType) return 76;
    if (key == a::Dimension) return 72;
    if (key == a::Time) return 64;
    if (key == a::Position) return 64;
    // -1 means no starting width; setupTable only applies positive widths.
    return -1;
}

} // namespace

TFMQTT_Set_Topic::TFMQTT_Set_Topic(AppContext& ctx, TFTopicTemplate& templateWindow, QWidget* parent)
    : TFTableEditor(parent), ctx_(ctx), template_(templateWindow) {
    setObjectName(QStringLiteral("TFMQTT_Set_Topic"));

    PC_Topics = makePages("PC_Topics");
    // The order of addTable sets the page indices: publish is 0 and subscribe is 1, as the
    // widget(0)/widget(1) lookups and Set_Lang's setTabText rely on.
    ACG_Pub = addTable("TS_Pub", "ACG_Pub");
    ACG_Sub = addTable("TS_Sub", "ACG_Sub");
    TS_Pub = PC_Topics->widget(0);
    TS_Sub = PC_Topics->widget(1);
    setupTable(TopicTable::Publish, ACG_Pub);
    setupTable(TopicTable::Subscribe, ACG_Sub);

    CB_Allow_CR_LF = new QCheckBox(this);
    CB_Allow_CR_LF->setObjectName(QStringLiteral("CB_Allow_CR_LF"));
    addBandControl(CB_Allow_CR_LF, kOptionWidth);
    // Toggling writes straight into the editor's tables, with no separate apply step.
    connect(CB_Allow_CR_LF, &QCheckBox::toggled, this, [this](bool on) { editor_.tables.allowCrLf = on; });

    Btn_Delete_Row = addRowButton(RowAction::Delete, "Btn_Delete_Row");
    Btn_Insert_Row = addRowButton(RowAction::Insert, "Btn_Insert_Row");
    Btn_Copy_Row = addRowButton(RowAction::Copy, "Btn_Copy_Row");
    Btn_Paste_Row = addRowButton(RowAction::Paste, "Btn_Paste_Row");
    addFillButton();
    addDataMapButton();
    // Called once every band control and button has been added.
    finishBand();

    // Tab goes through the table bar (find, filter, Fill Series, the CSV
    // files, Data Areas), the pages, the grid of the page shown, the
    // option, the row buttons, Show all problems, OK, Cancel.

    setClientSize(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFMQTT_Set_Topic::setupTable(TopicTable table, GridTableView* view) {
    GridTableModel* m = model(table);
    std::vector<int> hints;
    // One header hint row per column, in topicColumns order.
    for (const mqtt::TopicColumn& c : mqtt::topicColumns(table)) hints.push_back(c.hintRow);
    m->setHeaderHintRows(std::move(hints));
    view->setGridModel(m);
    const grid::TextGrid& g = editor_.tables.table(table);
    // Starts at column 1, so column 0 keeps the view's width.
    for (int c = 1; c < g.columnCount(); ++c) {
        const int width = columnWidth(table, g.column(c).key);
        if (width > 0) view->setColumnWidth(c, width);
    }
    // These read the settings when called, so a change of settings applies without setting the
    // table up again.
    view->enterJumpEnabled = [this] { return ctx_.settings.enable_jump_field_tables; };
    view->headerAutoSizeEnabled = [this] { return ctx_.settings.Double_Click_Auto_Size; };
    // Returns whether the double-click was taken; only template columns are.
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
    // Both models re-read their header texts from the current string table.
    model(TopicTable::Publish)->refreshTexts();
    model(TopicTable::Subscribe)->refreshTexts();
    CB_Allow_CR_LF->setText(msg(kAllowCrLf));
    CB_Allow_CR_LF->setToolTip(msg(kAllowCrLfHint));
    applyTexts(Btn_OK, kOk);
    applyTexts(Btn_Cancel, kCancel);
    applyTexts(Btn_Delete_Row, kDeleteRow);
    applyTexts(Btn_Insert_Row, kInsertRow);
    applyTexts(Btn_Copy_Row, kCopyRow);
    applyTexts(Btn_Paste_Row, kPasteRow);
    dataMapTexts();
    bandTextsChanged();
}

// Loads the project's topic file through the core editor.
LoadResult TFMQTT_Set_Topic::openEditor() { return editor_.show(editorFile()); }

void TFMQTT_Set_Topic::editorOpened() {
    // Blocks toggled(), so setting the box here does not write allowCrLf back.
    const QSignalBlocker block(CB_Allow_CR_LF);
    CB_Allow_CR_LF->setChecked(editor_.tables.allowCrLf);
}

void TFMQTT_Set_Topic::Show_Form_Topic(TopicTable table, int row, int col) {
    GridTableModel* m = model(table);
    const QModelIndex index = m->gridIndex(row, col);
    // A row or column outside the grid gives an invalid index and nothing opens.
    if (!index.isValid()) return;
    // Set before exec(), so the keyword list for Template cells is loaded when the dialog shows.
    template_.TopicTemplate = true;
    template_.setTemplateText(editor_.tables.table(table).at(row, col));
    // Only OK writes, and through setData, so the new text goes through the model.
    if (template_.exec() == QDialog::Accepted) m->setData(index, qs(template_.templateText()), Qt::EditRole);
}

} // namespace tessivor::ui
