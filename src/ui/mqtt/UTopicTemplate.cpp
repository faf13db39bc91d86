/*
 * Edits one template string in a monospace text box beside a two-column keyword grid.
 * setTemplateText keeps the given text as original_ and clears the document's modified flag.
 * templateText returns original_ unchanged until the user edits, then the edited text with CR LF
 * breaks as UTF-8. Each time the hidden window is shown, setVisible runs FormShow, which resets
 * the caption and title and reloads the keywords chosen by TopicTemplate. An event filter on the
 * grid and its viewport turns Enter and double-click into insertKeyword, which inserts the keyword
 * held in the item's UserRole at the text cursor.
 */
#include "mqtt/UTopicTemplate.hpp"

#include "common/MessageService.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

namespace tessivor::ui {

namespace tw = mqtt::template_window;

namespace {
constexpr int kClientWidth = 635;
constexpr int kClientHeight = 396;
constexpr int kMargin = 8;
constexpr int kKeywordsWidth = 300;
} // namespace

TFTopicTemplate::TFTopicTemplate(QWidget* parent) : TFFrameDialog(parent) {
    setObjectName(QStringLiteral("TFTopicTemplate"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    RE_TopicTemplate = new QPlainTextEdit(this);
    RE_TopicTemplate->setObjectName(QStringLiteral("RE_TopicTemplate"));
    // Tab moves the focus instead of typing a tab character.
    RE_TopicTemplate->setTabChangesFocus(true);
    RE_TopicTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = RE_TopicTemplate->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt find a fixed-pitch font when no font family of that name is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    RE_TopicTemplate->setFont(mono);

    L_Keywords = new QLabel(this);
    L_Keywords->setObjectName(QStringLiteral("L_Keywords"));

    // Starts with one row; Laod_Keywords sets the real row count.
    ASG_Keywords = new QTableWidget(1, 2, this);
    ASG_Keywords->setObjectName(QStringLiteral("ASG_Keywords"));
    L_Keywords->setBuddy(ASG_Keywords); // the label above the keyword grid names the grid
    ASG_Keywords->verticalHeader()->hide();
    ASG_Keywords->horizontalHeader()->setStretchLastSection(true);
    ASG_Keywords->setColumnWidth(0, 90);
    ASG_Keywords->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid instead of stepping between its cells.
    ASG_Keywords->setTabKeyNavigation(false);
    // Double-click and Enter insert a keyword; F2 still edits the keyword
    // cell (so that it can be copied), to no effect.
    ASG_Keywords->setEditTriggers(QAbstractItemView::EditKeyPressed);
    ASG_Keywords->installEventFilter(this);
    // Mouse events go to the viewport, so double-clicks are caught there; key presses go to the
    // grid itself.
    ASG_Keywords->viewport()->installEventFilter(this);
    connect(ASG_Keywords, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // An edit of a keyword cell changes nothing: the keyword comes back.
        const QString keyword = item->data(Qt::UserRole).toString();
        // setText fires itemChanged again, but then the text equals the keyword and the handler
        // stops.
        if (item->column() == 0 && item->text() != keyword) item->setText(keyword);
    });

    Btn_OK = addPanelButton("Btn_OK", kClientWidth - 236);
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 120);
    connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through closeDiscarding rather than plain reject.
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFFrameDialog::closeDiscarding);

    // Tab follows the order of creation: text box, keywords, OK, Cancel.

