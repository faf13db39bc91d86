#pragma once
#include "app/ProjectFileTools.hpp"

#include "common/Dialogs.hpp"
#include "common/FileEditor.hpp"
#include "common/Result.hpp"

#include <filesystem>

namespace tessivor::app {

// The editors' message boxes when nobody is there to see them: nothing is
// shown, and every question is answered No (Cancel).
class QuietDialogs : public Dialogs {
public:
    void error(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    Answer askYesNoCancel(const std::string&) override { return Answer::Cancel; }
};

// `check` and `resave` of one project file, after its editor was opened
// (`load` is what opening gave): a missing file is no failure (the image
// compiler then uses its own defaults); a file that could not be loaded in
// full is reported and left untouched, since nobody is here to look at the
// rows that did load; otherwise the editor's check, and for `save` its OK.
inline FileOutcome checkOrResave(FileEditor& editor, const LoadResult& load, const std::filesystem::path& file,
                                 bool save) {
    if (load.status == LoadStatus::Missing) return {true, "missing"};
    if (!load) return {false, load.message};
    if (!save) {
        if (const auto refusal = editor.check()) return {false, refusal->text};
        return {true, "OK"};
    }
    QuietDialogs quiet;
    const OkResult ok = editor.ok(file, quiet);
    if (ok.refusal) return {false, ok.refusal->text};
    return {true, "saved"};
}

} // namespace tessivor::app
