// Test controls of the headless toolkit: virtual time, injected events, queries.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden::tk::headless {

// Moves virtual time forward by ms, running every timer that falls due on the way,
// each at its own time.
void advance(int64_t ms);
// Runs timers that are due now (no time passes).
void run_pending();
// Injected events.
void press_key(WindowId w, const KeyEvent& e);
void request_close(WindowId w);  // the system's close command
// The screen the toolkit reports.
void set_screen_size(int width, int height);
// Longest virtual time run_loop lets pass before it gives up (default one day).
void set_loop_limit_ms(int64_t ms);
// Every window that exists, in creation order.
std::vector<WindowId> all_windows();
// Which window has the keyboard focus (0 when none).
WindowId focused_window();
// Number of armed timers.
size_t pending_timers();

}  // namespace hushden::tk::headless
