// A shown 1280×800 window standing in for the settings window, with the working values
// taken from the configuration as it stands: the settings pages are built into it.
#pragma once

#include "settings/appconfig.h"
#include "settings/working.h"
#include "toolkit/toolkit.h"

namespace hushden::testing {

inline tk::WindowId page_window() {
  take_working_values(config());
  tk::WindowOptions o;
  o.width = 1280;
  o.height = 800;
  tk::WindowId w = tk::create_window(o);
  tk::show(w);
  return w;
}

}  // namespace hushden::testing
