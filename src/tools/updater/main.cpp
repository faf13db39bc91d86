// Ethernet_Update: transfers the files named by the update job
// Ethernet_Update.xml into the converter at the job's IP_Address_Dev.
#include "app/Settings.hpp"
#include "common/Error.hpp"
#include "update/JobReader.hpp"
#include "update/Updater.hpp"
#include "update/UpdaterProcess.hpp"

#include "CommandLine.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#ifdef TESSIVOR_UPDATER_WINDOW
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using namespace tessivor::update;

using tessivor::tools::kExitFailed;
using tessivor::tools::kExitOk;
using tessivor::tools::kExitUsage;

constexpr const char* kUsage =
    "usage: Ethernet_Update [JOB_FILE] [--console]\n"
    "\n"
    "Transfers the files named by the update job (default: Ethernet_Update.xml in the\n"
    "program's own folder, else in the configurator's data folder\n"
    "~/.local/share/Tessivor/Tessivor) into the converter at the job's IP_Address_Dev over UDP.\n"
    "Shows a progress window when a display is available (and then writes the line\n"
    "\"progress window shown\" to standard output); with --console, or without a display,\n"
    "writes progress lines to standard output. Only the files an update dialog names are\n"
    "sent: bin/bank1.bin and bin/bank2.bin of a project in PROJECTS beside the job, and\n"
    "MASTER/Sim48260.sim. A new configuration (bank1.bin and bank2.bin) becomes active in\n"
    "the converter only when both were written and verified; an update that stops earlier\n"
    "leaves the previous one.\n"
    "\n"
    "Exit codes: 0 success, 1 the update failed (the reason is on standard error),\n"
    "2 wrong usage.\n";

int usage(const std::string& why) {
    std::cerr << "Ethernet_Update: " << why << "\n\n" << kUsage;
    return kExitUsage;
}

// The job beside the program (a portable installation, where the
// configurator keeps its data beside its executable); failing that, in the
// configurator's per-user data folder (an installed program).
fs::path defaultJobFile() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path beside = (ec ? fs::current_path() : exe.parent_path()) / kJobFileName;
    if (fs::exists(beside, ec)) return beside;
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = fs::path(home) / ".local/share";
    }
    if (!data.empty() && fs::exists(data / "Tessivor/Tessivor" / kJobFileName, ec))
        return data / "Tessivor/Tessivor" / kJobFileName;
    return beside;
}

// The MASTER folder installed with the programs (/usr/share/tessivor/MASTER
// beside /usr/bin), whose firmware image an installed configurator names;
// empty for a portable build.
fs::path installedMasterFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path shared = tessivor::app::installedSharedDir(exe.parent_path());
    return shared.empty() ? fs::path() : shared / "MASTER";
}

std::string percent(std::size_t done, std::size_t total) {
    return std::to_string(total ? done * 100 / total : 100) + "%";
}

// Progress as lines on standard output, one per tenth of a file.
class ConsoleProgress : public UpdateProgress {
public:
    void message(const std::string& line) override {
        tenth_ = 0;
        std::cout << line << std::endl;
    }
    void operation(int, int, const std::string&, std::size_t) override {}
    void bytes(std::size_t done, std::size_t total) override {
        const std::size_t tenth = total ? done * 10 / total : 10;
        if (tenth <= tenth_) return;
        tenth_ = tenth;
        std::cout << "  " << done << " of " << total << " bytes (" << percent(done, total) << ")" << std::endl;
    }

private:
    std::size_t tenth_ = 0;
};

std::string summary(const UpdateStats& s, std::size_t operations) {
    char buf[256];
    const double rate = s.seconds > 0 ? static_cast<double>(s.bytesWritten) / s.seconds / 1e6 : 0;
    std::snprintf(buf, sizeof buf,
                  "update complete: %zu operation%s, %zu bytes written in %.2f s (%.1f MB/s), %zu resent, %zu damaged "
                  "answers",
                  operations, operations == 1 ? "" : "s", s.bytesWritten, s.seconds, rate, s.retransmissions,
                  s.damagedReplies);
    return buf;
}

int runConsole(const Job& job) {
    ConsoleProgress progress;
    std::cout << "Ethernet_Update: " << (job.title.empty() ? std::string("update") : job.title) << ": device "
              << job.ipAddressDev << ", " << job.operations.size() << " operation"
              << (job.operations.size() == 1 ? "" : "s") << std::endl;
    Updater updater(job, UpdaterOptions{}, progress);
    try {
        updater.run();
    } catch (const UpdateFailed& e) {
        std::cout << "update failed" << std::endl;
        std::cerr << "error: " << e.what() << std::endl;
        return kExitFailed;
    }
    std::cout << summary(updater.stats(), job.operations.size()) << std::endl;
    return kExitOk;
}

#ifdef TESSIVOR_UPDATER_WINDOW
// A window needs a screen someone looks at: an X11 or Wayland display. Qt's
// offscreen and minimal platforms (tests, scripts) get the console lines.
bool displayAvailable() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM");
        platform && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal"))
        return false;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* s = std::getenv(v);
        if (s && *s) return true;
    }
    return false;
}

