#include "app/UTessivoreFirmWare.hpp"

#include "app/Links.hpp"
#include "app/SoftOptions.hpp"
#include "app/UAbout.hpp"
#include "app/UNew_Project.hpp"
#include "app/UOpenConf.hpp"
#include "app/USoftOptions.hpp"
#include "app/UWindows.hpp"
#include "app/VersionCheck.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "common/AccessibleRole.hpp"
#include "common/Identity.hpp"
#include "common/MessageService.hpp"
#include "common/Pictures.hpp"
#include "grid/GridOps.hpp"
#include "image/USaveBincc.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "params/UParGen.hpp"
#include "image/UDataAreaMap.hpp"
#include "update/UBoot.hpp"
#include "update/BootDialog.hpp"
#include "update/UpdateCheck.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>

#include <tuple>

namespace tessivor::ui {

namespace {
constexpr int kClientWidth = 694;
constexpr int kStepButtonWidth = 170;
constexpr int kStepButtonHeight = 36;
constexpr int kStepGlyph = 24;
// Room of a step button that its caption may use: the left padding, the
// glyph, the gap after it and a right margin.
constexpr int kStepCaptionRoom = kStepButtonWidth - 6 - kStepGlyph - 6 - 8;
// Room of the project name inside its frame (Shape2, 348 wide at 80; the
// name starts at 87).
constexpr int kProjectNameRoom = 80 + 348 - 87 - 6;
// The steps that need an open project.
constexpr int kNoProjectHint = 6246;
constexpr int kUpdateTimerFirst = 60000;
constexpr int kUpdateTimerInterval = 7200000;

// The desktop theme's picture `name`, else the style's standard picture.
// Both are looked up at the button's first paint: the theme search and the
// decoding of the pictures would otherwise take milliseconds before the
// window could be shown.
QIcon themed(const char* name, QWidget* owner, QStyle::StandardPixmap fallback, int square = 0) {
    return deferredIcon([name, owner = QPointer<QWidget>(owner), fallback, square] {
        QStyle* style = owner ? owner->style() : QApplication::style();
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
        // Every glyph of the step buttons in the same square, whatever size the theme offers.
        return square > 0 ? squareIcon(icon, square) : icon;
    });
}

// Puts the program's neutral flag into the language folder, for languages
// without a picture of their own; a user's DefaultFlag is never replaced. A
// folder that cannot be written just leaves the pictures hidden.
void shipDefaultFlag(const std::filesystem::path& languageDir) {
    const std::optional<std::filesystem::path> file = app::defaultFlagToCreate(languageDir);
    if (!file) return;
    const QPixmap flag = svgPixmap(QStringLiteral(":/default-flag.svg"), QSize(48, 48));
    QSaveFile out(QString::fromStdString(file->string()));
    if (flag.isNull() || !out.open(QIODevice::WriteOnly)) return;
    if (flag.save(&out, "PNG")) out.commit();
}

const QString kGrey = QStringLiteral("color: rgb(128,128,128);");
} // namespace

TFTessivoreFirmWare::TFTessivoreFirmWare(const std::filesystem::path& dataDir, const std::filesystem::path& sharedDir)
    : QWidget(nullptr) {
    setObjectName(QStringLiteral("TFTessivoreFirmWare"));
    // A plain widget: told to a screen reader as the program's window.
    presentAs(this, QAccessible::Window);
    // 1. The string table starts from its built-in texts.
    lang::Strings().resetToBuiltin();

    // 2. The layout: a fixed window with only a close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    applyFrameLook(this);

    L_SW_Code = makeLabel("L_SW_Code", 16, 8);
    styleSoftwareCode(L_SW_Code);
    L_SW_Desc = makeLabel("L_SW_Desc", 16, 42);
    QFont bold = frameFont();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    L_SW_Desc->setStyleSheet(kGrey);
    LL_Update = makeLabel("LL_Update", 208, 19);
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, [](const QString& url) { openLink(url); });

    Btn_Info = makeIconButton("Btn_Info", 516, themed("help-about", this, QStyle::SP_MessageBoxInformation));
    Btn_Opz = makeIconButton("Btn_Opz", 574,
                             deferredIcon([] { return svgIcon(QStringLiteral(":/options.svg"), QSize(32, 32)); }));
    Btn_Close = makeIconButton("Btn_Close", 632, themed("application-exit", this, QStyle::SP_DialogCloseButton));

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(80, 70, 348, 36);
    Shape2->setStyleSheet(QStringLiteral("QFrame#Shape2 { border: 1px solid rgb(192,192,192); }"));
    L_Name_Conf = makeLabel("L_Name_Conf", 87, 75);
    L_Name_Conf_L2 = makeLabel("L_Name_Conf_L2", 87, 88);
    L_Name_Conf_L2->setFont(bold);

