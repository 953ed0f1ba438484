// The accessible view of a window's element tree, shared by the backends: which
// elements a screen reader sees, and their names, roles, states, bounds and default
// actions. Not for the units (they only set names and roles through toolkit.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/core.h"

namespace hushden::tk::access {

// States, as flags.
enum State : uint32_t {
  FOCUSED = 1,
  FOCUSABLE = 2,
  CHECKED = 4,
  EXPANDED = 8,
  COLLAPSED = 16,
  DISABLED = 32,
  SELECTED = 64,
  PROTECTED = 128,  // a masked entry: its text is never told
};

// What the system is told changed.
enum class Event { Focus, StateChange, NameChange, ValueChange };

// Whether a screen reader sees the element (the window's root always).
bool exposed(ElementId e);
// The seen elements directly under e (through frames that are only layout), in
// reading order.
std::vector<ElementId> children(ElementId e);
// The parts drawn on e (a canvas), read after its children; a part is named by its
// element and its number from 1 (0 is the element itself, in what follows).
int part_count(ElementId e);
// The seen element e is under; 0 for the root.
ElementId parent(ElementId e);
std::string name(ElementId e, int part = 0);
AccessRole role(ElementId e, int part = 0);
// An entry's text (never a masked one's); empty otherwise.
std::string value(ElementId e, int part = 0);
uint32_t state(ElementId e, int part = 0);
// What the default action does ("Press", "Check", ...); empty when there is none.
std::string default_action(ElementId e, int part = 0);
// The default action, as it is to run now (a click's work for an element, the part's
// own action for a part); empty when there is none or the element is disabled.
std::function<void()> action(ElementId e, int part = 0);
// On the screen.
Rect bounds(ElementId e, int part = 0);
// The deepest seen element at a point of the window's client area; 0 when outside.
ElementId at(WindowId w, int x, int y);
// The part of e drawn at a point of the window's client area; 0 when none.
int part_at(ElementId e, int x, int y);

// One seen element of a window's tree, for tests and benchmarks.
struct Node {
  ElementId element = 0;
  int part = 0;   // a part drawn on the element, from 1
  int depth = 0;  // 0 for the window itself
  std::string name;
  AccessRole role = AccessRole::Auto;
  std::string value;
  uint32_t state = 0;
  Rect bounds;
  std::string default_action;
};
// The whole tree, depth first in reading order.
std::vector<Node> tree(WindowId w);

// Tells the backend of a change (nothing while the window is not shown).
void changed(ElementId e, Event what, int part = 0);

}  // namespace hushden::tk::access

namespace hushden::tk::backend {
// Raises the system's accessibility event for an element of a shown window.
void accessible_event(core::WindowState& w, ElementId e, access::Event what, int part = 0);
}  // namespace hushden::tk::backend
