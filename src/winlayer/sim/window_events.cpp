// The simulated Windows' window events: reported as Windows reports them to an
// out-of-context hook, and handed over at once, from inside the call that caused
// them (Windows may hand them over inside any call that waits).
#include "winlayer/window_events.h"

#include "winlayer/sim/sim.h"

namespace hushden {

namespace {

WindowEventHandler& handler() {
  static WindowEventHandler h;
  return h;
}

}  // namespace

bool start_window_events(WindowEventHandler h) {
  handler() = std::move(h);
  return true;
}

void stop_window_events() { handler() = nullptr; }

bool window_events_started() { return static_cast<bool>(handler()); }

namespace sim {

void report_window_event(WindowHandle window, WindowEvent event) {
  Window* w = find_window(window);
  // Top-level windows only, and none of the program's own (its own events are skipped).
  if (!handler() || !w || w->parent || w->pid == world().pid) return;
  if (world().only_creation_events && event != WindowEvent::CREATED) return;
  WindowEventHandler h = handler();  // it may stop the listening
  h(window, event);
}

bool window_events_hooked() { return window_events_started(); }

void show_window(WindowHandle window, bool visible) {
  Window* w = find_window(window);
  if (!w || w->visible == visible) return;
  w->visible = visible;
  if (visible) report_window_event(window, WindowEvent::SHOWN);
}

}  // namespace sim

}  // namespace hushden
