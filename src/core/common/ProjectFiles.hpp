#pragma once
// The names of a project's files, spelled once: the editors, the image
// compiler, the main window and the command line all take them from here.
#include <filesystem>

namespace tessivor {

inline constexpr const char* kParGenFileName = "ParGen.xml";
inline constexpr const char* kTopicFileName = "MQTT_Set_Topic.xml";
inline constexpr const char* kAccessFileName = "BACnet_Master_Access.xml";
inline constexpr const char* kCertificatesFolderName = "Certificates";
inline constexpr const char* kBinFolderName = "bin";
inline constexpr const char* kBank1FileName = "bank1.bin";
inline constexpr const char* kBank2FileName = "bank2.bin";
// The update job file, written beside the executable for the updater.
inline constexpr const char* kUpdateJobFileName = "Ethernet_Update.xml";

// The paths of the files of the project in `dir`.
struct ProjectFiles {
    std::filesystem::path dir;

    ProjectFiles() = default;
    explicit ProjectFiles(std::filesystem::path projectDir) : dir(std::move(projectDir)) {}

    std::filesystem::path parGen() const { return dir / kParGenFileName; }
    std::filesystem::path topics() const { return dir / kTopicFileName; }
    std::filesystem::path access() const { return dir / kAccessFileName; }
    std::filesystem::path certificates() const { return dir / kCertificatesFolderName; }
    std::filesystem::path bin() const { return dir / kBinFolderName; }
    std::filesystem::path bank1() const { return bin() / kBank1FileName; }
    std::filesystem::path bank2() const { return bin() / kBank2FileName; }

    // The update job file of the program in `exeDir`.
    static std::filesystem::path updateJob(const std::filesystem::path& exeDir) { return exeDir / kUpdateJobFileName; }
};

} // namespace tessivor