    L_Begin = makeLabel("L_Begin", 16, 84);
    Btn_New = makeStepButton("Btn_New", 112, "document-new", QStyle::SP_FileIcon);
    Btn_Open = makeStepButton("Btn_Open", 112, "document-open", QStyle::SP_DirOpenIcon);
    Btn_Open->move(258, 112);
    L_Step_1 = makeLabel("L_Step_1", 16, 128);
    Btn_Prm_Gen = makeStepButton("Btn_Prm_Gen", 156, "preferences-system-network", QStyle::SP_DriveNetIcon);
    L_Step_2 = makeLabel("L_Step_2", 16, 172);
    Btn_MQTT_Set_Topic = makeStepButton("Btn_MQTT_Set_Topic", 200, "mail-send-receive", QStyle::SP_BrowserReload);
    L_Step_3 = makeLabel("L_Step_3", 16, 216);
    Btn_BACnet_SetAccess = makeStepButton("Btn_BACnet_SetAccess", 244, "network-server", QStyle::SP_ComputerIcon);
    L_Step_4 = makeLabel("L_Step_4", 16, 260);
    Btn_CreateBin = makeStepButton("Btn_CreateBin", 288, "go-up", QStyle::SP_ArrowUp);
    // Beside the last step: who writes and who reads each byte of the data areas.
    Btn_Data_Map = makeStepButton("Btn_Data_Map", 288, "view-grid", QStyle::SP_FileDialogDetailedView);
    Btn_Data_Map->move(258, 288);
    L_Step_5 = makeLabel("L_Step_5", 16, 304);
    for (QLabel* step : {L_Begin, L_Step_1, L_Step_2, L_Step_3, L_Step_4, L_Step_5}) {
        step->setFont(bold);
        step->setStyleSheet(kGrey);
    }

    L_Nalvor = makeLabel("L_Nalvor", 565, 304);
    L_Nalvor->setTextFormat(Qt::RichText);
    L_Nalvor->setText(
        QStringLiteral("<a href=\"%1\" style=\"color: rgb(128,128,128); text-decoration: none;\"><b>%2</b></a>")
            .arg(makerHomePageUrl(), makerAddressText()));
    L_Nalvor->setCursor(Qt::PointingHandCursor);
    L_Nalvor->adjustSize();
    connect(L_Nalvor, &QLabel::linkActivated, this, [](const QString& url) { openLink(url); });

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(10, Btn_CreateBin->y() + 51, 674, 1);
    Shape1->setStyleSheet(QStringLiteral("background-color: rgb(192,192,192);"));
    setFixedSize(kClientWidth, Btn_CreateBin->y() + 152);

    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(kUpdateTimerFirst);
    connect(Timer_Update, &QTimer::timeout, this, [this] { guarded(this, [this] { Timer_UpdateTimer(); }); });
    updateCheck = new VersionCheck(this);
    connect(updateCheck, &VersionCheck::finished, this, [this](bool newer) { showUpdateLink(newer); });

    // Keyboard: the steps in their order, then the link and the icon buttons.
    setTabOrder(Btn_New, Btn_Open);
    setTabOrder(Btn_Open, Btn_Prm_Gen);
    setTabOrder(Btn_Prm_Gen, Btn_MQTT_Set_Topic);
    setTabOrder(Btn_MQTT_Set_Topic, Btn_BACnet_SetAccess);
    setTabOrder(Btn_BACnet_SetAccess, Btn_CreateBin);
    setTabOrder(Btn_CreateBin, Btn_Data_Map);
    setTabOrder(Btn_Data_Map, Btn_Info);
    setTabOrder(Btn_Info, Btn_Opz);
    setTabOrder(Btn_Opz, Btn_Close);

    for (QPushButton* b : {Btn_Info, Btn_Opz, Btn_Close, Btn_New, Btn_Open, Btn_Prm_Gen, Btn_MQTT_Set_Topic,
                           Btn_BACnet_SetAccess, Btn_CreateBin, Btn_Data_Map})
        connect(b, &QPushButton::clicked, this, [this, b] { guarded(this, [this, b] { Btn_Click(b); }); });

