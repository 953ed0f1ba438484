// The session's state and the question window's dialogue stage: plain values owned
// by the UI thread, read by every session unit, the strip, the tray and the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace hushden {

constexpr int STATUS_CHECK_INTERVAL_SECONDS = 10;
// The network is read at least this often, announced changes or not.
constexpr int NETWORK_RECHECK_SECONDS = 60;

struct SessionState {
  std::string session_state = "idle";  // "idle" or "active"
  // The room is closed: Windows taskbar hidden, backdrop shown.
  bool room_is_closed = false;
  std::optional<int64_t> current_session_id;
  std::optional<std::string> current_session_intention;
  std::optional<int64_t> current_session_started_at;  // local microseconds
  std::optional<int64_t> session_ends_at;             // local microseconds
  std::string current_session_block_mode = "whitelist";  // "whitelist" or "off"
  std::set<std::string> current_session_featured_apps;
  std::set<std::string> current_session_allowlist;
  std::set<std::string> current_session_room_apps;
  std::set<std::string> current_session_room_definition;
  std::set<std::string> current_session_denylist;
  bool session_flexible_disabled = false;  // the door is locked
  std::optional<std::string> itinerary_lock_for;
  std::optional<int64_t> last_status_check_at;  // local microseconds

  bool active() const { return session_state == "active"; }
};
SessionState& session();

// What the question window is asking, and the values waiting for an answer.
struct DialogueState {
  std::string entry_stage = "intention";
  std::optional<std::string> pending_intention;
  std::optional<long long> pending_minutes;
  std::optional<int64_t> pending_continued_from;
};
DialogueState& dialogue();

// Back to a program with no session and the intention stage (tests).
void reset_session_state();

}  // namespace hushden
