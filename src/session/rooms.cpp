/*
 * Works out which apps an intention admits and keeps the lists remembered for each intention.
 * room_apps_for tries four sources in turn: "everything", a single app, a remembered list, then
 * the matching rooms plus any named apps. get_tailored_suites joins the history's sessions,
 * grouped by wording, with the suite_allowlists map in the configuration.
 * delete_sessions_for_intention removes the sessions and the intention's configuration entries. It
 * then prunes found_emails through the reader stored by set_recorded_email_names, which lives in a
 * function-local static that reset_rooms_state replaces.
 */
#include "session/rooms.h"

#include <algorithm>

#include "base/log.h"
#include "settings/working.h"
#include "common/text.h"
#include "common/utf8.h"
#include "history/history.h"
#include "session/parsing.h"
#include "session/room_words.h"
#include "settings/appconfig.h"
#include "settings/wording.h"

namespace hushden {

namespace {

struct RoomsState {
  RecordedEmailNames recorded_email_names;
};
RoomsState& state() {
  static RoomsState s;
  return s;
}

// Answers null rather than throwing when the value is not an object or lacks the key, so callers
// can chain lookups and test once.
const Json* member(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool has_non_space(const std::string& text) { return !utf8::trim(text).empty(); }

// Removes the intention's entry from a configuration map; true when there was one.
bool erase_entry(const char* map_name, const std::string& key) {
  Json& cfg = config();
  if (!cfg.contains(map_name) || !cfg[map_name].is_object()) return false;
  return cfg[map_name].erase(key) > 0;
}

std::vector<int64_t> all_session_ids() {
  Database db = connect();
  Statement q = db.prepare("SELECT id FROM sessions");
  std::vector<int64_t> ids;
  while (q.step()) ids.push_back(q.int64(0));
  return ids;
}

// Forgets the found e-mails that no remaining session records; true when any went.
bool prune_found_emails() {
  Json& cfg = config();
  // Without a reader nothing can be known about which names stay recorded, so found_emails is left
  // whole; an empty map has nothing to prune.
  if (!state().recorded_email_names || !cfg.contains("found_emails") || !cfg["found_emails"].is_object() ||
      cfg["found_emails"].empty())
    return false;
  std::set<std::string> still_recorded;
  // Runs after the sessions are deleted, so the reader sees only the remaining ones; names are
  // lower-cased on both sides, so "Bob" in found_emails is kept when a session recorded "bob".
  for (const auto& name : state().recorded_email_names(all_session_ids())) still_recorded.insert(utf8::lower(name));
  Json kept = Json::object();
  for (auto& [name, address] : cfg["found_emails"].items())
    if (still_recorded.count(utf8::lower(name))) kept[name] = address;
  // Equal sizes mean nothing was dropped, so the configuration is not rewritten and the caller
  // need not save it.
  if (kept.size() == cfg["found_emails"].size()) return false;
  cfg["found_emails"] = kept;
  return true;
}

}  // namespace

void set_recorded_email_names(RecordedEmailNames reader) { state().recorded_email_names = std::move(reader); }
void reset_rooms_state() { state() = RoomsState{}; }

std::string suite_key(const std::string& intention) { return intention_key(intention); }

std::vector<std::string> matching_rooms(const std::string& intention) {
  return matching_rooms_in(app().ROOMS, intention);
}

std::vector<std::string> matching_rooms_in(const Json& rooms, const std::string& intention) {
  std::vector<std::string> ids;
  if (!rooms.is_object()) return ids;
  // The intention is decoded and lower-cased once; each trigger word is decoded and tested with
  // contains_whole against it.
  const std::u32string low = utf8::lower(utf8::decode(intention));
  for (auto& [id, room] : rooms.items()) {
    const Json* words = member(room, "trigger_words");
    if (!words) continue;
    for (const auto& word : texts_in(*words)) {
      if (utf8::contains_whole(low, utf8::decode(word))) {
        // The first matching word adds the room and the break skips its remaining words, so each
        // id appears at most once.
        ids.push_back(id);
        break;
      }
    }
  }
  return ids;
}

std::set<std::string> get_allowed_apps(const std::string& intention) {
  const std::vector<std::string> ids = matching_rooms(intention);
  if (ids.empty()) {
    log_info("No match \u2014 no extra apps allowed for this intention.");
    return {};
  }
  std::set<std::string> apps;
  // The id came from matching_rooms over the same ROOMS, so the inner lookup finds the room; a
  // room without an "apps" member adds nothing.
  for (const auto& id : ids)
    if (const Json* list = member(*member(app().ROOMS, id), "apps"))
      for (const auto& process : texts_in(*list)) apps.insert(utf8::lower(process));
  log_info("Matched rooms " + quoted_list(ids) + " \u2014 allowed apps: " +
           quoted_list(std::vector<std::string>(apps.begin(), apps.end())));
  return apps;
}

std::optional<std::set<std::string>> get_remembered_allowlist(const std::string& intention) {
  const Json* suites = member(config(), "suite_allowlists");
  const Json* list = suites ? member(*suites, suite_key(intention)) : nullptr;
  if (!list || !list->is_array()) return std::nullopt;
  std::set<std::string> names;
  for (const auto& name : texts_in(*list))
    if (has_non_space(name)) names.insert(utf8::lower(name));
  if (names.empty()) return std::nullopt;
  return names;
}

std::set<std::string> featured_from_stored(const std::vector<std::string>& names) {
  std::set<std::string> lowered;
  for (const auto& name : names) lowered.insert(utf8::lower(name));
  const std::set<std::string>& base = app().BASE_ALLOWLIST;
  // std::includes and std::set_difference need sorted ranges, which both sets are. With base
  // {explorer}, names {Chrome, explorer} give {chrome}; if the base also held "code", the names
  // would not hold all of it and {chrome, explorer} would come back unchanged.
  if (base.empty() || !std::includes(lowered.begin(), lowered.end(), base.begin(), base.end())) return lowered;
  std::set<std::string> featured;
  std::set_difference(lowered.begin(), lowered.end(), base.begin(), base.end(),
                      std::inserter(featured, featured.end()));
  return featured;
}

std::optional<std::set<std::string>> room_apps_for(const std::string& intention) {
  // 1. "everything": nothing is blocked.
  if (asks_for_everything(intention)) return std::nullopt;
  // 2. "only" an app, or nothing but an app's name: that app alone.
  std::optional<std::string> word = only_app_word(intention);
  if (!word) word = bare_app_name(intention);
  if (word) {
    const Json* list = member(app().FRIENDLY_APP_NAMES, *word);
    const std::vector<std::string> names = list ? texts_in(*list) : std::vector<std::string>();
    // A word with no entry, or an empty one, falls through to the remembered list and then the
    // rooms.
    if (!names.empty()) return std::set<std::string>(names.begin(), names.end());
  }
  // 3. A remembered list replaces the rooms.
  if (auto remembered = get_remembered_allowlist(intention))
    return featured_from_stored(std::vector<std::string>(remembered->begin(), remembered->end()));
  // 4. The rooms' apps and every app named.
  std::set<std::string> apps = get_allowed_apps(intention);
  for (const auto& process : named_apps_in(intention)) apps.insert(process);
  return apps;
}

std::vector<TailoredSuite> get_tailored_suites() {
  const Json* suites = member(config(), "suite_allowlists");
  std::vector<TailoredSuite> entries;
  std::set<std::string> keys_with_sessions;
  // Each group's first session supplies the shown intention and session id.
  for (const auto& group : sessions_by_wording()) {
    keys_with_sessions.insert(group.key);
    const WordingSession& newest = group.sessions.front();
    TailoredSuite entry;
    entry.intention = tidy_intention(newest.intention);
    entry.session_id = newest.id;
    const Json* edited = suites ? member(*suites, group.key) : nullptr;
    // An edited list in suite_allowlists wins over the list stored with the session.
    if (edited && edited->is_array()) {
      entry.apps = texts_in(*edited);
      entry.edited = true;
    } else if (newest.final_allowlist && !newest.final_allowlist->empty()) {
      // Parsed with exceptions turned off, so malformed stored text does not throw.
      const Json stored = Json::parse(*newest.final_allowlist, nullptr, false);
      const std::set<std::string> featured = featured_from_stored(texts_in(stored));
      entry.apps.assign(featured.begin(), featured.end());
    }
    entries.push_back(std::move(entry));
  }
  // Remembered lists whose key has no sessions left are still shown, with the key as their
  // intention and no session id.
  if (suites && suites->is_object()) {
    for (auto& [key, list] : suites->items()) {
      if (keys_with_sessions.count(key) || !list.is_array()) continue;
      entries.push_back(TailoredSuite{key, std::nullopt, texts_in(list), true});
    }
  }
  return entries;
}

void delete_sessions_for_intention(const std::string& intention) {
  const std::vector<int64_t> ids = session_ids_for_intention(intention);
  delete_sessions(ids);
  const std::string key = suite_key(intention);
  // Each call stands before `|| changed`, so every step runs even after an earlier one reported a
  // change; the configuration is saved once, and only when something changed.
  bool changed = erase_entry("suite_allowlists", key);
  changed = erase_entry("hidden_suite_files", key) || changed;
  changed = prune_found_emails() || changed;
  if (changed) save_config(config());
  log_info("Deleted " + std::to_string(ids.size()) + " session(s) for one intention via the rooms page");
}

}  // namespace hushden
