#include "TopicFileTool.hpp"

#include "mqtt/TopicChecks.hpp"
#include "mqtt/TopicFile.hpp"

namespace tessivor::cli {

namespace fs = std::filesystem;

namespace {

// Loads the topic file as the editor's window does and checks it as its OK
// button does; with `save`, writes it back as OK would. A file that cannot
// be loaded in full is reported and left untouched: unlike the window, there
// is nobody here to look at the rows that did load.
FileOutcome runTopicFile(const fs::path& projectDir, bool save) {
    const fs::path file = projectDir / mqtt::kTopicFileName;
    mqtt::TopicTables tables;
    const mqtt::TopicLoad load = mqtt::Load_MQTT_Set_Topic(file, tables);
    if (load.status == mqtt::LoadStatus::Missing) return {true, "missing"};
    if (load.status == mqtt::LoadStatus::Incomplete) return {false, load.error};
    if (const auto refusal = mqtt::Controllo_dati(tables)) return {false, refusal->text};
    if (!save) return {true, "OK"};
    mqtt::Save_MQTT_Set_Topic(file, tables, false);
    return {true, "saved"};
}

} // namespace

ProjectFileTool topicFileTool() {
    return {mqtt::kTopicFileName, [](const fs::path& dir) { return runTopicFile(dir, false); },
            [](const fs::path& dir) { return runTopicFile(dir, true); }};
}

} // namespace tessivor::cli
