#include "strip/status.h"

#include <cstdio>

#include "settings/working.h"
#include "common/localtime.h"
#include "common/utf8.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/timetext.h"
#include "controls/chip.h"
#include "strip/room.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool countdown_always_visible() {
  const Json& cfg = config();
  auto it = cfg.find("countdown_always_visible");
  return it == cfg.end() || !it->is_boolean() || it->get<bool>();
}

// Puts the chip back at the right of what is packed, or leaves it off.
void show_chip(tk::ElementId chip, const StatusReport& report, const Glyph& glyph) {
  if (!report.show) return;
  set_status_chip(chip, report.text, icon(glyph));
  tk::pack(chip, {.side = tk::Side::Right});
}

}  // namespace

StatusReport get_battery_status() {
  std::optional<BatteryStatus> battery = battery_status();
  if (!battery || battery->on_mains || battery->percent > app().BATTERY_LOW_PERCENT) return {};
  return {true, std::to_string(battery->percent) + "%"};
}

StatusReport get_network_status() {
  std::optional<std::vector<NetworkInterface>> interfaces = network_interfaces();
  if (!interfaces) return {};
  bool wireless = false;
  for (const NetworkInterface& i : *interfaces) {
    std::string name = utf8::lower(i.name);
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
  std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
  tk::set_text(clock, text);
}

void update_time_remaining() {
  tk::ElementId countdown = strip_parts().countdown;
  const SessionState& s = session();
  if (!tk::exists(countdown) || !s.session_ends_at) return;
  double remaining = double(*s.session_ends_at - local_now_us()) / US_PER_SECOND;
  bool show = countdown_always_visible() || remaining <= app().TIME_REMAINING_WARNING_MINUTES * 60.0;
  tk::set_text(countdown, show ? format_remaining(remaining) : "");
}

void update_status_icons() {
  const StripParts& parts = strip_parts();
  if (!tk::exists(parts.network_chip) || !tk::exists(parts.battery_chip)) return;
  tk::forget_layout(parts.network_chip);
  tk::forget_layout(parts.battery_chip);
  show_chip(parts.network_chip, get_network_status(), NETWORK_OFFLINE_GLYPH);
  show_chip(parts.battery_chip, get_battery_status(), BATTERY_LOW_GLYPH);
}

void make_clock_answer(tk::ElementId label) {
  tk::on_enter(label, [label] { show_hover_popup(label, [] { return clock_date_text(); }, false); });
  tk::on_leave(label, [] { schedule_status_popup_hide(); });
}

}  // namespace hushden
