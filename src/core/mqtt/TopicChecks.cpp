#include "mqtt/TopicChecks.hpp"

#include "common/Text.hpp"
#include "lang/Messages.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicDataTypes.hpp"
#include "mqtt/TopicFile.hpp"
#include "mqtt/TopicTemplate.hpp"

#include <algorithm>

namespace tessivor::mqtt {

namespace {

// The message rows of one table's checks.
struct Messages {
    int dataType;
    int dimension1248;
    int dimension48;
    int dimensionPositive;
    int position;
    int templ;
    int time; // publish only
    int areaSize;
    int qos, dataTypeList, flagBlanks, areaOverflow, templateSpan, topic, lineBreak, templateLineBreak;
};

constexpr Messages kPublish{752, 753, 754, 755, 756, 778, 789, Byte_IN, 3120, 3122, 3124, 3125, -1, 3128, 3130, 3132};
constexpr Messages kSubscribe{757, 758, 759, 760, 761, 780, -1, Byte_OUT, 3121, 3123, -1, 3126, 3127, 3129, 3131, -1};

// A problem of a cell: `lead` ("Error row " or "Warning row ") + row + text.
Refusal refusal(TopicTable table, int row, const char* column, int message, int lead, std::string text) {
    return {message, tableElement(table), row, column, lang::Msg(lead) + std::to_string(row) + text};
}

Refusal refuse(TopicTable table, int row, const char* column, int message, std::string_view tail = {}) {
    return refusal(table, row, column, message, kMsgErrorRow, lang::Msg(message) + std::string(tail));
}

int dimensionMessage(const Messages& m, const TopicDataType* type) {
    switch (type ? type->sizes : TopicSizes::AnyFromOne) {
    case TopicSizes::Integer: return m.dimension1248;
    case TopicSizes::Float: return m.dimension48;
    case TopicSizes::AnyFromOne: break;
    }
    return m.dimensionPositive;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The rules of Controllo_dati for one row, in their order.
void ruleProblems(TopicTable table, const grid::TextGrid& g, int row, Problems& out) {
    const Messages& m = table == TopicTable::Publish ? kPublish : kSubscribe;
    const auto add = [&](Refusal r) { out.push_back(Problem::error(std::move(r))); };
    const std::string_view dataType = trimView(g.at(row, attr::DataType));
    if (dataType.empty()) {
        add(refuse(table, row, attr::DataType, m.dataType));
    } else {
        const TopicDataType* type = findTopicDataType(dataType);
        if (!dimensionFits(type, readInt(g.at(row, attr::Dimension), -1)))
            add(refuse(table, row, attr::Dimension, dimensionMessage(m, type)));
    }

    const int position = readInt(g.at(row, attr::Position), -1);
    if (position < 0 || position > m.areaSize - 1)
        add(refuse(table, row, attr::Position, m.position, std::to_string(m.areaSize - 1)));

    if (Error_In_Topic_Template(trimView(g.at(row, attr::Template)))) add(refuse(table, row, attr::Template, m.templ));

    if (table == TopicTable::Publish && grid::isTicked(g.at(row, attr::OnTimer))) {
        const int time = readInt(g.at(row, attr::Time), -1);
        if (time < 1 || time > 999999999) add(refuse(table, row, attr::Time, m.time));
    }
}

// What the image would carry otherwise than the row shows, what the
// compiler refuses and what cannot work, for one row.
void imageProblems(TopicTable table, const grid::TextGrid& g, int row, bool allowCrLf, Problems& out) {
    const Messages& m = table == TopicTable::Publish ? kPublish : kSubscribe;
    const auto add = [&](Refusal r) { out.push_back(Problem::error(std::move(r))); };
    const bool publish = table == TopicTable::Publish;

    // The topic: the image leaves its line breaks out.
    const std::string& topic = g.at(row, attr::Topic);
    if (hasLineBreak(topic))
        add(refuse(table, row, attr::Topic, m.lineBreak));
    else if (publish ? !isValidTopicName(topic) : !isValidTopicFilter(topic))
        add(refuse(table, row, attr::Topic, m.topic));

    // The compiler stops at a QoS that is not a number; MQTT knows 0 to 2.
    const std::optional<std::int32_t> qos = parseInt32(g.at(row, attr::QoS));
    if (!qos || *qos < 0 || *qos > 2) add(refuse(table, row, attr::QoS, m.qos));

    // Any other text would be compiled as String.
    const std::string_view dataType = trimView(g.at(row, attr::DataType));
    if (!dataType.empty() && !findTopicDataType(dataType)) add(refuse(table, row, attr::DataType, m.dataTypeList));

    // A publish row's check boxes: the compiler reads a "Y" with blanks
    // around it as not ticked.
    if (publish)
        for (const char* box : {attr::Retained, attr::OnChange, attr::OnCMD, attr::OnTimer}) {
            const std::string& cell = g.at(row, box);
            if (grid::isTicked(cell) != isTickedInImage(cell))
                add(refusal(table, row, box, m.flagBlanks, kMsgErrorRow, lang::say(m.flagBlanks, {box, cell})));
        }

    // The value's bytes must lie inside the data area. A subscribe template
    // naming bits places the value where its bits are.
    const std::optional<std::int32_t> position = parseInt32(g.at(row, attr::Position));
    const std::optional<std::int32_t> dimension = parseInt32(g.at(row, attr::Dimension));
    ByteSpan span{};
    if (!publish && Template_Byte_Span(g.at(row, attr::Template), span)) {
        if (span.firstByte < 0 || span.firstByte + span.byteCount > kDataAreaSize)
            add(refuse(table, row, attr::Template, m.templateSpan));
    } else if (position && dimension && *position >= 0 && *position < kDataAreaSize && *dimension >= 1 &&
               std::int64_t{*position} + *dimension > kDataAreaSize) {
        add(refuse(table, row, attr::Dimension, m.areaOverflow));
    }

    // Without "Allow CR and LF in Template" the image leaves a publish
    // template's line breaks out: the user may accept that.
    if (publish && !allowCrLf && hasLineBreak(g.at(row, attr::Template)))
        out.push_back(Problem::warning(
            refusal(table, row, attr::Template, m.templateLineBreak, kMsgWarningRow, lang::Msg(m.templateLineBreak))));
}

Problems tableProblems(TopicTable table, const grid::TextGrid& g, bool allowCrLf, bool rulesOnly) {
    Problems out;
    const int count = topicCount(g);
    for (int row = 1; row <= count; ++row) {
        ruleProblems(table, g, row, out);
        if (!rulesOnly) imageProblems(table, g, row, allowCrLf, out);
    }
    return out;
}

// One level of a topic: "+" and "#" are wildcards only when alone.
bool levelHasWildcard(std::string_view level) { return level.find_first_of("+#") != std::string_view::npos; }

template <class Level>
bool everyLevel(std::string_view topic, Level check) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = topic.find('/', start);
        const bool last = slash == std::string_view::npos;
        if (!check(topic.substr(start, last ? std::string_view::npos : slash - start), last)) return false;
        if (last) return true;
        start = slash + 1;
    }
}

} // namespace

