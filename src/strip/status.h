// The strip's status area: the clock with its date, the countdown, and the network
// and battery chips that show only when something is wrong.
#pragma once

#include <string>
#include <utility>

#include "controls/look.h"
#include "toolkit/toolkit.h"

namespace hushden {

// Chip glyphs, with the plain characters drawn when no icon font is installed (a
// private-use glyph without its font draws as an empty box): characters that even a
// bare system font such as Tahoma holds.
inline constexpr Glyph MORE_GLYPH{"\xEE\x9C\x92", "\xE2\x80\xA6"};             // U+E712, …
inline constexpr Glyph NETWORK_OFFLINE_GLYPH{"\xEE\xA1\xB1", "!"};                // U+E871
inline constexpr Glyph BATTERY_LOW_GLYPH{"\xEE\xA1\x90", "%"};                    // U+E850

// Shows the chip (true) with its detail text.
struct StatusReport {
  bool show = false;
  std::string text;
  bool operator==(const StatusReport&) const = default;
};
// On battery power at or below BATTERY_LOW_PERCENT: "{percent}%".
StatusReport get_battery_status();
// No interface up but loopback ones: "No wifi" with a wireless adapter, else
// "No connection".
StatusReport get_network_status();

// "%H:%M" of now.
void update_strip_clock();
// The time left, when it is always shown or within the warning minutes; else empty.
void update_time_remaining();
// Takes both chips off the strip and puts back those that have something to say.
void update_status_icons();
// Pointing at the clock shows the date.
void make_clock_answer(tk::ElementId label);

}  // namespace hushden
