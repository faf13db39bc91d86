#pragma once
#include "common/ResourceFolders.hpp"
#include "app/WindowPlace.hpp"
#include "common/Result.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor::app {

// The program's folders, derived once at start from the data folder
// (the executable's folder for a portable build).
struct ProgramFolders {
    std::filesystem::path Exe_Dir;
    std::filesystem::path Master_Dir;
    std::filesystem::path Projects_Dir;
    std::filesystem::path Language_Dir;
    // What an installed program brings with it, read-only: LANGUAGE (the
    // language files and flags) and MASTER (the firmware image, when a
    // package provides one) under /usr/share/tessivor. Empty for a
    // portable build, which finds everything in its own folders.
    std::filesystem::path Shared_Dir;

    static ProgramFolders forDataDir(const std::filesystem::path& dataDir, const std::filesystem::path& sharedDir = {});
    // Creates MASTER, PROJECTS and LANGUAGE when missing; a folder that
    // cannot be created is left to fail later file operations on their own.
    void createMissing() const;
    std::filesystem::path settingsFile() const { return Exe_Dir / "Tessivor.xml"; }

    // Where language files and flags are looked up: the user's LANGUAGE
    // first, then the installed one.
    ResourceFolders languageFolders() const;
    // The MASTER folder the update job names for `file`: the installed one
    // only when it holds the file and the user's does not.
    std::filesystem::path masterDirHolding(std::string_view file) const;
};

// The folder of the resources installed with the program: <prefix>/share/
// tessivor when the executable lies in <prefix>/bin and that folder exists
// (/usr/bin/tessivor finds /usr/share/tessivor); empty otherwise, as for a
// build folder.
std::filesystem::path installedSharedDir(const std::filesystem::path& exeDir);

// The data folder: the executable's own folder for a portable build whose
// folder can be written; the user's data folder for an installed program
// (`sharedDir` not empty; even root never writes into /usr/bin) or when the
// executable's folder cannot be written.
std::filesystem::path chooseDataDir(const std::filesystem::path& exeDir, bool exeDirWritable,
                                    const std::filesystem::path& userDataDir, const std::filesystem::path& sharedDir);

inline constexpr const char* kDefaultIpAddress = "192.168.2.205";
// The maker's web site: home page, download page and version service.
inline constexpr const char* kMakerSite = "https://www.nalvor.com";

// The settings state kept in Tessivor.xml.
struct Settings {
    std::string Project_Name;
    std::string Last_IP_Address = kDefaultIpAddress;
    std::string Language = "English";
    bool enable_internet = false;
    bool enable_update = false;
    bool enable_jump_field_tables = false;
    bool Double_Click_Auto_Size = false;
    // Base address of the version service (element versionservice). Kept in
    // the file only when it differs from the maker's site, so that a test
    // or a site with its own mirror can point the check elsewhere.
    std::string Version_Service = kMakerSite;
    // The places (client size and position) the user left the resizable
    // windows at, by window name (element windowplaces; written only when
    // there is one).
    std::map<std::string, WindowPlace> windowPlaces;

    bool operator==(const Settings&) const = default;
};

// What reading the settings file gave: Missing (defaults), Loaded, or
// Failed when the file exists but cannot be read or is not well-formed
// XML; the message is then shown once. The broken file has been moved to
// Tessivor.xml.bad so that the next save does not silently destroy it
// (the message says where it went).
struct SettingsLoad : LoadResult {
    Settings settings;
};

// Reads the settings file; a missing file or element gives its default,
// each value on its own.
SettingsLoad loadSettings(const std::filesystem::path& file);

// The settings file's content as the program writes it.
std::string settingsXml(const Settings& settings);
// Writes the settings file atomically; throws tessivor::Error on failure.
void saveSettings(const Settings& settings, const std::filesystem::path& file);

// Whether the periodic version check runs: both Internet flags on.
inline bool updateTimerEnabled(const Settings& s) { return s.enable_internet && s.enable_update; }

// The active project and the paths of its files. Empty Project_Dir: no
// project is open.
struct ActiveProject {
    std::filesystem::path Project_Dir;
    std::filesystem::path File_ParGen;
    std::filesystem::path File_MQTT_Set_Topic;
    std::filesystem::path File_BACnet_Master_Access;

    bool isOpen() const { return !Project_Dir.empty(); }
    // Recomputes the three file paths from Project_Dir.
    void Set_Files();
    // Opens the project `name` of `projectsDir`, or closes the active one
    // when the name is empty.
    void open(const std::filesystem::path& projectsDir, const std::string& name);
    // A project is open but its folder is gone (deleted or moved meanwhile).
    bool folderGone() const;
    // When the folder is gone: closes the project and returns the message
    // that says so (message row kMsgProjectGone); nothing otherwise.
    std::optional<std::string> closeIfGone();
};

// The open project's folder is no longer there; %1 names it, %2 its folder.
inline constexpr int kMsgProjectGone = 6245;

// The project remembered in the settings, when its folder still exists;
// otherwise no project (the name itself is kept in the settings).
ActiveProject rememberedProject(const ProgramFolders& folders, const Settings& settings);

// BACnet_Master_Type of a ParGen.xml as the main window takes it (see
// params::readMasterType): 0 when the file, the element or a number in it
// is missing, or the file cannot be read. Never fails, never tells.
int Get_Type_BACnet(const std::filesystem::path& fileParGen);

} // namespace tessivor::app
