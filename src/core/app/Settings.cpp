/*
 * Reads and writes the program's settings file and lays out the program's folders. kFlags and
 * kPlaceFields drive both reading and writing, so elements are written in the order they are read.
 * loadSettings leaves defaults for a missing file, moves a file that does not parse aside as
 * ".bad" and reports it, and otherwise reads each value with a fallback. ActiveProject keeps
 * Project_Dir and its three file paths in step through Set_Files, which open, closeIfGone and
 * rememberedProject all call after changing the folder.
 */
#include "app/Settings.hpp"

#include "common/AtomicFile.hpp"
#include "common/Error.hpp"
#include "common/Paths.hpp"
#include "common/ProjectFiles.hpp"
#include "common/Text.hpp"
#include "common/Xml.hpp"
#include "lang/StringTable.hpp"
#include "params/MasterType.hpp"

namespace tessivor::app {

namespace fs = std::filesystem;

namespace {
// The four flags under lastinternet, in file order.
struct Flag {
    const char* element;
    // A pointer to a member, so one table entry both reads and writes its flag through
    // `s.*f.field`.
    bool Settings::*field;
};
constexpr Flag kFlags[] = {
    {"enable_internet", &Settings::enable_internet},
    {"enable_update", &Settings::enable_update},
    {"enable_jump_field_tables", &Settings::enable_jump_field_tables},
    {"Double_Click_Auto_Size", &Settings::Double_Click_Auto_Size},
};

// The elements of a remembered window place, in file order.
struct PlaceField {
    const char* element;
    int WindowPlace::*field;
};
constexpr PlaceField kPlaceFields[] = {
    {"left", &WindowPlace::left},
    {"top", &WindowPlace::top},
    {"width", &WindowPlace::width},
    {"height", &WindowPlace::height},
};

// The windowplaces element: one window element per place, holding the
// window's name and its four numbers. A place that is not whole (a value
// missing or not a number, a size below one pixel) is left out.
std::map<std::string, WindowPlace> readWindowPlaces(pugi::xml_node root) {
    std::map<std::string, WindowPlace> places;
    for (pugi::xml_node w : root.child("windowplaces").children("window")) {
        const std::string name = trim(childText(w, "name").value_or(""));
        WindowPlace place;
        bool whole = !name.empty();
        for (const PlaceField& f : kPlaceFields) {
            const std::optional<std::int32_t> value = parseInt32(childText(w, f.element).value_or(""));
            // A value that is missing or not a number leaves the field unchanged but makes the
            // place not whole.
            if (value) place.*f.field = *value;
            whole = whole && value.has_value();
        }
        // A width or height of 0 drops the place. When two window elements share a name, the later
        // one wins.
        if (whole && place.width > 0 && place.height > 0) places[name] = place;
    }
    return places;
}

// Text of parent/child, or `fallback` when either element is missing.
std::string nestedText(pugi::xml_node root, const char* parent, const char* child, const std::string& fallback) {
    const pugi::xml_node p = root.child(parent);
    if (!p) return fallback;
    // The fallback also covers a parent that has no such child.
    return childText(p, child).value_or(fallback);
}
} // namespace

ProgramFolders ProgramFolders::forDataDir(const fs::path& dataDir, const fs::path& sharedDir) {
    ProgramFolders f;
    f.Exe_Dir = dataDir;
    f.Master_Dir = dataDir / "MASTER";
    f.Projects_Dir = dataDir / "PROJECTS";
    f.Language_Dir = dataDir / "LANGUAGE";
    f.Shared_Dir = sharedDir;
    return f;
}

ResourceFolders ProgramFolders::languageFolders() const {
    // Without a shared folder, only the data folder's LANGUAGE is searched; otherwise it is
    // searched first and the shared LANGUAGE after it.
    if (Shared_Dir.empty()) return ResourceFolders(Language_Dir);
    return ResourceFolders(std::vector<fs::path>{Language_Dir, Shared_Dir / "LANGUAGE"});
}

fs::path ProgramFolders::masterDirHolding(std::string_view file) const {
    if (Shared_Dir.empty()) return Master_Dir;
    const std::optional<fs::path> found =
        ResourceFolders(std::vector<fs::path>{Master_Dir, Shared_Dir / "MASTER"}).find(file);
    // The folder of the first copy found is returned. When neither folder holds the file,
    // Master_Dir is returned anyway.
    return found ? found->parent_path() : Master_Dir;
}

fs::path installedSharedDir(const fs::path& exeDir) {
    // A path ending in a separator has no filename: "/opt/x/bin/" becomes "/opt/x/bin", which
    // leads to "/opt/x/share/tessivor" when that folder exists.
    const fs::path bin = exeDir.has_filename() ? exeDir : exeDir.parent_path();
    if (bin.filename() != "bin") return {};
    fs::path shared = bin.parent_path() / "share" / "tessivor";
    std::error_code ec;
    return fs::is_directory(shared, ec) ? shared : fs::path();
}

fs::path chooseDataDir(const fs::path& exeDir, bool exeDirWritable, const fs::path& userDataDir,
                       const fs::path& sharedDir) {
    // The program's own folder is used only when no shared folder was found and it is writable;
    // otherwise the user's data folder is used.
    return sharedDir.empty() && exeDirWritable ? exeDir : userDataDir;
}

void ProgramFolders::createMissing() const {
    for (const fs::path& dir : {Master_Dir, Projects_Dir, Language_Dir}) {
        std::error_code ec;
        // Errors are ignored per folder, so one folder that cannot be made does not stop the
        // others.
        if (!fs::exists(dir, ec)) fs::create_directories(dir, ec);
    }
}

SettingsLoad loadSettings(const fs::path& file) {
    SettingsLoad result;
    result.file = file;
    std::error_code ec;
    // For a missing file, the result keeps its default status and default settings.
    if (!fs::exists(file, ec)) return result;

    pugi::xml_document doc;
    const LoadResult parsed = parseXmlFile(doc, file);
    if (!parsed) {
        // The parse failure's status and message are copied into the result's LoadResult part
        // before the rename note is added.
        static_cast<LoadResult&>(result) = parsed;
        fs::path bad = file;
        bad += ".bad";
        // The unreadable file is moved aside, so its content is kept, and the message tells where
        // it went or why the move failed.
        fs::rename(file, bad, ec);
        if (ec)
            result.message += "\n" + lang::say(6431, {quoted(bad), ec.message()});
        else
            result.message += "\n" + lang::say(6432, {quoted(bad)});
        return result;
    }
    result.status = LoadStatus::Loaded;

    const pugi::xml_node root = rootElement(doc);
    Settings& s = result.settings;
    const Settings defaults;
    // The project name falls back to empty, while the IP address and language fall back to
    // Settings' defaults.
    s.Project_Name = nestedText(root, "lastproj", "projectname", "");
    s.Last_IP_Address = nestedText(root, "lastipadd", "ipaddress", defaults.Last_IP_Address);
    s.Language = nestedText(root, "lastlang", "language", defaults.Language);
    const pugi::xml_node flags = root.child("lastinternet");
    // A flag is true only for the exact text "1"; a missing element or any other text reads as
    // false.
    for (const Flag& f : kFlags) s.*f.field = childText(flags, f.element).value_or("") == "1";
    const std::string service = trim(childText(root, "versionservice").value_or(""));
    // A blank or missing versionservice keeps the default service.
    if (!service.empty()) s.Version_Service = service;
    s.windowPlaces = readWindowPlaces(root);
    return result;
}

std::string settingsXml(const Settings& settings) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    root.append_child("lastproj").append_child("projectname").text().set(settings.Project_Name.c_str());
    root.append_child("lastipadd").append_child("ipaddress").text().set(settings.Last_IP_Address.c_str());
    root.append_child("lastlang").append_child("language").text().set(settings.Language.c_str());
    pugi::xml_node flags = root.append_child("lastinternet");
    for (const Flag& f : kFlags) flags.append_child(f.element).text().set(settings.*f.field ? "1" : "0");
    // Only a service other than kMakerSite is written; a file without the element loads back the
    // default.
    if (settings.Version_Service != kMakerSite)
        root.append_child("versionservice").text().set(settings.Version_Service.c_str());
    if (!settings.windowPlaces.empty()) {
        pugi::xml_node places = root.append_child("windowplaces");
        // The map iterates in name order, so windows are written sorted by name.
        for (const auto& [name, place] : settings.windowPlaces) {
            pugi::xml_node w = places.append_child("window");
            w.append_child("name").text().set(name.c_str());
            for (const PlaceField& f : kPlaceFields) w.append_child(f.element).text().set(place.*f.field);
        }
    }
    return xmlToString(doc);
}

