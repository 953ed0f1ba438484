/*
 * Builds the strip and the backdrop windows and switches the session between a closed room and an
 * open one. ensure_session_windows creates both windows once, and show_strip then fills the strip,
 * shows the backdrop at the bottom with the strip on top, registers the hot key and closes the
 * room; hide_strip undoes these steps in reverse and opens the room only when asked. Closing the
 * room hides the Windows taskbar, reserves the strip's edge, hides the taskbar again on a schedule
 * and starts a watchdog, and opening the room stops the watchdog. The strip's parts and its
 * keyboard state live in function-local statics, which reset_strip clears; the running dots map
 * lower-cased process names to small canvases.
 */
#include "strip/room.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/frame.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/tally.h"
#include "common/files.h"
#include "collection/panel.h"
#include "install/startup.h"
#include "settings/working.h"
#include "common/utf8.h"
#include "session/state.h"
#include "strip/appbuttons.h"
#include "strip/keyboard.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "strip/placement.h"
#include "strip/quickmenu.h"
#include "strip/status.h"
#include "toolkit/keyboard.h"
#include "toolkit/native.h"
#include "tray/door.h"
#include "winlayer/hot_keys.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// The dot is drawn at this size and then scaled down to RUNNING_DOT_SIZE.
constexpr int RUNNING_DOT_DRAWN_SIZE = 24;

// Does nothing when the strip window was never created; otherwise it shows, raises and focuses the
// strip.
void show_and_raise_strip() {
  tk::WindowId strip = app().strip_window;
  if (!tk::window_exists(strip)) return;
  tk::show(strip);
  tk::raise(strip);
  focus_window(window_handle(strip));
}

// A circle in SOFT_TEXT_COLOR touching the edges of a 24-pixel square in
// SECONDARY_BG, scaled down to the dot's size; drawn once.
tk::ImageRef running_dot_image() {
  // The static lambda runs once on the first call, and every later call returns the same image.
  static tk::ImageRef dot = [] {
    const int n = RUNNING_DOT_DRAWN_SIZE;
    tk::Colour bg = tk::parse_colour(SECONDARY_BG), fg = tk::parse_colour(SOFT_TEXT_COLOR);
    std::vector<uint8_t> rgba(size_t(n) * n * 4);
    // With r = 12, each pixel is tested at its centre: pixel (0,11) gives 11.5² + 0.5² = 132.5 ≤
    // 144, so it takes the ink; corner (0,0) gives 264.5 > 144, so it takes the background.
    const float r = n / 2.0f;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = x + 0.5f - r, dy = y + 0.5f - r;
        tk::Colour c = dx * dx + dy * dy <= r * r ? fg : bg;
        uint8_t* p = &rgba[(size_t(y) * n + x) * 4];
        // Alpha is always 255, so the whole square is opaque and the area outside the circle is
        // painted SECONDARY_BG to match the strip's fill.
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
      }
    tk::ImageRef big = tk::image_from_rgba(n, n, std::move(rgba));
    tk::ImageRef small = tk::resized(*big, RUNNING_DOT_SIZE, RUNNING_DOT_SIZE);
    // If the resize yields null, the 24-pixel image is used.
    return small ? small : big;
  }();
  return dot;
}

// The window that had the keyboard before the key combination brought it to the strip.
struct StripKeyboard {
  // True only after a registration succeeded; unregister acts only when this is true.
  bool registered = false;
  // Set by reach_the_strip_by_keyboard and cleared by Escape and by hide_strip.
  WindowHandle came_from = 0;
};
StripKeyboard& strip_keyboard() {
  static StripKeyboard k;
  return k;
}

void register_strip_hot_key() {
  StripKeyboard& k = strip_keyboard();
  // The guard makes repeated calls from show_strip and bring_the_strip_back harmless.
  if (k.registered) return;
  k.registered = register_hot_key(window_handle(app().strip_window), STRIP_HOT_KEY_ID, HOT_KEY_CONTROL | HOT_KEY_ALT,
                                  STRIP_HOT_KEY_VK);
  // After a failure, registered stays false, so the next show_strip or bring_the_strip_back tries
  // again.
  if (k.registered)
    log_info(std::string("The strip takes the keyboard with ") + STRIP_HOT_KEY_TEXT);
  else
    log_warning(std::string("Could not register ") + STRIP_HOT_KEY_TEXT +
                " for the strip (another program holds it); the strip is reached with the pointer only");
}

void unregister_strip_hot_key() {
  StripKeyboard& k = strip_keyboard();
  if (!k.registered) return;
  unregister_hot_key(window_handle(app().strip_window), STRIP_HOT_KEY_ID);
  k.registered = false;
}

