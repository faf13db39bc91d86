#pragma once
// The check of a whole project: its three files, each loaded and checked as
// its editor's OK checks it, then the image built in memory. A project that
// passes (no errors) builds into an image that holds what the windows show.
// The command line's `check` prints it; the update dialog refuses a project
// with errors.
#include "common/Result.hpp"

#include <filesystem>
#include <vector>

namespace tessivor::app {

// One project file: how it loaded, and every problem of it (a load that
// failed, a value the image would carry otherwise than the window shows,
// the findings of the editor's OK).
struct FileCheck {
    const char* fileName;                    // "ParGen.xml", ...
    LoadStatus status = LoadStatus::Missing; // Missing: no file, no problem (the image takes its defaults)
    Problems problems;
};

struct ProjectCheck {
    // ParGen.xml, MQTT_Set_Topic.xml, BACnet_Master_Access.xml.
    std::vector<FileCheck> files;
    // What the image compiler refuses (a certificate outside the project, an
    // MQTT section too large for bank 2), built only when no file has an
    // error.
    Problems build;

    bool hasErrors() const;
    // Every problem: the files' in order, then the build's.
    Problems all() const;
};

FileCheck checkParGenFile(const std::filesystem::path& projectDir);
FileCheck checkTopicFile(const std::filesystem::path& projectDir);
FileCheck checkAccessFile(const std::filesystem::path& projectDir);

// The check of all three files and of the build. Never throws for a bad
// file: what cannot be read is a problem of its file.
ProjectCheck checkProject(const std::filesystem::path& projectDir);

} // namespace tessivor::app
