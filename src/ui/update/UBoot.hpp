#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "update/BootDialog.hpp"

#include <array>
#include <chrono>
#include <filesystem>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessivor::ui {

// The update dialog: the device's address, what to update, the
// reachability test, the update job file and the launch of the updater.
// Its decisions are update::BootDialog's; the window binds them.
class TFBoot : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFBoot(AppContext& ctx, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Prepares the dialog for a showing (runs at every showing).
    void FormShow();
    // Starts the reachability test; the rest of the update follows when it
    // ends.
    void Btn_UpdateClick();
    bool testRunning() const { return core_.testRunning(); }

    // Set by the main window before each showing: the project's BACnet
    // master type and the kind of update (1: over Ethernet).
    int BACnetType = 0;
    int Form_Type = 1;

    // Where the updater lies: the executable's folder.
    std::filesystem::path updaterDir;
    // Makes the echo probe of each test.
    update::BootDialog::ProbeFactory probeFactory;
    // How long the update waits for the updater.
    std::chrono::milliseconds updaterWait = update::kUpdaterWait;

    QWidget* P_IP_Address;
    QWidget* P_Options;
    QLabel* L_IP_Address;
    std::array<QLineEdit*, 4> E_IP;
    QLabel* L_Update_Option;
    QComboBox* CB_Update_Options;
    QCheckBox* CB_Update_Option_Read_Back;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Update;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pingStep();
    void finishUpdate();
    void readFields();

    AppContext& ctx_;
    update::BootDialog core_;
    QTimer* pingTimer_;
    LanguageRegistration langReg_{LanguageOrder::Boot, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