// Escape on the strip: the keyboard goes back where it came from.
bool strip_key(const tk::KeyEvent& k) {
  // Only Escape is taken; every other key returns false, which means it is not handled here.
  if (k.key != tk::Key::Escape) return false;
  hide_status_popup();
  // std::exchange clears came_from, so a second Escape only hides the popup; a came_from that is
  // the strip itself is never focused.
  WindowHandle back = std::exchange(strip_keyboard().came_from, 0);
  if (back && back != window_handle(app().strip_window)) focus_window(back);
  return true;
}

// A frame filled with the strip's own background, which zones are placed into.
tk::ElementId zone(tk::ElementId strip_root) {
  tk::ElementId z = tk::add_frame(strip_root);
  tk::set_fill(z, SECONDARY_BG);
  return z;
}

tk::ElementId strip_label(tk::ElementId parent) {
  tk::ElementId l = tk::add_label(parent);
  tk::set_font(l, FONT_BODY);
  tk::set_text_colour(l, TEXT_COLOR);
  return l;
}

}  // namespace

void ensure_session_windows() {
  AppState& a = app();
  // Only the strip is checked, because the backdrop is always created in the same call.
  if (tk::window_exists(a.strip_window)) return;
  tk::WindowOptions strip;
  strip.title = "Hushden strip";
  strip.background = SECONDARY_BG;
  strip.topmost = true;
  strip.taskbar_button = false;
  a.strip_window = tk::create_window(strip);
  // Left and Right go along the strip: the menu, the app buttons, the chips, the clock.
  tk::set_focus_group(tk::root(a.strip_window), tk::Arrows::LeftRight);
  // The hot key arrives at the strip, the window it is registered with.
  tk::on_hot_key(a.strip_window, [](int id) {
    if (id == STRIP_HOT_KEY_ID) attempt("Reaching the strip by keyboard", reach_the_strip_by_keyboard);
  });
  tk::on_key(a.strip_window, strip_key);
  // What the keyboard opened on the strip (a chip's tip, a window list) goes with it.
  tk::on_window_focus(a.strip_window, [](bool focused) {
    const tk::WindowId strip = app().strip_window;
    // The popups close only when the focus has gone and the pointer is outside the strip; losing
    // focus with the pointer still over the strip keeps them.
    if (focused || tk::pointer_inside(tk::root(strip))) return;
    hide_status_popup();
    schedule_window_list_hide();
  });

  tk::WindowOptions backdrop;
  backdrop.title = "Hushden backdrop";
  backdrop.background = BG_COLOR;
  backdrop.taskbar_button = false;
  backdrop.no_activate = true;
  a.backdrop_window = tk::create_window(backdrop);
  tk::on_press(tk::root(a.backdrop_window), [](const tk::PointerEvent&) { backdrop_clicked(); });
  // The backdrop takes no activation, yet Wine hands it over when the last app window
  // in front closes and then draws it over the strip: it goes down again as after a
  // click, once the activation has run its course.
  tk::on_window_focus(a.backdrop_window, [](bool focused) {
    // Deferring with after(0) lets the activation finish first, so sending the backdrop down is
    // not undone by it.
    if (focused) tk::after(0, [] { attempt("Sending the backdrop down", backdrop_clicked); });
  });
  place_session_windows();
}

// The result is the integer mean of two heights in the holder: (40 + ICON_SIZE)/2, the lower edge
// of the icon centred in the button, and 40 + (strip_height − 40)/2, the lower edge of the strip;
// for a 48-pixel strip the second is 44.
int running_dot_centre(int strip_height) {
  return ((STRIP_BUTTON_HEIGHT + ICON_SIZE) / 2 + STRIP_BUTTON_HEIGHT + (strip_height - STRIP_BUTTON_HEIGHT) / 2) / 2;
}

StripParts& strip_parts() {
  static StripParts parts;
  return parts;
}

void reach_the_strip_by_keyboard() {
  tk::WindowId strip = app().strip_window;
  if (!tk::window_exists(strip) || !tk::is_shown(strip)) return;
  const WindowHandle front = foreground_window();
  // A repeated hot key while the strip is already in front keeps the window recorded earlier, so
  // Escape still returns there.
  if (front != window_handle(strip)) strip_keyboard().came_from = front;
  give_window_the_foreground(strip);
  // The menu chip takes the focus only when nothing focusable has it, so a chip chosen earlier
  // keeps the focus.
  if (!tk::is_focusable(tk::focused_element(strip)) && tk::exists(strip_parts().menu_chip))
    tk::focus_element(strip_parts().menu_chip);
  log_info("The strip has the keyboard");
}

