// First cut: configured names only and no scan yet. The discovery replaces this.
#include "catalogue/apps.h"

#include "app/startup.h"

namespace hushden {

std::map<std::string, std::string> installed_app_paths() { return {}; }

std::string app_display_name(const std::string& process_name) {
  const Json& names = app().APP_DISPLAY_NAMES;
  auto it = names.find(process_name);
  if (it != names.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  size_t dot = process_name.rfind('.');
  return dot == std::string::npos || dot == 0 ? process_name : process_name.substr(0, dot);
}

void keep_installed_apps_fresh() {}

}  // namespace hushden
