/*
 * Builds the built-in configuration and lays config.json over it. load_config parses the file. It
 * merges keyed maps entry by entry over the built-in ones, appends list items without duplicates
 * and replaces every other value; on any failure it falls back to the built-ins and keeps a dated
 * copy of the bad file. clean_up_config then runs the registered after-load steps, strips app
 * names from hidden_suite_files and removes the rooms listed in rooms_removed. save_config runs
 * the before-write steps and writes through a temporary file that is swapped in. ObjectBuilder
 * assembles ordered JSON objects, walking a short list until it holds more than eight entries and
 * then using a hash index.
 */
#include "settings/appconfig.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "common/text.h"
#include "settings/jsontext.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Each built-in room triggers on its own id as its only word, with a primary app and an app list.
Json room(const std::string& primary, std::vector<std::string> apps, const std::string& id) {
  Json r;
  r["trigger_words"] = Json::array({id});
  r["primary"] = primary;
  r["apps"] = apps;
  return r;
}

Json make_default_rooms() {
  Json rooms = Json::object();
  auto add = [&](const std::string& id, const std::string& primary, std::vector<std::string> apps) {
    rooms[id] = room(primary, std::move(apps), id);
  };
  add("write", "winword.exe", {"winword.exe", "microsoft.notes.exe"});
  add("present", "powerpnt.exe", {"powerpnt.exe"});
  add("prepare a class", "powerpnt.exe", {"powerpnt.exe", "winword.exe", "outlook.exe", "acrord32.exe", "ms-teams.exe"});
  add("code", "code.exe", {"windowsterminal.exe", "claude.exe", "code.exe"});
  add("email", "outlook.exe", {"outlook.exe", "ms-teams.exe", "acrord32.exe", "rdrcef.exe"});
  add("message", "outlook.exe",
      {"outlook.exe", "ms-teams.exe", "acrord32.exe", "rdrcef.exe", "whatsapp.root.exe", "slack.exe", "discord.exe",
       "signal.exe"});
  add("work", "outlook.exe",
      {"chrome.exe", "msedge.exe", "msedgewebview2.exe", "outlook.exe", "ms-teams.exe", "acrord32.exe", "rdrcef.exe",
       "winword.exe", "excel.exe", "powerpnt.exe"});
  add("research", "chrome.exe",
      {"chrome.exe", "msedge.exe", "msedgewebview2.exe", "acrord32.exe", "rdrcef.exe", "microsoft.notes.exe"});
  add("meeting", "ms-teams.exe", {"ms-teams.exe", "outlook.exe", "zoom.exe", "slack.exe"});
  add("read", "acrord32.exe", {"acrord32.exe", "rdrcef.exe", "msedge.exe", "microsoft.notes.exe"});
  return rooms;
}

// Maps a word a person may type to one or more process names. For example, "edge" covers both
// msedge.exe and msedgewebview2.exe, and "files" and "explorer" share explorer.exe.
Json make_default_friendly_names() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"chrome", {"chrome.exe"}},
      {"edge", {"msedge.exe", "msedgewebview2.exe"}},
      {"firefox", {"firefox.exe"}},
      {"terminal", {"windowsterminal.exe", "powershell.exe", "pwsh.exe", "cmd.exe"}},
      {"files", {"explorer.exe"}},
      {"explorer", {"explorer.exe"}},
      {"whatsapp", {"whatsapp.root.exe", "whatsapp.exe"}},
      {"outlook", {"outlook.exe"}},
      {"teams", {"ms-teams.exe"}},
      {"notes", {"microsoft.notes.exe"}},
      {"stickynotes", {"microsoft.notes.exe"}},
      {"word", {"winword.exe"}},
      {"excel", {"excel.exe"}},
      {"powerpoint", {"powerpnt.exe"}},
      {"notepad", {"notepad.exe"}},
      {"acrobat", {"acrord32.exe", "rdrcef.exe", "acrobat.exe"}},
      {"claude", {"claude.exe"}},
      {"code", {"code.exe"}},
      {"vscode", {"code.exe"}},
      {"slack", {"slack.exe"}},
      {"discord", {"discord.exe"}},
      {"zoom", {"zoom.exe"}},
      {"spotify", {"spotify.exe"}},
      {"steam", {"steam.exe"}},
      {"signal", {"signal.exe"}},
      {"obsidian", {"obsidian.exe"}},
  };
  Json j = Json::object();
  for (auto& [word, names] : table) j[word] = names;
  return j;
}

