/*
 * Binds the window to update::BootDialog, kept in core_, which makes the decisions. The
 * constructor stacks three panels under the title: the address boxes, the options and the result
 * line, with the frame's button panel below them. An update runs from Btn_UpdateClick through the
 * reachability test, which pingTimer_ steps every 10 ms, to finishUpdate; if that launches the
 * updater, followTimer_ polls it every 200 ms until it reports a result. A comparison runs
 * compareWithDevice on a std::async thread while compareTimer_ checks the future every 50 ms.
 * enableButtons keeps Update and Compare disabled while any of these three is active.
 */
#include "update/UBoot.hpp"

#include "app/StartProgram.hpp"
#include "common/MessageService.hpp"
#include "lang/StringTable.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace tessivor::ui {

namespace {
// The dialog's fixed width. Panels are stacked vertically, so the fixed height set in the
// constructor is the title plus these three panel heights plus the button panel.
constexpr int kClientWidth = 449;
constexpr int kAddressPanelHeight = 49;
constexpr int kOptionsPanelHeight = 72;
constexpr int kResultPanelHeight = 44;
// Left edges of the four address boxes, 56 px apart. Each box is 41 px wide, so box 0 spans 35–76
// px.
constexpr int kBoxLeft[4] = {35, 91, 147, 203};
// Each dot sits in the gap after a box: the first dot at 83 falls between box 0, which ends at 76,
// and box 1, which starts at 91.
constexpr int kDotLeft[3] = {83, 139, 193};

namespace texts = update::texts;

// The comparison with the device: one line per difference, read-only,
// selectable, for as long as the user wants to look.
class TFDeviceCompare : public TFFrameDialog {
public:
    // The text area is placed from the same numbers passed to resize(640, 420). It has 16 px
    // margins left and right (640 − 32 wide), starts 8 px below the title and ends 8 px above the
    // button panel.
    TFDeviceCompare(QWidget* parent, const std::vector<std::string>& lines) : TFFrameDialog(parent) {
        setObjectName(QStringLiteral("TFDeviceCompare"));
        setWindowTitle(msg(texts::CompareButton));
        L_SW_Desc->setText(msg(texts::CompareButton));
        L_SW_Desc->adjustSize();
        M_Differences = new QPlainTextEdit(this);
        M_Differences->setObjectName(QStringLiteral("M_Differences"));
        M_Differences->setReadOnly(true);
        M_Differences->setLineWrapMode(QPlainTextEdit::NoWrap);
        M_Differences->setAccessibleName(msg(texts::CompareButton));
        QString text;
        // Every line ends with a newline, the last one included, so the lines "a" and "b" become
        // "a\nb\n".
        for (const std::string& line : lines) text += qs(line) + QLatin1Char('\n');
        M_Differences->setPlainText(text);
        QPushButton* close = addPanelButton("Btn_Close", 16);
        close->setText(msg(texts::CloseButton));
        // Close only accepts; compareStep runs this dialog with exec and destroys it when exec
        // returns.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        resize(640, 420);
        M_Differences->setGeometry(16, kTitleHeight + 8, 640 - 32, 420 - kTitleHeight - kButtonPanelHeight - 16);
    }
    QPlainTextEdit* M_Differences;
};

} // namespace

