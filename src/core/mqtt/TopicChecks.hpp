#pragma once
#include "common/Result.hpp"
#include "mqtt/TopicTables.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessivor::mqtt {

struct TopicTables;

inline constexpr int kMsgErrorRow = 751; // "Error row ", in front of every message

// Checks the publish table, then the subscribe table, each down to its
// first row without a Topic, and returns the first refusal, or nothing when
// both pass. The refusal names the table by its list element
// (MQTT_Publish, MQTT_Subscribe), the data row and the attribute of the
// refused cell; its text is "Error row " + row + the message text (+ the
// last position for the position messages). Numbers go through the one integer reader; a cell that holds
// no number counts as -1.
std::optional<Refusal> Controllo_dati(const grid::TextGrid& pub, const grid::TextGrid& sub);
std::optional<Refusal> Controllo_dati(const TopicTables& tables);

// True (an error) when the template holds an odd number of "$": keywords
// stand between two of them.
bool Error_In_Topic_Template(std::string_view text);

} // namespace tessivor::mqtt
