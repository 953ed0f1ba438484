// Toolkit internals shared by the core and the backends. Not for the units.
#pragma once

#include <map>
#include <memory>

#include "toolkit/toolkit.h"

namespace hushden::tk::core {

struct WindowState {
  WindowId id = 0;
  WindowOptions options;
  bool shown = false;
  bool focused = false;
  std::function<bool(const KeyEvent&)> key_handler;
  std::function<void()> close_handler;
  std::function<void()> destroyed_handler;
  void* host = nullptr;  // the backend's record
};

// Live windows by id.
std::map<WindowId, std::unique_ptr<WindowState>>& windows();
WindowState* find(WindowId w);

// Runs a callback under the failure hook.
void guarded(const std::function<void()>& fn);

// Timers due at or before now (steady milliseconds) run, earliest first.
void run_due_timers();
// The steady time of the earliest timer, or -1 when none.
int64_t next_timer_due();
size_t timer_count();

// Backend-side window events.
void key_pressed(WindowId w, const KeyEvent& e);  // the window's handler, then Alt+F4
void close_requested(WindowId w);
// The backend's window is gone: forget it and tell the owner.
void window_gone(WindowId w);

}  // namespace hushden::tk::core

// What each backend provides.
namespace hushden::tk::backend {
void create(core::WindowState& w);
void destroy(core::WindowState& w);
void apply_visibility(core::WindowState& w);
void apply_geometry(core::WindowState& w);
void apply_style(core::WindowState& w);  // topmost, background, title
void raise(core::WindowState& w);
void focus(core::WindowState& w);
intptr_t native_id(const core::WindowState& w);
std::pair<int, int> screen_size();
// The earliest timer changed: make sure the loop wakes by then.
void timers_changed();
// Runs the loop until the window is gone.
void run_loop(WindowId main_window);
void reset();
}  // namespace hushden::tk::backend