TFBoot::TFBoot(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFBoot"));
    // Public and set here by default. The updater is looked for in the executable's folder, and a
    // fresh LinuxEchoProbe is made for each test; both can be replaced before a showing.
    updaterDir = QCoreApplication::applicationDirPath().toStdString();
    probeFactory = [] { return std::make_unique<update::LinuxEchoProbe>(); };

    P_IP_Address = new QWidget(this);
    P_IP_Address->setObjectName(QStringLiteral("P_IP_Address"));
    P_IP_Address->setGeometry(0, kTitleHeight, kClientWidth, kAddressPanelHeight);
    L_IP_Address = new QLabel(P_IP_Address);
    L_IP_Address->setObjectName(QStringLiteral("L_IP_Address"));
    L_IP_Address->move(16, 4);
    // A dot never enters a box, neither typed nor pasted.
    auto* noDots = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^.]*")), this);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        box->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        box->setGeometry(kBoxLeft[i], 23, 41, 21);
        box->setValidator(noDots);
        // The filter turns a typed dot into a move to the next box; see eventFilter.
        box->installEventFilter(this);
        E_IP[static_cast<std::size_t>(i)] = box;
    }
    for (int i = 0; i < 3; ++i) {
        auto* dot = new QLabel(QStringLiteral("."), P_IP_Address);
        dot->setObjectName(QStringLiteral("L_Dot%1").arg(i + 1));
        dot->move(kDotLeft[i], 31);
    }
    // The label's mnemonic moves focus to the first box.
    L_IP_Address->setBuddy(E_IP[0]);
    Btn_Compare = new QPushButton(P_IP_Address);
    Btn_Compare->setObjectName(QStringLiteral("Btn_Compare"));
    // The button runs from x = 262 to 16 px short of the right edge, which makes it 449 − 262 − 16
    // = 171 px wide.
    Btn_Compare->setGeometry(262, 19, kClientWidth - 262 - 16, 28);

    P_Options = new QWidget(this);
    P_Options->setObjectName(QStringLiteral("P_Options"));
    P_Options->setGeometry(0, kTitleHeight + kAddressPanelHeight, kClientWidth, kOptionsPanelHeight);
    L_Update_Option = new QLabel(P_Options);
    L_Update_Option->setObjectName(QStringLiteral("L_Update_Option"));
    L_Update_Option->move(16, 4);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setGeometry(35, 23, 382, 22);
    L_Update_Option->setBuddy(CB_Update_Options);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->move(16, 50);
    // Beside the options: why the firmware is not offered as the default.
    L_Firmware_Note = new QLabel(P_Options);
    L_Firmware_Note->setObjectName(QStringLiteral("L_Firmware_Note"));
    L_Firmware_Note->setGeometry(130, 50, kClientWidth - 130 - 16, 18);
    L_Firmware_Note->setStyleSheet(QStringLiteral("color: rgb(160, 40, 0);"));
    // Stays hidden until FormShow finds a firmware note to show.
    L_Firmware_Note->hide();

    P_Result = new QWidget(this);
    P_Result->setObjectName(QStringLiteral("P_Result"));
    P_Result->setGeometry(0, kTitleHeight + kAddressPanelHeight + kOptionsPanelHeight, kClientWidth,
                          kResultPanelHeight);
    L_Update_Result = new QLabel(P_Result);
    L_Update_Result->setObjectName(QStringLiteral("L_Update_Result"));
    // The result line fills its panel, leaving 16 px at each side and 2 px at top and bottom. It
    // wraps and can be selected, but it takes no focus, so Tab passes over it.
    L_Update_Result->setGeometry(16, 2, kClientWidth - 32, kResultPanelHeight - 4);
    L_Update_Result->setWordWrap(true);
    L_Update_Result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Update_Result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    L_Update_Result->setFocusPolicy(Qt::NoFocus);

    Btn_Cancel = addPanelButton("Btn_Cancel", 16);
    Btn_Update = addPanelButton("Btn_Update", 132);
    // The Update button starts at x = 132 and is widened to 228 px so that its longer text fits.
    Btn_Update->resize(228, 28);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    // Update, Compare and the three timer slots below run their handlers inside guarded. Cancel is
    // connected straight to reject.
    connect(Btn_Update, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_UpdateClick(); }); });
    connect(Btn_Compare, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_CompareClick(); }); });

    // Tab follows the screen order: the four boxes, Compare, the option, Read Back, Cancel, then
    // Update.
    setTabOrder(E_IP[0], E_IP[1]);
    setTabOrder(E_IP[1], E_IP[2]);
    setTabOrder(E_IP[2], E_IP[3]);
    setTabOrder(E_IP[3], Btn_Compare);
    setTabOrder(Btn_Compare, CB_Update_Options);
    setTabOrder(CB_Update_Options, CB_Update_Option_Read_Back);
    setTabOrder(CB_Update_Option_Read_Back, Btn_Cancel);
    setTabOrder(Btn_Cancel, Btn_Update);

    // The reachability test advances only when this timer fires, every 10 ms. Each pingStep moves
    // it on by one step.
    pingTimer_ = new QTimer(this);
    pingTimer_->setInterval(10);
    connect(pingTimer_, &QTimer::timeout, this, [this] { guarded(this, [this] { pingStep(); }); });
    // Polls the launched updater every 200 ms until it reports a result.
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(200);
    connect(followTimer_, &QTimer::timeout, this, [this] { guarded(this, [this] { followUpdater(); }); });
    // Checks every 50 ms whether the background comparison has finished, without blocking the
    // window.
    compareTimer_ = new QTimer(this);
    compareTimer_->setInterval(50);
    connect(compareTimer_, &QTimer::timeout, this, [this] { guarded(this, [this] { compareStep(); }); });

    setFixedSize(kClientWidth,
                 kTitleHeight + kAddressPanelHeight + kOptionsPanelHeight + kResultPanelHeight + kButtonPanelHeight);
    // Fills in the texts now. langReg_ also registers Set_Lang, so the texts can be filled again
    // later.
    Set_Lang();
}