// Builds an object from string pairs in table order; if a key were repeated, the later value would
// overwrite the earlier.
Json pairs(const std::vector<std::pair<std::string, std::string>>& table) {
  Json j = Json::object();
  for (auto& [k, v] : table) j[k] = v;
  return j;
}

// Process name to the command that starts it; some entries are protocol forms ending in a colon
// rather than program names.
Json make_default_launch_commands() {
  return pairs({{"chrome.exe", "chrome"},          {"msedge.exe", "msedge"},
                {"firefox.exe", "firefox"},        {"notepad.exe", "notepad"},
                {"code.exe", "code"},              {"winword.exe", "winword"},
                {"excel.exe", "excel"},            {"powerpnt.exe", "powerpnt"},
                {"outlook.exe", "outlook"},        {"powershell.exe", "powershell"},
                {"windowsterminal.exe", "wt"},     {"explorer.exe", "explorer.exe"},
                {"ms-teams.exe", "msteams:"},      {"microsoft.notes.exe", "stickynotes:"},
                {"claude.exe", "claude"},          {"slack.exe", "slack"},
                {"discord.exe", "discord"},        {"zoom.exe", "zoom"},
                {"spotify.exe", "spotify"},        {"steam.exe", "steam"},
                {"signal.exe", "signal"},          {"obsidian.exe", "obsidian"},
                {"magnify.exe", "magnify"},        {"narrator.exe", "narrator"},
                {"osk.exe", "osk"},                {"snippingtool.exe", "snippingtool"},
                {"whatsapp.root.exe", "whatsapp:"}, {"acrord32.exe", "acrobat"}});
}

// Process name to the name shown to people; a process missing here has no built-in display name.
Json make_default_display_names() {
  return pairs({{"chrome.exe", "Chrome"},
                {"msedge.exe", "Edge"},
                {"firefox.exe", "Firefox"},
                {"notepad.exe", "Notepad"},
                {"code.exe", "VS Code"},
                {"winword.exe", "Word"},
                {"excel.exe", "Excel"},
                {"powerpnt.exe", "PowerPoint"},
                {"outlook.exe", "Outlook"},
                {"powershell.exe", "PowerShell"},
                {"explorer.exe", "File Explorer"},
                {"windowsterminal.exe", "Terminal"},
                {"taskmgr.exe", "Task Manager"},
                {"magnify.exe", "Magnifier"},
                {"narrator.exe", "Narrator"},
                {"osk.exe", "On-screen keyboard"},
                {"snippingtool.exe", "Snipping Tool"},
                {"cmd.exe", "Command Prompt"},
                {"pwsh.exe", "PowerShell 7"},
                {"systemsettings.exe", "Settings"},
                {"calc.exe", "Calculator"},
                {"mmc.exe", "Management Console"},
                {"widgetboard.exe", "Widgets"},
                {"ms-teams.exe", "Teams"},
                {"whatsapp.root.exe", "WhatsApp"},
                {"microsoft.notes.exe", "Sticky Notes"},
                {"acrord32.exe", "Acrobat"},
                {"claude.exe", "Claude"},
                {"slack.exe", "Slack"},
                {"discord.exe", "Discord"},
                {"zoom.exe", "Zoom"},
                {"spotify.exe", "Spotify"},
                {"steam.exe", "Steam"},
                {"signal.exe", "Signal"},
                {"obsidian.exe", "Obsidian"}});
}