void show_strip() {
  // The windows must exist before build_strip, which returns early without them; the backdrop is
  // shown before the strip so that the strip ends up raised above it.
  ensure_session_windows();
  build_strip();
  show_backdrop();
  show_and_raise_strip();
  register_strip_hot_key();
  close_the_room();
  update_tray_icon_state();
  auto [width, height] = tk::screen_size();
  log_info("Room's taskbar shown: height " + std::to_string(app().STRIP_HEIGHT) + ", screen " +
           std::to_string(width) + "x" + std::to_string(height) + ", " +
           window_state(window_handle(app().strip_window)));
}

// Every popup tied to the strip is closed first, then the appbar and the hot key are released. The
// strip is withdrawn, not destroyed, so ensure_session_windows later finds it and does not build a
// second one.
void hide_strip(bool let_the_desktop_back) {
  hide_status_popup();
  hide_window_list();
  close_quick_menu();
  hide_retrieval_panel();
  unregister_strip_appbar();
  unregister_strip_hot_key();
  // Forgetting came_from keeps a later Escape from focusing a window chosen in an earlier showing.
  strip_keyboard().came_from = 0;
  if (tk::window_exists(app().strip_window)) tk::withdraw(app().strip_window);
  if (let_the_desktop_back) open_the_room_up();
  update_tray_icon_state();
}

void close_the_room() {
  set_windows_taskbar_visible(false);
  // Set before anything is scheduled, because the re-hides and the watchdog start check it when
  // they run.
  session().room_is_closed = true;
  register_strip_appbar();
  reassert_taskbar_hidden_briefly();
  // Should the program end before the room opens (a crash, the Task Manager), the
  // watchdog gives the desktop back. Starting a program takes a while: the strip is
  // painted first.
  tk::after(0, [] {
    // If the room opened before this deferred step ran, no watchdog is started.
    if (!session().room_is_closed) return;
    std::string error;
    const std::string program = join_path(parent_folder(own_executable_path()), WATCHDOG_PROGRAM);
    // The watchdog is given the strip's handle and the log path.
    if (!start_watchdog(program, window_handle(app().strip_window), paths().LOG_PATH, &error))
      log_warning("Could not start the watchdog (" + program + "): " + error +
                  "; should Hushden end during the session, the Windows taskbar stays hidden until it starts again");
  });
}

void open_the_room_up() {
  // Undoes close_the_room's steps: the watchdog is stopped first, then the flag cleared, then the
  // desktop restored.
  stop_watchdog();
  session().room_is_closed = false;
  hide_backdrop();
  set_windows_taskbar_visible(true);
}

void show_backdrop() {
  // The backdrop is placed again each time it is shown, then sent to the bottom and kept from
  // taking focus.
  place_session_windows();
  tk::WindowId backdrop = app().backdrop_window;
  if (!tk::window_exists(backdrop)) return;
  tk::show(backdrop);
  WindowHandle handle = window_handle(backdrop);
  send_window_to_bottom(handle);
  stop_window_taking_focus(handle);
}

void hide_backdrop() {
  if (tk::window_exists(app().backdrop_window)) tk::withdraw(app().backdrop_window);
}

void backdrop_clicked() {
  // Also reached from the backdrop's deferred focus handler, not only from clicks.
  send_window_to_bottom(window_handle(app().backdrop_window));
  tk::WindowId strip = app().strip_window;
  if (tk::window_exists(strip) && tk::is_shown(strip)) focus_window(window_handle(strip));
}

void reassert_taskbar_hidden_briefly() {
  // Each delay is scheduled on its own, and each one checks room_is_closed when it runs, so
  // opening the room early turns the remaining ones into no-ops.
  for (int delay : TASKBAR_REHIDE_DELAYS_MS)
    tk::after(delay, [] {
      if (session().room_is_closed) set_windows_taskbar_visible(false);
    });
}

void bring_the_strip_back() {
  // Unlike show_strip, this builds nothing and does not close the room again.
  show_backdrop();
  show_and_raise_strip();
  register_strip_hot_key();
}

