/*
 * Holds the single session and dialogue state as function-local statics; resetting first stops
 * window watching.
 */
#include "session/state.h"

#include "session/window_events.h"

namespace hushden {

SessionState& session() {
  static SessionState s;
  return s;
}

DialogueState& dialogue() {
  static DialogueState d;
  return d;
}

void reset_session_state() {
  stop_watching_windows();
  session() = SessionState{};
  dialogue() = DialogueState{};
}

}  // namespace hushden