// A null marks a setting not yet chosen, such as the three passwords; is_set treats it as unset,
// just like false or an empty value.
Json make_default_config() {
  Json c = Json::object();
  c["confirm_threshold_minutes"] = 300;
  c["max_duration_minutes"] = 600;
  c["daily_check_budget"] = 3;
  c["max_extra_checks"] = 2;
  c["battery_low_percent"] = 20;
  c["countdown_always_visible"] = true;
  c["open_with_itinerary"] = false;
  c["countdown_warning_minutes"] = 5;
  c["greyscale_icons"] = true;
  c["intro_hint_seen"] = false;
  c["start_at_login"] = "opening_screen";
  c["start_at_login_set_up"] = false;
  c["start_at_login_method"] = nullptr;
  c["desktop_shortcut_offered"] = false;
  c["tray_hint_seen"] = false;
  Json qm = Json::object();
  qm["end_session_enabled"] = true;
  qm["finished_new_task_enabled"] = true;
  qm["quick_check_enabled"] = true;
  qm["allow_app_enabled"] = true;
  c["quick_menu"] = qm;
  c["settings_password_hash"] = nullptr;
  c["quick_check_password"] = nullptr;
  c["unlock_password"] = nullptr;
  c["one_password"] = true;
  c["door_can_be_unlocked"] = false;
  c["check_for_updates"] = true;
  c["update_checked_on"] = nullptr;
  c["update_told_about"] = nullptr;
  c["update_host"] = "hushden.app";
  c["fold_webpages"] = false;
  // The large tables are copied from the cached DEFAULT_ functions, so editing the live config
  // never touches the shared defaults.
  c["rooms"] = DEFAULT_ROOMS();
  c["quick_menu_essentials"] = Json::array({"microsoft.notes.exe", "windowsterminal.exe", "notepad.exe"});
  c["rooms_removed"] = Json::array();
  c["demoted_room_words"] = Json::object();
  c["suite_allowlists"] = Json::object();
  c["hidden_suite_files"] = Json::object();
  c["essentials_removed"] = Json::array();
  c["base_allowlist"] = DEFAULT_BASE_ALLOWLIST();
  c["friendly_app_names"] = DEFAULT_FRIENDLY_APP_NAMES();
  c["launch_commands"] = DEFAULT_LAUNCH_COMMANDS();
  c["app_display_names"] = DEFAULT_APP_DISPLAY_NAMES();
  return c;
}

// Keys whose object in the file is laid over the built-in object entry by entry instead of
// replacing it, so built-in entries the file lacks remain.
const std::set<std::string> DICT_MERGE_KEYS = {"rooms", "quick_menu", "launch_commands", "app_display_names",
                                               "friendly_app_names"};
// Keys whose list in the file is appended to the built-in list, with duplicates removed.
const std::set<std::string> LIST_MERGE_KEYS = {"base_allowlist"};
// Skipped on load, so a file's values under these keys never reach the config.
const std::set<std::string> OBSOLETE_KEYS = {"block_mode", "denylist"};

// Named hooks registered by other units. after_load steps run in clean_up_config and before_write
// steps in save_config, each list in registration order.
struct Steps {
  std::vector<std::pair<std::string, std::function<void(Json&)>>> after_load, before_write;
};
Steps& steps() {
  static Steps s;
  return s;
}

using Entries = Json::object_t::Container;

// Appends an entry the caller knows to be new, without looking for its key.
void append_entry(Json& object, const std::string& key, Json value) {
  // Reaches past the ordered map's lookup to its underlying container, so no key search is made; a
  // duplicate key would simply be stored twice.
  static_cast<Entries&>(object.get_ref<Json::object_t&>()).emplace_back(key, std::move(value));
}

// config.json's text as JSON, refusing what the parser would take in silence.
Json parse_config_text(const std::string& text) {
  // Named apart from other faults: a file cut short by a NUL byte is a known way
  // for a file to be damaged.
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    throw std::runtime_error("config.json holds a NUL byte at offset " + std::to_string(nul));
  // Nesting is limited to CONFIG_MAX_DEPTH, and "config.json" labels any error the reader raises.
  return read_json_text(text, CONFIG_MAX_DEPTH, "config.json");
}

