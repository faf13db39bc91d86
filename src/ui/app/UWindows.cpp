/*
 * Builds the program's windows, tears them down and picks the start folders. createWindows makes
 * the main window first and gives the small dialogs makers that OnFirstUse runs on demand; every
 * window shares the main window's AppContext and starts with the main window as its Qt parent. The
 * two editors are built on first call of their accessors, each paired with a helper window it
 * holds by reference. startFolders asks the app helpers for the shared and data folders and
 * creates the per-user folder only when it is the one chosen.
 */
#include "app/UWindows.hpp"

#include "app/UAbout.hpp"
#include "app/UNew_Project.hpp"
#include "app/UOpenConf.hpp"
#include "app/USoftOptions.hpp"
#include "app/UTessivoreFirmWare.hpp"
#include "bacnet/UBACnetAccess.hpp"
#include "bacnet/UImportEDEFile.hpp"
#include "mqtt/UMQTT_Set_Topic.hpp"
#include "mqtt/UTopicTemplate.hpp"
#include "params/UParGen.hpp"
#include "update/UBoot.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tessivor::ui {

// The helper windows are reparented under the editors, so they go before them; if an editor went
// first, Qt would delete its child and the unique_ptr would then delete it again. The main window
// is the parent of the rest, so it goes last.
Windows::~Windows() {
    // Dialogs first, the main window last.
    importEde.reset();
    bacnetAccess.reset();
    topicTemplate.reset();
    boot.reset();
    mqttSetTopic.reset();
    softOptions.reset();
    about.reset();
    openConf.reset();
    newProject.reset();
    parGen.reset();
    main.reset();
}

TFMQTT_Set_Topic& Windows::topicEditor() {
    if (!mqttSetTopic) {
        // The template window exists before the editor because the editor takes it by reference.
        topicTemplate = std::make_unique<TFTopicTemplate>(main.get());
        mqttSetTopic = std::make_unique<TFMQTT_Set_Topic>(main->context(), *topicTemplate, main.get());
        // The template window opens over the editor.
        topicTemplate->setParent(mqttSetTopic.get(), topicTemplate->windowFlags());
    }
    return *mqttSetTopic;
}

TFParGen& Windows::parGenWindow() {
    if (!parGen) parGen = std::make_unique<TFParGen>(main->context(), main.get());
    return *parGen;
}

TFBACnetAccess& Windows::bacnetEditor() {
    if (!bacnetAccess) {
        importEde = std::make_unique<TFImportEDEFile>(main.get());
        bacnetAccess = std::make_unique<TFBACnetAccess>(main->context(), *importEde, main.get());
        // The import window opens over the editor.
        importEde->setParent(bacnetAccess.get(), importEde->windowFlags());
    }
    return *bacnetAccess;
}

std::unique_ptr<Windows> createWindows(const std::filesystem::path& dataDir, const std::filesystem::path& sharedDir) {
    auto w = std::make_unique<Windows>();
    w->main = std::make_unique<TFTessivoreFirmWare>(dataDir, sharedDir);
    AppContext& ctx = w->main->context();
    QWidget* owner = w->main.get();
    // The context is captured by reference; it lives in the main window, which is destroyed after
    // every dialog.
    w->newProject.setMaker([&c = ctx, owner] { return std::make_unique<TFNew_Project>(c, owner); });
    w->openConf.setMaker([&c = ctx, owner] { return std::make_unique<TFOpenConf>(c, owner); });
    w->about.setMaker([owner] { return std::make_unique<TFAbout>(owner); });
    w->softOptions.setMaker([&c = ctx, owner] { return std::make_unique<TFSoftOptions>(c, owner); });
    w->main->attachWindows(w.get());
    return w;
}

StartFolders startFolders() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    const std::filesystem::path exe(exeDir.toStdString());
    StartFolders f;
    f.sharedDir = app::installedSharedDir(exe);
    const std::filesystem::path userDir(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
    f.dataDir = app::chooseDataDir(exe, QFileInfo(exeDir).isWritable(), userDir, f.sharedDir);
    // Only the per-user folder is created here; a data folder beside the executable already
    // exists.
    if (f.dataDir == userDir) QDir().mkpath(QString::fromStdString(userDir.string()));
    return f;
}

} // namespace tessivor::ui
