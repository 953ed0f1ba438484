// The app catalogue: which apps exist on this computer, where their executables are
// and what to call them on screen.
#pragma once

#include <map>
#include <string>

namespace hushden {

// Every process name any source could place, mapped to a path (keys lower case).
std::map<std::string, std::string> installed_app_paths();
// The name shown for an app; never empty.
std::string app_display_name(const std::string& process_name);
// The background refresher, once a second from the monitor tick.
void keep_installed_apps_fresh();

}  // namespace hushden
