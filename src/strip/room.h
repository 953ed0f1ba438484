// Closing and opening the room: the strip, the backdrop and the Windows taskbar.
#pragma once

namespace hushden {

// Builds and shows the strip, shows the backdrop, hides the Windows taskbar and
// reserves the strip's screen edge: the room is closed.
void show_strip();
// Takes the strip away; opens the room up when asked.
void hide_strip(bool let_the_desktop_back = true);
// The room is open: backdrop withdrawn, Windows taskbar shown.
void open_the_room_up();
// Hides the Windows taskbar again 100, 250, 500, 900 and 1500 ms from now.
void reassert_taskbar_hidden_briefly();
void register_strip_appbar();
void unregister_strip_appbar();
// Shows the backdrop at the bottom and the strip on top, giving the strip the
// foreground (the end of a quick check: nothing is rebuilt).
void bring_the_strip_back();
// Once a second from the tick.
void follow_screen_size();

}  // namespace hushden