bool Error_In_Topic_Template(std::string_view text) { return std::count(text.begin(), text.end(), '$') % 2 != 0; }

bool isValidTopicName(std::string_view topic) { return !topic.empty() && !levelHasWildcard(topic); }

bool isValidTopicFilter(std::string_view filter) {
    if (filter.empty()) return false;
    return everyLevel(filter, [](std::string_view level, bool last) {
        if (!levelHasWildcard(level)) return true;
        return level == "+" || (level == "#" && last);
    });
}

std::optional<Refusal> Controllo_dati(const grid::TextGrid& pub, const grid::TextGrid& sub) {
    if (auto refusal = firstError(tableProblems(TopicTable::Publish, pub, true, true))) return refusal;
    return firstError(tableProblems(TopicTable::Subscribe, sub, true, true));
}

std::optional<Refusal> Controllo_dati(const TopicTables& tables) {
    return Controllo_dati(tables.publish, tables.subscribe);
}

Problems topicProblems(const grid::TextGrid& pub, const grid::TextGrid& sub, bool allowCrLf) {
    Problems all = tableProblems(TopicTable::Publish, pub, allowCrLf, false);
    for (Problem& p : tableProblems(TopicTable::Subscribe, sub, allowCrLf, false)) all.push_back(std::move(p));
    return all;
}

Problems topicProblems(const TopicTables& tables) {
    return topicProblems(tables.publish, tables.subscribe, tables.allowCrLf);
}

} // namespace tessivor::mqtt
