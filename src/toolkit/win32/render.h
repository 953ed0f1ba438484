// Windows-only helpers of the toolkit for the Windows tests, the gallery and the
// benchmarks: pixels of a window, a message pump, the native edit control.
#pragma once

#include "toolkit/toolkit.h"

namespace hushden::tk::win32 {

// The window's elements painted into a picture exactly as its WM_PAINT paints them.
ImageRef render_window(WindowId window);
// What the screen shows in the window's rectangle, native controls included.
ImageRef capture_window(WindowId window);
// Dispatches messages (and so timers) for ms milliseconds.
void pump_messages(int ms);
// The HWND of an entry's edit control, as an integer.
intptr_t entry_control(ElementId entry);

}  // namespace hushden::tk::win32
