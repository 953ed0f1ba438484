/*
 * Keeps two process-wide records: the focus state, which turns each look at the app in front into
 * intervals written to the history, and the quick-check state, which opens the room for a set
 * number of minutes within a session. track_focus compares each look with the current (process
 * name, title) pair: a change flushes the old interval and starts a new one, while an unchanged
 * pair is flushed again once per heartbeat, updating the same row by its id. start_quick_check and
 * end_quick_check pair up around the check's end time, which quick_check_due tests against the
 * session tick's clock.
 */
#include "session/focus.h"

#include <algorithm>

#include "base/frame.h"
#include "settings/working.h"
#include "history/history.h"
#include "session/prompts.h"
#include "session/state.h"
#include "session/window_events.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "strip/appbuttons.h"
#include "strip/room.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int64_t MICROSECONDS_PER_SECOND = 1000000;

}  // namespace

// A function-local static: one state for the process, made on first use; reset_focus_state
// overwrites its contents.
FocusState& focus_state() {
  static FocusState s;
  return s;
}

QuickCheckState& quick_check() {
  static QuickCheckState s;
  return s;
}

void track_focus(int64_t session_id) { track_focus(session_id, get_foreground()); }

void track_focus(int64_t session_id, const std::optional<ForegroundApp>& front) {
  FocusState& f = focus_state();
  int64_t now = local_now_us();
  // Stays empty when nothing is in front, so losing the foreground counts as a change and closes
  // the running interval.
  std::optional<std::pair<std::string, std::string>> seen;
  if (front) {
    f.last_real_foreground = front->process_name;
    seen.emplace(front->process_name, front->title);
    // The notes' first lines, for their window list, while the notes are in use.
    if (front->process_name == STICKY_NOTES) maybe_read_note_titles(steady_now_ms());
  }
  // Two optionals compare equal when both are empty or both hold the same name and title, so a
  // title change alone starts a new interval.
  if (seen != f.current_focus) {
    // A failing write leaves the state as it was, so the next tick tries again.
    flush_focus(session_id, now);
    f.current_focus = std::move(seen);
    f.current_focus_started_at = now;
    // The new interval has no row yet, so its first flush inserts one; later flushes pass the
    // saved id and update that row.
    f.current_focus_row_id.reset();
    f.last_focus_heartbeat = now;
  } else if (!f.last_focus_heartbeat ||
             now - *f.last_focus_heartbeat >= FOCUS_HEARTBEAT_SECONDS * MICROSECONDS_PER_SECOND) {
    // A long stay is rewritten every 60 s: focus gained at t=0 is saved at 60 s, then the same row
    // is updated at 120 s with 120 seconds.
    flush_focus(session_id, now);
    f.last_focus_heartbeat = now;
  }
}

void flush_focus(int64_t session_id, int64_t now_us) {
  FocusState& f = focus_state();
  if (!f.current_focus || !f.current_focus_started_at) return;
  // Example: started at 1,000,000 us, now 2,500,000 us gives 1.5 s, under MIN_INTERVAL_SECONDS, so
  // nothing is written.
  double seconds = static_cast<double>(now_us - *f.current_focus_started_at) / MICROSECONDS_PER_SECOND;
  if (seconds < MIN_INTERVAL_SECONDS) return;  // a glance
  f.current_focus_row_id = save_interval(session_id, f.current_focus->first, f.current_focus->second,
                                         *f.current_focus_started_at, now_us, seconds, f.current_focus_row_id);
}

void reset_focus_tracking() {
  FocusState& f = focus_state();
  f.current_focus.reset();
  f.current_focus_started_at.reset();
  f.current_focus_row_id.reset();
  f.last_focus_heartbeat.reset();
}

int checks_remaining_today() { return std::max(0, app().DAILY_CHECK_BUDGET - checks_taken_today()); }

int extra_checks_remaining_today() {
  // Only checks past the daily budget use up extras: budget 3, taken 5 and MAX_EXTRA_CHECKS 4
  // leave 4 - 2 = 2.
  int beyond_budget = std::max(0, checks_taken_today() - app().DAILY_CHECK_BUDGET);
  return std::max(0, app().MAX_EXTRA_CHECKS - beyond_budget);
}

void start_quick_check() {
  QuickCheckState& q = quick_check();
  const SessionState& s = session();
  // Needs an active session with an id and no check already running.
  if (!s.active() || !s.current_session_id || q.current_check_id) return;
  q.current_check_id = log_check_start(*s.current_session_id);
  q.current_check_ends_at = local_now_us() + int64_t{QUICK_CHECK_MINUTES} * 60 * MICROSECONDS_PER_SECOND;
  stop_watching_windows();
  unregister_strip_appbar();
  open_the_room_up();
  hide_strip(false);
  update_tray_icon_state();
}

void end_quick_check() {
  QuickCheckState& q = quick_check();
  // With no check running the room is left as it is, but the watcher restarts and the tray is
  // refreshed either way.
  if (std::optional<int64_t> check = q.current_check_id) {
    // The room closes again even when the end cannot be written down.
    attempt("Writing down the quick check's end", [&] { log_check_end(*check); });
    close_the_room();
    bring_the_strip_back();
  }
  q.current_check_id.reset();
  q.current_check_ends_at.reset();
  watch_windows_coming_into_view();
  update_tray_icon_state();
}

bool quick_check_due(int64_t now_us) {
  const QuickCheckState& q = quick_check();
  return q.current_check_ends_at && now_us >= *q.current_check_ends_at;
}

std::optional<QuickCheckRow> quick_check_row() {
  const Json& cfg = config();
  bool enabled = true;
  // Quick checks stay on unless quick_menu.quick_check_enabled is present and boolean; a missing
  // key or another type keeps true.
  if (auto menu = cfg.find("quick_menu"); menu != cfg.end() && menu->is_object()) {
    auto flag = menu->find("quick_check_enabled");
    if (flag != menu->end() && flag->is_boolean()) enabled = flag->get<bool>();
  }
  if (!enabled || session().session_flexible_disabled) return std::nullopt;
  // Cases in order: budget left, then password-unlocked extras, else a greyed row.
  if (int remaining = checks_remaining_today(); remaining > 0)
    return QuickCheckRow{"Quick check (" + std::to_string(remaining) + " left today)", true, false};
  if (password_is_set("quick_check") && extra_checks_remaining_today() > 0)
    return QuickCheckRow{"Quick check (enter password for more)", true, true};
  return QuickCheckRow{"Quick check (0 left today)", false, false};
}

void choose_quick_check_row() {
  std::optional<QuickCheckRow> row = quick_check_row();
  if (!row || !row->enabled) return;
  if (!row->asks_password) {
    start_quick_check();
    return;
  }
  prompt_for_password(
      "Quick check password:", [](const std::string&) { start_quick_check(); }, nullptr, "quick_check");
}

void reset_focus_state() {
  focus_state() = FocusState{};
  quick_check() = QuickCheckState{};
}

}  // namespace hushden