// The built-in value of `key` with the file's entries laid over it, one by one.
Json merged_entries(const Json& builtin, const Json& file_entries,
                    const std::function<Json(const std::string&, const Json&)>& convert) {
  // Uses ObjectBuilder so each of the file's keys is found through an index rather than a walk. A
  // key present in both keeps its built-in position and takes the converted file value, and a new
  // key goes to the end.
  ObjectBuilder merged(builtin.is_object() ? builtin : Json::object());
  for (auto& [k, v] : file_entries.items()) merged.set(k, convert(k, v));
  return merged.take();
}

// The built-in list followed by the file's, duplicates removed keeping the first.
Json merged_list(const Json& builtin, const Json& file_list) {
  // For example, built-in [a, b] and file [b, c] give [a, b, c]; a source that is not an array
  // adds nothing.
  Json list = Json::array();
  std::unordered_set<Json> seen;
  for (const Json* source : {&builtin, &file_list})
    if (source->is_array())
      for (const auto& item : *source)
        if (seen.insert(item).second) list.push_back(item);
  return list;
}

// Only the extension is case-insensitive: OR-ing 0x20 folds ASCII upper case to lower, so
// "App.EXE" counts, while a string under four characters never does.
bool ends_with_exe(const std::string& s) {
  if (s.size() < 4) return false;
  const char* end = s.data() + s.size() - 4;
  return end[0] == '.' && (end[1] | 0x20) == 'e' && (end[2] | 0x20) == 'x' && (end[3] | 0x20) == 'e';
}

}  // namespace

// Each default is built once, on first use, and shared as a const reference.
const Json& DEFAULT_ROOMS() {
  static const Json j = make_default_rooms();
  return j;
}
const Json& DEFAULT_BASE_ALLOWLIST() {
  static const Json j = Json::array({"systemsettings.exe", "taskmgr.exe", "mmc.exe", "code.exe", "powershell.exe",
                                     "pwsh.exe", "cmd.exe", "windowsterminal.exe", "openconsole.exe", "conhost.exe",
                                     "notepad.exe", "calc.exe", "microsoft.notes.exe", "magnify.exe", "narrator.exe",
                                     "osk.exe", "snippingtool.exe"});
  return j;
}
const Json& DEFAULT_FRIENDLY_APP_NAMES() {
  static const Json j = make_default_friendly_names();
  return j;
}
const Json& DEFAULT_LAUNCH_COMMANDS() {
  static const Json j = make_default_launch_commands();
  return j;
}
const Json& DEFAULT_APP_DISPLAY_NAMES() {
  static const Json j = make_default_display_names();
  return j;
}
const Json& DEFAULT_CONFIG() {
  static const Json j = make_default_config();
  return j;
}

// The live, mutable config; it starts as a copy of the defaults until something assigns to it.
Json& config() {
  static Json c = DEFAULT_CONFIG();
  return c;
}

std::string CONFIG_PATH() { return paths().CONFIG_PATH; }

// Steps are appended; registering a name twice adds a second step instead of replacing the first.
void add_config_load_step(const std::string& name, std::function<void(Json&)> step) {
  steps().after_load.emplace_back(name, std::move(step));
}
void add_config_write_step(const std::string& name, std::function<void(Json&)> step) {
  steps().before_write.emplace_back(name, std::move(step));
}
void clear_config_steps() { steps() = Steps{}; }

// Turns the old room form, a bare list of apps, into an object triggered by its own id. An object
// without a set primary borrows the built-in room's primary when that id has one; any other value
// is returned unchanged.
Json migrate_room(const std::string& room_id, const Json& value) {
  if (value.is_array()) {
    Json r = Json::object();
    r["trigger_words"] = Json::array({room_id});
    r["apps"] = value;
    return r;
  }
  if (!value.is_object()) return value;
  Json r = value;
  // An empty string, 0 or false counts as missing here, as is_set decides.
  bool missing = !r.contains("primary") || !is_set(r["primary"]);
  const Json& builtin = DEFAULT_ROOMS();
  if (missing && builtin.contains(room_id) && is_set(builtin[room_id].value("primary", Json())))
    r["primary"] = builtin[room_id]["primary"];
  return r;
}

