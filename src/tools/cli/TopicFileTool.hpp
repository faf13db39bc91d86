#pragma once
#include "Cli.hpp"

namespace tessivor::cli {

// MQTT_Set_Topic.xml for `check` and `resave`.
ProjectFileTool topicFileTool();

} // namespace tessivor::cli
