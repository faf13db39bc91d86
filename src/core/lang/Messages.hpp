#pragma once
// Messages made from rows of the string table, and how an OK puts the
// problems of its check to the user.
#include "common/Result.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tessivor {
class Dialogs;
}

namespace tessivor::lang {

// The current text of a row of the string table with %1, %2, ... %9
// replaced by the values, in that order; a translation may move them.
std::string MsgFilled(int row, std::initializer_list<std::string_view> values);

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