void build_strip() {
  tk::WindowId strip = app().strip_window;
  if (!tk::window_exists(strip)) return;
  // The popups are closed before the children are destroyed because they belong to elements that
  // are about to go away.
  hide_status_popup();
  hide_window_list();
  close_quick_menu();
  tk::ElementId root = tk::root(strip);
  tk::destroy_children(root);
  StripParts& parts = strip_parts();
  // Resetting to zeros also empties the dot map, so no id from the previous build survives.
  parts = StripParts{};
  const int half_height = app().STRIP_HEIGHT / 2;

  // The app buttons' row, centred on the screen.
  parts.centre_row = zone(root);
  // The centre row is placed at half the screen's width, not half the strip's.
  tk::place(parts.centre_row, {.x = tk::screen_size().first / 2, .y = half_height, .anchor = tk::Anchor::Centre});

  // Left: the countdown and the quick menu's chip.
  parts.left_zone = zone(root);
  tk::place(parts.left_zone, {.x = STRIP_EDGE_PAD, .y = half_height, .anchor = tk::Anchor::W});
  parts.countdown = strip_label(parts.left_zone);
  tk::pack(parts.countdown, {.side = tk::Side::Left, .padx = {0, STATUS_CHIP_PAD}});
  // The press reads strip_parts().menu_chip when it runs, so it always uses the chip of the
  // current build.
  tk::ElementId menu_chip = create_status_chip(parts.left_zone, [] { toggle_quick_menu(strip_parts().menu_chip); }, SECONDARY_BG,
                                 false);
  parts.menu_chip = menu_chip;
  set_status_chip(menu_chip, "Menu", icon(MORE_GLYPH));
  tk::pack(menu_chip, {.side = tk::Side::Left});

  // Right, filled from the right: the clock, "Quick settings", then the network and
  // battery chips when something is wrong.
  parts.right_zone = zone(root);
  parts.clock = strip_label(parts.right_zone);
  // Elements packed to the right fill from the right edge inward, so the clock sits outermost and
  // the quick settings chip sits to its left.
  tk::pack(parts.clock, {.side = tk::Side::Right, .padx = {STATUS_CHIP_PAD, 0}});
  make_clock_answer(parts.clock);
  parts.quick_settings_chip = create_status_chip(parts.right_zone, nullptr, SECONDARY_BG, false);
  set_status_chip(parts.quick_settings_chip, "Quick settings", icon(MORE_GLYPH));
  tk::pack(parts.quick_settings_chip, {.side = tk::Side::Right});
  // Both chips are created but not packed; update_status_icons packs them only when they have
  // something to report.
  parts.network_chip = create_status_chip(parts.right_zone);
  parts.battery_chip = create_status_chip(parts.right_zone);
  place_session_windows();

  update_strip_clock();
  update_time_remaining();
  session().last_status_check_at = local_now_us();

  // The app buttons, each with its running dot.
  parts.running_indicators.clear();
  add_app_buttons(parts.centre_row);

  // The chips ask Windows for the battery and the network, and the dots for every
  // process: tens of milliseconds, which wait until the strip has been painted.
  tk::after(0, [] {
    attempt("The battery and network chips", update_status_icons);
    attempt("The running dots", update_running_indicators);
  });
}

tk::ElementId add_running_indicator(tk::ElementId holder, const std::string& process_name) {
  tk::ElementId dot = tk::add_canvas(holder, RUNNING_DOT_SIZE, RUNNING_DOT_SIZE);
  tk::set_fill(dot, SECONDARY_BG);
  tk::canvas_image(dot, 0, 0, running_dot_image());
  tk::place(dot, {.y = running_dot_centre(app().STRIP_HEIGHT), .relx = 0.5, .anchor = tk::Anchor::Centre});
  tk::set_visible(dot, false);
  // Keys are lower-cased to match the names update_running_indicators lowers. A second dot with
  // the same name replaces the first in the map, and the earlier canvas is no longer updated.
  strip_parts().running_indicators[utf8::lower(process_name)] = dot;
  return dot;
}

void update_running_indicators() {
  auto& indicators = strip_parts().running_indicators;
  // With no dots, no processes are listed and dots_listed_ms is left unchanged.
  if (indicators.empty()) return;
  strip_parts().dots_listed_ms = steady_now_ms();
  TallyTimer listing("Listing the processes for the running dots");
  std::set<std::string> running;
  for (const ProcessEntry& p : list_processes()) running.insert(utf8::lower(p.name));
  for (auto it = indicators.begin(); it != indicators.end();) {
    // Canvases destroyed since the last call are erased, and erase returns the next iterator.
    if (!tk::exists(it->second)) {
      it = indicators.erase(it);
      continue;
    }
    tk::set_visible(it->second, running.count(it->first) > 0);
    ++it;
  }
}

void keep_running_indicators_fresh(std::optional<int64_t> same_windows_since_ms) {
  const std::optional<int64_t> listed = strip_parts().dots_listed_ms;
  const int64_t now = steady_now_ms();
  // All three conditions must hold to skip. For example, with windows unchanged for 8 s and the
  // last listing 12 s ago, the call skips; if the last listing was 31 s ago, it lists. If a window
  // changed 2 s ago, it lists on every call.
  if (listed && same_windows_since_ms && now - *same_windows_since_ms >= RUNNING_DOTS_AWAKE_MS &&
      now - *listed < RUNNING_DOTS_QUIET_MS)
    return;
  update_running_indicators();
}

void reset_strip() {
  // Only the bookkeeping is forgotten; the windows are left as they are.
  strip_parts() = StripParts{};
  strip_keyboard() = StripKeyboard{};
  reset_app_buttons();
}

}  // namespace hushden
