/*
 * Carries out the OK flow shared by every editor. The subclass's beforeCheck step runs first, then
 * problems() is split into its first error and its warnings, then an optional backup is taken and
 * write() is called. opened() sets the backup flag that a successful ok() clears.
 */
#include "common/FileEditor.hpp"

#include "common/Dialogs.hpp"
#include "common/FileGuard.hpp"
#include "common/Paths.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"

namespace tessivor {

namespace fs = std::filesystem;

std::optional<Refusal> FileEditor::check() const { return firstError(problems()); }

// The Cancel button never asks, whatever `modified` is, and Escape with nothing modified closes at
// once.
bool asksBeforeClosing(CloseWay way, bool modified) { return way == CloseWay::Escape && modified; }

OkResult FileEditor::ok(const fs::path& file, Dialogs& dialogs) {
    OkResult result;
    result.refusal = beforeCheck(dialogs);
    if (result.refusal) return result;
    const Problems found = problems();
    result.refusal = firstError(found);
    if (result.refusal) {
        dialogs.bringIntoView(*result.refusal);
        dialogs.error(result.refusal->text);
        return result;
    }
    const Problems warnings = warningsOf(found);
    if (!warnings.empty() && !dialogs.askYesNo(lang::saveAnywayQuestion(warnings))) {
        // The first warning is cut back to its Refusal base so that OkResult can hold it; unlike
        // an error, it gets no error box, only the move into view.
        result.refusal = static_cast<const Refusal&>(warnings.front());
        dialogs.bringIntoView(*result.refusal);
        return result;
    }
    // keepBackup throws tessivor::Error when the original cannot be looked at or copied, so
    // write() is not reached and the file stays as it was.
    if (keepOriginal_) result.backup = keepBackup(file);
    write(file);
    // The original is kept; the file now holds what the user saw.
    keepOriginal_ = false;
    // Called after write() so that isModified() compares against what was just saved.
    markUnchanged();
    result.saved = true;
    return result;
}

std::string FileEditor::backupKeptMessage(const fs::path& backup) const {
    return lang::Msg(backupMessageRow()) + quoted(backup);
}

void FileEditor::opened(bool keepOriginal) {
    keepOriginal_ = keepOriginal;
    markUnchanged();
}

} // namespace tessivor
