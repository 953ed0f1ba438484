#include "strip/room.h"

#include <string>

#include "app/log.h"
#include "app/startup.h"
#include "session/state.h"
#include "toolkit/toolkit.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int TASKBAR_REHIDE_DELAYS_MS[] = {100, 250, 500, 900, 1500};

struct RoomWindows {
  bool appbar_registered = false;
};
RoomWindows& room() {
  static RoomWindows r;
  return r;
}

void show_backdrop() {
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

void show_and_raise_strip() {
  tk::WindowId strip = app().strip_window;
  if (!tk::window_exists(strip)) return;
  tk::show(strip);
  tk::raise(strip);
  focus_window(window_handle(strip));
}

}  // namespace

void show_strip() {
  show_backdrop();
  show_and_raise_strip();
  set_windows_taskbar_visible(false);
  session().room_is_closed = true;
  register_strip_appbar();
  reassert_taskbar_hidden_briefly();
  update_tray_icon_state();
  auto [width, height] = tk::screen_size();
  log_info("Room's taskbar shown: height " + std::to_string(app().STRIP_HEIGHT) + ", screen " +
           std::to_string(width) + "x" + std::to_string(height) + ", " +
           window_state(window_handle(app().strip_window)));
}

void hide_strip(bool let_the_desktop_back) {
  unregister_strip_appbar();
  if (tk::window_exists(app().strip_window)) tk::withdraw(app().strip_window);
  if (let_the_desktop_back) open_the_room_up();
  update_tray_icon_state();
}

void open_the_room_up() {
  session().room_is_closed = false;
  hide_backdrop();
  set_windows_taskbar_visible(true);
}

void reassert_taskbar_hidden_briefly() {
  for (int delay : TASKBAR_REHIDE_DELAYS_MS)
    tk::after(delay, [] {
      if (session().room_is_closed) set_windows_taskbar_visible(false);
    });
}

void register_strip_appbar() { room().appbar_registered = true; }

void unregister_strip_appbar() { room().appbar_registered = false; }

void bring_the_strip_back() {
  show_backdrop();
  show_and_raise_strip();
}

void follow_screen_size() {}

}  // namespace hushden
