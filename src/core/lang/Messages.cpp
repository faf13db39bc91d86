#include "lang/Messages.hpp"

#include "common/Dialogs.hpp"
#include "lang/StringTable.hpp"

namespace tessivor::lang {

std::string MsgFilled(int row, std::initializer_list<std::string_view> values) {
    const std::string& pattern = Msg(row);
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) out += *(values.begin() + n);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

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

} // namespace tessivor::lang
