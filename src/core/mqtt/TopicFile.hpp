#pragma once
#include "common/Result.hpp"
#include "mqtt/TopicTables.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tessivor::mqtt {

// What the topic editor holds between one opening and the next: the
// publish table (the window's ACG_Pub), the subscribe table (ACG_Sub) and
// the "Allow CR and LF in Template" option (CB_Allow_CR_LF).
struct TopicTables {
    grid::TextGrid publish = newTopicGrid(TopicTable::Publish);
    grid::TextGrid subscribe = newTopicGrid(TopicTable::Subscribe);
    bool allowCrLf = false;

    grid::TextGrid& table(TopicTable t) { return t == TopicTable::Publish ? publish : subscribe; }
    const grid::TextGrid& table(TopicTable t) const { return t == TopicTable::Publish ? publish : subscribe; }
};

// Whether the root of an MQTT_Set_Topic.xml allows line breaks in publish
// templates: its Option_Allow_CR_LF (in MQTT_Options) holds exactly "Y".
// The editor's check box and the image compiler both read it here.
bool allowsCrLf(pugi::xml_node root);

// Rebuilds both tables from `file`: every data cell is emptied, then the
// rows of MQTT_Publish and MQTT_Subscribe fill the tables from row 1 and
// Option_Allow_CR_LF sets the check box ("Y" exactly checks it). Never
// throws for a bad or unreadable file: the result says how far it got.
//   Missing     no file: both tables empty, the check box as it was
//   Loaded      every row of the file is in the tables
//   Incomplete  loading stopped at an error (a file that cannot be read or
//               looked at, XML that is not well-formed, a list or an
//               attribute missing, too many rows); the rows before it are
//               in the tables. The message names the file, the row and
//               what is missing, and how many rows were loaded before it;
//               rowsLoaded counts the publish and subscribe rows filled.
//
// A row element must carry Topic, Retained, QoS and Mnemonic; the other
// attributes fall back to "N" (FormatHex, and OnChange, OnCMD, OnTimer of a
// publish row) or to an empty cell. A table with more row elements than
// the grid has rows stops the loading after the last grid row.
LoadResult loadTopicFile(const std::filesystem::path& file, TopicTables& tables);
// The cell an absent attribute gives: "N" for FormatHex, and for OnChange,
// OnCMD and OnTimer of a publish row; empty for every other one.
std::string absentAttributeText(TopicTable table, std::string_view name);

// The file's content as the editor writes it: root MQTT_Set_Topic, the
// comment "SW_VERSION = 1.010" after it, then MQTT_Publish, MQTT_Subscribe
// (the leading run of rows with a Topic, every attribute verbatim, in file
// order) and MQTT_Options. No declaration, no indentation; line breaks in
// values are written as character references.
std::string topicFileXml(const TopicTables& tables);

// Replaces `file` atomically with topicFileXml(tables). With
// `keepOriginal` (the last load was Incomplete, so the file may hold rows
// the tables never received) the file is first kept as MQTT_Set_Topic.xml.bak
// (see keepBackup); if that fails, nothing is written. Returns where the
// original was kept, if it was. Throws tessivor::Error when a file cannot
// be written.
std::optional<std::filesystem::path> saveTopicFile(const std::filesystem::path& file, const TopicTables& tables,
                                                   bool keepOriginal);

} // namespace tessivor::mqtt
