#include "settingswindow/forget.h"

#include <string>

#include "base/log.h"
#include "collection/panel.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "settingswindow/pages.h"

namespace hushden {

namespace {

bool holds_anything(const Json& value) {
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_boolean()) return value.get<bool>();
  return !value.is_null() && !value.empty();
}

// Removes a configuration key; true when it held anything.
bool remove_key(Json& cfg, const char* key) {
  auto it = cfg.find(key);
  if (it == cfg.end()) return false;
  const bool held = holds_anything(*it);
  cfg.erase(it);
  return held;
}

}  // namespace

long long forget_everything() {
  const long long count = delete_everything();
  // The collection offered in this session came from the history just deleted.
  reset_collection_state();
  Json& cfg = config();
  bool held = remove_key(cfg, "hidden_suite_files");
  held = remove_key(cfg, "found_emails") || held;
  if (held) save_config(cfg);
  // The pages built before hold copies of what was just deleted.
  history_changed();
  empty_the_logs();
  log_info("History deleted at the person's request: " + std::to_string(count) + " rows.");
  return count;
}

}  // namespace hushden
