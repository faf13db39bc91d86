#pragma once
#include "update/BootDialog.hpp"

#include <QString>
#include <QStringList>
#include <chrono>

class QWidget;

namespace tessivor::ui {

struct StartResult {
    update::LaunchOutcome outcome;
    QString reason; // why it could not be started
};

// Launches `program` with `arguments` in its own folder and waits until it
// ends or `wait` has passed; then returns and leaves it running. The
// program runs on its own (it survives the configurator). Meanwhile a modal
// busy indicator shows the elapsed time: the windows keep painting, but
// none of them can be used.
StartResult Start_Program(QWidget* parent, const QString& program, const QStringList& arguments,
                          std::chrono::milliseconds wait);

// Whether the process `pid` still runs (a finished process that nobody
// has reaped yet counts as ended).
bool processRunning(qint64 pid);

} // namespace tessivor::ui