// The worker lambda captured this. The destructor therefore waits for it, and it sets
// compareCancel_ first so that compareWithDevice, which is given that flag, sees the request to
// stop.
TFBoot::~TFBoot() {
    // A comparison still reading the device stops at its next step. (A
    // running updater is left alone: it goes on by itself.)
    compareCancel_ = true;
    if (compare_.valid()) compare_.wait();
}

// Every visible text comes from msg by number or by a texts:: constant. Calling this again for a
// new language rebuilds the option list.
void TFBoot::Set_Lang() {
    setWindowTitle(msg(1002));
    L_SW_Desc->setText(msg(1003));
    L_SW_Desc->adjustSize();
    L_IP_Address->setText(msg(1006));
    L_IP_Address->adjustSize();
    L_Update_Option->setText(msg(1014));
    L_Update_Option->adjustSize();
    // Clearing and refilling the list puts the selection back to item 0. FormShow restores
    // core_.option after calling Set_Lang for this reason.
    CB_Update_Options->clear();
    CB_Update_Options->addItems({msg(1015), msg(1016), msg(1017)});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Options->setToolTip(msg(1032));
    CB_Update_Option_Read_Back->setText(msg(1018));
    CB_Update_Option_Read_Back->adjustSize();
    CB_Update_Option_Read_Back->setToolTip(msg(1033));
    Btn_Cancel->setText(msg(1019));
    Btn_Cancel->setToolTip(msg(1034));
    Btn_Update->setText(msg(1020));
    Btn_Update->setToolTip(msg(1035));
    Btn_Compare->setText(msg(texts::CompareButton));
    Btn_Compare->setToolTip(msg(texts::CompareHint));
    L_Update_Result->setAccessibleName(msg(texts::ResultName));
    // Boxes 0 to 3 take messages 1021 to 1024 as both tooltip and accessible name.
    for (std::size_t i = 0; i < 4; ++i) {
        // The boxes carry no label of their own: the hint names each one.
        E_IP[i]->setToolTip(msg(1021 + static_cast<int>(i)));
        E_IP[i]->setAccessibleName(msg(1021 + static_cast<int>(i)));
    }
}

// Built fresh on every call, so changes to the context's folders or project are always seen. It
// holds the updater's folder, the update job file under Exe_Dir, the master folder holding the
// firmware image, and the project folder.
update::BootPaths TFBoot::paths() const {
    return {updaterDir, ProjectFiles::updateJob(ctx_.folders.Exe_Dir), ctx_.folders.masterDirHolding(update::kFirmwareImageName),
            ctx_.project.Project_Dir};
}

// Copies the widgets' state into core_, which works only from its own copy. Each handler calls
// this before asking core_ for a decision. The box texts are taken exactly as typed.
void TFBoot::readFields() {
    for (std::size_t i = 0; i < 4; ++i) core_.ip[i] = utf8(E_IP[i]->text());
    core_.option = CB_Update_Options->currentIndex();
    core_.readBack = CB_Update_Option_Read_Back->isChecked();
    core_.BACnetType = BACnetType;
    core_.Form_Type = Form_Type;
}

// Writes core_'s address back into the boxes, so any change core_ made to it becomes visible.
void TFBoot::showAddress() {
    for (std::size_t i = 0; i < 4; ++i) E_IP[i]->setText(qs(core_.ip[i]));
}

void TFBoot::showResult(const std::string& text) { L_Update_Result->setText(qs(text)); }

void TFBoot::enableButtons() {
    // One conversation with the device at a time.
    const bool idle = !core_.testRunning() && !updater_ && !compare_.valid();
    Btn_Update->setEnabled(idle);
    Btn_Compare->setEnabled(idle);
}

