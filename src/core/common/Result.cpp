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
    if (table.empty())
        message = lang::say(6374, {field, what});
    else
        message = lang::say(6375, {std::to_string(row), table, field, what});
    return Refusal{-1, table, row, field, message};
}

} // namespace tessivor
