#pragma once
// The "Set Communication" window's state and the decisions of its buttons,
// without the window: the window binds its controls to `values` and puts
// questions and messages through Dialogs; the panels it shows follow
// Move_GroupBoxs(values). Cancel needs nothing from here: only ok() writes.
// The command line's check and resave of ParGen.xml go through the same
// class.
#include "common/Result.hpp"
#include "params/ParGen.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivor {
class Dialogs;
}

namespace tessivor::params {

class ParGenEditor {
public:
    ParGenValues values;

    // Opening the window: loads `file` into `values` (see loadParGenFile;
    // without a file the New values, keeping the reprogramming values shown
    // before). A Failed load leaves `values` as they were; the next save
    // then keeps the original file first (see ok()). The result lists the
    // list values the window cannot show and would replace.
    LoadResult show(const std::filesystem::path& file);
    // Whether the last load failed and no save has happened since.
    bool loadIncomplete() const { return keepOriginal_; }

    // A "..." button of the TLS panel (see kCertificateButtons): brings the
    // file the user picked into the project's Certificates folder
    // (importCertificate) and puts its name into the box `box`. Returns the
    // name, or nothing when nothing was imported.
    std::optional<std::string> importCertificate(const std::filesystem::path& projectDir, const std::string& box,
                                                 const std::filesystem::path& chosen, Dialogs& dialogs);

    // Everything OK checks, in order: the texts a project file cannot
    // hold, then parGenProblems (the rules, what the image would carry
    // otherwise than the window shows, the warnings).
    Problems problems() const;
    // What OK refuses: the first error of problems().
    std::optional<Refusal> check() const;

    using OkResult = tessivor::OkResult;
    // OK: the first error of problems() is shown in an error box and
    // nothing is saved; warnings are put to the user ("Save anyway?") and a
    // No saves nothing either. Otherwise writes `file` (after a Failed load
    // the original is kept as ParGen.xml.bak first). Throws tessivor::Error
    // when a file cannot be read or written; nothing is written then.
    OkResult ok(const std::filesystem::path& file, Dialogs& dialogs);

private:
    bool keepOriginal_ = false;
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
