// The once-a-second tick: the program's heartbeat on the UI loop.
#pragma once

#include <functional>
#include <string>

namespace hushden {

constexpr int MONITOR_TICK_MS = 1000;

// A named step of the tick. Steps run in the order they were added, each through
// attempt, so one failing step never stops the others. A step without a job keeps
// its place in the order for a unit that fills it later.
void add_tick_step(const std::string& what, std::function<void()> step);
void clear_tick_steps();

// Re-arms itself first, then runs the steps.
void monitor_tick();
// Arms the first tick.
void start_monitor_tick(int first_delay_ms = MONITOR_TICK_MS);
// Cancels the armed tick (tests).
void stop_monitor_tick();

}  // namespace hushden
