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
// Places the windows again when the screens changed: when the screens or the work
// area announce a change (the tray's window hears it), and as a fallback every
// SCREEN_RECHECK_SECONDS from the monitor tick (screen_follow_due).
void follow_screen_size();
// A look costs several questions to the system (under Wine each size is checked
// against the display settings): unannounced changes are looked for this often.
constexpr int SCREEN_RECHECK_SECONDS = 10;
// Whether the monitor tick's fallback look is due now; counts the look as done.
bool screen_follow_due();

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
