/*
 * Builds the column layouts of the publish and subscribe topic grids and answers lookups against
 * them. Each table's column list is built once, on the first call to topicColumns, and every later
 * lookup indexes that same list, so a grid column index is also a position in it, hidden columns
 * included. newTopicGrid copies only the grid::Column part into a fresh grid, while headerHintRow
 * and isTemplateColumn read the extra fields by the same index.
 */
#include "mqtt/TopicTables.hpp"

#include "common/Text.hpp"
#include "lang/StringTable.hpp"
#include "mqtt/TopicDataTypes.hpp"

namespace tessivor::mqtt {

using grid::Column;
using grid::ColumnKind;

namespace {

const std::vector<std::string> kQoSItems{"0", "1", "2"};
// Built during static initialisation from topicDataTypes(), so the drop-down offers the data type
// names in that list's order.
const std::vector<std::string> kDataTypeItems = [] {
    std::vector<std::string> items;
    for (const TopicDataType& t : topicDataTypes()) items.emplace_back(t.name);
    return items;
}();
const std::vector<std::string> kTemplateItems{"$VALUE$"};
const std::vector<std::string> kEthTypeItems{"TCP", "UDP"};

// Shown columns pass true in Column's third field and keep their header-hint row; carried ones
// pass false and get -1, which headerHintRow hands back as no hint.
TopicColumn shown(const char* key, ColumnKind kind, int header, int hint, std::vector<std::string> items = {}) {
    return {Column{key, kind, true, header, std::move(items)}, hint};
}

TopicColumn carried(const char* key, ColumnKind kind, int header, std::vector<std::string> items = {}) {
    return {Column{key, kind, false, header, std::move(items)}, -1};
}

std::vector<TopicColumn> publishColumns() {
    return {
        shown("", ColumnKind::RowNumber, 714, -1),
        shown(attr::Topic, ColumnKind::Text, 715, 719),
        shown(attr::Retained, ColumnKind::CheckBox, 716, 720),
        shown(attr::QoS, ColumnKind::DropDown, 717, 721, kQoSItems),
        shown(attr::DataType, ColumnKind::DropDown, 737, 740, kDataTypeItems),
        shown(attr::Dimension, ColumnKind::Text, 738, 741),
        shown(attr::Position, ColumnKind::Text, 739, 742),
        shown(attr::Template, ColumnKind::EditableDropDown, 735, 736, kTemplateItems),
        shown(attr::OnChange, ColumnKind::CheckBox, 781, 782),
        shown(attr::OnCMD, ColumnKind::CheckBox, 783, 786),
        shown(attr::OnTimer, ColumnKind::CheckBox, 784, 787),
        shown(attr::Time, ColumnKind::Text, 785, 788),
        shown(attr::Mnemonic, ColumnKind::Text, 718, 722),
        carried(attr::IPAddress, ColumnKind::Text, 762),
        carried(attr::FormatHex, ColumnKind::CheckBox, 5000),
        carried(attr::InputTemplate, ColumnKind::Text, 763),
    };
}

std::vector<TopicColumn> subscribeColumns() {
    return {
        shown("", ColumnKind::RowNumber, 724, -1),
        shown(attr::Topic, ColumnKind::Text, 725, 729),
        shown(attr::QoS, ColumnKind::DropDown, 727, 731, kQoSItems),
        shown(attr::DataType, ColumnKind::DropDown, 743, 747, kDataTypeItems),
        shown(attr::Dimension, ColumnKind::Text, 744, 748),
        shown(attr::Position, ColumnKind::Text, 745, 749),
        shown(attr::Template, ColumnKind::EditableDropDown, 746, 750, kTemplateItems),
        shown(attr::Mnemonic, ColumnKind::Text, 728, 732),
        carried(attr::Retained, ColumnKind::CheckBox, 726),
        carried(attr::IPAddress, ColumnKind::Text, 766),
        carried(attr::Port, ColumnKind::Text, 767),
        carried(attr::EthType, ColumnKind::DropDown, 768, kEthTypeItems),
        carried(attr::InputTemplate, ColumnKind::Text, 769),
        carried(attr::FormatHex, ColumnKind::CheckBox, 5001),
    };
}

} // namespace

// Function-local statics: each list is built on first use, and the returned references stay valid
// for the rest of the program.
const std::vector<TopicColumn>& topicColumns(TopicTable table) {
    static const std::vector<TopicColumn> pub = publishColumns();
    static const std::vector<TopicColumn> sub = subscribeColumns();
    return table == TopicTable::Publish ? pub : sub;
}

grid::TextGrid newTopicGrid(TopicTable table) {
    std::vector<Column> columns;
    for (const TopicColumn& c : topicColumns(table)) columns.push_back(c.column);
    // One extra row for the header: Topic_Rows 1024 gives 1025 rows, with topics in rows 1 to
    // 1024.
    return grid::TextGrid(Topic_Rows + 1, std::move(columns));
}

// Compares the whole cell without trimming, so a cell with blanks around the tick text is not
// ticked here, though grid::isTicked may accept it.
bool isTickedInImage(std::string_view cell) { return equalsIgnoreCaseAscii(cell, grid::kTicked); }

int topicCount(const grid::TextGrid& grid) {
    const int topic = grid.columnOf(attr::Topic);
    int n = 0;
    while (n + 1 < grid.rowCount() && !trimView(grid.at(n + 1, topic)).empty()) ++n;
    return n;
}

int headerHintRow(TopicTable table, int col) {
    const auto& columns = topicColumns(table);
    // Column 0, the row number, is rejected here before indexing; negative or too large indexes
    // also give -1 instead of reading outside the list.
    if (col < 1 || col >= static_cast<int>(columns.size())) return -1;
    return columns[static_cast<std::size_t>(col)].hintRow;
}

bool isTemplateColumn(TopicTable table, int col) {
    const auto& columns = topicColumns(table);
    return col >= 1 && col < static_cast<int>(columns.size()) &&
           columns[static_cast<std::size_t>(col)].column.key == attr::Template;
}

} // namespace tessivor::mqtt
