// tessivor: the configurator's windows.
#include "app/UTessivoreFirmWare.hpp"
#include "app/UWindows.hpp"
#include "common/MessageService.hpp"

#include <QApplication>

namespace {
// Shows an exception that escapes an event handler in an error box and
// returns to the event loop.
class TessivorApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            tessivor::ui::MessageService::error(activeWindow(), QString::fromUtf8(e.what()));
        } catch (...) {
            tessivor::ui::MessageService::error(activeWindow(), tessivor::ui::msg(tessivor::ui::kUnexpectedError));
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    TessivorApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessivor"));
    QApplication::setOrganizationName(QStringLiteral("Tessivor"));
    // The name of the desktop entry: the desktop shows this window under the
    // entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.nalvor.tessivor"));
    const tessivor::ui::StartFolders folders = tessivor::ui::startFolders();
    auto windows = tessivor::ui::createWindows(folders.dataDir, folders.sharedDir);
    windows->main->show();
    return app.exec();
}
