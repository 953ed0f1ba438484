// An intention that no room, remembered list or app name explains gets a tailored
// room: the person picks its apps on the opening screen, or takes just the essentials.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "controls/appgrid.h"
#include "toolkit/toolkit.h"

namespace hushden {

void prompt_tailored_room(const std::string& intention, long long minutes, std::optional<int64_t> continued_from);
// "Start session" (true, with the picks) or "Just the essentials" (false).
void handle_tailored_choice(bool use_picks);
// The apps picked so far (the app grid adds and removes them).
std::set<std::string>& tailored_picks();
// Takes the tailored panel off the screen (a mode change).
void hide_tailored_panel();
// 40 % of the screen's height: the height of the tailored room's grid.
int tailored_grid_height();
// The grid on the opening screen and its scroll area (null and 0 while not shown).
const AppGrid* tailored_grid();
tk::ElementId tailored_area();

}  // namespace hushden