// The order matters. Set_Lang resets the option list, readFields captures the widgets, and
// core_.show then receives the saved address and options from the context. The widgets are set
// last, from core_, so what core_ settled on is what is shown.
void TFBoot::FormShow() {
    Set_Lang();
    readFields();
    core_.show({ctx_.settings.Last_IP_Address, ctx_.Update_Option, ctx_.Read_Back});
    core_.noteFirmware(ctx_.folders.masterDirHolding(update::kFirmwareImageName));
    showAddress();
    CB_Update_Options->setCurrentIndex(core_.option);
    CB_Update_Option_Read_Back->setChecked(core_.readBack);
    // With no note, the label gets empty text and is hidden.
    L_Firmware_Note->setText(qs(core_.firmwareNote().value_or(std::string())));
    L_Firmware_Note->setVisible(core_.firmwareNote().has_value());
    L_Firmware_Note->setToolTip(L_Firmware_Note->text());
    // The result line keeps the last update's result (it may have ended
    // while the dialog was closed) until the next update or comparison.
    enableButtons();
    // The first box gets focus with its text selected, so typing replaces the old value.
    E_IP[0]->setFocus(Qt::OtherFocusReason);
    E_IP[0]->selectAll();
}

// Runs FormShow at every showing, after the base class has handled the event.
void TFBoot::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    FormShow();
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event) {
    // Only the four boxes install this filter. A dot typed into box i moves focus to box i + 1 if
    // that box is enabled and visible. For example, a dot in E_IP[1] moves to E_IP[2]. A dot in
    // the last box moves nowhere.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        // A dot moves on to the next box (from the first three) and is never
        // typed into any of them.
        for (std::size_t i = 0; i + 1 < E_IP.size(); ++i)
            if (watched == E_IP[i] && E_IP[i + 1]->isEnabled() && E_IP[i + 1]->isVisible())
                E_IP[i + 1]->setFocus(Qt::TabFocusReason);
        // The dot is consumed even when focus does not move, so it never reaches the validator or
        // the box.
        return true;
    }
    return TFFrameDialog::eventFilter(watched, event);
}

void TFBoot::Btn_UpdateClick() {
    // Does nothing while a test, updater or comparison is active, or when Form_Type is not 1.
    if (core_.testRunning() || updater_ || compare_.valid() || Form_Type != 1) return;
    readFields();
    // The refusal is checked against the current paths before the test starts. A refusal shows an
    // error box and leaves the result line as it was.
    if (const std::optional<std::string> refusal = core_.refusalBeforeTest(paths())) {
        MessageService::error(this, qs(*refusal));
        return;
    }
    // The old result is cleared only once the update really begins.
    showResult({});
    setCursor(Qt::BusyCursor);
    core_.startTest(probeFactory, update::ReachabilityTest::Clock::now());
    showAddress();
    enableButtons();
    // startTest may leave no test running, in which case finishUpdate runs at once instead of
    // waiting for the timer.
    if (core_.testRunning())
        pingTimer_->start();
    else
        finishUpdate();
}

void TFBoot::pingStep() {
    // step returns true while the test goes on. Once it returns false, the rest of the update
    // follows.
    if (core_.step(update::ReachabilityTest::Clock::now())) return;
    finishUpdate();
}

// Stops the test timer and the busy cursor before asking core_. core_.finishUpdate gets the
// context's saved settings, the paths and the dialogs it may need. When it returns no launch,
// nothing is started and only the buttons are re-enabled.
void TFBoot::finishUpdate() {
    pingTimer_->stop();
    unsetCursor();
    UiDialogs dialogs(this);
    const update::BootPaths p = paths();
    const std::optional<update::UpdaterLaunch> launch =
        core_.finishUpdate({ctx_.settings.Last_IP_Address, ctx_.Update_Option, ctx_.Read_Back}, p, dialogs);
    if (launch) {
        QStringList arguments;
        for (const std::string& a : launch->arguments) arguments << qs(a);
        // Start_Program waits up to updaterWait and is given a log path next to the job file. It
        // reports whether a process exists and how the launch went.
        const StartResult started = Start_Program(this, qs(launch->program.string()), arguments, updaterWait,
                                                  p.jobFile.parent_path() / update::kUpdaterLogName);
        if (!started.process) {
            // With no process, the report goes both to the result line and to an error box.
            const std::string report =
                update::launchReport(started.outcome, *launch, utf8(started.reason)).value_or("");
            showResult(report);
            MessageService::error(this, qs(report));
        } else {
            // The dialog follows the updater to its end and shows its result.
            updater_ = started.process;
            // If the updater already ended within the wait, its result is read at once instead of
            // on the first timer tick.
            if (started.outcome == update::LaunchOutcome::Ended) {
                followUpdater();
            } else {
                // Whole seconds the updater has run so far, truncated. For example, 5.8 s becomes
                // 5.
                const auto waited = std::chrono::duration_cast<std::chrono::seconds>(updater_->running()).count();
                // If the updater's window appeared, a plain "running" text is shown. Otherwise
                // StillRunning names the program and the seconds waited.
                showResult(started.windowShown ? lang::Msg(texts::UpdaterRunning)
                                               : lang::say(texts::StillRunning, {launch->program.string(),
                                                                                 std::to_string(waited)}));
                followTimer_->start();
            }
        }
    }
    // The dialog stays open for another try or for Cancel.
    enableButtons();
}