// Copies, not moves, the bad file with its times kept. The local date and time to the second go
// into the suffix, so each failed load keeps its own copy unless two fail within the same second.
void keep_unreadable_config() {
  LocalTime t = local_fields(local_now_us());
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".unreadable-%04d-%02d-%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string target = CONFIG_PATH() + suffix;
  std::string error;
  if (copy_file_with_times(CONFIG_PATH(), target, &error))
    log_info("Kept the unreadable config.json as " + file_name_of(target));
  else
    log_info("Could not keep a copy of the unreadable config.json: " + error);
}

Json load_config() {
  Json merged = DEFAULT_CONFIG();
  // A missing file is not a failure: the built-ins are returned and no copy is kept.
  if (!file_exists(CONFIG_PATH())) return merged;
  try {
    std::string error;
    auto text = read_file(CONFIG_PATH(), &error);
    if (!text) throw std::runtime_error("cannot read config.json: " + error);
    Json data = parse_config_text(*text);
    if (!data.is_object()) throw std::runtime_error("config.json's top level must be an object");
    // A file written before one_password existed, with both passwords set, keeps them separate;
    // with only one password or none set, the built-in true stands.
    const bool two_passwords = !data.contains("one_password") &&
                               is_set(data.value("settings_password_hash", Json())) &&
                               is_set(data.value("quick_check_password", Json()));
    // Room maps pass each entry through migrate_room, while the other dictionaries are laid over
    // as they are.
    const auto as_is = [](const std::string&, const Json& v) { return v; };
    // The file's values are moved, not copied: the remembered maps may be large.
    for (auto& [key, value] : data.items()) {
      if (OBSOLETE_KEYS.count(key)) continue;
      // intention_apps is merged into rooms. If both keys appear, the one later in the file is
      // laid over the result of the earlier.
      if ((key == "intention_apps" || key == "rooms") && value.is_object()) {
        merged["rooms"] = merged_entries(merged["rooms"], value, migrate_room);
      } else if (DICT_MERGE_KEYS.count(key) && value.is_object()) {
        merged[key] = merged_entries(merged[key], value, as_is);
      } else if (LIST_MERGE_KEYS.count(key) && value.is_array()) {
        merged[key] = merged_list(merged[key], value);
      } else {
        // Any other key, or a merge key whose value has the wrong type, replaces the built-in
        // value whole; keys the built-ins lack are kept as well.
        merged[key] = std::move(value);
      }
    }
    if (two_passwords) {
      merged["one_password"] = false;
      log_info("Two passwords were already set, so they stay separate.");
    }
    return merged;
  } catch (const std::exception& e) {
    // Any failure, whether reading, parsing or a top level that is not an object, discards the
    // whole file in favour of the built-ins rather than keeping the part that was read.
    log_info(std::string("config.json failed to load (") + e.what() + ") — using built-in defaults");
    keep_unreadable_config();
    return DEFAULT_CONFIG();
  }
}

