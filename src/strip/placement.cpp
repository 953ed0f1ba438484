/*
 * Keeps the strip along the bottom of the main screen and the backdrop over all screens, and
 * registers the strip with the shell as a bottom appbar. A single function-local PlacementState
 * holds the last measurement, the cached scale, the registration and the time of the last fallback
 * check. place_session_windows sizes both windows and records the measurement. follow_screen_size
 * compares a fresh measurement with it and, on a change, places the windows again and re-registers
 * the appbar. The appbar's rectangle is given to the shell in the shell's pixels, converted from
 * the toolkit's with strip_appbar_scale.
 */
#include "strip/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "settings/working.h"
#include "strip/room.h"
#include "toolkit/native.h"
#include "toolkit/toolkit.h"

namespace hushden {

namespace {

// Windows' names for the appbar messages and values.
constexpr AppbarMessage ABM_NEW = AppbarMessage::New;
constexpr AppbarMessage ABM_REMOVE = AppbarMessage::Remove;
constexpr AppbarMessage ABM_QUERYPOS = AppbarMessage::QueryPos;
constexpr AppbarMessage ABM_SETPOS = AppbarMessage::SetPos;
constexpr AppbarMessage ABM_GETSTATE = AppbarMessage::GetState;
constexpr AppbarMessage ABM_GETTASKBARPOS = AppbarMessage::GetTaskbarPos;
constexpr uint32_t ABE_BOTTOM = APPBAR_EDGE_BOTTOM;
constexpr uint32_t ABS_AUTOHIDE = APPBAR_STATE_AUTOHIDE;

// Compared as a whole: any change to the main size or to the desktop rectangle counts as a change.
struct Measurement {
  std::pair<int, int> main;
  VirtualScreen desktop;
  bool operator==(const Measurement&) const = default;
};

struct PlacementState {
  bool appbar_registered = false;
  WindowHandle appbar_window = 0;  // kept: at exit the strip may be gone already
  std::optional<Measurement> measured;
  std::optional<std::pair<int, int>> scaled_for;  // the toolkit's screen size the scale belongs to
  double scale = 1.0;
  std::optional<int64_t> last_fallback_look_ms;  // steady clock
};
// A function-local static, made on first use and shared by every function here.
PlacementState& placement() {
  static PlacementState s;
  return s;
}

std::string size_text(std::pair<int, int> s) { return std::to_string(s.first) + "x" + std::to_string(s.second); }

std::string rect_text(int a, int b, int c, int d) {
  return "(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d) +
         ")";
}

void log_measurement(const Measurement& m) {
  std::string screens;
  for (const ScreenRect& r : monitors())
    screens += (screens.empty() ? "" : ", ") + rect_text(r.left, r.top, r.right, r.bottom);
  std::optional<std::pair<int, int>> primary = monitor_size();
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.3f", screen_scale());
  log_info("Screens measured: main " + size_text(m.main) + ", desktop " +
           rect_text(m.desktop.left, m.desktop.top, m.desktop.width, m.desktop.height) + ", toolkit " +
           size_text(tk::screen_size()) + ", Windows " + size_text(screen_size()) + ", primary monitor " +
           (primary ? size_text(*primary) : std::string("unknown")) + ", screens [" + screens + "], scale " + scale);
}

}  // namespace

// Width and height are maximised separately and may come from different sources. For example,
// toolkit 1536x864, Windows 1920x1080 and an unknown monitor (counted as 0x0) give 1920x1080.
std::pair<int, int> session_screen_size() {
  auto [w, h] = tk::screen_size();
  auto [sw, sh] = screen_size();
  auto [mw, mh] = monitor_size().value_or(std::pair{0, 0});
  return {std::max({w, sw, mw}), std::max({h, sh, mh})};
}

VirtualScreen session_desktop_rect() {
  auto [width, height] = session_screen_size();
  VirtualScreen v = virtual_screen();
  // A virtual screen of 1536x864 against a main screen of 1920x1080 is replaced by (0, 0, 1920,
  // 1080).
  if (v.width < width || v.height < height) return {0, 0, width, height};
  return v;
}

// The default overshoot is SCREEN_EDGE_OVERSHOOT (40) to the right and 2 down. The sizes here are
// the toolkit's, not session_screen_size's.
std::pair<int, int> strip_overshoot() {
  auto [width, height] = tk::screen_size();
  const int strip_height = app().STRIP_HEIGHT;
  int right = SCREEN_EDGE_OVERSHOOT, down = SCREEN_EDGE_OVERSHOOT_DOWN;
  for (const ScreenRect& m : monitors()) {
    // A screen to the right, beside the strip's rows. The shell is asked for the scale
    // only then: the question loads the shell's library, which a single screen never needs.
    if (std::abs(m.left - width) <= 1 && m.top < height && m.bottom > height - strip_height)
      right = strip_appbar_scale() > 1.01 ? -STRIP_SHORT_OF_A_NEIGHBOUR : 0;
    // A screen below.
    if (std::abs(m.top - height) <= 1 && m.left < width && m.right > 0) down = 0;
  }
  return {right, down};
}

void place_session_windows() {
  const AppState& a = app();
  auto [width, height] = session_screen_size();
  auto [right, down] = strip_overshoot();
  // With a 1920x1080 main screen, a strip 48 high and no neighbours, the strip goes to (0, 1032)
  // with a size of 1960x50.
  if (tk::window_exists(a.strip_window))
    tk::move_resize(a.strip_window, 0, height - a.STRIP_HEIGHT, width + right, a.STRIP_HEIGHT + down);
  if (tk::exists(strip_parts().right_zone))
    tk::place(strip_parts().right_zone, {.x = -(STRIP_EDGE_PAD + std::max(right, 0)),
                                         .y = a.STRIP_HEIGHT / 2,
                                         .relx = 1.0,
                                         .anchor = tk::Anchor::E});
  VirtualScreen desk = session_desktop_rect();
  // The backdrop reaches 40 pixels past every side of the desktop rectangle.
  if (tk::window_exists(a.backdrop_window))
    tk::move_resize(a.backdrop_window, desk.left - SCREEN_EDGE_OVERSHOOT, desk.top - SCREEN_EDGE_OVERSHOOT,
                    desk.width + 2 * SCREEN_EDGE_OVERSHOOT, desk.height + 2 * SCREEN_EDGE_OVERSHOOT);
  // Recording the measurement here keeps follow_screen_size from placing the windows again for the
  // same screens.
  placement().measured = Measurement{{width, height}, desk};
}

// The first call is always due. After that, a call is due at most once every
// SCREEN_RECHECK_SECONDS (10 s), and only a due call moves the timestamp on.
bool screen_follow_due() {
  PlacementState& s = placement();
  const int64_t now = steady_now_ms();
  if (s.last_fallback_look_ms && now - *s.last_fallback_look_ms < SCREEN_RECHECK_SECONDS * 1000) return false;
  s.last_fallback_look_ms = now;
  return true;
}

void follow_screen_size() {
  Measurement now{session_screen_size(), session_desktop_rect()};
  if (placement().measured == now) return;
  placement().measured = now;
  log_measurement(now);
  place_session_windows();
  // unregister clears the flag first, so register does not return early and gives the shell a
  // rectangle for the new screen size. It may still decline, as it does when Windows' taskbar
  // holds the bottom.
  if (placement().appbar_registered) {
    unregister_strip_appbar();
    register_strip_appbar();
  }
}

// For example, a bottom taskbar 2880 pixels wide on a toolkit screen 1920 wide gives 1.5.
double strip_appbar_scale() {
  AppbarData d;
  if (!appbar_message(ABM_GETTASKBARPOS, d)) return 1.0;
  // A taskbar spans the screen along its edge: across at the top or bottom, down at
  // the left or right, where its width says nothing of the screen.
  bool upright = d.edge == APPBAR_EDGE_LEFT || d.edge == APPBAR_EDGE_RIGHT;
  int shell_span = upright ? d.rect.height() : d.rect.width();
  int toolkit_span = upright ? tk::screen_size().second : tk::screen_size().first;
  if (shell_span <= 0 || toolkit_span <= 0) return 1.0;
  return double(shell_span) / toolkit_span;
}

double screen_scale() {
  PlacementState& s = placement();
  auto size = tk::screen_size();
  // Recomputed only when the toolkit's screen size differs from the one the cached scale belongs
  // to; a scale that is not positive is stored as 1.0.
  if (s.scaled_for != size) {
    s.scaled_for = size;
    double scale = strip_appbar_scale();
    s.scale = scale > 0 ? scale : 1.0;
  }
  return s.scale;
}

bool windows_taskbar_reserves_space() {
  AppbarData d;
  // Anything without the auto-hide bit, including a zero answer, counts as reserving space.
  return !(appbar_message(ABM_GETSTATE, d) & ABS_AUTOHIDE);
}

std::optional<uint32_t> windows_taskbar_edge() {
  AppbarData d;
  if (!appbar_message(ABM_GETTASKBARPOS, d)) return std::nullopt;
  return d.edge;
}

// Registers nothing when it is already registered, or when Windows' taskbar reserves space at the
// bottom. An auto-hiding taskbar, or one that reserves another edge, lets the registration go
// ahead.
void register_strip_appbar() {
  PlacementState& s = placement();
  if (s.appbar_registered) return;
  if (!windows_taskbar_reserves_space()) {
    log_info("Windows' own taskbar reserves no space here, so the screen will resize as Room's takes its strip.");
  } else if (windows_taskbar_edge() == ABE_BOTTOM) {
    log_info("Windows' own taskbar already reserves the bottom strip; Hushden's taskbar uses that space.");
    return;
  }
  double scale = strip_appbar_scale();
  auto [width, height] = tk::screen_size();
  // Converts to the shell's pixels. For example, 1920x1080 with a strip 48 high at scale 1.5 gives
  // a rect of (0, 1548, 2880, 1620).
  int screen_width = int(std::lround(width * scale));
  int screen_height = int(std::lround(height * scale));
  int strip_height = int(std::lround(app().STRIP_HEIGHT * scale));
  AppbarData d;
  d.window = window_handle(app().strip_window);
  d.edge = ABE_BOTTOM;
  d.rect = {0, screen_height - strip_height, screen_width, screen_height};
  // A bar the shell refuses to take reserves nothing: there is nothing to position.
  if (!appbar_message(ABM_NEW, d)) return;
  // The query may adjust the rectangle. The top is then set again from the adjusted bottom so the
  // bar keeps strip_height before it is set.
  appbar_message(ABM_QUERYPOS, d);
  d.rect.top = d.rect.bottom - strip_height;
  appbar_message(ABM_SETPOS, d);
  s.appbar_registered = true;
  // The handle is kept for unregister_strip_appbar, which does not look at the strip window again.
  s.appbar_window = d.window;
}

// Does nothing when not registered, so calling it twice is harmless.
void unregister_strip_appbar() {
  PlacementState& s = placement();
  if (!s.appbar_registered) return;
  AppbarData d;
  d.window = s.appbar_window;
  appbar_message(ABM_REMOVE, d);
  s.appbar_registered = false;
  s.appbar_window = 0;
}

bool strip_appbar_registered() { return placement().appbar_registered; }

// Replaces the whole state, so the next measurement is always seen as a change and the scale is
// computed again.
void reset_placement() { placement() = PlacementState{}; }

}  // namespace hushden
