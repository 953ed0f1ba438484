// The program's entry: start-up in a fixed order, the UI loop, and the exit.
#pragma once

#include <string>
#include <vector>

#include "controls/appgrid.h"
#include "settings/working.h"

namespace hushden {

// The question window (with its screen), the strip and the backdrop, all withdrawn.
void build_program_windows();
// The question window with its screen, withdrawn.
void build_question_window();
// The app grids' sources on this computer: its installed apps, and their icons from
// the icon cache when with_icons (tests go without).
AppGridSources computer_app_grid_sources(bool with_icons);
// Hands the installed apps and the icon cache to the app grids, and the strip's way of
// opening an app to the room changes.
void connect_icons_and_launching();

// The quick menu's and the tray's "Options" open the settings window; the tray brings
// an open one forward.
void link_settings_window();

// Runs the whole program and answers its exit code. The exit duties have run when
// it returns.
int run_hushden(const std::vector<std::string>& args);

}  // namespace hushden
