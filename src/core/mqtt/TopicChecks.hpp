#pragma once
#include "common/Result.hpp"
#include "mqtt/TopicTables.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessivor::mqtt {

struct TopicTables;

inline constexpr int kMsgErrorRow = 751;    // "Error row ", in front of every message
inline constexpr int kMsgWarningRow = 3133; // "Warning row ", in front of every warning

// Checks the publish table, then the subscribe table, each down to its
// first row without a Topic, and returns the first refusal, or nothing when
// both pass. The refusal names the table by its list element
// (MQTT_Publish, MQTT_Subscribe), the data row and the attribute of the
// refused cell; its text is "Error row " + row + the message text (+ the
// last position for the position messages). Numbers go through the one
// integer reader; a cell that holds no number counts as -1.
std::optional<Refusal> Controllo_dati(const grid::TextGrid& pub, const grid::TextGrid& sub);
std::optional<Refusal> Controllo_dati(const TopicTables& tables);

// Every problem of both tables, row by row (publish first): the refusals of
// Controllo_dati, then what the image would carry otherwise than the row
// shows or the compiler refuses (a QoS that is not 0, 1 or 2, a Data Type
// outside the list, a check box with blanks around its "Y", a line break in
// a Topic), values that cannot work (wildcards in a publish topic, a
// malformed subscribe filter, a value running past the end of the data
// area), and the warning about line breaks the image leaves out of a
// publish template.
Problems topicProblems(const grid::TextGrid& pub, const grid::TextGrid& sub, bool allowCrLf);
Problems topicProblems(const TopicTables& tables);

// True (an error) when the template holds an odd number of "$": keywords
// stand between two of them.
bool Error_In_Topic_Template(std::string_view text);

// Whether a topic filter is one a broker accepts in a subscription: "+"
// and "#" stand alone between slashes, "#" only as the last level; an
// empty filter is not one.
bool isValidTopicFilter(std::string_view filter);
// Whether a topic name may be published to: not empty, no wildcard.
bool isValidTopicName(std::string_view topic);

} // namespace tessivor::mqtt
