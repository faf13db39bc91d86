#pragma once
// How an OK puts the problems of its check to the user.
#include "common/Result.hpp"

#include <optional>
#include <string>

namespace tessivor {
class Dialogs;
}

namespace tessivor::lang {

inline constexpr int kMsgSaveAnyway = 3119;

// The question OK asks about warnings: one line per warning, then
// "Save anyway?".
std::string saveAnywayQuestion(const Problems& warnings);

// What OK does with the problems of its check before it saves: the first
// error is shown in an error box and returned (nothing may be saved);
// otherwise, when there are warnings, the user is asked saveAnywayQuestion
// and a No returns the first warning. Nothing: OK may save.
std::optional<Refusal> refuseOrConfirm(const Problems& problems, Dialogs& dialogs);

} // namespace tessivor::lang
