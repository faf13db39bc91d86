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
    return static_cast<const Refusal&>(warnings.front());
}

namespace {
// A problem's text on one line: a value quoted in it may hold line breaks
// or tabs.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}
} // namespace

std::vector<ProblemLine> problemLines(const Problems& problems) {
    std::vector<ProblemLine> lines;
    lines.reserve(problems.size());
    for (const Severity severity : {Severity::Error, Severity::Warning})
        for (const Problem& p : problems) {
            if (p.severity != severity) continue;
            const int row = p.isError() ? kMsgProblemLineError : kMsgProblemLineWarning;
            lines.push_back({severity, oneLine(say(row, {p.text})), static_cast<const Refusal&>(p)});
        }
    return lines;
}

std::string problemSummary(const Problems& problems) {
    if (problems.empty()) return Msg(kMsgNoProblems);
    const std::size_t warnings = warningsOf(problems).size();
    return say(kMsgProblemCount, {std::to_string(problems.size() - warnings), std::to_string(warnings)});
}

} // namespace tessivor::lang
