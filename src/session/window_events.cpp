#include "session/window_events.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "base/frame.h"
#include "base/log.h"
#include "session/enforcement.h"
#include "session/focus.h"
#include "session/state.h"
#include "toolkit/toolkit.h"
#include "winlayer/window_events.h"

namespace hushden {

namespace {

// Events as Windows hands them over, judged at the next turn of the UI loop (never
// inside the call into Windows that handed them over).
struct Queued {
  std::vector<std::pair<WindowHandle, WindowEvent>> events;
  tk::TimerId timer = 0;
};
Queued& queued() {
  static Queued q;
  return q;
}

// Windows created but not yet in view, with the timer of their next look.
std::unordered_map<WindowHandle, tk::TimerId>& late_windows() {
  static std::unordered_map<WindowHandle, tk::TimerId> w;
  return w;
}

bool room_closed_now() { return session().active() && !quick_check().current_check_ends_at; }

void look_again(WindowHandle window, size_t look);

void schedule_look(WindowHandle window, size_t look) {
  if (look >= LATE_WINDOW_LOOKS_MS.size()) {
    late_windows().erase(window);
    return;
  }
  int wait = LATE_WINDOW_LOOKS_MS[look] - (look ? LATE_WINDOW_LOOKS_MS[look - 1] : 0);
  late_windows()[window] = tk::after(wait, [window, look] { look_again(window, look); });
}

void look_again(WindowHandle window, size_t look) {
  if (!room_closed_now()) {
    late_windows().erase(window);
    return;
  }
  if (top_level_app_window(window)) {
    late_windows().erase(window);
    attempt("Blocking a window that came into view", [window] { minimise_if_blocked(window); });
    return;
  }
  schedule_look(window, look + 1);
}

void judge_event(WindowHandle window, WindowEvent event) {
  if (!room_closed_now()) return;
  if (top_level_app_window(window)) {
    attempt("Blocking a window that came into view", [window] { minimise_if_blocked(window); });
    return;
  }
  // A window made hidden is looked at again for a while; other events of a
  // window not in view say nothing new.
  if (event != WindowEvent::CREATED || late_windows().count(window) || late_windows().size() >= MAX_LATE_WINDOWS)
    return;
  schedule_look(window, 0);
}

void judge_queued_events() {
  Queued& q = queued();
  q.timer = 0;
  std::vector<std::pair<WindowHandle, WindowEvent>> events;
  events.swap(q.events);
  for (const auto& [window, event] : events) judge_event(window, event);
}

void note_window_event(WindowHandle window, WindowEvent event) {
  Queued& q = queued();
  if (q.events.size() >= MAX_QUEUED_WINDOW_EVENTS) return;
  q.events.emplace_back(window, event);
  if (!q.timer) q.timer = tk::after(0, judge_queued_events);
}

}  // namespace

void watch_windows_coming_into_view() {
  if (!room_closed_now() || window_events_started()) return;
  if (!start_window_events(note_window_event))
    log_warning("Could not listen for windows coming into view; blocking relies on the pass alone.");
}

void stop_watching_windows() {
  stop_window_events();
  if (queued().timer) tk::cancel(queued().timer);
  queued() = Queued{};
  for (const auto& [window, timer] : late_windows()) tk::cancel(timer);
  late_windows().clear();
}

}  // namespace hushden