    // 3. The program folders.
    ctx_.folders = app::ProgramFolders::forDataDir(dataDir, sharedDir);
    ctx_.folders.createMissing();
    shipDefaultFlag(ctx_.folders.Language_Dir);
    // 4.-5. The settings file; a broken one is reported once.
    ctx_.Read_Back = true;
    const app::SettingsLoad load = app::loadSettings(ctx_.folders.settingsFile());
    ctx_.settings = load.settings;
    // The dialogs open where the user left them; closing writes the places
    // back with the other settings.
    TFFrameDialog::rememberPlacesIn(&ctx_.settings.windowPlaces);
    // 6. The timer rule.
    applyTimerRule();
    // 7. Identity texts.
    setWindowTitle(qs(std::string(Main_Title)));
    L_SW_Desc->setText(qs(std::string(SW_Desc)));
    L_SW_Desc->adjustSize();
    // 8. The string table with the chosen language.
    lang::Strings().loadTexts(ctx_.folders.languageFolders(), ctx_.settings.Language);
    // 9. The remembered project, when its folder still exists.
    ctx_.project = app::rememberedProject(ctx_.folders, ctx_.settings);
    // 10.-11.
    Set_Lang();
    Set_Files();
    grid::Row_Clipboard().clear();

    // A broken settings file is reported over this window once it is up.
    if (!load) startupError_ = load.message;
}

QLabel* TFTessivoreFirmWare::makeLabel(const char* name, int left, int top) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    return label;
}

QPushButton* TFTessivoreFirmWare::makeStepButton(const char* name, int top, const char* themeIcon,
                                                 QStyle::StandardPixmap fallback) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(80, top, kStepButtonWidth, kStepButtonHeight);
    button->setIcon(themed(themeIcon, this, fallback, kStepGlyph));
    button->setIconSize(QSize(kStepGlyph, kStepGlyph));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; padding-left: 6px; border: 1px solid rgb(200,196,180);"
        " background-color: rgb(255,255,255); color: rgb(64,64,64); }"
        "QPushButton:hover { background-color: rgb(225,236,248); border-color: rgb(90,140,200); color: black; }"
        "QPushButton:focus { border: 2px solid rgb(40,100,180); }"
        "QPushButton:pressed { background-color: rgb(200,220,245); }"
        "QPushButton:disabled { color: rgb(150,150,150); background-color: rgb(244,242,235);"
        " border-color: rgb(222,218,204); }"));
    return button;
}

QPushButton* TFTessivoreFirmWare::makeIconButton(const char* name, int left, const QIcon& glyph) {
    auto* button = new QPushButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 8, 50, 50);
    button->setIcon(glyph);
    button->setIconSize(QSize(32, 32));
    button->setCursor(Qt::PointingHandCursor);
    // Flat until hovered; the keyboard focus shows as a frame.
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid transparent; background: transparent; }"
                       "QPushButton:hover { border-color: rgb(200,196,180); background-color: rgb(255,255,255); }"
                       "QPushButton:focus { border: 2px solid rgb(40,100,180); }"
                       "QPushButton:pressed { background-color: rgb(225,236,248); }"));
    return button;
}

void TFTessivoreFirmWare::Set_Lang() {
    L_Begin->setText(msg(0));
    L_Step_1->setText(msg(1));
    L_Step_2->setText(msg(2));
    L_Step_3->setText(msg(3));
    L_Step_4->setText(msg(4));
    L_Step_5->setText(msg(5));
    // The icon buttons have no caption: their texts name them for screen
    // readers and show as tool tips.
    for (auto [button, row] : {std::pair{Btn_Info, 12}, std::pair{Btn_Opz, 13}, std::pair{Btn_Close, 14}}) {
        button->setAccessibleName(msg(row));
        button->setToolTip(msg(row));
    }
    for (QLabel* l : {L_Begin, L_Step_1, L_Step_2, L_Step_3, L_Step_4, L_Step_5}) l->adjustSize();
    showProjectLines();
}

void TFTessivoreFirmWare::setStepCaption(QPushButton* button, const QString& caption, const QString& hint) {
    const QString shown = QFontMetrics(button->font()).elidedText(caption, Qt::ElideRight, kStepCaptionRoom);
    button->setText(shown);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(hint);
    button->setToolTip(shown == caption ? hint : caption + QLatin1Char('\n') + hint);
}

