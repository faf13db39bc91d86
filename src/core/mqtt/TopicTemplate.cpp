#include "mqtt/TopicTemplate.hpp"

#include "lang/StringTable.hpp"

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

} // namespace tessivor::mqtt
