// The headless backend: no pixels, virtual time through the simulated clock.
#include <cstdio>

#include "toolkit/core.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {
struct Headless {
  int screen_width = 1280, screen_height = 800;
  int64_t loop_limit_ms = 24LL * 3600 * 1000;
};
Headless& hl() {
  static Headless h;
  return h;
}
}  // namespace

namespace backend {
void create(core::WindowState&) {}
void destroy(core::WindowState&) {}
void apply_visibility(core::WindowState&) {}
void apply_geometry(core::WindowState&) {}
void apply_style(core::WindowState&) {}
void raise(core::WindowState&) {}
void focus(core::WindowState&) {}
intptr_t native_id(const core::WindowState& w) { return static_cast<intptr_t>(0x10000 + w.id * 4); }
std::pair<int, int> screen_size() { return {hl().screen_width, hl().screen_height}; }
void timers_changed() {}

void run_loop(WindowId main_window) {
  const int64_t start = steady_now_ms();
  while (core::find(main_window)) {
    int64_t due = core::next_timer_due();
    if (due < 0) {
      std::fputs("headless loop: nothing left to run and the main window still exists\n", stderr);
      return;
    }
    if (due - start > hl().loop_limit_ms) {
      std::fputs("headless loop: virtual time limit reached\n", stderr);
      return;
    }
    int64_t now = steady_now_ms();
    if (due > now) sim::advance_clock_ms(due - now);
    core::run_due_timers();
  }
}

void reset() { hl() = Headless{}; }
}  // namespace backend

namespace headless {

void advance(int64_t ms) {
  const int64_t end = steady_now_ms() + ms;
  for (;;) {
    int64_t due = core::next_timer_due();
    if (due < 0 || due > end) break;
    int64_t now = steady_now_ms();
    if (due > now) sim::advance_clock_ms(due - now);
    core::run_due_timers();
  }
  int64_t now = steady_now_ms();
  if (end > now) sim::advance_clock_ms(end - now);
}

void run_pending() { core::run_due_timers(); }

void press_key(WindowId w, const KeyEvent& e) {
  auto* ws = core::find(w);
  if (ws && ws->shown) core::key_pressed(w, e);
}

void request_close(WindowId w) { core::close_requested(w); }

void set_screen_size(int width, int height) {
  hl().screen_width = width;
  hl().screen_height = height;
}

void set_loop_limit_ms(int64_t ms) { hl().loop_limit_ms = ms; }

std::vector<WindowId> all_windows() {
  std::vector<WindowId> ids;
  for (auto& [id, w] : core::windows()) ids.push_back(id);
  return ids;
}

WindowId focused_window() {
  for (auto& [id, w] : core::windows())
    if (w->focused) return id;
  return 0;
}

size_t pending_timers() {
  return core::timer_count();
}

}  // namespace headless
}  // namespace hushden::tk
