/*
 * Runs a broker connection test on a background thread and shows its progress in a window-modal
 * dialog. start() cancels and joins any earlier worker, bumps run_, rebuilds progress_ with one
 * empty list item per line, then starts a thread that calls BrokerCheck::run. Each stage report
 * and the final outcome are posted back to this object's thread as queued calls tagged with the
 * run number. reported() and ended() drop calls from older runs, update progress_ and call
 * refresh(), which copies line texts, the summary and the button state into the widgets.
 */
#include "mqtt/UBrokerCheck.hpp"

#include "common/MessageService.hpp"
#include "mqtt/CheckTexts.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

namespace tessivor::ui {

namespace {

namespace texts = mqtt::texts;
using mqtt::LineState;

constexpr int kMargin = 12;
constexpr int kSummaryHeight = 36;

// Waiting and NotRun leave the switch and get a blank icon instead of a style icon.
QIcon stateIcon(LineState state) {
    QStyle* style = QApplication::style();
    switch (state) {
    case LineState::Running: return style->standardIcon(QStyle::SP_BrowserReload);
    case LineState::Passed: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case LineState::Failed: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case LineState::Skipped: return style->standardIcon(QStyle::SP_ArrowRight);
    case LineState::Cancelled: return style->standardIcon(QStyle::SP_DialogCancelButton);
    case LineState::Waiting:
    case LineState::NotRun: break;
    }
    // An empty picture of the same size keeps the texts aligned.
    QPixmap blank(16, 16);
    // A new QPixmap's content is undefined, so it must be filled to be invisible.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

} // namespace

TFBrokerCheck::TFBrokerCheck(QWidget* parent) : TFFrameDialog(parent) {
    setObjectName(QStringLiteral("TFBrokerCheck"));
    // Blocks input only to the parent window chain, not the whole application.
    setWindowModality(Qt::WindowModal);

    L_Summary = new QLabel(this);
    L_Summary->setObjectName(QStringLiteral("L_Summary"));
    L_Summary->setWordWrap(true);
    L_Summary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L_Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    LB_Stages = new QListWidget(this);
    LB_Stages->setObjectName(QStringLiteral("LB_Stages"));
    LB_Stages->setWordWrap(true);
    // With wrapping on and the horizontal bar off, long stage texts wrap rather than being cut or
    // scrolled.
    LB_Stages->setTextElideMode(Qt::ElideNone);
    LB_Stages->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Stages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LB_Stages->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    LB_Stages->setFocusPolicy(Qt::StrongFocus);
    LB_Stages->setSpacing(2);

    // The x matches resizeEvent, which keeps the button 116 px from the right edge.
    Btn_Cancel = addPanelButton("Btn_Cancel", kClientWidth - 116);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { Btn_CancelClick(); });
    // The list first, then the button; both reached by Tab.
    setTabOrder(LB_Stages, Btn_Cancel);

