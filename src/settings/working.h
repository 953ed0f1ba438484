// Values fixed at start-up, the working copies of settings and the program's windows:
// process-wide, owned by the UI thread.
#pragma once

#include <set>
#include <string>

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

}  // namespace hushden
