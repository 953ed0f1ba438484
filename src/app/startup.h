// The program's entry: start-up in a fixed order, the UI loop, and the exit.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

// Values fixed at start-up and the working copies of settings.
struct AppState {
  bool UNINSTALLING = false;
  bool LAUNCHED_AT_LOGIN = false;
  bool MEASURING = false;
  bool FROZEN = false;
  int STRIP_HEIGHT = 0;
  bool hushden_is_closing = false;

  // working values (refreshed after every settings save)
  Json ROOMS, FRIENDLY_APP_NAMES, LAUNCH_COMMANDS, APP_DISPLAY_NAMES;
  std::set<std::string> BASE_ALLOWLIST;
  int TIME_REMAINING_WARNING_MINUTES = 5;
  int BATTERY_LOW_PERCENT = 20;
  int CONFIRM_THRESHOLD_MINUTES = 300;
  int MAX_DURATION_MINUTES = 600;
  bool GREYSCALE_ICONS = true;
  int DAILY_CHECK_BUDGET = 3;
  int MAX_EXTRA_CHECKS = 2;

  // the program's windows
  tk::WindowId question_window = 0;
  tk::WindowId strip_window = 0;
  tk::WindowId backdrop_window = 0;
};

AppState& app();
void reset_app_state();

// Copies the working values out of the configuration.
void take_working_values(const Json& cfg);

// The question window (with its screen), the strip and the backdrop, all withdrawn.
void build_program_windows();
// The question window with its screen, withdrawn.
void build_question_window();
// Hands the icon cache to the app grids and the strip's way of opening an app to the
// room changes.
void connect_icons_and_launching();
// The strip and the backdrop, withdrawn and placed, unless they exist already.
void ensure_session_windows();

// Runs the whole program and answers its exit code. The exit duties have run when
// it returns.
int run_hushden(const std::vector<std::string>& args);

}  // namespace hushden