void TFTessivoreFirmWare::showSteps() {
    setStepCaption(Btn_New, msg(15), msg(22));
    setStepCaption(Btn_Open, msg(16), msg(23));
    // Steps 2 to 5 work on a project: without one they are disabled, and
    // their hint says why.
    const bool open = ctx_.project.isOpen();
    const QString noProject = msg(kNoProjectHint);
    for (auto [button, caption, hint] : {std::tuple{Btn_Prm_Gen, 20, 24}, std::tuple{Btn_MQTT_Set_Topic, 21, 25},
                                         std::tuple{Btn_BACnet_SetAccess, 66, 67}, std::tuple{Btn_CreateBin, 17, 26}}) {
        setStepCaption(button, msg(caption), open ? msg(hint) : noProject);
        button->setEnabled(open);
    }
    setStepCaption(Btn_Data_Map, msg(image::maptext::Button), open ? msg(image::maptext::ButtonHint) : noProject);
    Btn_Data_Map->setEnabled(open);
}

bool TFTessivoreFirmWare::projectStillThere() {
    const std::optional<std::string> gone = ctx_.project.closeIfGone();
    if (!gone) return ctx_.project.isOpen();
    showProjectLines();
    MessageService::error(this, qs(*gone));
    return false;
}

QPushButton* TFTessivoreFirmWare::firstStepButton() const { return ctx_.project.isOpen() ? Btn_Prm_Gen : Btn_New; }

void TFTessivoreFirmWare::showProjectLines() {
    if (ctx_.project.isOpen()) {
        // A long name is cut to its frame; the whole name is its tip.
        const QString name = qs(ctx_.settings.Project_Name);
        L_Name_Conf->setText(msg(11));
        L_Name_Conf_L2->setText(
            QFontMetrics(L_Name_Conf_L2->font()).elidedText(name, Qt::ElideRight, kProjectNameRoom));
        L_Name_Conf_L2->setToolTip(name);
        L_Name_Conf_L2->setAccessibleName(name);
    } else {
        L_Name_Conf->setText(msg(9));
        L_Name_Conf_L2->setText(msg(10));
        L_Name_Conf_L2->setToolTip(QString());
        L_Name_Conf_L2->setAccessibleName(QString());
    }
    L_Name_Conf->adjustSize();
    L_Name_Conf_L2->adjustSize();
    showSteps();
}

void TFTessivoreFirmWare::applyTimerRule() {
    if (app::updateTimerEnabled(ctx_.settings))
        Timer_Update->start();
    else
        Timer_Update->stop();
}

TFTessivoreFirmWare::~TFTessivoreFirmWare() {
    // The places were kept in this window's settings.
    TFFrameDialog::rememberPlacesIn(nullptr);
}

void TFTessivoreFirmWare::Save_Setting() { app::saveSettings(ctx_.settings, ctx_.folders.settingsFile()); }

void TFTessivoreFirmWare::Change_Language() { ui::Change_Language(); }

void TFTessivoreFirmWare::Btn_Click(QPushButton* sender) {
    if (sender == Btn_New) return Create_New_Project();
    if (sender == Btn_Open) return Open_Project();
    if (sender == Btn_Close) {
        close();
        return;
    }
    if (sender == Btn_Info) {
        if (windows_) windows_->about->exec();
        return;
    }
    if (sender == Btn_Opz) {
        if (windows_ && windows_->softOptions->exec() == QDialog::Accepted) {
            Save_Setting();
            applyTimerRule();
        }
        return;
    }
    if (!ctx_.project.isOpen()) {
        MessageService::error(this, msg(18));
        return;
    }
    // A project deleted or moved while it was open is not re-created by a
    // step: the user is told, and no project is open any more.
    if (!projectStillThere()) return;
    if (!windows_) return;
    if (sender == Btn_Prm_Gen)
        windows_->parGenWindow().exec();
    else if (sender == Btn_MQTT_Set_Topic)
        windows_->topicEditor().exec();
    else if (sender == Btn_BACnet_SetAccess)
        windows_->bacnetEditor().exec();
    else if (sender == Btn_CreateBin)
        Update_Device();
    else if (sender == Btn_Data_Map)
        Show_Data_Map();
}