namespace {

bool is_process_name(const Json& item) {
  return item.is_string() && ends_with_exe(item.get_ref<const std::string&>());
}

// What drop_process_names changes in one entry: an app name in its list, or a list
// left empty.
bool drops_something(const Json& list) {
  // For example, {"x": []} or {"x": ["a.exe"]} would change, while {"x": "text"} would not,
  // because values that are not arrays are kept as they are.
  return list.is_array() && (list.empty() || std::any_of(list.begin(), list.end(), is_process_name));
}

// drop_process_names on the map in place; the map is left alone when nothing in it
// changes, which is the case at every start but the first after an upgrade.
void drop_process_names_in_place(Json& hidden) {
  // A value that is not an object is replaced by an empty object.
  if (!hidden.is_object()) {
    hidden = Json::object();
    return;
  }
  // When nothing would be dropped, no copy is made.
  if (std::none_of(hidden.begin(), hidden.end(), drops_something)) return;
  std::vector<std::string> dropped;
  Json cleaned = Json::object();
  cleaned.get_ref<Json::object_t&>().reserve(hidden.size());
  for (auto& [key, list] : hidden.items()) {
    if (list.is_array()) {
      auto& items = list.get_ref<Json::array_t&>();
      // stable_partition keeps the remaining items in their order and moves app names past the
      // cut, where they are logged and then erased.
      const auto cut = std::stable_partition(items.begin(), items.end(), [](const Json& i) { return !is_process_name(i); });
      for (auto i = cut; i != items.end(); ++i) dropped.push_back(i->get<std::string>());
      items.erase(cut, items.end());
      // An entry whose list ends up empty, including one that was empty from the start, is left
      // out.
      if (items.empty()) continue;
    }
    append_entry(cleaned, key, std::move(list));
  }
  hidden = std::move(cleaned);
  if (!dropped.empty()) {
    // Sorted so that the log line lists the names in a fixed order.
    std::sort(dropped.begin(), dropped.end());
    log_info("Dropped " + std::to_string(dropped.size()) + " app name(s) from hidden_suite_files: " +
             quoted_list(dropped));
  }
}

}  // namespace

// A copying form of the in-place cleanup, for callers holding a const map.
Json drop_process_names(const Json& hidden) {
  Json cleaned = hidden;
  drop_process_names_in_place(cleaned);
  return cleaned;
}

void clean_up_config(Json& cfg) {
  // After-load steps run before the built-in cleanups below, so they see hidden_suite_files and
  // rooms as loaded.
  for (auto& [name, step] : steps().after_load) step(cfg);
  drop_process_names_in_place(cfg["hidden_suite_files"]);
  // The removed ids filter rooms while keeping the order of the rest; ids that are not strings are
  // ignored, and rooms_removed itself stays in the config.
  if (cfg.contains("rooms_removed") && cfg["rooms_removed"].is_array() && cfg["rooms"].is_object()) {
    std::set<std::string> removed;
    for (const auto& id : cfg["rooms_removed"])
      if (id.is_string()) removed.insert(id.get<std::string>());
    Json kept = Json::object();
    for (auto& [id, room] : cfg["rooms"].items())
      if (!removed.count(id)) append_entry(kept, id, room);
    cfg["rooms"] = std::move(kept);
  }
}

// Truthiness: null, false, zero and an empty string, array or object are unset; everything else is
// set.
bool is_set(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  if (v.is_array() || v.is_object()) return !v.empty();
  return true;
}

// Converts any JSON number to an int when it fits. For example, 3.9 gives 3 and -2.5 gives -2,
// while 1e10 or 2147483648 give nullopt, as does anything that is not a number.
std::optional<int> whole_number(const Json& v) {
  constexpr auto lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) {
    const auto n = v.get<uint64_t>();
    return n <= static_cast<uint64_t>(highest) ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    return n >= lowest && n <= highest ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
  }
  if (v.is_number_float()) {
    // Compared before the cut, so that values just outside the range are refused too.
    const double d = std::trunc(v.get<double>());
    return d >= lowest && d <= highest ? std::optional<int>(static_cast<int>(d)) : std::nullopt;
  }
  return std::nullopt;
}

namespace {
// Objects up to this size are walked rather than indexed.
constexpr size_t WALKED_ENTRIES = 8;
}  // namespace

// Takes the start object's entries in order, moving values out of the by-value argument; the index
// is built only above WALKED_ENTRIES.
ObjectBuilder::ObjectBuilder(Json start) {
  if (!start.is_object()) return;
  entries_.reserve(start.size());
  for (auto& [k, v] : start.items()) entries_.emplace_back(k, std::move(v));
  if (entries_.size() > WALKED_ENTRIES) rebuild_index();
}

// Linear probing from the key's hash masked to the power-of-two table size. A slot holds the entry
// index plus one, so 0 means empty.
void ObjectBuilder::place(size_t entry) {
  const size_t mask = slots_.size() - 1;
  size_t s = std::hash<std::string_view>{}(entries_[entry].first) & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = static_cast<uint32_t>(entry + 1);
}

