// Rows, choices and blocks drawn on a canvas, told to screen readers one by one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden::tk {

// A row, choice or block drawn on a canvas: a reader meets it as a child of the canvas
// of its own, with a name, a role, states, bounds and a default action.
struct AccessiblePart {
  std::string name;
  AccessRole role = AccessRole::ListItem;
  Rect box;                       // canvas coordinates (as drawn, before scrolling)
  bool selected = false;          // the highlighted or chosen one
  bool focused = false;           // the one the keys act on now
  std::function<void()> action;   // what choosing it does; none: it only reads
};
// What is drawn on the canvas, for readers, set again with each drawing. A part that
// becomes the focused one is told to readers as a focus change.
void set_accessible_parts(ElementId canvas, std::vector<AccessiblePart> parts);

}  // namespace hushden::tk
