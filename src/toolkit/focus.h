// The keyboard focus's part of the toolkit core, shared with the key and pointer
// routing. Not for the units.
#pragma once

#include "toolkit/core.h"

namespace hushden::tk::keyfocus {

// Takes the focus now: focusable, enabled, laid out with a size and on screen.
bool takes_focus(ElementId e);
// Tab and Shift+Tab: the next or previous element that takes the focus, in reading order.
void move(core::WindowState& ws, bool backwards);
// What a key does at the focused element itself, before its parents are asked (Space).
bool key_at_target(ElementId target, const KeyEvent& k);
// What a key does at one element of the chain from the focused element up (the arrow
// keys in a focus group).
bool key_at_level(ElementId level, ElementId target, const KeyEvent& k);
// What a key nobody took does to the focused element (Return).
bool key_left_over(ElementId target, const KeyEvent& k);
// The element's default action, as Space runs it.
bool run_activation(ElementId e);
// The keyboard was used (true) or the pointer pressed (false): the rings follow.
void keyboard_used(bool used);

}  // namespace hushden::tk::keyfocus
