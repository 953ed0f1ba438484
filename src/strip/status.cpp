/*
 * Fills the strip's status area, using the elements that strip_parts() holds from the last
 * build_strip: the clock, the countdown and the network and battery chips. Network readings are
 * cached in network_look and read again on an announced change or after NETWORK_RECHECK_SECONDS.
 * update_status_icons compares the new reports, and the chip ids, with chips_shown and repacks the
 * two chips only when something differs. The network-off picture is drawn once from the icon
 * font's file and kept even when drawing fails; reset_status_pictures clears all three caches.
 */
#include "strip/status.h"

#include <cstdio>
#include <optional>

#include "common/files.h"
#include "settings/working.h"
#include "common/localtime.h"
#include "common/utf8.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/timetext.h"
#include "controls/chip.h"
#include "strip/room.h"
#include "toolkit/keyboard.h"
#include "toolkit/picture.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool countdown_always_visible() {
  const Json& cfg = config();
  auto it = cfg.find("countdown_always_visible");
  // A missing key or a value that is not a boolean counts as true, so only an explicit false hides
  // the countdown.
  return it == cfg.end() || !it->is_boolean() || it->get<bool>();
}

// Puts the chip back at the right of what is packed, or leaves it off.
void show_chip(tk::ElementId chip, const StatusReport& report, const Glyph& glyph, tk::ImageRef picture = nullptr) {
  // When show is false the chip stays unpacked, because the caller has already forgotten its
  // layout.
  if (!report.show) return;
  set_status_chip(chip, report.text, icon(glyph), std::move(picture));
  tk::pack(chip, {.side = tk::Side::Right});
}

// What the chips of the strip's last build show: the same again changes nothing (taking
// them off and putting them back lays the strip out and paints it whole).
struct ChipsShown {
  tk::ElementId network_chip = 0, battery_chip = 0;
  StatusReport network, battery;
};
ChipsShown& chips_shown() {
  static ChipsShown shown;
  return shown;
}

// The network-off picture once drawn (absent before the first try).
std::optional<tk::ImageRef>& network_off_picture() {
  // The optional tells "not tried" apart from "tried and got null", so a failed draw is never
  // retried until a reset.
  static std::optional<tk::ImageRef> picture;
  return picture;
}

tk::ImageRef draw_network_off_icon() {
  std::optional<std::string> family = icon_family();
  if (!family) return nullptr;
  const char* file_name = nullptr;
  for (const auto& [font, file] : ICON_FONT_FILES)
    if (*family == font) file_name = file;
  if (!file_name) return nullptr;
  std::string windows = env_var("WINDIR").value_or("");
  // An unset or empty WINDIR falls back to C:\Windows.
  if (windows.empty()) windows = "C:\\Windows";
  std::optional<std::string> font = read_file(join_path(join_path(windows, "Fonts"), file_name));
  if (!font) return nullptr;
  const int size = NETWORK_OFF_DRAWN_SIZE;
  const tk::Colour ink = tk::parse_colour(TEXT_COLOR);
  tk::ImageRef clear = tk::image_from_rgba(size, size, std::vector<uint8_t>(size_t(size) * size * 4, 0));
  // At 160 pixels (20 × 8), the glyph is inset 12.8 pixels and the strike has a 16-pixel margin.
  const float inset = size * 0.08f, margin = size * 0.1f;
  tk::ImageRef sign = tk::draw_character(*clear, *font, WIFI_GLYPH, size * 0.85f, inset, inset, ink);
  if (!sign) return nullptr;
  tk::ImageRef struck =
      tk::draw_line(*sign, margin, size - margin, size - margin, margin, float(std::max(2, size / 16)), ink);
  // The picture is drawn large and then reduced to the strip's 20 pixels.
  return struck ? tk::resized_lanczos(*struck, NETWORK_OFF_ICON_SIZE, NETWORK_OFF_ICON_SIZE) : nullptr;
}

// The network's state as last read, and when.
struct NetworkLook {
  std::optional<int64_t> at_us;
  StatusReport report;
};
NetworkLook& network_look() {
  static NetworkLook look;
  return look;
}

}  // namespace

StatusReport get_battery_status() {
  std::optional<BatteryStatus> battery = battery_status();
  // A missing battery, mains power or a charge above the threshold gives an empty report, so the
  // chip is hidden. For example, 15% on battery with a threshold of 20 gives "15%".
  if (!battery || battery->on_mains || battery->percent > app().BATTERY_LOW_PERCENT) return {};
  return {true, std::to_string(battery->percent) + "%"};
}

