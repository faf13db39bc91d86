#pragma once
#include "common/Frame.hpp"
#include "common/LanguageRegistry.hpp"
#include "mqtt/BrokerCheck.hpp"
#include "mqtt/CheckProgress.hpp"

#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <thread>

class QLabel;
class QListWidget;
class QPushButton;

namespace tessivor::ui {

// "Test Connection": runs the broker connection test on a worker thread
// and shows its stages ticking off; Cancel ends it at once. The stage
// reports come back to the window's thread as queued calls, so the window
// that opened the test never waits for the network. What the lines and
// the button say is mqtt::CheckProgress's; the window binds it.
class TFBrokerCheck : public TFFrameDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 450;

    explicit TFBrokerCheck(QWidget* parent = nullptr);
    // Ends a running test and waits for its worker (a cancelled test ends
    // within about 100 ms).
    ~TFBrokerCheck() override;

    // Starts a test of `settings` and shows the window, modal to its parent
    // window; returns at once.
    void start(mqtt::ConnectionSettings settings, std::filesystem::path certificatesDir,
               mqtt::BrokerCheckOptions options = {});
    bool running() const { return progress_.running(); }
    const mqtt::CheckProgress& progress() const { return progress_; }

    void Set_Lang() override;

    QLabel* L_Summary = nullptr;
    QListWidget* LB_Stages = nullptr;
    QPushButton* Btn_Cancel = nullptr;

signals:
    // The test has ended (passed, failed or cancelled); the window shows it.
    void testEnded(mqtt::CheckOutcome outcome);

public slots:
    // Escape and the close box end a running test, then close.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Btn_CancelClick();
    void reported(quint64 run, const mqtt::StageReport& report);
    void ended(quint64 run, mqtt::CheckOutcome outcome);
    void joinWorker();
    void refresh();

    mqtt::CheckProgress progress_;
    std::shared_ptr<mqtt::BrokerCheck> test_;
    std::thread worker_;
    // Reports of an earlier run still queued are told apart by their run.
    quint64 run_ = 0;
    LanguageRegistration langReg_{LanguageOrder::BrokerCheck, [this] { Set_Lang(); }};
};

} // namespace tessivor::ui
