#pragma once
#include "app/ProjectFileTools.hpp"

namespace tessivor::app {

// ParGen.xml for `check` and `resave`: loaded as the communication
// parameters window loads it, checked as its OK button checks it.
FileOutcome checkParGen(const std::filesystem::path& projectDir);
FileOutcome resaveParGen(const std::filesystem::path& projectDir);

} // namespace tessivor::app
