/*
 * Turns the problems of an OK check into dialogs. An error stops at an error box, and warnings
 * become one yes/no question. A returned Refusal tells the caller not to save.
 */
#include "lang/Messages.hpp"

#include "common/Dialogs.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::lang {

std::string saveAnywayQuestion(const Problems& warnings) {
    std::string text;
    for (const Problem& w : warnings) text += w.text + "\n";
    return text + "\n" + Msg(kMsgSaveAnyway);
}

std::optional<Refusal> refuseOrConfirm(const Problems& problems, Dialogs& dialogs) {
    if (std::optional<Refusal> error = firstError(problems)) {
        dialogs.error(error->text);
        return error;
    }
    const Problems warnings = warningsOf(problems);
    if (warnings.empty() || dialogs.askYesNo(saveAnywayQuestion(warnings))) return std::nullopt;
    // After a No, the first warning is returned as the refusal.
    return static_cast<const Refusal&>(warnings.front());
}

} // namespace tessivor::lang
