#pragma once
#include <filesystem>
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

// Every window of the program, created once and kept to the end: the light
// ones at start, the editors (the heaviest windows, which most runs never
// open) and the update dialog on first use.
struct Windows {
    std::unique_ptr<TFTessivoreFirmWare> main;
    std::unique_ptr<TFParGen> parGen;
    std::unique_ptr<TFNew_Project> newProject;
    std::unique_ptr<TFOpenConf> openConf;
    std::unique_ptr<TFAbout> about;
    std::unique_ptr<TFSoftOptions> softOptions;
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
// apply to themselves).
std::unique_ptr<Windows> createWindows(const std::filesystem::path& dataDir);

// The folder the program keeps its data in: the executable's folder when it
// is writable (a portable build), otherwise the per-user data folder.
std::filesystem::path defaultDataDir();

} // namespace tessivor::ui
