#pragma once
// The data types of a topic's value, each spelled once: the Data Type list
// of both topic tables, the checks of its Dimension, the image compiler's
// code and the image reader's name all read these rows.
#include <cstdint>
#include <span>
#include <string_view>

namespace tessivor::mqtt {

// Which Dimensions (bytes in the data area) a data type takes.
enum class TopicSizes {
    AnyFromOne, // 1 byte or more
    Integer,    // 1, 2, 4 or 8 bytes
    Float,      // 4 or 8 bytes
};
// The sizes a data type allows; empty for AnyFromOne.
std::span<const int> fixedSizes(TopicSizes sizes);

struct TopicDataType {
    std::string_view name; // as the Data Type list shows it and the file holds it
    std::uint32_t code;    // what the image carries (Type_Data, Type_SubData)
    TopicSizes sizes;
};
// In the order of the Data Type list.
std::span<const TopicDataType> topicDataTypes();
// By name, trimmed, in any case; nothing for any other text.
const TopicDataType* findTopicDataType(std::string_view name);
const TopicDataType* topicDataTypeByCode(std::uint32_t code);
// What the image carries for a text that names no data type: the code of "String".
inline constexpr std::uint32_t kUnknownTopicDataTypeCode = 0;

// Whether `dimension` bytes suit the data type; a text that names none
// takes any Dimension from 1, like String.
bool dimensionFits(const TopicDataType* type, std::int64_t dimension);

} // namespace tessivor::mqtt
