// The door in the notification area follows the room.
#pragma once

namespace hushden {

// Brings the door icon to the state the room asks for.
void update_tray_icon_state();
// The one-time hint that the program waits in the notification area.
void show_tray_hint_once();

}  // namespace hushden
