#include "session/state.h"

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
  session() = SessionState{};
  dialogue() = DialogueState{};
}

}  // namespace hushden
