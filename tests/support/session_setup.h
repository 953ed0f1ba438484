// A session already running, for tests and benchmarks that judge windows without going
// through the opening screen: the working values taken from the configuration as it
// stands, the room closed, and the essentials plus the apps named allowed.
#pragma once

#include <initializer_list>
#include <string>

#include "app/startup.h"
#include "session/enforcement.h"
#include "session/state.h"
#include "settings/appconfig.h"

namespace hushden::testing {

inline SessionState& running_session_allowing(std::initializer_list<std::string> apps) {
  reset_session_state();
  reset_enforcement_state();
  take_working_values(config());
  SessionState& s = session();
  s.session_state = "active";
  s.current_session_id = 1;
  s.room_is_closed = true;
  s.current_session_block_mode = "whitelist";
  s.current_session_allowlist = app().BASE_ALLOWLIST;
  for (const std::string& a : apps) s.current_session_allowlist.insert(a);
  return s;
}

}  // namespace hushden::testing
