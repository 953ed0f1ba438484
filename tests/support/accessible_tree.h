// What a screen reader sees of a window, checked the same way for every window: each
// control a person can act on is seen once, with a name and a control's role, and no
// two controls read the same.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolkit/accessible.h"
#include "toolkit/headless/headless.h"

namespace hushden::testing {

inline bool control_role(tk::AccessRole r) {
  switch (r) {
    case tk::AccessRole::Button: case tk::AccessRole::CheckBox: case tk::AccessRole::Entry:
    case tk::AccessRole::ComboBox: case tk::AccessRole::ListItem: case tk::AccessRole::MenuItem:
    case tk::AccessRole::Tab: case tk::AccessRole::List: return true;
    default: return false;
  }
}

// The names of the controls in the window's tree, in reading order.
inline std::vector<std::string> control_names(tk::WindowId w) {
  std::vector<std::string> out;
  for (const auto& n : tk::headless::accessible_tree(w))
    if (n.state & tk::access::FOCUSABLE) out.push_back(n.name);
  return out;
}

// The seen control with this name, else the first seen element with it; 0 when none.
inline tk::ElementId seen_named(tk::WindowId w, const std::string& name) {
  tk::ElementId any = 0;
  for (const auto& n : tk::headless::accessible_tree(w)) {
    if (n.name != name) continue;
    if (n.state & tk::access::FOCUSABLE) return n.element;
    if (!any) any = n.element;
  }
  return any;
}

inline void expect_every_control_read(tk::WindowId w) {
  SCOPED_TRACE("window \"" + tk::title(w) + "\"");
  const auto nodes = tk::headless::accessible_tree(w);
  ASSERT_FALSE(nodes.empty());
  std::set<tk::ElementId> ids;
  std::set<std::pair<tk::ElementId, int>> items;
  std::map<std::pair<std::string, tk::AccessRole>, int> readings;
  for (const auto& n : nodes) {
    EXPECT_TRUE(items.insert({n.element, n.part}).second) << "seen twice: " << n.name;
    ids.insert(n.element);
    if (!(n.state & tk::access::FOCUSABLE)) continue;
    EXPECT_FALSE(n.name.empty()) << "a control without a name, role " << int(n.role) << " at " << n.bounds.x << ","
                                 << n.bounds.y;
    EXPECT_TRUE(control_role(n.role)) << n.name << " has role " << int(n.role);
    const std::pair<std::string, tk::AccessRole> reading{n.name, n.role};
    EXPECT_EQ(++readings[reading], 1) << "two controls read \"" << n.name << "\"";
  }
  // None missing: every shown element that acts is seen, or is part of a seen control.
  std::function<void(tk::ElementId)> walk = [&](tk::ElementId e) {
    // What a unit hid from readers on purpose (a scroll bar the keys also move) is not missed.
    if (!tk::is_viewable(e) || tk::access::role(e) == tk::AccessRole::Hidden) return;
    if ((tk::access::state(e) & tk::access::FOCUSABLE) && !ids.count(e)) {
      bool folded = false;
      for (tk::ElementId up = tk::parent(e); up && !folded; up = tk::parent(up))
        folded = ids.count(up) && (tk::access::state(up) & tk::access::FOCUSABLE);
      EXPECT_TRUE(folded) << "a control no reader sees: \"" << tk::text(e) << "\", role "
                          << int(tk::access::role(e));
    }
    for (tk::ElementId c : tk::children(e)) walk(c);
  };
  walk(tk::root(w));
}

}  // namespace hushden::testing
