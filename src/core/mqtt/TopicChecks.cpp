#include "mqtt/TopicChecks.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicFile.hpp"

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
};

constexpr Messages kPublish{752, 753, 754, 755, 756, 778, 789, Byte_IN};
constexpr Messages kSubscribe{757, 758, 759, 760, 761, 780, -1, Byte_OUT};

Refusal refuse(TopicTable table, int row, const char* column, int message, std::string_view tail = {}) {
    return {message, tableElement(table), row, column,
            lang::Msg(kMsgErrorRow) + std::to_string(row) + lang::Msg(message) + std::string(tail)};
}

bool dimensionFits(const std::string& dataType, int dimension) {
    if (dataType == "INT") return dimension == 1 || dimension == 2 || dimension == 4 || dimension == 8;
    if (dataType == "FLOAT") return dimension == 4 || dimension == 8;
    return dimension >= 1;
}

int dimensionMessage(const Messages& m, const std::string& dataType) {
    if (dataType == "INT") return m.dimension1248;
    if (dataType == "FLOAT") return m.dimension48;
    return m.dimensionPositive;
}

std::optional<Refusal> checkTable(TopicTable table, const grid::TextGrid& g) {
    const Messages& m = table == TopicTable::Publish ? kPublish : kSubscribe;
    const int count = topicCount(g);
    for (int row = 1; row <= count; ++row) {
        const std::string dataType = toUpperAscii(trimView(g.at(row, attr::DataType)));
        if (dataType.empty()) return refuse(table, row, attr::DataType, m.dataType);

        if (!dimensionFits(dataType, readInt(g.at(row, attr::Dimension), -1)))
            return refuse(table, row, attr::Dimension, dimensionMessage(m, dataType));

        const int position = readInt(g.at(row, attr::Position), -1);
        if (position < 0 || position > m.areaSize - 1)
            return refuse(table, row, attr::Position, m.position, std::to_string(m.areaSize - 1));

        if (Error_In_Topic_Template(trimView(g.at(row, attr::Template))))
            return refuse(table, row, attr::Template, m.templ);

        if (table == TopicTable::Publish && toUpperAscii(trimView(g.at(row, attr::OnTimer))) == "Y") {
            const int time = readInt(g.at(row, attr::Time), -1);
            if (time < 1 || time > 999999999) return refuse(table, row, attr::Time, m.time);
        }
    }
    return std::nullopt;
}

} // namespace

bool Error_In_Topic_Template(std::string_view text) { return std::count(text.begin(), text.end(), '$') % 2 != 0; }

std::optional<Refusal> Controllo_dati(const grid::TextGrid& pub, const grid::TextGrid& sub) {
    if (auto refusal = checkTable(TopicTable::Publish, pub)) return refusal;
    return checkTable(TopicTable::Subscribe, sub);
}

std::optional<Refusal> Controllo_dati(const TopicTables& tables) {
    return Controllo_dati(tables.publish, tables.subscribe);
}

} // namespace tessivor::mqtt