// The XML is built in full first and then written through writeFileAtomic.
void saveSettings(const Settings& settings, const fs::path& file) { writeFileAtomic(file, settingsXml(settings)); }

void ActiveProject::Set_Files() {
    // With no folder, all three file paths are cleared, so no stale path outlives a closed
    // project.
    if (Project_Dir.empty()) {
        File_ParGen.clear();
        File_MQTT_Set_Topic.clear();
        File_BACnet_Master_Access.clear();
        return;
    }
    const ProjectFiles files(Project_Dir);
    File_ParGen = files.parGen();
    File_MQTT_Set_Topic = files.topics();
    File_BACnet_Master_Access = files.access();
}

void ActiveProject::open(const fs::path& projectsDir, const std::string& name) {
    // An empty name closes the project.
    Project_Dir = name.empty() ? fs::path() : projectsDir / name;
    Set_Files();
}

bool ActiveProject::folderGone() const {
    if (!isOpen()) return false;
    std::error_code ec;
    const bool there = fs::is_directory(Project_Dir, ec);
    // A folder that cannot be looked at is not taken for a deleted one.
    return !there && (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory);
}

// The project is closed and the message built from the folder that vanished is returned; the call
// returns nothing once no project is open.
std::optional<std::string> ActiveProject::closeIfGone() {
    if (!folderGone()) return std::nullopt;
    const std::string name = Project_Dir.filename().string();
    const std::string message = lang::say(kMsgProjectGone, {name, quoted(Project_Dir)});
    Project_Dir.clear();
    Set_Files();
    return message;
}

ActiveProject rememberedProject(const ProgramFolders& folders, const Settings& settings) {
    ActiveProject project;
    std::error_code ec;
    // A remembered name is reopened only when it is a plain name that is still a folder under
    // Projects_Dir; otherwise no project is open.
    if (isPlainName(settings.Project_Name) && fs::is_directory(folders.Projects_Dir / settings.Project_Name, ec))
        project.Project_Dir = folders.Projects_Dir / settings.Project_Name;
    project.Set_Files();
    return project;
}

int Get_Type_BACnet(const fs::path& fileParGen) {
    // The type starts at kDefaultMasterType and stays so unless readMasterType sets it; its return
    // value is not used.
    std::int32_t type = params::kDefaultMasterType;
    params::readMasterType(fileParGen, type);
    return type;
}

} // namespace tessivor::app
