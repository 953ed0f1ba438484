// The tray icon does not exist yet: the door has nothing to follow.
#include "tray/door.h"

namespace hushden {

void update_tray_icon_state() {}
void show_tray_hint_once() {}
void show_tray_notification(const std::string&, const std::string&) {}

}  // namespace hushden
