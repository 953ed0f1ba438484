// Word from Windows that a top-level window of another process came into view:
// created, shown, brought to the front or restored from minimised. Like the rest of
// the layer this never throws and never logs.
#pragma once

#include <functional>

#include "winlayer/winlayer.h"

namespace hushden {

enum class WindowEvent { CREATED, SHOWN, FOREGROUND, RESTORED };

// Called on the UI thread for each event of a top-level window of another process,
// whenever Windows hands the event over: from the message loop, or from inside a
// call into Windows that waits. It must only take note and return at once.
using WindowEventHandler = std::function<void(WindowHandle, WindowEvent)>;

// Starts listening (a second start replaces the handler); false when Windows
// refuses every hook.
bool start_window_events(WindowEventHandler handler);
// Stops listening. Harmless when not listening.
void stop_window_events();
bool window_events_started();

}  // namespace hushden