// Progress into the window (queued to its thread, at most once per
// thousandth of a file) and onto standard output.
struct WindowProgress : ConsoleProgress {
    QWidget* w = nullptr;
    QLabel* operationLabel = nullptr;
    QLabel* bytesLabel = nullptr;
    QProgressBar* bar = nullptr;
    void post(std::function<void()> f) { QMetaObject::invokeMethod(w, std::move(f), Qt::QueuedConnection); }
    std::size_t permille = 0;
    void operation(int index, int count, const std::string& what, std::size_t total) override {
        permille = 0;
        const QString text = QString("Operation %1 of %2: %3").arg(index).arg(count).arg(QString::fromStdString(what));
        post([this, text, total] {
            operationLabel->setText(text);
            bar->setValue(0);
            bytesLabel->setText(QString("0 of %1 bytes").arg(total));
        });
    }
    void bytes(std::size_t done, std::size_t total) override {
        ConsoleProgress::bytes(done, total);
        const std::size_t now = total ? done * 1000 / total : 1000;
        if (now == permille) return;
        permille = now;
        post([this, done, total] {
            bar->setValue(total ? static_cast<int>(done * 1000 / total) : 1000);
            bytesLabel->setText(QString("%1 of %2 bytes").arg(done).arg(total));
        });
    }
};

// The progress window: operation, progress bar, bytes; the transfer runs on
// a worker thread and reports through queued calls. It closes by itself
// after a success; after a failure it shows the reason until closed.
int runWindow(const Job& job, int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromStdString(job.title.empty() ? "Ethernet Update" : job.title));
    auto* layout = new QVBoxLayout(&window);
    auto* device = new QLabel(QString::fromStdString("Device " + job.ipAddressDev), &window);
    auto* operation = new QLabel("Starting", &window);
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 1000);
    bar->setAccessibleName("Transfer progress");
    auto* bytes = new QLabel(" ", &window);
    auto* close = new QPushButton("Close", &window);
    close->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addWidget(device);
    layout->addWidget(operation);
    layout->addWidget(bar);
    layout->addWidget(bytes);
    layout->addLayout(buttons);
    window.setMinimumWidth(420);
    QObject::connect(close, &QPushButton::clicked, &window, &QWidget::close);

    WindowProgress progress;
    progress.w = &window;
    progress.operationLabel = operation;
    progress.bytesLabel = bytes;
    progress.bar = bar;

    Updater updater(job, UpdaterOptions{}, progress);
    // Written by the worker before it posts its end to the window, read
    // here after it has been joined.
    std::string failure;
    std::thread worker([&] {
        try {
            updater.run();
        } catch (const UpdateFailed& e) {
            failure = e.what();
        }
        const std::string shown = failure.empty() ? summary(updater.stats(), job.operations.size()) : failure;
        QMetaObject::invokeMethod(
            &window,
            [&, shown, ok = failure.empty()] {
                close->setEnabled(true);
                close->setFocus();
                operation->setText(ok ? "Update complete" : "Update failed");
                bytes->setWordWrap(true); // the summary is longer than the window is wide
                bytes->setText(QString::fromStdString(shown));
                window.adjustSize();
                if (ok) {
                    bar->setValue(1000);
                    QTimer::singleShot(1500, &window, &QWidget::close);
                }
            },
            Qt::QueuedConnection);
    });
    window.show();
    // Whoever started the updater and reads its output (the configurator)
    // learns that the progress is now shown here.
    std::cout << kUpdaterWindowShownLine << std::endl;
    app.exec();
    // Closing the window during the transfer cancels it.
    updater.cancel();
    worker.join();
    if (!failure.empty()) {
        std::cout << "update failed" << std::endl;
        std::cerr << "error: " << failure << std::endl;
        return kExitFailed;
    }
    std::cout << summary(updater.stats(), job.operations.size()) << std::endl;
    return kExitOk;
}
#endif

} // namespace

int main(int argc, char** argv) {
    namespace tools = tessivor::tools;
    CLI::App parser("Transfers the files named by the update job into the converter.", "Ethernet_Update");
    tools::applyCommonSettings(parser);
    std::string jobArgument;
    bool console = false;
    bool completion = false;
    parser.add_option("JOB_FILE", jobArgument, "The update job (default: Ethernet_Update.xml)")->type_name("");
    parser.add_flag("--console", console, "Write progress lines to standard output, without a window");
    // For the package: the bash completion, written from these declarations.
    parser.add_flag("--bash-completion", completion)->group("");

    const tools::Parsed parsed = tools::parseCommandLine(parser, std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.kind == tools::Parsed::Kind::Help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (parsed.kind == tools::Parsed::Kind::Usage) {
        if (parsed.problem != tools::Parsed::Problem::Unexpected) return usage(parsed.message);
        if (parsed.subject.rfind("-", 0) == 0) return usage("unknown option \"" + parsed.subject + "\"");
        return usage("more than one job file given");
    }
    if (completion) {
        std::cout << tools::bashCompletion("Ethernet_Update", parser);
        return kExitOk;
    }
    const fs::path jobFile = jobArgument.empty() ? defaultJobFile() : fs::path(jobArgument);

    Job job;
    try {
        job = readJobFile(jobFile, installedMasterFolder());
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << std::endl;
        return kExitFailed;
    }
#ifdef TESSIVOR_UPDATER_WINDOW
    if (!console && displayAvailable()) return runWindow(job, argc, argv);
#endif
    (void)console;
    return runConsole(job);
}
