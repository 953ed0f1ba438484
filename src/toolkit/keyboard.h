// The toolkit's keyboard: which elements take the focus, the keys the toolkit handles
// itself, the focus ring, and system-wide key combinations. Part of the interface the
// program's units use, beside toolkit.h.
//
// Keys go to the focused element, then its parents, then the window's own handler (see
// on_element_key and on_key), until one answers true. What nobody takes the toolkit
// does itself:
// - Tab and Shift+Tab move the focus to the next or previous element that takes it,
//   in reading order (top to bottom, then left to right among siblings side by side);
// - Space presses the focused button, toggles the focused check box, and runs the
//   default action (activate) of any other focusable element; it does so before the
//   element's parents and the window are asked;
// - Return is the window's default first (its key handler); taken by nobody, it
//   presses the focused element as Space does (check boxes and entries excepted);
// - the arrow keys move the focus inside the nearest focus group around the focused
//   element (a list, a grid, a tab row), to the neighbour in that direction; in a row
//   of tabs they also choose the tab, and Tab passes the row in one step;
// - Alt+F4 asks the window to close.
// A press of the pointer gives the focus to the element pressed when it takes it.
// Every change of the focus goes through focus_element.
#pragma once

#include <functional>

#include "toolkit/toolkit.h"

namespace hushden::tk {

// Whether the focus is on the element or on something inside it.
bool focus_within(ElementId e);
// Buttons, check boxes and entries take the focus; any other element that acts (a row,
// a tile, a chip) does once made focusable; a button can be left out.
void set_focusable(ElementId e, bool focusable);
// Takes the focus now: focusable, enabled and on screen.
bool is_focusable(ElementId e);
// What Space (and Return, when the window has no default) does on the element;
// without it, its click handler runs, and without one its press handlers.
void on_activate(ElementId e, std::function<void()> handler);
// The arrow keys move the focus among the focusable elements inside e.
enum class Arrows { None, UpDown, LeftRight, All };
void set_focus_group(ElementId e, Arrows arrows);
// A row of tabs (a focus group of Left and Right): Tab and Shift+Tab stop in it once, on
// the tab that has the focus, else the one chosen (marked selected), else the first;
// Left and Right move along it and choose the tab they come to (its activation), while
// `chooses` answers true (always when empty).
void set_tab_row(ElementId e, std::function<bool()> chooses = nullptr);
// The focused element wears a ring (FOCUS_RING_WIDTH wide, FOCUS_RING_GAP off its edge)
// once the keyboard has been used, until the next pointer press, while its window has
// the keyboard.
inline constexpr int FOCUS_RING_WIDTH = 2;
inline constexpr int FOCUS_RING_GAP = 1;
inline constexpr Colour FOCUS_RING_COLOUR{0xF2, 0xED, 0xE4};
bool focus_ring_shown(WindowId w);
// A system-wide key combination registered for the window (the Windows layer registers
// it with the window's native handle): the handler runs with its id when it is pressed.
void on_hot_key(WindowId w, std::function<void(int)> handler);

}  // namespace hushden::tk
