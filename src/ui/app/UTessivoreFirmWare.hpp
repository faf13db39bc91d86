#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"

#include <QStyle>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QFrame;

namespace tessivor::ui {

struct Windows;
class VersionCheck;

// The main window: the numbered workflow steps, the project lines and the
// program's settings.
class TFTessivoreFirmWare : public QWidget, public LanguageAware {
    Q_OBJECT
public:
    // Creates the program folders under `dataDir`, reads Tessivor.xml and
    // loads the string table (the creation step of the main window).
    explicit TFTessivoreFirmWare(const std::filesystem::path& dataDir, const std::filesystem::path& sharedDir = {});
    ~TFTessivoreFirmWare() override;

    AppContext& context() { return ctx_; }
    // The other windows, created after this one.
    void attachWindows(Windows* windows) { windows_ = windows; }

    void Set_Lang() override;
    void Set_Files() { ctx_.project.Set_Files(); }
    // Writes Tessivor.xml from the settings state; a failure is reported.
    void Save_Setting();
    // Runs Set_Lang of every window that follows the language.
    void Change_Language();
    // Applies the timer rule: the version check runs only with both
    // Internet flags on.
    void applyTimerRule();
    // Shows the project lines for the active project, and the steps that
    // need one enabled or disabled.
    void showProjectLines();
    // Whether the active project's folder is still there; when it has gone,
    // no project is open any more and the user is told. False also when no
    // project is open.
    bool projectStillThere();

    void Btn_Click(QPushButton* sender);
    void Create_New_Project();
    void Open_Project();
    void Update_Device();

    // The periodic version check: starts the request; its answer shows or
    // hides LL_Update and the timer then waits two hours.
    void Timer_UpdateTimer();
    // The request the timer runs (asynchronous).
    VersionCheck* updateCheck = nullptr;
    // The button the keyboard focus starts on: the first step that applies.
    QPushButton* firstStepButton() const;

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    QPushButton* Btn_Info;
    QPushButton* Btn_Opz;
    QPushButton* Btn_Close;
    QFrame* Shape2;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    QLabel* L_Begin;
    QPushButton* Btn_New;
    QPushButton* Btn_Open;
    QLabel* L_Step_1;
    QPushButton* Btn_Prm_Gen;
    QLabel* L_Step_2;
    QPushButton* Btn_MQTT_Set_Topic;
    QLabel* L_Step_3;
    QPushButton* Btn_BACnet_SetAccess;
    QLabel* L_Step_4;
    QPushButton* Btn_CreateBin;
    QLabel* L_Step_5;
    QLabel* L_Nalvor;
    QFrame* Shape1;
    QTimer* Timer_Update;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showUpdateLink(bool newer);
    // Caption of a step button, cut with "…" when it does not fit; the full
    // caption then leads its tool tip.
    void setStepCaption(QPushButton* button, const QString& caption, const QString& hint);
    // The captions and hints of the step buttons; steps 2 to 5 only with a
    // project open.
    void showSteps();
    QPushButton* makeStepButton(const char* name, int top, const char* themeIcon, QStyle::StandardPixmap fallback);
    QPushButton* makeIconButton(const char* name, int left, const QIcon& glyph);
    QLabel* makeLabel(const char* name, int left, int top);

    AppContext ctx_;
    Windows* windows_ = nullptr;
    // A broken settings file, reported once the window is on the screen.
    std::optional<std::string> startupError_;
    bool shownOnce_ = false;
    LanguageRegistration langReg_{LanguageOrder::Main, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
