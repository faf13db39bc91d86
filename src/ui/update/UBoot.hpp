#pragma once
#include "app/AppContext.hpp"
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "update/BootDialog.hpp"
#include "update/DeviceCompare.hpp"
#include "update/UpdaterProcess.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessivor::ui {

// The update dialog: the device's address, what to update, the
// reachability test, the update job file, the launch of the updater and
// its result, and the comparison with what the device holds. Its decisions
// are update::BootDialog's; the window binds them.
class TFBoot : public TFFrameDialog {
    Q_OBJECT
public:
    explicit TFBoot(AppContext& ctx, QWidget* parent = nullptr);
    ~TFBoot() override;

    void Set_Lang() override;
    // Prepares the dialog for a showing (runs at every showing).
    void FormShow();
    // Starts the reachability test; the rest of the update follows when it
    // ends.
    void Btn_UpdateClick();
    // Reads the device in the background and lists how it differs from the
    // project; nothing is written.
    void Btn_CompareClick();
    bool testRunning() const { return core_.testRunning(); }
    // Whether the updater started by this dialog still runs (the dialog
    // shows its result once it ends).
    bool updaterRunning() const { return updater_ != nullptr; }
    bool comparing() const { return compare_.valid(); }

    // Set by the main window before each showing: the project's BACnet
    // master type and the kind of update (1: over Ethernet).
    int BACnetType = 0;
    int Form_Type = 1;

    // Where the updater lies: the executable's folder.
    std::filesystem::path updaterDir;
    // Makes the echo probe of each test.
    update::BootDialog::ProbeFactory probeFactory;
    // How long the update waits for the updater before the dialog only
    // follows it.
    std::chrono::milliseconds updaterWait = update::kUpdaterWait;
    // The device's boot port and the time-outs the comparison uses.
    std::uint16_t devicePort = update::kDefaultBootPort;
    update::UpdaterOptions deviceOptions;

    QWidget* P_IP_Address;
    QWidget* P_Options;
    QWidget* P_Result;
    QLabel* L_IP_Address;
    std::array<QLineEdit*, 4> E_IP;
    QPushButton* Btn_Compare;
    QLabel* L_Update_Option;
    QComboBox* CB_Update_Options;
    QCheckBox* CB_Update_Option_Read_Back;
    QLabel* L_Firmware_Note;
    QLabel* L_Update_Result;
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
    void followUpdater();
    void compareStep();
    void readFields();
    void showAddress();
    void showResult(const std::string& text);
    void enableButtons();
    update::BootPaths paths() const;

    AppContext& ctx_;
    update::BootDialog core_;
    QTimer* pingTimer_;
    QTimer* followTimer_;
    QTimer* compareTimer_;
    std::shared_ptr<update::UpdaterProcess> updater_;
    std::future<update::DeviceComparison> compare_;
    std::atomic<bool> compareCancel_{false};
    std::string compareAddress_;
    LanguageRegistration langReg_{LanguageOrder::Boot, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
