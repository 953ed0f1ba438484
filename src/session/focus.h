// Focus tracking (which app and window the person works in, as intervals in the
// history) and the budgeted quick check that opens the room for ten minutes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "winlayer/winlayer.h"

namespace hushden {

constexpr double MIN_INTERVAL_SECONDS = 2;
constexpr int FOCUS_HEARTBEAT_SECONDS = 60;
constexpr int QUICK_CHECK_MINUTES = 10;

struct FocusState {
  std::optional<std::pair<std::string, std::string>> current_focus;  // (process name, title)
  std::optional<int64_t> current_focus_started_at;                   // local microseconds
  std::optional<int64_t> current_focus_row_id;
  std::optional<int64_t> last_focus_heartbeat;  // local microseconds
  std::optional<std::string> last_real_foreground;
};
FocusState& focus_state();

struct QuickCheckState {
  std::optional<int64_t> current_check_id;
  std::optional<int64_t> current_check_ends_at;  // local microseconds
};
QuickCheckState& quick_check();

void track_focus(int64_t session_id);
// The same with the app in front already asked for (the session tick asks once and
// lights the strip's button from the same answer).
void track_focus(int64_t session_id, const std::optional<ForegroundApp>& front);
void flush_focus(int64_t session_id, int64_t now_us);
void reset_focus_tracking();

int checks_remaining_today();
int extra_checks_remaining_today();
// Begins a check in the running session; nothing happens without a session or
// while a check runs already.
void start_quick_check();
// Ends a running check and closes the room again; harmless when none runs.
void end_quick_check();
// Whether a running check has reached its end at now (local microseconds).
bool quick_check_due(int64_t now_us);

// The quick menu's quick-check row: absent when the menu shows none (quick checks
// turned off in the quick menu, or the door locked).
struct QuickCheckRow {
  std::string text;
  bool enabled = true;         // false: shown greyed, does nothing
  bool asks_password = false;  // the check starts once the quick-check password is right
};
std::optional<QuickCheckRow> quick_check_row();
// What choosing the row does: a check at once, or the password first.
void choose_quick_check_row();

// Focus and quick-check state forgotten (tests).
void reset_focus_state();

}  // namespace hushden
