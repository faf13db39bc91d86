#pragma once
#include "app/Settings.hpp"

namespace tessivor::ui {

// The process-wide state every window reads: the program folders, the
// settings, the active project and the update dialog's last choices.
struct AppContext {
    app::ProgramFolders folders;
    app::Settings settings;
    app::ActiveProject project;
    int Update_Option = 0;
    bool Read_Back = true;
};

} // namespace tessivor::ui
