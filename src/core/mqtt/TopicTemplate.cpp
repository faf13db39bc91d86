#include "mqtt/TopicTemplate.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"

#include <algorithm>

namespace tessivor::mqtt {

const std::vector<TemplateKeyword>& templateKeywords() {
    static const std::vector<TemplateKeyword> keywords{
        {"$TIME$", 1747},  // date and time
        {"$VALUE$", 1748}, // the value's bytes, rendered by the row's data type
        {"$DESC$", 1749},  // the row's Mnemonic
    };
    return keywords;
}

std::vector<KeywordRow> Laod_Keywords(bool TopicTemplate) {
    if (!TopicTemplate) return {KeywordRow{}};
    std::vector<KeywordRow> rows;
    for (const TemplateKeyword& k : templateKeywords()) rows.push_back({k.keyword, lang::Msg(k.descriptionRow)});
    return rows;
}

bool Template_Byte_Span(const std::string& tmpl, ByteSpan& span) {
    // References look like "@x16.8@": one character after the opening "@"
    // (skipped), the start bit, ".", the bit count, the closing "@".
    const std::size_t first = tmpl.find('@');
    if (first == std::string::npos) return false;
    std::string_view rest = std::string_view(tmpl).substr(first + 1);
    if (rest.find('@') == std::string_view::npos) return false;

    std::int64_t lowest = 0, highest = 0;
    int kept = 0;
    while (!rest.empty()) {
        const std::size_t close = rest.find('@');
        // The reference runs from the second character to the closing "@";
        // without one it is empty.
        const std::string_view ref =
            (close == std::string_view::npos || close < 1) ? std::string_view() : rest.substr(1, close - 1);
        const std::size_t dot = ref.find('.');
        const std::int32_t start = readInt(ref.substr(0, dot), 0);
        const std::int32_t count = dot == std::string_view::npos ? 0 : readInt(ref.substr(dot + 1), 0);
        if (count > 0 && kept < kMaxTemplateReferences) {
            const std::int64_t end = std::int64_t{start} + count;
            lowest = kept == 0 ? start : std::min<std::int64_t>(lowest, start);
            highest = kept == 0 ? end : std::max(highest, end);
            ++kept;
        }
        // Past the closing "@", then past the next opening one.
        if (close == std::string_view::npos) break;
        rest.remove_prefix(close + 1);
        const std::size_t open = rest.find('@');
        if (open == std::string_view::npos) break;
        rest.remove_prefix(open + 1);
    }
    if (kept == 0) return false;
    // Truncating division, as the converter's tools have always computed it.
    span.firstByte = lowest / 8;
    span.byteCount = highest / 8 - span.firstByte + 1;
    return true;
}

} // namespace tessivor::mqtt
