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

// What every top-level window of the program hears, the hidden ones too: the program
// gaining (wParam 1) or losing the foreground; the screens changed; a setting changed
// (wParam SPI_SETWORKAREA_VALUE: the work area).
inline constexpr unsigned WM_ACTIVATEAPP_MESSAGE = 0x001C, WM_DISPLAYCHANGE_MESSAGE = 0x007E,
                          WM_SETTINGCHANGE_MESSAGE = 0x001A;
inline constexpr unsigned SPI_SETWORKAREA_VALUE = 0x002F;
// Has the program's message window (create_message_window) call on_queued after each
// message it queued, on the thread that takes its messages (it must only take note
// and return), so that its messages are handled without anyone polling the queue.
void on_queued_message(WindowHandle window, std::function<void()> on_queued);

}  // namespace hushden
