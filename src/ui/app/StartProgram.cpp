/*
 * Start_Program launches the updater through UpdaterProcess::start and turns a launch failure into
 * a NotFound or NotStarted result. Otherwise it runs TFWaitProgram modally; the dialog polls the
 * process every 100 ms and closes once the process ends, reports its window, or the wait runs out.
 * A last poll after the dialog returns decides between Ended and StillRunning, and the process
 * pointer is returned either way so the caller can follow it.
 */
#include "app/StartProgram.hpp"

#include "common/Frame.hpp"
#include "common/Identity.hpp"
#include "common/MessageService.hpp"
#include "lang/StringTable.hpp"

#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivor::ui {

namespace {

using update::texts::Waiting;

// The wait for the updater: closes itself when the updater ends or shows
// its own window (accepted), or when the wait is over (rejected); Cancel,
// Escape and the close box stop the wait, never the updater.
class TFWaitProgram : public QDialog {
public:
    TFWaitProgram(QWidget* parent, update::UpdaterProcess& process, std::chrono::milliseconds wait)
        : QDialog(parent), process_(process), wait_(wait) {
        setObjectName(QStringLiteral("TFWaitProgram"));
        setWindowTitle(qs(std::string(SW_Code)));
        setModal(true);
        applyFrameLook(this);
        auto* layout = new QVBoxLayout(this);
        L_Wait = new QLabel(this);
        L_Wait->setObjectName(QStringLiteral("L_Wait"));
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("PB_Wait"));
        // A range of 0 to 0 turns the bar into a busy indicator without a percentage, because the
        // updater's progress is not known here.
        bar->setRange(0, 0);
        bar->setAccessibleName(msg(update::texts::WaitName));
        Btn_Cancel = new QPushButton(msg(1019), this);
        Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
        Btn_Cancel->setToolTip(msg(update::texts::WaitCancelHint));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(Btn_Cancel);
        layout->addWidget(L_Wait);
        layout->addWidget(bar);
        layout->addLayout(buttons);
        // Rejecting only closes the dialog; the process it waits for keeps running.
        connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
        setFixedWidth(360);
        clock_.start();
        showElapsed();
        auto* timer = new QTimer(this);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this] {
            // poll comes first, so an updater that ended counts as accepted even if it never
            // showed a window.
            if (process_.poll() || process_.windowShown()) return accept();
            // Example: with a wait of 30000 ms, after about 300 ticks the elapsed time reaches
            // 30000. The dialog then rejects with timedOut set, which tells it apart from Cancel.
            if (clock_.elapsed() >= static_cast<qint64>(wait_.count())) {
                timedOut = true;
                return QDialog::done(Rejected);
            }
            showElapsed();
        });
        timer->start();
    }
    QLabel* L_Wait;
    QPushButton* Btn_Cancel;
    bool timedOut = false;

private:
    // Whole seconds, truncated: 1999 ms shows as 1.
    void showElapsed() { L_Wait->setText(qs(lang::say(Waiting, {std::to_string(clock_.elapsed() / 1000)}))); }
    update::UpdaterProcess& process_;
    std::chrono::milliseconds wait_;
    QElapsedTimer clock_;
};

} // namespace

StartResult Start_Program(QWidget* parent, const QString& program, const QStringList& arguments,
                          std::chrono::milliseconds wait, const std::filesystem::path& logFile) {
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(utf8(a));
    update::LaunchFailure failure;
    std::shared_ptr<update::UpdaterProcess> process =
        update::UpdaterProcess::start(utf8(program), args, logFile, failure);
    if (!process)
        return {failure.notFound ? update::LaunchOutcome::NotFound : update::LaunchOutcome::NotStarted,
                qs(failure.reason), nullptr, false};
    TFWaitProgram waitBox(parent, *process, wait);
    waitBox.exec();
    StartResult result{update::LaunchOutcome::StillRunning, {}, process, process->windowShown()};
    // Polled again after exec, because the process may have ended after the last tick, or after a
    // Cancel or a timeout.
    if (process->poll()) result.outcome = update::LaunchOutcome::Ended;
    return result;
}

} // namespace tessivor::ui