void TFTessivoreFirmWare::Show_Data_Map() {
    TFDataAreaMap& map = windows_->dataAreaMap();
    if (map.parentWidget() != this) map.setParent(this, map.windowFlags());
    map.showFiles();
    std::optional<image::RowRef> wanted;
    map.rowRequested = [&](image::RowRef row) {
        wanted = row;
        map.accept();
    };
    map.exec();
    map.rowRequested = nullptr;
    if (!wanted) return;
    const bool topicRow = wanted->table == image::RowTable::Publish || wanted->table == image::RowTable::Subscribe;
    TFTableEditor& editor = topicRow ? static_cast<TFTableEditor&>(windows_->topicEditor())
                                     : static_cast<TFTableEditor&>(windows_->bacnetEditor());
    // Once the editor has loaded its file, the row is selected.
    const Refusal select{-1, image::tableElement(wanted->table), wanted->row, {}, {}};
    QTimer::singleShot(0, &editor, [&editor, select] { editor.showRefused(select); });
    editor.exec();
}

void TFTessivoreFirmWare::Create_New_Project() {
    if (windows_ && windows_->newProject->exec() == QDialog::Accepted) showProjectLines();
}

void TFTessivoreFirmWare::Open_Project() {
    if (!windows_ || windows_->openConf->exec() != QDialog::Accepted) return;
    const std::string name = windows_->openConf->Name_Conf;
    ctx_.settings.Project_Name = name;
    ctx_.project.open(ctx_.folders.Projects_Dir, name);
    showProjectLines();
    // Deleted while the dialog was open.
    projectStillThere();
}

void TFTessivoreFirmWare::Update_Device() {
    // Nothing unconfigured reaches a device: a project that fails the check
    // of its files, or would give the converter no address, is refused with
    // the list of its problems before anything is built.
    if (const std::vector<std::string> problems = update::problemsBeforeUpdate(ctx_.project.Project_Dir);
        !problems.empty()) {
        MessageService::error(this, qs(update::updateRefusal(problems)));
        return;
    }
    // Rows that write the same bytes of a data area, or values past its end:
    // listed before anything is built; the user may go on.
    UiDialogs dialogs(this);
    if (!update::BootDialog::confirmDataAreas(ctx_.project.Project_Dir, dialogs)) return;
    // A build that stops raises an error naming the file and the fault; it
    // reaches the user through the error report and nothing is written.
    image::ImageCompiler compiler(ctx_.project.Project_Dir);
    compiler.Build_Image();
    compiler.Write_Bank_Files();
    if (!windows_) return;
    if (!windows_->boot) windows_->boot = std::make_unique<TFBoot>(ctx_, this);
    windows_->boot->BACnetType = app::Get_Type_BACnet(ctx_.project.File_ParGen);
    windows_->boot->Form_Type = 1;
    windows_->boot->exec();
}

void TFTessivoreFirmWare::Timer_UpdateTimer() {
    Timer_Update->stop();
    // The request runs in the background; the window stays usable.
    updateCheck->start(ctx_.settings.Version_Service);
}

void TFTessivoreFirmWare::showUpdateLink(bool newer) {
    if (newer) {
        LL_Update->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(makerDownloadUrl(), msg(19).toHtmlEscaped()));
        LL_Update->adjustSize();
        LL_Update->show();
    } else {
        LL_Update->hide();
    }
    Timer_Update->setInterval(kUpdateTimerInterval);
    // The options may have changed while the request ran.
    applyTimerRule();
}

void TFTessivoreFirmWare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centerOnScreen(this);
    if (shownOnce_) return;
    shownOnce_ = true;
    firstStepButton()->setFocus(Qt::OtherFocusReason);
    if (startupError_) {
        // After the window has appeared, so that the box stands over it.
        QTimer::singleShot(0, this, [this] {
            const std::string text = *startupError_;
            startupError_.reset();
            MessageService::error(this, qs(text));
        });
    }
}

void TFTessivoreFirmWare::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Back in the main window (from an editor, another program, a file
    // manager): a project folder that has gone meanwhile is reported.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && shownOnce_)
        QTimer::singleShot(0, this, [this] { projectStillThere(); });
}

void TFTessivoreFirmWare::closeEvent(QCloseEvent* event) {
    // The settings are written at every close; a failure is shown, and the
    // program still ends.
    guarded(this, [this] { Save_Setting(); });
    QWidget::closeEvent(event);
}

} // namespace tessivor::ui
