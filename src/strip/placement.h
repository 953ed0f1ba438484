// Where the strip and the backdrop go on one or more screens, following the screens
// as they change, and the strip's appbar: the bottom rows the shell keeps free of
// maximised windows.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "winlayer/winlayer.h"

namespace hushden {

inline constexpr int SCREEN_EDGE_OVERSHOOT = 40;
inline constexpr int SCREEN_EDGE_OVERSHOOT_DOWN = 2;
inline constexpr int STRIP_SHORT_OF_A_NEIGHBOUR = 6;

// The main screen: the largest width and height among the toolkit's screen size,
// Windows' and the primary monitor's.
std::pair<int, int> session_screen_size();
// The rectangle around all screens; the main screen when that is smaller.
VirtualScreen session_desktop_rect();
// How far the strip runs past the main screen's right and bottom edges.
std::pair<int, int> strip_overshoot();
// Sizes and places the strip and the backdrop.
void place_session_windows();
// Once a second: places the windows again when the screens changed.
void follow_screen_size();

// The Windows taskbar's length along its edge as the shell reports it in real pixels
// over the toolkit's screen width (height for a taskbar at the left or right); 1.0
// when either is unknown.
double strip_appbar_scale();
// strip_appbar_scale, worked out again only when the toolkit's screen size changed.
double screen_scale();
bool windows_taskbar_reserves_space();
std::optional<uint32_t> windows_taskbar_edge();

void register_strip_appbar();
void unregister_strip_appbar();
bool strip_appbar_registered();

// Forgets the measured screens, the scale and the registration (tests).
void reset_placement();

}  // namespace hushden
