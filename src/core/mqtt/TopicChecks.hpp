#pragma once
#include "mqtt/TopicTables.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tessivor::mqtt {

struct TopicTables;

inline constexpr int kMsgErrorRow = 751; // "Error row ", in front of every message

// The first refusal of the topic checks.
struct TopicRefusal {
    TopicTable table;
    int row;            // data row, 1 to 1024
    const char* column; // attribute name of the refused cell
    int messageRow;     // string-table row of the message (after row 751)
    // What the error box shows: "Error row " + row + the message text
    // (+ the last position for the position messages).
    std::string text;
};

// Checks the publish table, then the subscribe table, each down to its
// first row without a Topic, and returns the first refusal, or nothing when
// both pass. Numbers go through the one integer reader; a cell that holds
// no number counts as -1.
std::optional<TopicRefusal> Controllo_dati(const grid::TextGrid& pub, const grid::TextGrid& sub);
std::optional<TopicRefusal> Controllo_dati(const TopicTables& tables);

// True (an error) when the template holds an odd number of "$": keywords
// stand between two of them.
bool Error_In_Topic_Template(std::string_view text);

} // namespace tessivor::mqtt
