// Which apps the app grids offer: the candidates shown by default (taskbar pins,
// apps worked in, configured apps that are installed), the apps behind the "more"
// tile, configured apps missing here, helper processes that only serve another app,
// and how a typed name becomes process names.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace hushden {

inline constexpr int GRID_USED_SECONDS = 60;

// %APPDATA%\Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar; absent
// without APPDATA.
std::optional<std::string> TASKBAR_PIN_DIR();

// "edge" → the friendly name's processes; "foo" → foo.exe; "foo.bar" → foo.bar.
std::set<std::string> normalise_app_input(const std::string& text);
std::set<std::string> taskbar_pinned_apps();
std::set<std::string> apps_worked_in();
std::set<std::string> app_grid_candidates();
std::set<std::string> apps_behind_the_more_menu();
std::set<std::string> apps_not_found_here();
std::set<std::string> app_process_group(const std::string& app);
std::set<std::string> helper_processes();
bool not_a_choosable_app(const std::string& name);

// Never shown in a grid, not even selected: helper processes and what is not an app.
std::set<std::string> apps_hidden_from_grids();

// Forgets the grid evidence (tests).
void reset_grid_evidence();

}  // namespace hushden
