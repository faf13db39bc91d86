#pragma once
#include "update/BootDialog.hpp"
#include "update/UpdaterProcess.hpp"

#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>

class QWidget;

namespace tessivor::ui {

struct StartResult {
    // Ended: the program ended within the wait. StillRunning: it runs on
    // (it showed its own window, the wait was cancelled or is over).
    update::LaunchOutcome outcome;
    QString reason;                                  // why it could not be started
    std::shared_ptr<update::UpdaterProcess> process; // the started program, to follow
    bool windowShown = false;                        // it said that its window is shown
};

// Launches `program` with `arguments` in its own folder and in a session of
// its own (it survives the configurator), its output into `logFile`, and
// waits until it ends, says that it shows its own window, the user presses
// Cancel, or `wait` has passed; then returns and leaves it running. Meanwhile
// a modal box shows the elapsed time and the Cancel button.
StartResult Start_Program(QWidget* parent, const QString& program, const QStringList& arguments,
                          std::chrono::milliseconds wait, const std::filesystem::path& logFile);

} // namespace tessivor::ui
