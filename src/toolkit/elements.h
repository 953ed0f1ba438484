// The element registry, shared by the toolkit's core files. Not for the units.
#pragma once

#include "toolkit/core.h"

namespace hushden::tk::elements {

// The root frame of a new window.
void make_root(core::WindowState& w);
// The window is going: native controls first, then every element.
void release_natives(core::WindowState& w);
void forget_window(core::WindowState& w);
void reset();
// Takes part in layout, painting and hit-testing.
bool displayed(const core::Element& e);
// Whether the element is on the window's hover chain.
bool hovered(const core::Element& e);

}  // namespace hushden::tk::elements
