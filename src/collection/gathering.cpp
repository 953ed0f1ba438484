// Gathering the collection, looking e-mails up, opening what is chosen, and the
// collection's state.
#include <algorithm>
#include <exception>

#include "base/worker.h"
#include "base/log.h"
#include "base/paths.h"
#include "catalogue/apps.h"
#include "collection/panel.h"
#include "collection/panel_state.h"
#include "collection/retrieval.h"
#include "common/text.h"
#include "common/utf8.h"
#include "history/history.h"
#include "catalogue/appsets.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/wording.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "winlayer/winlayer.h"

namespace hushden {

CollectionState& collection_state() {
  // A single shared instance, built on first use; reset_collection_state assigns new contents to
  // it rather than replacing the object, so references to it stay valid.
  static CollectionState s;
  return s;
}

namespace {

constexpr const char* OUTLOOK = "outlook.exe";

bool session_still_runs(std::optional<int64_t> session_id) {
  const SessionState& s = session();
  // A recorded session is current only while a session is active and its id equals the recorded
  // one; an absent recorded id never matches.
  return s.active() && session_id && s.current_session_id == session_id;
}

// The texts of a configuration list, when it is one.
std::vector<std::string> texts_of(const Json* list) {
  // A null or non-array value gives an empty list, and entries that are not strings are skipped.
  std::vector<std::string> out;
  if (!list || !list->is_array()) return out;
  for (const Json& v : *list)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

const Json* hidden_list(const std::string& intention) {
  const Json& cfg = config();
  // hidden_suite_files maps each intention's key, as intention_key builds it, to the names
  // dismissed for that intention; a missing or non-object map gives null.
  auto all = cfg.find("hidden_suite_files");
  if (all == cfg.end() || !all->is_object()) return nullptr;
  auto mine = all->find(intention_key(intention));
  return mine == all->end() ? nullptr : &*mine;
}

std::optional<std::string> running_intention() {
  const SessionState& s = session();
  // Outside an active session this is absent, even if an intention is still stored.
  return s.active() ? s.current_session_intention : std::nullopt;
}

}  // namespace

// ---- gathering ----------------------------------------------------------------------------

CollectionInputs collection_inputs(const std::string& intention, const std::set<std::string>& allowed) {
  CollectionInputs in{intention, allowed, paths().DB_PATH, {}, {}};
  // Dismissed names and found-email subjects are lowered here because the filters in
  // collection_for_room look them up by lower-cased names.
  for (const std::string& name : texts_of(hidden_list(intention))) in.dismissed.insert(utf8::lower(name));
  const Json& cfg = config();
  auto found = cfg.find("found_emails");
  if (found != cfg.end() && found->is_object())
    for (auto& [subject, address] : found->items())
      if (address.is_string()) in.found_emails.try_emplace(utf8::lower(subject), address.get<std::string>());
  return in;
}

GatheredCollection collection_for_room(const CollectionInputs& in, std::optional<size_t> limit) {
  try {
    std::vector<int64_t> ids = session_ids_for_intention(in.intention);
    auto keep = [&](std::vector<FoundItem> items) {
      // Items are dropped when their lower-cased process is not in `allowed`, so `allowed` must
      // hold lower-case names, or when their name was dismissed.
      std::erase_if(items, [&](const FoundItem& f) {
        return !in.allowed.count(utf8::lower(f.process)) || in.dismissed.count(utf8::lower(f.name));
      });
      return items;
    };
    std::vector<FoundItem> documents = keep(recorded_documents(in.database, ids));
    std::vector<FoundItem> pages = keep(recorded_pages(in.database, ids));
    std::vector<FoundItem> emails;
    // Recorded e-mails are taken only while an outlook.exe process runs; otherwise the collection
    // holds none.
    if (!pids_for_process(OUTLOOK).empty()) emails = keep(recorded_emails(in.database, ids));

    auto names_of = [](const std::vector<FoundItem>& items) {
      std::vector<std::string> names;
      for (const FoundItem& f : items) names.push_back(f.name);
      return names;
    };
    Locations places = locate(names_of(documents));
    Locations page_places = locate_pages(names_of(pages));
    places.insert(page_places.begin(), page_places.end());
    GatheredCollection out;
    for (const FoundItem& e : emails) {
      // An e-mail whose subject was found before, compared without case, gets its saved address at
      // once. The rest are listed for look_up_emails_later and, having no place, are skipped below
      // for now.
      auto known = in.found_emails.find(utf8::lower(e.name));
      if (known != in.found_emails.end())
        places[e.name] = known->second;
      else
        out.emails_to_look_up.push_back({e.name, e.process});
    }

    // Documents, then pages, then e-mails at equal seconds.
    std::vector<FoundItem> all = documents;
    all.insert(all.end(), pages.begin(), pages.end());
    all.insert(all.end(), emails.begin(), emails.end());
    // Newest first. The sort is stable, so the order of concatenation decides ties.
    std::stable_sort(all.begin(), all.end(), [](const FoundItem& a, const FoundItem& b) { return a.seconds > b.seconds; });
    // The same thing met twice is one item: a PDF read in the browser is both a
    // document and a page of that name. Items are known by their names, so two of
    // one name are one as well, whatever their addresses.
    std::set<std::string> names_met, targets_met;
    for (const FoundItem& f : all) {
      // The limit counts items kept, not items looked at, so skipped ones do not use it up.
      if (limit && out.items.size() >= *limit) break;
      auto place = places.find(f.name);
      if (place == places.end()) continue;
      std::string why;
      if (!offerable_address(place->second, &why)) {
        log_info("Left something out of this room's collection: " + why);
        continue;
      }
      // Two items are also one when they open the same target, compared in lower case; when
      // opening_address gives nothing, the raw address stands for the target.
      const std::string target = utf8::lower(opening_address(place->second).value_or(place->second));
      // The name is recorded before the target is checked, so a new name with a repeated target
      // still marks the name as met.
      if (!names_met.insert(utf8::lower(f.name)).second || !targets_met.insert(target).second) continue;
      out.items.push_back({f.name, f.process, place->second});
    }
    return out;
  } catch (...) {
    // Any failure ends in an empty collection with the reason logged, so the worker always gets a
    // value back.
    log_info("Could not gather this room's collection: " + describe_failure(std::current_exception()));
    return {};
  }
}

void empty_the_collection() {
  // Clears what the panel shows and what is ticked. emails_to_look_up and email_lookup_session
  // stay, and a running lookup still adds its results only while its session runs.
  CollectionState& c = collection_state();
  hide_retrieval_panel();
  c.retrieval_collection.clear();
  c.retrieval_chosen.clear();
  c.retrieval_apps_chosen.clear();
  c.retrieval_apps_offered.clear();
  c.ticks_set = false;
  c.apps_dismissed.clear();
  ++c.gathering;  // a gathering still running is for another session now
}

void start_gathering_the_collection(const std::string& intention) {
  CollectionState& c = collection_state();
  // Each start moves the counter on. The callback compares its own copy against the current value,
  // so only the latest gathering is applied; empty_the_collection and reset_collection_state void
  // older ones the same way.
  const uint64_t gathering = ++c.gathering;
  const std::optional<int64_t> session_id = session().current_session_id;
  ask_outlook_again_if_it_was_away();
  // The session's allowlist is read now, on this thread, before the worker starts.
  CollectionInputs inputs = collection_inputs(intention, session().current_session_allowlist);
  log_info("Curating this room's collection...");
  start_worker(
      "Gathering this room's collection", [inputs = std::move(inputs)] { return collection_for_room(inputs); },
      std::function<void(std::optional<GatheredCollection>)>(
          [gathering, session_id](std::optional<GatheredCollection> found) {
            CollectionState& c = collection_state();
            // Nothing is applied without a result, for a gathering that is no longer the latest,
            // or once the session has ended or changed.
            if (!found || gathering != c.gathering || !session_still_runs(session_id)) return;
            c.retrieval_collection = std::move(found->items);
            c.emails_to_look_up = std::move(found->emails_to_look_up);
            // Tying the lookup to this session lets its callback drop results after the session
            // ends.
            c.email_lookup_session = session_id;
            std::vector<std::string> processes;
            for (const CollectionItem& item : c.retrieval_collection) processes.push_back(item.process);
            std::sort(processes.begin(), processes.end());
            // The lookup starts only after the collection is stored, so late e-mails are checked
            // against it. The processes are sorted only for the log line.
            look_up_emails_later();
            log_info("This room's collection: " + std::to_string(c.retrieval_collection.size()) + " item(s), " +
                     quoted_list(processes));
            // false marks a session's start: the panel shows ticks and the open button. It shows
            // nothing when there are no items and no offered apps.
            show_retrieval_panel(false);
          }));
}

void look_up_emails_later() {
  CollectionState& c = collection_state();
  // email_lookup_busy allows one lookup at a time; a call made while one runs returns at once.
  if (c.email_lookup_busy || c.emails_to_look_up.empty()) return;
  std::vector<std::string> subjects;
  std::map<std::string, std::string> process_of;
  for (const auto& [subject, process] : c.emails_to_look_up) {
    subjects.push_back(subject);
    // try_emplace keeps the first process of a subject listed twice.
    process_of.try_emplace(subject, process);
  }
  // Captured now, so that results belong to the session that asked, not to whichever session is
  // current when they arrive.
  const std::optional<int64_t> asked_for = c.email_lookup_session;
  c.email_lookup_busy = true;
  bool started = start_worker(
      "Looking the room's emails up",
      [subjects] {
        try {
          return locate_emails(subjects);
        } catch (...) {
          log_info("Could not look the room's emails up: " + describe_failure(std::current_exception()));
          return Locations{};
        }
      },
      std::function<void(std::optional<Locations>)>([process_of, asked_for](std::optional<Locations> found) {
        CollectionState& c = collection_state();
        // Cleared before any early return, so that a later call can start another lookup.
        c.email_lookup_busy = false;
        Locations emails = found.value_or(Locations{});
        log_info("Outlook found " + std::to_string(emails.size()) + " of this room's emails");
        // Found addresses are saved even when the session has since ended, so that
        // collection_inputs can place them next time without a lookup.
        if (!emails.empty()) {
          Json& cfg = config();
          if (!cfg.contains("found_emails") || !cfg["found_emails"].is_object()) cfg["found_emails"] = Json::object();
          for (const auto& [subject, address] : emails) cfg["found_emails"][subject] = address;
          save_config(cfg);
        }
        if (!session_still_runs(asked_for)) return;
        std::vector<CollectionItem> added;
        for (const auto& [subject, address] : emails) {
          // A result is added only when no item has the same subject (compared without case) or
          // the same address, and only for a subject this lookup asked about.
          bool known = std::any_of(c.retrieval_collection.begin(), c.retrieval_collection.end(),
                                   [&](const CollectionItem& i) {
                                     return utf8::lower(i.name) == utf8::lower(subject) || i.address == address;
                                   });
          auto process = process_of.find(subject);
          if (known || process == process_of.end()) continue;
          c.retrieval_collection.push_back({subject, process->second, address});
          added.push_back(c.retrieval_collection.back());
        }
        // offer_late_emails ticks them and, when the panel is open, adds their rows.
        if (!added.empty()) offer_late_emails(added);
      }));
  // When the worker does not start, no callback will clear the flag, so it is cleared here;
  // otherwise no later lookup could run.
  if (!started) c.email_lookup_busy = false;
}

const std::vector<CollectionItem>& retrieval_collection() { return collection_state().retrieval_collection; }

// ---- what the room offers, and dismissals ---------------------------------------------------

std::vector<std::string> dismissed_from_collection() {
  auto intention = running_intention();
  return intention ? texts_of(hidden_list(*intention)) : std::vector<std::string>{};
}

std::set<std::string> apps_the_room_offers() {
  const SessionState& s = session();
  if (!s.active()) return {};
  // Lists the room's apps plus its featured apps. It leaves out those dismissed for this
  // intention, those in NOT_AN_APP other than FILE_BROWSER_PROCESS, denied ones, and any without a
  // launchable path.
  std::set<std::string> apps = s.current_session_room_apps;
  apps.insert(s.current_session_featured_apps.begin(), s.current_session_featured_apps.end());
  std::set<std::string> dismissed;
  // Dismissed names are lowered, while the app names are compared as they stand.
  for (const std::string& name : dismissed_from_collection()) dismissed.insert(utf8::lower(name));
  AppPaths launchable = launchable_apps();
  std::set<std::string> out;
  for (const std::string& name : apps) {
    bool never_an_app = NOT_AN_APP().count(name) && name != FILE_BROWSER_PROCESS;
    if (dismissed.count(name) || never_an_app || s.current_session_denylist.count(name) || !launchable.count(name))
      continue;
    out.insert(name);
  }
  return out;
}

void hide_from_collection(const std::string& name) {
  auto intention = running_intention();
  CollectionState& c = collection_state();
  // Outside a session only the in-memory collection changes. Inside one, the name joins the
  // intention's saved list, which is kept sorted without duplicates.
  if (intention) {
    Json& cfg = config();
    if (!cfg.contains("hidden_suite_files") || !cfg["hidden_suite_files"].is_object())
      cfg["hidden_suite_files"] = Json::object();
    const std::string key = intention_key(*intention);
    std::vector<std::string> names = texts_of(hidden_list(*intention));
    names.push_back(name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Json list = Json::array();
    for (const std::string& n : names) list.push_back(n);
    cfg["hidden_suite_files"][key] = std::move(list);
    save_config(cfg);
  }
  // Matching is by exact name here, while gathering compares dismissed names in lower case.
  std::erase_if(c.retrieval_collection, [&](const CollectionItem& i) { return i.name == name; });
  c.retrieval_chosen.erase(name);
  c.retrieval_apps_chosen.erase(name);
  log_info("Dropped something from this room's collection");
}

// ---- opening -----------------------------------------------------------------------------------

std::string kind_of_address(const std::string& address) {
  if (address.starts_with(EMAIL_ADDRESS_PREFIX)) return "an email";
  size_t scheme = address.find("://");
  bool has_scheme = scheme != std::string::npos && scheme < 12;
  // Schemes are read without regard to case, as the opening reads them.
  const std::string scheme_part = utf8::lower(address.substr(0, std::min<size_t>(address.size(), 12)));
  if (has_scheme && scheme_part.starts_with("http")) return "a web page";
  // Without "://", an "ms-" prefix still makes a cloud document, as in "ms-word:ofe|u|...".
  if (has_scheme || scheme_part.starts_with("ms-")) return "a cloud document";
  // The file name follows the last '\' or '/'; "C:\a\b.PDF" gives "a pdf file", and a name without
  // a dot gives "a plain file".
  std::string file = address.substr(address.find_last_of("\\/") == std::string::npos ? 0 : address.find_last_of("\\/") + 1);
  size_t dot = file.rfind('.');
  std::string ext = dot == std::string::npos ? "" : utf8::lower(file.substr(dot + 1));
  return "a " + (ext.empty() ? std::string("plain") : ext) + " file";
}

namespace {
bool can_join_the_strip(const std::string& process_name) {
  // Unlike apps_the_room_offers, this makes no exception for the file browser.
  return !NOT_AN_APP().count(process_name) && launchable_apps().count(process_name);
}

void join_the_strip(const std::string& process_name) {
  SessionState& s = session();
  // The app is featured and allowed and taken off the deny list, so the strip keeps it for this
  // session.
  s.current_session_featured_apps.insert(process_name);
  s.current_session_allowlist.insert(process_name);
  s.current_session_denylist.erase(process_name);
}
}  // namespace

void feature_what_the_collection_opens(const std::string& process_name) {
  // An app already featured is left alone, so show_strip runs only when something is added.
  if (session().current_session_featured_apps.count(process_name) || !can_join_the_strip(process_name)) return;
  join_the_strip(process_name);
  show_strip();
}

void apply_the_collections_ticks(const std::set<std::string>& offered) {
  CollectionState& c = collection_state();
  SessionState& s = session();
  // Ticked apps join the strip, while offered apps left unticked lose only their featured place;
  // their allowlist entries stay.
  for (const std::string& name : c.retrieval_apps_chosen)
    if (can_join_the_strip(name)) join_the_strip(name);
  for (const std::string& name : offered)
    if (!c.retrieval_apps_chosen.count(name)) s.current_session_featured_apps.erase(name);
  // The strip is rebuilt only while a session is active.
  if (s.active()) build_strip();
}

void open_chosen_documents() {
  CollectionState& c = collection_state();
  apply_the_collections_ticks(c.retrieval_apps_offered);
  // The loop walks a copy, so it does not depend on the live vector staying unchanged while the
  // calls inside it run.
  const std::vector<CollectionItem> items = c.retrieval_collection;
  for (const CollectionItem& item : items) {
    if (!c.retrieval_chosen.count(item.name)) continue;
    if (item.address.starts_with(EMAIL_ADDRESS_PREFIX)) {
      log_info("Opening an email in " + item.process);
      feature_what_the_collection_opens(item.process);
      // Its answer is not looked at: a moved or deleted message just opens nothing.
      start_worker("Opening an email", [address = item.address] { show_message(address); });
      continue;
    }
    // Anything that is not an e-mail opens only when opening_address gives a target, which then
    // goes to shell_open.
    std::optional<std::string> target = opening_address(item.address);
    if (!target) {
      log_info("Not opening a collection item: not a document or a web page");
      continue;
    }
    const std::string kind = kind_of_address(item.address);
    log_info("Opening " + kind + " in " + item.process);
    feature_what_the_collection_opens(item.process);
    std::string error;
    if (!shell_open(*target, &error))
      log_info("Could not open " + kind + " in " + item.process + ": " + (error.empty() ? "unknown error" : error));
  }
  // The panel closes once every chosen item has been started, whatever the results.
  hide_retrieval_panel();
}

void open_one_document(const std::string& name) {
  // This replaces the whole choice with the one name; the panel's app ticks are still applied
  // before opening.
  collection_state().retrieval_chosen = {name};
  open_chosen_documents();
}

void link_collection_to_quick_menu() {
  QuickMenuLinks& l = quick_menu_links();
  l.collection_has_items = [] { return !collection_state().retrieval_collection.empty(); };
  // true opens the panel as a plain list, without ticks or the open button.
  l.show_collection = [] { show_retrieval_panel(true); };
}

CollectionView collection_view() {
  const CollectionState& c = collection_state();
  return {c.retrieval_chosen, c.retrieval_apps_chosen, c.emails_to_look_up, c.email_lookup_busy};
}

void reset_collection_state() {
  hide_retrieval_panel();
  const uint64_t gathering = collection_state().gathering;
  // The counter survives the reset and moves one on, so a gathering started earlier cannot match
  // it and apply its result to the fresh state.
  collection_state() = CollectionState{};
  collection_state().gathering = gathering + 1;
}

}  // namespace hushden
