#pragma once
// How an editor puts the problems of its check to the user: OK's first
// refusal and "Save anyway?" question, and the list of every problem that
// "Show all problems" opens.
#include "common/Result.hpp"

#include <optional>
#include <string>
#include <vector>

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

// Rows of "Show all problems": the button, its hint, the list's title,
// a line of each severity, the list's summary above it, the list's name
// and hint, its Close button and hint.
inline constexpr int kMsgShowProblems = 7600;
inline constexpr int kMsgShowProblemsHint = 7601;
inline constexpr int kMsgProblemListTitle = 7602;
inline constexpr int kMsgProblemLineError = 7603;
inline constexpr int kMsgProblemLineWarning = 7604;
inline constexpr int kMsgNoProblems = 7605;
inline constexpr int kMsgProblemCount = 7606;
inline constexpr int kMsgProblemListName = 7607;
inline constexpr int kMsgProblemListHint = 7608;
inline constexpr int kMsgProblemListClose = 7609;
inline constexpr int kMsgProblemListCloseHint = 7610;

// One line of the list of every problem.
struct ProblemLine {
    Severity severity = Severity::Error;
    // What the line shows: the severity and the problem's text, on one
    // line (line breaks and other control characters become blanks).
    std::string text;
    // Where the problem is: activating the line brings it into view, as
    // OK does with its refusal.
    Refusal where;
    bool operator==(const ProblemLine&) const = default;
};

// The lines of the list: the errors first, then the warnings, each in the
// order the checks found them, so that the first line is what OK refuses
// (or, without errors, the first value "Save anyway?" speaks of). No
// problems, no lines.
std::vector<ProblemLine> problemLines(const Problems& problems);
// What the list says above its lines: how many errors and warnings, or
// that the check finds no problems.
std::string problemSummary(const Problems& problems);

} // namespace tessivor::lang
