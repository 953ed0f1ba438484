// Between the once-a-second passes, a window that comes into view while a session
// runs (created, shown, brought to the front, restored) is judged on its own at
// once and minimised when its app is blocked. Listening runs only while a session
// runs and no quick check has the room open.
#pragma once

#include <array>
#include <cstddef>

namespace hushden {

// When, after its creation was reported, a window not yet in view is looked at
// again (apps that show their window late).
inline constexpr std::array<int, 6> LATE_WINDOW_LOOKS_MS = {50, 100, 200, 400, 800, 1600};
// The most windows looked at again at once; more new windows wait for the pass.
inline constexpr size_t MAX_LATE_WINDOWS = 64;
// The most events waiting for the UI loop; a burst beyond it waits for the pass.
inline constexpr size_t MAX_QUEUED_WINDOW_EVENTS = 256;

// Starts listening when a session runs without a quick check; harmless otherwise
// and when listening already.
void watch_windows_coming_into_view();
// Stops listening and forgets the windows waiting for another look.
void stop_watching_windows();

}  // namespace hushden