    setClientSize(kClientWidth, kClientHeight);
    // Leaves 200 px below the title and above the button panel for the summary and the list.
    setMinimumSize(kClientWidth, kTitleHeight + kButtonPanelHeight + 200);
    // Set_Lang ends in refresh(), so the summary and button show the default progress_ before any
    // start().
    Set_Lang();
}

TFBrokerCheck::~TFBrokerCheck() {
    // Cancel first; otherwise the join below would wait for the whole test to run out.
    if (test_) test_->cancel();
    joinWorker();
}

void TFBrokerCheck::joinWorker() {
    // Joining a thread that is not joinable throws std::system_error.
    if (worker_.joinable()) worker_.join();
}

void TFBrokerCheck::Set_Lang() {
    setWindowTitle(msg(texts::TestConnection));
    L_SW_Desc->setText(msg(texts::WindowSubtitle));
    L_SW_Desc->adjustSize();
    LB_Stages->setAccessibleName(msg(texts::StageListName));
    refresh();
}

void TFBrokerCheck::start(mqtt::ConnectionSettings settings, std::filesystem::path certificatesDir,
                          mqtt::BrokerCheckOptions options) {
    // A test ended (or cancelled) before: its worker has finished or is
    // about to.
    if (test_) test_->cancel();
    joinWorker();
    // The run number is taken before the worker captures it, so calls still queued from older runs
    // carry a smaller number.
    const quint64 run = ++run_;
    // progress_ is built from settings and options before they are moved into the BrokerCheck.
    progress_ = mqtt::CheckProgress(settings, options);
    test_ = std::make_shared<mqtt::BrokerCheck>(std::move(settings), std::move(certificatesDir), std::move(options));
    LB_Stages->clear();
    // refresh() fills these items, since their empty text differs from each line's text.
    for (std::size_t i = 0; i < progress_.lines().size(); ++i) LB_Stages->addItem(QString());
    refresh();
    // The worker only runs the test; every report is handed to this
    // window's thread. The window waits for the worker before it goes, so
    // `this` outlives every call queued here.
    worker_ = std::thread([this, run, test = test_] {
        // The worker holds its own shared_ptr to the test, so the test lives while run() executes
        // even if test_ is replaced.
        const mqtt::CheckResult result = test->run([this, run](const mqtt::StageReport& r) {
            // The report is captured by value because the reference passed to the callback need
            // not outlive it.
            QMetaObject::invokeMethod(
                this, [this, run, r] { reported(run, r); }, Qt::QueuedConnection);
        });
        const mqtt::CheckOutcome outcome = result.outcome;
        QMetaObject::invokeMethod(
            this, [this, run, outcome] { ended(run, outcome); }, Qt::QueuedConnection);
    });
    // open() returns at once; a restart on a visible window does not reopen it.
    if (!isVisible()) open();
    Btn_Cancel->setFocus(Qt::OtherFocusReason);
}

void TFBrokerCheck::reported(quint64 run, const mqtt::StageReport& report) {
    if (run != run_) return;
    progress_.report(report);
    refresh();
}

void TFBrokerCheck::ended(quint64 run, mqtt::CheckOutcome outcome) {
    if (run != run_) return;
    progress_.finish(outcome);
    // The worker has posted its last call, so this join only waits for its thread function to
    // return.
    joinWorker();
    refresh();
    // Emitted after refresh(), so receivers see the final lines and button.
    emit testEnded(outcome);
}

void TFBrokerCheck::Btn_CancelClick() {
    // While running, the button cancels and refresh() shows the button state progress_ now
    // reports; once ended, it closes the window.
    if (progress_.running()) {
        if (test_) test_->cancel();
        progress_.cancelRequested();
        refresh();
        return;
    }
    accept();
}

// Cancels a running test but still closes; the worker's ended() call for this run arrives later.
void TFBrokerCheck::reject() {
    if (progress_.running()) {
        if (test_) test_->cancel();
        progress_.cancelRequested();
        refresh();
    }
    TFFrameDialog::reject();
}

void TFBrokerCheck::refresh() {
    const auto& lines = progress_.lines();
    // Bounded by both the line count and the item count, so neither list is indexed past its end.
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LB_Stages->count(); ++i) {
        QListWidgetItem* item = LB_Stages->item(static_cast<int>(i));
        const QString text = qs(progress_.lineText(i));
        // Icon and tooltip are only reset when the line's text changes.
        if (item->text() == text) continue;
        item->setText(text);
        item->setIcon(stateIcon(lines[i].state));
        item->setToolTip(text);
    }
    const QString summary = qs(progress_.summary());
    // The NameChanged event is sent only for a new summary, so assistive tools are told once per
    // change.
    if (L_Summary->text() != summary) {
        L_Summary->setText(summary);
        L_Summary->setAccessibleName(summary);
        QAccessibleEvent changed(L_Summary, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    switch (progress_.button()) {
    case mqtt::ProgressButton::Cancel:
    case mqtt::ProgressButton::Cancelling:
        Btn_Cancel->setText(msg(texts::CancelButton));
        Btn_Cancel->setToolTip(msg(texts::CancelHint));
        // Cancelling keeps the Cancel text but disables the button.
        Btn_Cancel->setEnabled(progress_.button() == mqtt::ProgressButton::Cancel);
        break;
    case mqtt::ProgressButton::Close:
        Btn_Cancel->setText(msg(texts::CloseButton));
        Btn_Cancel->setToolTip(msg(texts::CloseHint));
        Btn_Cancel->setEnabled(true);
        break;
    }
    Btn_Cancel->setAccessibleName(Btn_Cancel->text());
    Btn_Cancel->setAccessibleDescription(Btn_Cancel->toolTip());
}

void TFBrokerCheck::resizeEvent(QResizeEvent* event) {
    TFFrameDialog::resizeEvent(event);
    // At the client width of 460 this gives 460 - 24 = 436 px for the summary and the list.
    const int width = event->size().width() - 2 * kMargin;
    L_Summary->setGeometry(kMargin, kTitleHeight + 4, width, kSummaryHeight);
    const int listTop = kTitleHeight + 8 + kSummaryHeight;
    // The list takes the height between the summary and the button panel, less 4 px.
    LB_Stages->setGeometry(kMargin, listTop, width, event->size().height() - kButtonPanelHeight - listTop - 4);
    Btn_Cancel->move(event->size().width() - 116, 6);
}

} // namespace tessivor::ui
