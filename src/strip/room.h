// Closing and opening the room: the strip (the session's taskbar) with its zones and
// running dots, the backdrop, and the Windows taskbar.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "icons/icons.h"  // ICON_SIZE
#include "strip/placement.h"  // the appbar and the screens, used with the room
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int STRIP_EDGE_PAD = 16;
inline constexpr int STRIP_BUTTON_HEIGHT = 40;
inline constexpr int STRIP_BUTTON_ICON_WIDTH = 44;
inline constexpr int RUNNING_DOT_SIZE = 3;
// While the windows on the screen stay the same, the dots' processes are listed every
// RUNNING_DOTS_QUIET_MS (for an app that starts or quits without a window); for
// RUNNING_DOTS_AWAKE_MS after a window came or went (an app starting or quitting),
// every second.
inline constexpr int64_t RUNNING_DOTS_QUIET_MS = 30000;
inline constexpr int64_t RUNNING_DOTS_AWAKE_MS = 5000;
inline constexpr int TASKBAR_REHIDE_DELAYS_MS[] = {100, 250, 500, 900, 1500};

// Halfway between an app icon's lower edge and the strip's lower edge, in a button's
// holder: 38 for a 48-pixel strip.
int running_dot_centre(int strip_height);

// The parts of the strip that the status area updates, and its running dots.
struct StripParts {
  tk::ElementId centre_row = 0;
  tk::ElementId left_zone = 0, right_zone = 0;
  tk::ElementId countdown = 0, clock = 0;
  tk::ElementId menu_chip = 0, quick_settings_chip = 0, network_chip = 0, battery_chip = 0;
  // process name -> the small canvas holding its dot
  std::map<std::string, tk::ElementId> running_indicators;
  // When the processes were last listed for the dots (steady ms).
  std::optional<int64_t> dots_listed_ms;
};
StripParts& strip_parts();

// The strip and the backdrop, withdrawn and placed, unless they exist already.
void ensure_session_windows();

// Builds and shows the strip, shows the backdrop, hides the Windows taskbar and
// reserves the strip's screen edge: the room is closed.
void show_strip();
// Takes the strip away; opens the room up when asked.
void hide_strip(bool let_the_desktop_back = true);
// The room closes: the Windows taskbar hidden, the strip's edge reserved, and the
// watchdog (WATCHDOG_PROGRAM beside the executable) started.
void close_the_room();
// The room opens: the watchdog told to end, the backdrop hidden, the taskbar shown.
void open_the_room_up();
void show_backdrop();
void hide_backdrop();
// A click on the backdrop: back to the bottom, and the strip (when shown) in front.
void backdrop_clicked();
// Hides the Windows taskbar again 100, 250, 500, 900 and 1500 ms from now while the
// room stays closed.
void reassert_taskbar_hidden_briefly();
// Shows the backdrop at the bottom and the strip on top, giving the strip the
// foreground (the end of a quick check: nothing is rebuilt).
void bring_the_strip_back();

// Rebuilds the strip's contents: the left zone (countdown, "Menu"), the empty centre
// row for the app buttons, the right zone (clock, "Quick settings", the chips).
void build_strip();

// A running dot for the app under its button's holder, hidden until its process runs.
tk::ElementId add_running_indicator(tk::ElementId holder, const std::string& process_name);
// Shows each app's dot while a process of that name runs; forgets destroyed dots.
void update_running_indicators();
// The session tick's look at the dots: the same, skipped while the windows on the
// screen have stayed the same since the given time (steady ms; absent: unknown) and
// the last listing is recent.
void keep_running_indicators_fresh(std::optional<int64_t> same_windows_since_ms);

// Forgets the strip's parts (tests).
void reset_strip();

}  // namespace hushden
