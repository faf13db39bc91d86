#include "app/StartProgram.hpp"

#include "common/Frame.hpp"
#include "common/Identity.hpp"
#include "common/MessageService.hpp"
#include "lang/StringTable.hpp"

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessivor::ui {

namespace {

// The busy indicator: cannot be closed by the user; it closes itself when
// the program ends (accepted) or the wait is over (rejected).
class TFWaitProgram : public QDialog {
public:
    TFWaitProgram(QWidget* parent, qint64 pid, std::chrono::milliseconds wait)
        : QDialog(parent), pid_(pid), wait_(wait) {
        setObjectName(QStringLiteral("TFWaitProgram"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(qs(std::string(SW_Code)));
        setModal(true);
        applyFrameLook(this);
        auto* layout = new QVBoxLayout(this);
        L_Wait = new QLabel(this);
        L_Wait->setObjectName(QStringLiteral("L_Wait"));
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("PB_Wait"));
        bar->setRange(0, 0);
        bar->setAccessibleName(msg(6281));
        layout->addWidget(L_Wait);
        layout->addWidget(bar);
        setFixedWidth(360);
        clock_.start();
        showElapsed();
        auto* timer = new QTimer(this);
        timer->setInterval(100);
        connect(timer, &QTimer::timeout, this, [this] {
            if (!processRunning(pid_)) return accept();
            if (clock_.elapsed() >= static_cast<qint64>(wait_.count())) return QDialog::done(Rejected);
            showElapsed();
        });
        timer->start();
    }
    void reject() override {} // Escape does not end the wait
    QLabel* L_Wait;

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    void showElapsed() { L_Wait->setText(qs(lang::say(6280, {std::to_string(clock_.elapsed() / 1000)}))); }
    qint64 pid_;
    std::chrono::milliseconds wait_;
    QElapsedTimer clock_;
};

} // namespace

bool processRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the state follows the last closing parenthesis.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

StartResult Start_Program(QWidget* parent, const QString& program, const QStringList& arguments,
                          std::chrono::milliseconds wait) {
    const QFileInfo info(program);
    if (!info.exists()) return {update::LaunchOutcome::NotFound, {}};
    if (!info.isFile() || !info.isExecutable()) return {update::LaunchOutcome::NotStarted, msg(6282)};

    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setArguments(arguments);
    process.setWorkingDirectory(info.absolutePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const QString reason = process.errorString();
        return {update::LaunchOutcome::NotStarted, reason.isEmpty() ? msg(6283) : reason};
    }
    TFWaitProgram waitBox(parent, pid, wait);
    const bool ended = waitBox.exec() == QDialog::Accepted;
    return {ended ? update::LaunchOutcome::Ended : update::LaunchOutcome::StillRunning, {}};
}

} // namespace tessivor::ui
