// The strip's status area: the clock with its date, the countdown, and the network
// and battery chips that show only when something is wrong.
#pragma once

#include <cstdint>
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
// The wireless sign inside the network-off picture.
inline constexpr char32_t WIFI_GLYPH = 0xE874;
// The icon fonts' files in the Windows fonts folder.
inline constexpr std::pair<const char*, const char*> ICON_FONT_FILES[] = {{"Segoe Fluent Icons", "SegoeIcons.ttf"},
                                                                          {"Segoe MDL2 Assets", "segmdl2.ttf"}};
// The network-off picture's size on the strip, and the size it is drawn at first.
inline constexpr int NETWORK_OFF_ICON_SIZE = 20, NETWORK_OFF_DRAWN_SIZE = NETWORK_OFF_ICON_SIZE * 8;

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
// The network's state, read again only when the system announced a change of
// addresses or NETWORK_RECHECK_SECONDS after the last reading (an announcement can go
// missing); reading it takes milliseconds, most of an idle session's time when it
// was read every STATUS_CHECK_INTERVAL_SECONDS.
StatusReport network_status_now(int64_t now_us);

// "%H:%M" of now.
void update_strip_clock();
// The time left, when it is always shown or within the warning minutes; else empty.
void update_time_remaining();
// Takes both chips off the strip and puts back those that have something to say.
void update_status_icons();
// The wireless sign struck through, drawn once with the icon font's file and kept;
// null when no icon font is installed or its file is not in the fonts folder.
tk::ImageRef build_network_off_icon();
// Forgets the drawn picture (tests).
void reset_status_pictures();
// Pointing at the clock shows the date.
void make_clock_answer(tk::ElementId label);

}  // namespace hushden