void TFBoot::followUpdater() {
    // Without an updater there is nothing to follow, so the timer stops.
    if (!updater_) return followTimer_->stop();
    const std::optional<update::UpdaterResult>& result = updater_->poll();
    // poll gives nothing while the updater still runs, so the timer keeps polling.
    if (!result) return;
    followTimer_->stop();
    showResult(update::updaterResultText(*result));
    // Dropping updater_ is what lets enableButtons see the dialog as idle again.
    updater_.reset();
    enableButtons();
}

void TFBoot::Btn_CompareClick() {
    if (core_.testRunning() || updater_ || compare_.valid()) return;
    readFields();
    // The address is normalised and written back into the boxes before it is joined and parsed, so
    // the user sees the form that was checked.
    core_.ip = update::normalisedAddress(core_.ip);
    showAddress();
    const std::string address = update::joinAddress(core_.ip);
    const std::optional<update::Ipv4Address> ip = update::parseIpv4(address);
    if (!ip) {
        MessageService::error(this, msg(update::kMsgCheckAddress));
        return;
    }
    // notOneDevice gives a reason when the parsed address does not name a single device. The error
    // box shows both the address and that reason.
    if (const auto why = update::notOneDevice(*ip)) {
        MessageService::error(this, qs(lang::say(texts::NotOneDevice, {address, *why})));
        return;
    }
    // The device is read in the background; the dialog stays usable.
    compareCancel_ = false;
    compareAddress_ = address;
    // The project folder, address, port and options are copied into the lambda. Only
    // compareCancel_ is reached through this, so a cancel set later is seen by the worker.
    compare_ = std::async(std::launch::async,
                          [project = ctx_.project.Project_Dir, device = *ip, port = devicePort, options = deviceOptions,
                           this] { return update::compareWithDevice(project, device, port, options, compareCancel_); });
    showResult(lang::say(texts::ReadingDevice, {address}));
    setCursor(Qt::BusyCursor);
    enableButtons();
    compareTimer_->start();
}

void TFBoot::compareStep() {
    // wait_for with zero seconds only asks whether the result is ready, so this returns at once
    // while the device is still being read.
    if (!compare_.valid() || compare_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    compareTimer_->stop();
    unsetCursor();
    std::vector<std::string> lines;
    std::string failure;
    try {
        // get() rethrows any exception from the worker. Either that or a throw from
        // comparisonLines ends up as the failure text. After get(), compare_ is no longer valid,
        // which lets the enableButtons call below re-enable the buttons.
        lines = update::comparisonLines(compare_.get());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    enableButtons();
    if (!failure.empty()) {
        const std::string text = lang::say(texts::CompareFailed, {failure});
        showResult(text);
        // After a cancel, the failure is still written to the result line, but no error box is
        // shown.
        if (!compareCancel_) MessageService::error(this, qs(text));
        return;
    }
    // The last line goes to the result line as the summary.
    showResult(lines.back());
    // If the dialog was hidden meanwhile, only the result line is updated.
    if (!isVisible()) return;
    // The list is modal and is destroyed when exec returns.
    TFDeviceCompare list(this, lines);
    list.exec();
}

void TFBoot::reject() {
    // Closing during the test ends it: nothing is written or launched.
    if (core_.testRunning()) {
        // The timer stops first, so no pingStep runs against an aborted test.
        pingTimer_->stop();
        core_.abortTest();
        unsetCursor();
    }
    // A comparison still reading the device stops; a running updater goes
    // on, and the dialog shows its result at the next showing.
    if (compare_.valid()) {
        compareCancel_ = true;
        compareTimer_->stop();
        // Blocks until the worker has seen the flag and returned.
        compare_.wait();
        // A future stays valid after wait(). Assigning an empty one makes compare_.valid() false,
        // so comparing() and enableButtons see no comparison.
        compare_ = {};
        unsetCursor();
    }
    enableButtons();
    TFFrameDialog::reject();
}

} // namespace tessivor::ui
