/*
 * Keeps an ordered list of named steps and one armed timer. Each tick re-arms the timer, then runs
 * a copy of the steps, each timed and run through attempt.
 */
#include "session/tick.h"

#include <vector>

#include "base/frame.h"
#include "base/tally.h"
#include "toolkit/toolkit.h"

namespace hushden {

namespace {
struct Tick {
  std::vector<std::pair<std::string, std::function<void()>>> steps;
  tk::TimerId timer = 0;
};
Tick& tick() {
  static Tick t;
  return t;
}
}  // namespace

void add_tick_step(const std::string& what, std::function<void()> step) {
  tick().steps.emplace_back(what, std::move(step));
}

void clear_tick_steps() { tick().steps.clear(); }

void monitor_tick() {
  // Re-arming before the steps keeps the heartbeat going even if a step runs long or fails.
  tick().timer = tk::after(MONITOR_TICK_MS, monitor_tick);
  // A copy: a step may add or remove steps.
  auto steps = tick().steps;
  TallyTimer whole("the tick");
  for (auto& [what, step] : steps) {
    TallyTimer timer(what);
    if (step) attempt(what, step);
  }
}

void start_monitor_tick(int first_delay_ms) {
  // Any armed timer is cancelled first, so two tick chains never run at once.
  stop_monitor_tick();
  tick().timer = tk::after(first_delay_ms, monitor_tick);
}

void stop_monitor_tick() {
  if (tick().timer) tk::cancel(tick().timer);
  tick().timer = 0;
}

}  // namespace hushden
