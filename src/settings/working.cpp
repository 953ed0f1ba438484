/*
 * Holds the process-wide AppState in a function-local static and fills its working values from a
 * configuration object. take_working_values reads each setting through small helpers that fall
 * back to DEFAULT_CONFIG when a key is absent or of the wrong kind, so a malformed configuration
 * still yields usable values. reset_app_state replaces the whole state with a fresh default one.
 */
#include "settings/working.h"

namespace hushden {

namespace {

// A number setting of the wrong kind (a number out of int's range counts as one)
// keeps the built-in value, so the program runs on.
int number_setting(const Json& cfg, const char* key) {
  if (cfg.contains(key))
    if (auto n = whole_number(cfg[key])) return *n;
  // The built-in configuration must hold a whole number under every key read here, or this
  // fallback has nothing to return.
  return DEFAULT_CONFIG()[key].get<int>();
}

bool flag_setting(const Json& cfg, const char* key) {
  const Json& v = cfg.contains(key) ? cfg[key] : DEFAULT_CONFIG()[key];
  // A present value that is not a boolean, such as the string "yes", also falls back to the
  // default rather than to false.
  return v.is_boolean() ? v.get<bool>() : DEFAULT_CONFIG()[key].get<bool>();
}

Json object_setting(const Json& cfg, const char* key) {
  // Anything but an object, including an array or null, becomes an empty object, so later lookups
  // by name find nothing rather than failing.
  return cfg.contains(key) && cfg[key].is_object() ? cfg[key] : Json::object();
}

}  // namespace

AppState& app() {
  static AppState s;
  return s;
}

void reset_app_state() { app() = AppState{}; }

void take_working_values(const Json& cfg) {
  AppState& a = app();
  a.ROOMS = object_setting(cfg, "rooms");
  a.FRIENDLY_APP_NAMES = object_setting(cfg, "friendly_app_names");
  a.LAUNCH_COMMANDS = object_setting(cfg, "launch_commands");
  a.APP_DISPLAY_NAMES = object_setting(cfg, "app_display_names");
  // Names in essentials_removed are subtracted from base_allowlist: base ["a","b"] with removed
  // ["b"] keeps only "a". Non-string entries in either array are skipped.
  std::set<std::string> removed;
  if (cfg.contains("essentials_removed") && cfg["essentials_removed"].is_array())
    for (const auto& n : cfg["essentials_removed"])
      if (n.is_string()) removed.insert(n.get<std::string>());
  // Cleared first, so a missing or non-array base_allowlist leaves the set empty rather than
  // keeping the previous save's names.
  a.BASE_ALLOWLIST.clear();
  if (cfg.contains("base_allowlist") && cfg["base_allowlist"].is_array())
    for (const auto& n : cfg["base_allowlist"])
      if (n.is_string() && !removed.count(n.get<std::string>())) a.BASE_ALLOWLIST.insert(n.get<std::string>());
  a.TIME_REMAINING_WARNING_MINUTES = number_setting(cfg, "countdown_warning_minutes");
  a.BATTERY_LOW_PERCENT = number_setting(cfg, "battery_low_percent");
  a.CONFIRM_THRESHOLD_MINUTES = number_setting(cfg, "confirm_threshold_minutes");
  a.MAX_DURATION_MINUTES = number_setting(cfg, "max_duration_minutes");
  a.GREYSCALE_ICONS = flag_setting(cfg, "greyscale_icons");
  a.DAILY_CHECK_BUDGET = number_setting(cfg, "daily_check_budget");
  a.MAX_EXTRA_CHECKS = number_setting(cfg, "max_extra_checks");
}

}  // namespace hushden
