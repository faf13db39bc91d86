/*
 * Builds refusals for texts that a project file cannot store, and splits a problem list into its
 * first error and its warnings.
 */
#include "common/Result.hpp"

#include "common/XmlText.hpp"
#include "lang/StringTable.hpp"

namespace tessivor {

std::optional<Refusal> refuseUnstorableText(std::string_view text, const std::string& table, int row,
                                            const std::string& field) {
    const std::optional<std::size_t> at = invalidXmlCharAt(text);
    if (!at) return std::nullopt;
    const std::string what = describeInvalidXmlChar(text, *at);
    std::string message;
    // An empty table picks the message without a row and a table, for a value that stands on its
    // own.
    if (table.empty())
        message = lang::say(6374, {field, what});
    else
        message = lang::say(6375, {std::to_string(row), table, field, what});
    // messageRow -1, because the text is composed from a row and its arguments.
    return Refusal{-1, table, row, field, message};
}

std::optional<Refusal> firstError(const Problems& problems) {
    // Cutting a Problem back to its Refusal base drops its severity.
    for (const Problem& p : problems)
        if (p.isError()) return static_cast<const Refusal&>(p);
    return std::nullopt;
}

bool hasErrors(const Problems& problems) { return firstError(problems).has_value(); }

Problems warningsOf(const Problems& problems) {
    Problems warnings;
    for (const Problem& p : problems)
        if (!p.isError()) warnings.push_back(p);
    return warnings;
}

} // namespace tessivor