void ObjectBuilder::rebuild_index() {
  // At most a quarter full after rebuilding, at most half full before the next.
  slots_.assign(std::bit_ceil(4 * entries_.size()), 0);
  for (size_t i = 0; i < entries_.size(); ++i) place(i);
}

// Up to eight entries the list is walked. Above that, the probe stops at an empty slot, which
// always exists because the table is never more than half full.
Json* ObjectBuilder::find(std::string_view key) {
  if (slots_.empty()) {
    for (auto& [k, v] : entries_)
      if (k == key) return &v;
    return nullptr;
  }
  const size_t mask = slots_.size() - 1;
  for (size_t s = std::hash<std::string_view>{}(key) & mask; slots_[s] != 0; s = (s + 1) & mask)
    if (entries_[slots_[s] - 1].first == key) return &entries_[slots_[s] - 1].second;
  return nullptr;
}

// While unindexed, a found key's value is replaced in place; otherwise the entry is appended, and
// the ninth entry builds the first index.
void ObjectBuilder::set(std::string key, Json value) {
  if (slots_.empty()) {
    if (Json* existing = find(key)) {
      *existing = std::move(value);
      return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    if (entries_.size() > WALKED_ENTRIES) rebuild_index();
    return;
  }
  // The key is hashed once: the slot where the search ends is where a new key goes.
  const size_t mask = slots_.size() - 1;
  size_t s = std::hash<std::string_view>{}(key) & mask;
  for (; slots_[s] != 0; s = (s + 1) & mask) {
    auto& [k, v] = entries_[slots_[s] - 1];
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
  // For example, with 64 slots the 33rd entry passes half full and rebuilds to bit_ceil(132) = 256
  // slots; otherwise the new entry takes the empty slot where the search stopped.
  if (2 * entries_.size() > slots_.size()) rebuild_index();
  else slots_[s] = static_cast<uint32_t>(entries_.size());
}

// Only ever grows the index. For example, reserve(20) on an empty builder gives bit_ceil(40) = 64
// slots, while an n of at most eight, or one that already fits, leaves the slots alone.
void ObjectBuilder::reserve(size_t n) {
  entries_.reserve(n);
  // Room for n entries in the index too, so that it is not rebuilt as they come.
  if (n > WALKED_ENTRIES && 2 * n > slots_.size()) {
    slots_.assign(std::bit_ceil(2 * n), 0);
    for (size_t i = 0; i < entries_.size(); ++i) place(i);
  }
}

// Moves the entries into a fresh object in insertion order without any key lookups, and leaves the
// builder empty.
Json ObjectBuilder::take() {
  Json object = Json::object();
  auto& entries = static_cast<Entries&>(object.get_ref<Json::object_t&>());
  entries.reserve(entries_.size());
  for (auto& [k, v] : entries_) entries.emplace_back(std::move(k), std::move(v));
  entries_.clear();
  slots_.clear();
  return object;
}

std::string config_text(const Json& cfg) {
  // Indents by two spaces and escapes non-ASCII; invalid UTF-8 is replaced instead of throwing.
  return cfg.dump(2, ' ', true, nlohmann::detail::error_handler_t::replace);
}

void save_config(Json& cfg) {
  // Before-write steps may change cfg itself, which is why it is taken by non-const reference.
  for (auto& [name, step] : steps().before_write) step(cfg);
  const std::string tmp = CONFIG_PATH() + ".tmp";
  std::string error;
  try {
    std::string text = config_text(cfg);
    // The text is written in full to the temporary file and then swapped in, so a failed write
    // leaves the old config.json in place; failures are only logged and never thrown to the
    // caller.
    if (!write_file_durably(tmp, text, &error) || !replace_file_atomically(tmp, CONFIG_PATH(), &error)) {
      log_info("Could not save config.json: " + error);
    }
  } catch (const std::exception& e) {
    log_info(std::string("Could not save config.json: ") + e.what());
  }
}

}  // namespace hushden
