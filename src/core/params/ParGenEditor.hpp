#pragma once
// The "Set Communication" window's state and the decisions of its buttons,
// without the window: the window binds its controls to `values` and puts
// questions and messages through Dialogs; the panels it shows follow
// Move_GroupBoxs(values). The OK flow and the tracking of changes are those
// of every editor (FileEditor).
// The command line's check and resave of ParGen.xml go through the same
// class.
#include "common/FileEditor.hpp"
#include "common/Result.hpp"
#include "params/ParGen.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivor {
class Dialogs;
}

namespace tessivor::params {

class ParGenEditor : public FileEditor {
public:
    ParGenValues values;

    // Loads `file` into `values` (see loadParGenFile; without a file the
    // New values, keeping the reprogramming values shown before). A Failed
    // load leaves `values` as they were; the next save then keeps the
    // original file first. The result lists the list values the window
    // cannot show and would replace.
    LoadResult show(const std::filesystem::path& file);
    // Opening the window: show(), except that a file that cannot be read
    // leaves the New values in the window (never the values of the project
    // shown before). The file is not touched; the result still says Failed.
    LoadResult open(const std::filesystem::path& file);

    // A "..." button of the TLS panel (see kCertificateButtons): brings the
    // file the user picked into the project's Certificates folder
    // (importCertificate) and puts its name into the box `box`. Returns the
    // name, or nothing when nothing was imported. What the folder held
    // under that name before is remembered until OK or discard().
    std::optional<std::string> importCertificate(const std::filesystem::path& projectDir, const std::string& box,
                                                 const std::filesystem::path& chosen, Dialogs& dialogs);

    // Everything OK checks, in order: the texts a project file cannot
    // hold, then parGenProblems (the rules, what the image would carry
    // otherwise than the window shows, the warnings).
    Problems problems() const override;
    // The values differ from those loaded or saved, or a certificate was
    // copied into the project since.
    bool isModified() const override;
    // Closing without OK: the certificate files copied into the project
    // since the opening are taken out again; a file that was there before
    // gets its former content back. Throws tessivor::Error when a file
    // cannot be removed or written back.
    void discard() override;

protected:
    void write(const std::filesystem::path& file) override;
    void markUnchanged() override;
    int backupMessageRow() const override;

private:
    // A file of the Certificates folder as it was before this opening
    // changed it: its content, or nothing when it was not there.
    struct FormerFile {
        std::filesystem::path file;
        std::optional<std::string> content;
    };
    ParGenValues unchanged_;
    std::vector<FormerFile> former_;
};

// The first text value (in file order) that a project file cannot hold,
// naming its element, or nothing.
std::optional<Refusal> checkStorable(const ParGenValues& values);
// Every such text.
Problems storableProblems(const ParGenValues& values);

// The replaced values that change what the converter receives (see
// ReplacedValue::changesImage), each as an error naming its element. A
// file with one cannot be checked or re-saved unattended: the window shows
// another value than the one the image is built from today, and a save
// from it would change the image.
Problems replacedInImageProblems(const LoadResult& load);

// The text naming a replaced value: the element, its text in the file (or
// that it is missing), how the window shows it where it can, and what the
// window writes instead.
std::string replacedValueText(const ReplacedValue& value);

} // namespace tessivor::params
