// Hooks for failures nobody caught.
#pragma once

namespace hushden {

// Hooks for failures nobody caught: std::terminate and, on Windows, crashes. They
// log the failure and run the exit duties so the desktop is left whole.
void install_error_hooks();

}  // namespace hushden
