// Test controls of the headless toolkit's keyboard, beside headless.h.
#pragma once

#include "toolkit/toolkit.h"

namespace hushden::tk::headless {

// A system-wide key combination registered for the window, pressed.
void press_hot_key(WindowId w, int id);

}  // namespace hushden::tk::headless
