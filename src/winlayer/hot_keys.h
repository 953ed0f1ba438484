// System-wide key combinations, beside winlayer.h.
#pragma once

#include "winlayer/winlayer.h"

namespace hushden {

// A key combination (RegisterHotKey) delivered to the window as WM_HOTKEY with the id;
// false when Windows refuses it (another program holds it).
inline constexpr unsigned HOT_KEY_ALT = 1, HOT_KEY_CONTROL = 2, HOT_KEY_SHIFT = 4, HOT_KEY_WIN = 8;
bool register_hot_key(WindowHandle window, int id, unsigned modifiers, unsigned virtual_key);
void unregister_hot_key(WindowHandle window, int id);

}  // namespace hushden