    setClientSize(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFTopicTemplate::Set_Lang() {
    L_Keywords->setText(msg(tw::KeywordsLabel));
    L_Keywords->adjustSize();
    ASG_Keywords->setAccessibleName(msg(tw::KeywordsLabel));
    RE_TopicTemplate->setAccessibleName(msg(tw::TemplateName));
    RE_TopicTemplate->setToolTip(msg(tw::TemplateHint));
    ASG_Keywords->setHorizontalHeaderLabels({msg(tw::KeywordHeader), msg(tw::DescriptionHeader)});
    Btn_OK->setText(msg(tw::OkButton));
    Btn_Cancel->setText(msg(tw::CancelButton));
}

void TFTopicTemplate::setTemplateText(const std::string& text) {
    RE_TopicTemplate->clear();
    original_ = text;
    RE_TopicTemplate->setPlainText(qs(text));
    RE_TopicTemplate->moveCursor(QTextCursor::End);
    // Cleared last, so templateText returns original_ until the user types.
    RE_TopicTemplate->document()->setModified(false);
}

std::string TFTopicTemplate::templateText() const {
    // An unedited "a\nb" comes back as "a\nb", not converted to CR LF.
    if (!RE_TopicTemplate->document()->isModified()) return original_;
    // The raw text keeps what the user typed (non-breaking spaces too); its
    // paragraph separators become the CR LF line breaks of the file.
    QString text = RE_TopicTemplate->document()->toRawText();
    // Typing "a", Enter, "b" gives "a\r\nb".
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return utf8(text);
}

void TFTopicTemplate::setVisible(bool visible) {
    // Runs only when a hidden window is shown, and before the base shows it, so the new texts are
    // in place when it first paints.
    if (visible && !isVisible()) FormShow();
    TFFrameDialog::setVisible(visible);
}

void TFTopicTemplate::FormShow() {
    setWindowTitle(msg(tw::Caption));
    L_SW_Desc->setText(msg(tw::Title));
    L_SW_Desc->adjustSize();
    Laod_Keywords();
    RE_TopicTemplate->setFocus(Qt::OtherFocusReason);
}

void TFTopicTemplate::Laod_Keywords() {
    // Which keyword rows come back depends on the TopicTemplate flag set by the caller.
    const std::vector<mqtt::KeywordRow> rows = mqtt::Laod_Keywords(TopicTemplate);
    // Blocks itemChanged while the items are set, so the restore handler does not run during
    // loading.
    const QSignalBlocker block(ASG_Keywords);
    ASG_Keywords->clearContents();
    ASG_Keywords->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const mqtt::KeywordRow& row = rows[static_cast<std::size_t>(r)];
        auto* keyword = new QTableWidgetItem(qs(row.keyword));
        keyword->setData(Qt::UserRole, qs(row.keyword));
        // The keyword cell is editable only so F2 can select and copy it; the description is
        // read-only.
        keyword->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        auto* description = new QTableWidgetItem(qs(row.description));
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        description->setToolTip(qs(row.description));
        ASG_Keywords->setItem(r, 0, keyword);
        ASG_Keywords->setItem(r, 1, description);
    }
    // Selects the first keyword so Enter inserts it at once.
    if (!rows.empty()) ASG_Keywords->setCurrentCell(0, 0);
}

void TFTopicTemplate::insertKeyword(int row) {
    const QTableWidgetItem* item = ASG_Keywords->item(row, 0);
    // currentRow() is -1 when nothing is selected, which gives no item.
    if (!item) return;
    const QString keyword = item->data(Qt::UserRole).toString();
    // An empty UserRole inserts nothing and leaves the focus in the grid.
    if (keyword.isEmpty()) return;
    RE_TopicTemplate->insertPlainText(keyword);
    RE_TopicTemplate->setFocus(Qt::OtherFocusReason);
}

bool TFTopicTemplate::eventFilter(QObject* watched, QEvent* event) {
    // Only while the grid itself has the focus: Enter in a keyword cell's
    // editor just ends the edit.
    if (watched == ASG_Keywords && event->type() == QEvent::KeyPress && ASG_Keywords->hasFocus()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            insertKeyword(ASG_Keywords->currentRow());
            return true;
        }
    }
    if (watched == ASG_Keywords->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // A double-click on empty grid space finds no item and goes to the base filter.
        if (const QTableWidgetItem* item = ASG_Keywords->itemAt(me->position().toPoint())) {
            insertKeyword(item->row());
            return true;
        }
    }
    return TFFrameDialog::eventFilter(watched, event);
}

void TFTopicTemplate::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    const int top = kTitleHeight + kMargin;
    const int bottom = height() - kButtonPanelHeight - kMargin;
    // At the client width of 635 this is 635 - 8 - 300 = 327, leaving the text box 327 - 16 = 311
    // px.
    const int keywordsLeft = width() - kMargin - kKeywordsWidth;
    RE_TopicTemplate->setGeometry(kMargin, top, keywordsLeft - 2 * kMargin, bottom - top);
    L_Keywords->move(keywordsLeft, top);
    // The grid starts 4 px below the label's height.
    const int gridTop = top + L_Keywords->sizeHint().height() + 4;
    ASG_Keywords->setGeometry(keywordsLeft, gridTop, kKeywordsWidth, bottom - gridTop);
    // The buttons keep their height and stay 236 and 120 px from the right edge, as placed in the
    // constructor.
    Btn_OK->move(width() - 236, Btn_OK->y());
    Btn_Cancel->move(width() - 120, Btn_Cancel->y());
}

} // namespace tessivor::ui