StatusReport network_status_now(int64_t now_us) {
  NetworkLook& look = network_look();
  const bool announced = network_may_have_changed();
  // The first call always reads, because at_us is still empty.
  if (announced || !look.at_us || now_us - *look.at_us >= NETWORK_RECHECK_SECONDS * US_PER_SECOND) {
    look.report = get_network_status();
    look.at_us = now_us;
  }
  return look.report;
}

StatusReport get_network_status() {
  std::optional<std::vector<NetworkInterface>> interfaces = network_interfaces();
  // If the interfaces cannot be listed, the report is empty and the chip is hidden.
  if (!interfaces) return {};
  bool wireless = false;
  for (const NetworkInterface& i : *interfaces) {
    std::string name = utf8::lower(i.name);
    // The first interface that is up and not loopback ends the scan with an empty report; the
    // wireless flag only counts names seen before that point.
    if (i.up && !contains(name, "loopback")) return {};
    wireless = wireless || contains(name, "wi-fi") || contains(name, "wlan") || contains(name, "wireless");
  }
  return {true, wireless ? "No wifi" : "No connection"};
}

void update_strip_clock() {
  tk::ElementId clock = strip_parts().clock;
  if (!tk::exists(clock)) return;
  LocalTime t = local_fields(local_now_us());
  char text[8];
  // The 8-byte buffer holds "HH:MM" and its terminator.
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  tk::set_text(clock, text);
}

void update_time_remaining() {
  tk::ElementId countdown = strip_parts().countdown;
  const SessionState& s = session();
  // Without a known session end, the countdown's text is left unchanged.
  if (!tk::exists(countdown) || !s.session_ends_at) return;
  double remaining = double(*s.session_ends_at - local_now_us()) / US_PER_SECOND;
  // With a 10-minute warning, 900 seconds left shows nothing unless the countdown is always
  // visible, while 540 seconds shows the time.
  bool show = countdown_always_visible() || remaining <= app().TIME_REMAINING_WARNING_MINUTES * 60.0;
  tk::set_text(countdown, show ? format_remaining(remaining) : "");
}

void update_status_icons() {
  const StripParts& parts = strip_parts();
  if (!tk::exists(parts.network_chip) || !tk::exists(parts.battery_chip)) return;
  const StatusReport network = network_status_now(local_now_us()), battery = get_battery_status();
  ChipsShown& shown = chips_shown();
  if (shown.network_chip == parts.network_chip && shown.battery_chip == parts.battery_chip &&
      shown.network == network && shown.battery == battery)
    return;
  shown = {parts.network_chip, parts.battery_chip, network, battery};
  // Both chips are forgotten before either is repacked; since both are packed to the right, the
  // battery chip lands to the left of the network chip.
  tk::forget_layout(parts.network_chip);
  tk::forget_layout(parts.battery_chip);
  // The picture is only built when the network chip will show.
  show_chip(parts.network_chip, network, NETWORK_OFFLINE_GLYPH, network.show ? build_network_off_icon() : nullptr);
  show_chip(parts.battery_chip, battery, BATTERY_LOW_GLYPH);
}

tk::ImageRef build_network_off_icon() {
  std::optional<tk::ImageRef>& picture = network_off_picture();
  if (!picture) picture = draw_network_off_icon();
  return *picture;
}

void reset_status_pictures() {
  network_off_picture().reset();
  chips_shown() = ChipsShown{};  // the chips are set again, with the picture drawn anew
  network_look() = NetworkLook{};
}

void make_clock_answer(tk::ElementId label) {
  tk::on_enter(label, [label] { show_hover_popup(label, [] { return clock_date_text(); }, false); });
  tk::on_leave(label, [] { schedule_status_popup_hide(); });
  // From the keyboard: the date shows while the clock has the focus, and on Return.
  tk::set_focusable(label, true);
  tk::on_activate(label, [label] { show_hover_popup(label, [] { return clock_date_text(); }, false); });
  // Focusing the clock shows the date, and losing the focus hides it, independent of the pointer's
  // enter and leave.
  tk::on_focus_change(label, [label](bool focused) {
    if (focused)
      show_hover_popup(label, [] { return clock_date_text(); }, false);
    else
      hide_status_popup();
  });
}

}  // namespace hushden
