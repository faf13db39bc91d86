#pragma once
#include <filesystem>
#include <functional>
#include <memory>

namespace tessivor::ui {

class TFTessivoreFirmWare;
class TFParGen;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFMQTT_Set_Topic;
class TFBoot;
class TFTopicTemplate;
class TFBACnetAccess;
class TFImportEDEFile;

// A window made by its maker when it is first used (`*`, `->`, get()) and
// then kept to the end. A window made later applies the current language
// itself, so it looks as if it had been there from the start.
template <class T>
class OnFirstUse {
public:
    using Maker = std::function<std::unique_ptr<T>()>;
    void setMaker(Maker make) { make_ = std::move(make); }
    T& get() {
        if (!window_) window_ = make_();
        return *window_;
    }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }
    // Whether the window has been made.
    explicit operator bool() const { return window_ != nullptr; }
    void reset() { window_.reset(); }

private:
    Maker make_;
    std::unique_ptr<T> window_;
};

// Every window of the program, created once and kept to the end: the main
// window at start; the dialogs, the editors (the heaviest windows, which most
// runs never open) and the update dialog on first use, so that the main
// window appears sooner.
struct Windows {
    std::unique_ptr<TFTessivoreFirmWare> main;
    std::unique_ptr<TFParGen> parGen;
    OnFirstUse<TFNew_Project> newProject;
    OnFirstUse<TFOpenConf> openConf;
    OnFirstUse<TFAbout> about;
    OnFirstUse<TFSoftOptions> softOptions;
    std::unique_ptr<TFMQTT_Set_Topic> mqttSetTopic;
    std::unique_ptr<TFBoot> boot;
    std::unique_ptr<TFTopicTemplate> topicTemplate;
    std::unique_ptr<TFBACnetAccess> bacnetAccess;
    std::unique_ptr<TFImportEDEFile> importEde;

    // The topic editor (with its template window), created on first use.
    TFMQTT_Set_Topic& topicEditor();
    // The BACnet access editor (with its EDE import window), created on
    // first use.
    TFBACnetAccess& bacnetEditor();

    // The communication parameters window: made on first use (it is the
    // heaviest window and most runs never open it), then kept to the end.
    TFParGen& parGenWindow();

    ~Windows();
};

// Creates the windows in their fixed order, the main window first (its
// creation step loads the settings and the string table that the others
// apply to themselves). `sharedDir`: see app::ProgramFolders::Shared_Dir.
std::unique_ptr<Windows> createWindows(const std::filesystem::path& dataDir,
                                       const std::filesystem::path& sharedDir = {});

// Where the program keeps its data and what it finds installed with it.
struct StartFolders {
    std::filesystem::path dataDir;
    std::filesystem::path sharedDir;
};
// An installed program (/usr/bin/tessivor beside /usr/share/tessivor) keeps
// its data in the per-user data folder and finds its language files and
// firmware image there or under /usr/share/tessivor. A portable build keeps
// everything in the executable's folder when it is writable, otherwise in
// the per-user data folder. One look at the disk, nothing scanned.
StartFolders startFolders();

} // namespace tessivor::ui
