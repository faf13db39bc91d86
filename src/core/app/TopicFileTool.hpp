#pragma once
#include "app/ProjectFileTools.hpp"

namespace tessivor::app {

// MQTT_Set_Topic.xml for `check` and `resave`.
ProjectFileTool topicFileTool();

} // namespace tessivor::app
