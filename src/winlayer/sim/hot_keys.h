// The simulated Windows' system-wide key combinations (test controls beside sim.h).
#pragma once

#include <map>
#include <set>
#include <utility>

#include "winlayer/winlayer.h"

namespace hushden::sim {

struct HotKeys {
  // registered ones by (window, id), as (modifiers, virtual key)
  std::map<std::pair<WindowHandle, int>, std::pair<unsigned, unsigned>> registered;
  // those another program holds
  std::set<std::pair<unsigned, unsigned>> taken;
};
// Emptied by sim::reset.
HotKeys& hot_keys();

}  // namespace hushden::sim
