#pragma once
#include "common/DataArea.hpp"
#include "grid/TextGrid.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivor::mqtt {

// Each topic table holds at most this many topics (data rows 1 to 1024).
inline constexpr int Topic_Rows = 1024;
// Sizes of the converter's input data area (publish topics read from it)
// and output data area (subscribe topics write into it), as the editor
// names them.
inline constexpr int Byte_IN = kDataAreaSize;
inline constexpr int Byte_OUT = kDataAreaSize;

enum class TopicTable { Publish, Subscribe };

// Element names of MQTT_Set_Topic.xml.
namespace element {
inline constexpr const char* Root = "MQTT_Set_Topic";
inline constexpr const char* Publish = "MQTT_Publish";
inline constexpr const char* Subscribe = "MQTT_Subscribe";
inline constexpr const char* Row = "row";
inline constexpr const char* Options = "MQTT_Options";
inline constexpr const char* AllowCrLf = "Option_Allow_CR_LF";
} // namespace element

// The list element of a table: MQTT_Publish or MQTT_Subscribe.
inline const char* tableElement(TopicTable table) {
    return table == TopicTable::Publish ? element::Publish : element::Subscribe;
}

// Attribute names; each column of a topic grid is stored under one.
namespace attr {
inline constexpr const char* Topic = "Topic";
inline constexpr const char* Retained = "Retained";
inline constexpr const char* QoS = "QoS";
inline constexpr const char* DataType = "DataType";
inline constexpr const char* Dimension = "Dimension";
inline constexpr const char* Position = "Position";
inline constexpr const char* IPAddress = "IPAddress";
inline constexpr const char* Port = "Port";
inline constexpr const char* EthType = "EthType";
inline constexpr const char* FormatHex = "FormatHex";
inline constexpr const char* InputTemplate = "InputTemplate";
inline constexpr const char* Template = "Template";
inline constexpr const char* OnChange = "OnChange";
inline constexpr const char* OnCMD = "OnCMD";
inline constexpr const char* OnTimer = "OnTimer";
inline constexpr const char* Time = "Time";
inline constexpr const char* Mnemonic = "Mnemonic";
} // namespace attr

// One column of a topic grid: the grid column itself and the string-table
// row of its header hint (-1: none).
struct TopicColumn {
    grid::Column column;
    int hintRow;
};

// The columns of the publish grid (ACG_Pub) and the subscribe grid
// (ACG_Sub): column 0 the row number, the shown columns in display order,
// then the fields each row carries without showing them.
const std::vector<TopicColumn>& topicColumns(TopicTable table);

// A grid of 1025 rows (header and 1024 topics) with the table's columns,
// every data cell empty.
grid::TextGrid newTopicGrid(TopicTable table);

// The attributes of a row element in MQTT_Set_Topic.xml, in the order the
// editor writes them. The image compiler reads rows through these lists.
inline constexpr const char* kPublishAttributes[] = {
    attr::Topic,    attr::Retained,  attr::QoS,       attr::DataType,      attr::Dimension,
    attr::Position, attr::IPAddress, attr::FormatHex, attr::InputTemplate, attr::Template,
    attr::OnChange, attr::OnCMD,     attr::OnTimer,   attr::Time,          attr::Mnemonic};
inline constexpr const char* kSubscribeAttributes[] = {
    attr::Topic, attr::Retained, attr::QoS,           attr::DataType,  attr::Dimension, attr::Position, attr::IPAddress,
    attr::Port,  attr::EthType,  attr::InputTemplate, attr::FormatHex, attr::Template,  attr::Mnemonic};
inline std::span<const char* const> fileAttributeOrder(TopicTable table) {
    if (table == TopicTable::Publish) return kPublishAttributes;
    return kSubscribeAttributes;
}

// How the image compiler reads a publish row's check box (Retained,
// OnChange, OnCMD, OnTimer): "Y" in any case, with nothing around it. The
// window shows a cell ticked by grid::isTicked, which also takes blanks
// around the "Y"; the check refuses the cells the two read differently.
bool isTickedInImage(std::string_view cell);

// Number of topics in a table: the leading run of rows whose Topic,
// trimmed, is not empty. Rows after the first empty Topic are not part of
// the table (neither checked nor saved).
int topicCount(const grid::TextGrid& grid);

// The string-table row of the header hint of column `col`, looked up by
// the column's position in the full column list (hidden columns counted);
// -1 for the row-number column, hidden columns and columns out of range.
int headerHintRow(TopicTable table, int col);

// Whether column `col` is the table's Template column, whose cells open the
// template window on a double-click.
bool isTemplateColumn(TopicTable table, int col);

} // namespace tessivor::mqtt
