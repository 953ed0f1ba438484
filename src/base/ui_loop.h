// The UI loop as the ground floor sees it: work handed back to the UI thread later.
// The toolkit, which owns the loop, defines this; the ground floor only declares it,
// so the worker can hand results over without knowing the toolkit.
#pragma once

#include <functional>

namespace hushden {

// Runs fn on the UI loop after ms milliseconds (the toolkit's one-shot timer).
void ui_loop_after(int ms, std::function<void()> fn);
// From any thread: has the UI loop run fn as soon as it can. False, with fn dropped,
// where no loop can be woken from another thread (before the loop's first timer, or
// without a native loop): keep a timer for it then.
bool ui_loop_post(std::function<void()> fn);

}  // namespace hushden
