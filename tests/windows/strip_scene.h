// The strip of a running session on the real screen, with the countdown, the clock and
// both status chips showing, for the Windows tests, the strip's screenshots and its
// benchmark.
#pragma once

#include "base/paths.h"
#include "app/startup.h"
#include "history/history.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "controls/chip.h"
#include "strip/room.h"
#include "strip/status.h"
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden {

// Builds the program's windows and closes the room around a session on "write" with
// 42 minutes left; the history (which the quick menu asks about quick checks) lives in
// the program's own folder.
inline void show_strip_scene() {
  resolve_paths();
  init_db();
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  app().STRIP_HEIGHT = get_windows_taskbar_height(56);
  build_program_windows();
  SessionState& s = session();
  s.session_state = "active";
  s.current_session_id = 1;
  s.current_session_intention = "write";
  s.current_session_started_at = local_now_us();
  s.session_ends_at = local_now_us() + 42LL * 60 * 1000000 + 500000;
  show_strip();
}

// The network and battery chips as a laptop off the network and low on power shows them.
inline void show_both_chips() {
  const StripParts& p = strip_parts();
  tk::forget_layout(p.network_chip);
  tk::forget_layout(p.battery_chip);
  set_status_chip(p.network_chip, "No wifi", icon(NETWORK_OFFLINE_GLYPH));
  tk::pack(p.network_chip, {.side = tk::Side::Right});
  set_status_chip(p.battery_chip, "12%", icon(BATTERY_LOW_GLYPH));
  tk::pack(p.battery_chip, {.side = tk::Side::Right});
}

}  // namespace hushden
