// The door in the notification area follows the room.
#pragma once

#include <string>

namespace hushden {

// Brings the door icon to the state the room asks for.
void update_tray_icon_state();
// The one-time hint that the program waits in the notification area.
void show_tray_hint_once();
// A balloon from the door icon.
void show_tray_notification(const std::string& title, const std::string& text);

}  // namespace hushden
