#include "update/UBoot.hpp"

#include "app/StartProgram.hpp"
#include "common/MessageService.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace tessivor::ui {

namespace {
constexpr int kClientWidth = 449;
constexpr int kAddressPanelHeight = 49;
constexpr int kOptionsPanelHeight = 72;
constexpr int kBoxLeft[4] = {35, 91, 147, 203};
constexpr int kDotLeft[3] = {83, 139, 193};
} // namespace

TFBoot::TFBoot(AppContext& ctx, QWidget* parent) : TFFrameDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TFBoot"));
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
        box->installEventFilter(this);
        E_IP[static_cast<std::size_t>(i)] = box;
    }
    for (int i = 0; i < 3; ++i) {
        auto* dot = new QLabel(QStringLiteral("."), P_IP_Address);
        dot->setObjectName(QStringLiteral("L_Dot%1").arg(i + 1));
        dot->move(kDotLeft[i], 31);
    }
    L_IP_Address->setBuddy(E_IP[0]);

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

    Btn_Cancel = addPanelButton("Btn_Cancel", 16);
    Btn_Update = addPanelButton("Btn_Update", 132);
    Btn_Update->resize(228, 28);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    connect(Btn_Update, &QPushButton::clicked, this, [this] { guarded(this, [this] { Btn_UpdateClick(); }); });

    setTabOrder(E_IP[0], E_IP[1]);
    setTabOrder(E_IP[1], E_IP[2]);
    setTabOrder(E_IP[2], E_IP[3]);
    setTabOrder(E_IP[3], CB_Update_Options);
    setTabOrder(CB_Update_Options, CB_Update_Option_Read_Back);
    setTabOrder(CB_Update_Option_Read_Back, Btn_Cancel);
    setTabOrder(Btn_Cancel, Btn_Update);

    pingTimer_ = new QTimer(this);
    pingTimer_->setInterval(10);
    connect(pingTimer_, &QTimer::timeout, this, [this] { guarded(this, [this] { pingStep(); }); });

    setFixedSize(kClientWidth, kTitleHeight + kAddressPanelHeight + kOptionsPanelHeight + kButtonPanelHeight);
    Set_Lang();
}

void TFBoot::Set_Lang() {
    setWindowTitle(msg(1002));
    L_SW_Desc->setText(msg(1003));
    L_SW_Desc->adjustSize();
    L_IP_Address->setText(msg(1006));
    L_IP_Address->adjustSize();
    L_Update_Option->setText(msg(1014));
    L_Update_Option->adjustSize();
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
    for (std::size_t i = 0; i < 4; ++i) {
        // The boxes carry no label of their own: the hint names each one.
        E_IP[i]->setToolTip(msg(1021 + static_cast<int>(i)));
        E_IP[i]->setAccessibleName(msg(1021 + static_cast<int>(i)));
    }
}

void TFBoot::readFields() {
    for (std::size_t i = 0; i < 4; ++i) core_.ip[i] = utf8(E_IP[i]->text());
    core_.option = CB_Update_Options->currentIndex();
    core_.readBack = CB_Update_Option_Read_Back->isChecked();
    core_.BACnetType = BACnetType;
    core_.Form_Type = Form_Type;
}

void TFBoot::FormShow() {
    Set_Lang();
    readFields();
    core_.show({ctx_.settings.Last_IP_Address, ctx_.Update_Option, ctx_.Read_Back});
    for (std::size_t i = 0; i < 4; ++i) E_IP[i]->setText(qs(core_.ip[i]));
    CB_Update_Options->setCurrentIndex(core_.option);
    CB_Update_Option_Read_Back->setChecked(core_.readBack);
    Btn_Update->setEnabled(true);
    E_IP[0]->setFocus(Qt::OtherFocusReason);
    E_IP[0]->selectAll();
}

void TFBoot::showEvent(QShowEvent* event) {
    TFFrameDialog::showEvent(event);
    FormShow();
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
        // A dot moves on to the next box (from the first three) and is never
        // typed into any of them.
        for (std::size_t i = 0; i + 1 < E_IP.size(); ++i)
            if (watched == E_IP[i] && E_IP[i + 1]->isEnabled() && E_IP[i + 1]->isVisible())
                E_IP[i + 1]->setFocus(Qt::TabFocusReason);
        return true;
    }
    return TFFrameDialog::eventFilter(watched, event);
}

void TFBoot::Btn_UpdateClick() {
    if (core_.testRunning() || Form_Type != 1) return;
    readFields();
    Btn_Update->setEnabled(false);
    setCursor(Qt::BusyCursor);
    core_.startTest(probeFactory, update::ReachabilityTest::Clock::now());
    if (core_.testRunning())
        pingTimer_->start();
    else
        finishUpdate();
}

void TFBoot::pingStep() {
    if (core_.step(update::ReachabilityTest::Clock::now())) return;
    finishUpdate();
}

void TFBoot::finishUpdate() {
    pingTimer_->stop();
    unsetCursor();
    UiDialogs dialogs(this);
    const update::BootPaths paths{updaterDir, app::ProjectFiles::updateJob(ctx_.folders.Exe_Dir),
                                  ctx_.folders.masterDirHolding(update::kFirmwareImageName), ctx_.project.Project_Dir};
    const std::optional<update::UpdaterLaunch> launch =
        core_.finishUpdate({ctx_.settings.Last_IP_Address, ctx_.Update_Option, ctx_.Read_Back}, paths, dialogs);
    if (launch) {
        QStringList arguments;
        for (const std::string& a : launch->arguments) arguments << qs(a);
        const StartResult started = Start_Program(this, qs(launch->program.string()), arguments, updaterWait);
        if (const std::optional<std::string> report =
                update::launchReport(started.outcome, *launch, utf8(started.reason))) {
            if (started.outcome == update::LaunchOutcome::StillRunning)
                MessageService::information(this, qs(*report));
            else
                MessageService::error(this, qs(*report));
        }
    }
    // The dialog stays open for another try or for Cancel.
    Btn_Update->setEnabled(true);
}

void TFBoot::reject() {
    // Closing during the test ends it: nothing is written or launched.
    if (core_.testRunning()) {
        pingTimer_->stop();
        core_.abortTest();
        unsetCursor();
        Btn_Update->setEnabled(true);
    }
    TFFrameDialog::reject();
}

} // namespace tessivor::ui
