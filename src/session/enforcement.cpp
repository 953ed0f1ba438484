#include "session/enforcement.h"

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/tally.h"
#include "settings/working.h"
#include "catalogue/apps.h"
#include "common/utf8.h"
#include "history/history.h"
#include "session/focus.h"
#include "session/state.h"
#include "session/tick.h"
#include "settings/appconfig.h"

namespace hushden {

namespace {

// What a pass needs to know of a process, kept by id and trusted only while the
// creation time still matches (a reused id is another process).
struct KnownProcess {
  std::optional<int64_t> created;  // absent when the process denies access
  std::string name;                // lower case
  ProcessId parent = 0;
};

struct HelperOwner {
  int64_t created = 0;
  std::optional<std::string> owner;
};

// A top-level app window met in the last pass: its process and class never change
// while it exists.
struct WindowFacts {
  ProcessId pid = 0;
  std::string window_class;
};

// What the apps of the room were when every window was last judged.
struct Rules {
  std::set<std::string> allowlist, denylist;
  std::string block_mode;
  bool operator==(const Rules&) const = default;
};

Rules rules_now() {
  const SessionState& s = session();
  return {s.current_session_allowlist, s.current_session_denylist, s.current_session_block_mode};
}

struct EnforcementState {
  std::unordered_map<ProcessId, HelperOwner> helper_owners;
  // The top-level windows, front to back, at the last look; when the last look and
  // the last whole pass were (steady ms), and the rules of that pass.
  std::vector<WindowHandle> last_order;
  std::optional<int64_t> last_look_ms, last_sweep_ms;
  // Since when the looks have found the same windows (steady ms): none came or went.
  int64_t same_windows_since_ms = 0;
  Rules swept_rules;
  // Windows put away (by a pass, on their event or when the desk was cleared): each
  // look asks whether they are still minimised, one question each.
  std::unordered_set<WindowHandle> put_away;
  std::set<std::pair<std::string, std::string>> warned_pairs;
  std::unordered_map<ProcessId, KnownProcess> processes;
  std::unordered_map<WindowHandle, WindowFacts> windows_in_view;
  // When each "Minimised: ..." line was last written (steady ms), so that a burst of
  // windows judged on their events writes one line per app a second.
  std::unordered_map<std::string, int64_t> minimised_logged_ms;
};

EnforcementState& state() {
  static EnforcementState s;
  return s;
}

// The list of running processes, read at most once per pass and only when a
// process is met that is not known yet. Reading it forgets what is known of the
// processes that are gone.
class ProcessListing {
 public:
  const ProcessEntry* find(ProcessId pid) {
    take();
    auto it = by_pid_.find(pid);
    return it == by_pid_.end() ? nullptr : &it->second;
  }

 private:
  void take() {
    if (taken_) return;
    taken_ = true;
    for (auto& entry : list_processes()) by_pid_.emplace(entry.pid, std::move(entry));
    EnforcementState& st = state();
    std::erase_if(st.processes, [&](const auto& kv) { return !by_pid_.count(kv.first); });
    std::erase_if(st.helper_owners, [&](const auto& kv) { return !by_pid_.count(kv.first); });
  }

  bool taken_ = false;
  std::unordered_map<ProcessId, ProcessEntry> by_pid_;
};

struct ProcessFacts {
  std::string name;
  ProcessId parent = 0;
  std::optional<int64_t> created;  // absent when the process denies access
};

// Name and parent of a running process; absent when it has ended. A known process
// is taken on trust unless verify asks to compare its creation time (one that
// denies access cannot be compared, so it is looked up in the list again).
std::optional<ProcessFacts> facts_of(ProcessId pid, ProcessListing& listing, bool verify) {
  auto& known = state().processes;
  auto it = known.find(pid);
  if (it != known.end() && !verify) return ProcessFacts{it->second.name, it->second.parent, it->second.created};
  std::optional<int64_t> created = process_creation_time(pid);
  if (created && it != known.end() && it->second.created == created)
    return ProcessFacts{it->second.name, it->second.parent, created};
  const ProcessEntry* entry = listing.find(pid);
  if (!entry) {
    known.erase(pid);
    return std::nullopt;
  }
  ProcessFacts facts{utf8::lower(entry->name), entry->parent_pid, created};
  known[pid] = {created, facts.name, facts.parent};
  return facts;
}

// The parent of a process with its facts, or absent when it has none, has ended
// (its id may since belong to a younger process) or denies access.
std::optional<ProcessFacts> living_parent(const ProcessFacts& child, ProcessListing& listing) {
  if (!child.parent) return std::nullopt;
  auto parent = facts_of(child.parent, listing, true);
  if (!parent || !parent->created) return std::nullopt;
  if (child.created && *parent->created > *child.created) return std::nullopt;
  return parent;
}

// The owner of a helper: the nearest ancestor that is not an embedded helper; absent
// when there is none or the ancestry cannot be read (nothing is cached then).
std::optional<std::string> owner_with(ProcessId pid, ProcessListing& listing) {
  std::optional<int64_t> created = process_creation_time(pid);
  if (!created) return std::nullopt;
  auto& cache = state().helper_owners;
  if (auto it = cache.find(pid); it != cache.end() && it->second.created == *created) return it->second.owner;
  std::optional<std::string> owner;
  ProcessId current = pid;
  int64_t current_created = *created;
  for (int depth = 0; depth < MAX_HELPER_ANCESTORS; ++depth) {
    const ProcessEntry* entry = listing.find(current);
    if (!entry) return std::nullopt;  // ended during the walk: nothing cached
    ProcessId parent = entry->parent_pid;
    if (parent == 0 || parent == current) break;
    const ProcessEntry* up = listing.find(parent);
    std::optional<int64_t> up_created = process_creation_time(parent);
    // An ancestor that ended, denies access, or whose id a younger process took.
    if (!up || !up_created || *up_created > current_created) return std::nullopt;
    std::string up_name = utf8::lower(up->name);
    if (!EMBEDDED_HELPERS().count(up_name)) {
      owner = up_name;
      break;
    }
    current = parent;
    current_created = *up_created;
  }
  cache[pid] = {*created, owner};
  return owner;
}

bool blocked_with(const std::string& name, std::optional<ProcessId> process, ProcessListing& listing) {
  if (NOT_AN_APP().count(name) || ALWAYS_AVAILABLE().count(name)) return false;
  const SessionState& s = session();
  if (s.current_session_denylist.count(name)) return true;
  if (s.current_session_block_mode == "off" || s.current_session_allowlist.count(name)) return false;
  if (EMBEDDED_HELPERS().count(name) && process) {
    std::optional<std::string> owner = owner_with(*process, listing);
    return !(owner && s.current_session_allowlist.count(*owner));
  }
  return true;
}

// The warning that a minimised app was started by an allowed one (it may be a helper
// the allowed app needs), given once per pair of names.
void warn_with(ProcessId process, const std::string& name, ProcessListing& listing) {
  if (EMBEDDED_HELPERS().count(name)) return;
  auto me = facts_of(process, listing, false);
  if (!me) return;
  auto parent = living_parent(*me, listing);
  if (!parent || parent->name.empty() || parent->name == name) return;
  if (!session().current_session_allowlist.count(parent->name)) return;
  if (!state().warned_pairs.insert({name, parent->name}).second) return;
  log_warning("WARNING: minimised " + name + ", which " + parent->name + " started. If " +
              app_display_name(parent->name) + " misbehaves in a session, " + name +
              " may be a helper it needs -- see EMBEDDED_HELPERS.");
}

// The name of the app shown in a Store frame: through its content window, else
// through a stand-alone content window under the frame's title; absent when it
// cannot be told or its process ended or denies access.
std::optional<std::string> hosted_app_name(WindowHandle frame, ProcessListing& listing,
                                           std::optional<std::unordered_map<std::string, ProcessId>>& by_title) {
  std::optional<ProcessId> hosted = hosted_content_pid(frame);
  if (!hosted) {
    if (!by_title) {
      by_title.emplace();
      for (WindowHandle w : top_level_windows()) {
        if (!is_content_class(window_class(w))) continue;
        std::string title = window_title(w);
        ProcessId pid = window_pid(w);
        if (!title.empty() && pid != 0) by_title->try_emplace(title, pid);
      }
    }
    auto it = by_title->find(window_title(frame));
    if (it != by_title->end()) hosted = it->second;
  }
  if (!hosted) return std::nullopt;
  auto facts = facts_of(*hosted, listing, true);
  if (!facts || !facts->created || facts->name.empty()) return std::nullopt;
  return facts->name;
}

// The judgement of one process for the rest of a pass.
struct Verdict {
  bool verified = false;
  std::optional<std::string> blocked_name;  // the name, when its app is blocked
};

// The name of a process whose app windows are to be minimised; absent when it
// ended, has no name, is the frame host (its frames are judged by the app they
// show), is told by its windows' class (the file browser), or its app is allowed.
std::optional<std::string> judge_process(ProcessId pid, ProcessListing& listing, bool verify) {
  auto facts = facts_of(pid, listing, verify);
  if (!facts || facts->name.empty() || facts->name == FRAME_HOST_PROCESS) return std::nullopt;
  if (WINDOW_IDENTIFIED_APPS().count(facts->name)) return std::nullopt;
  if (!blocked_with(facts->name, pid, listing)) return std::nullopt;
  return facts->name;
}

}  // namespace

bool app_blocked(const std::string& name, std::optional<ProcessId> process) {
  ProcessListing listing;
  return blocked_with(name, process, listing);
}

namespace {

// What is shared by the judgements of one look at the windows.
struct Judging {
  ProcessListing listing;
  bool browsers_blocked = false;
  ProcessId me = 0;
  std::unordered_map<ProcessId, Verdict> verdicts;
  std::optional<std::unordered_map<std::string, ProcessId>> content_by_title;

  Judging() : browsers_blocked(blocked_with(std::string(FILE_BROWSER_PROCESS), std::nullopt, listing)), me(own_pid()) {}
};

// What minimising one window came to.
struct Minimised {
  enum Kind { NOTHING, FILE_BROWSER, FRAME, APP } kind = NOTHING;
  ProcessId pid = 0;
  std::string name;  // the blocked app's
};

// Judges one top-level app window in view and minimises it when its app is
// blocked. known: the window was in view at the last pass (its process is then
// taken on trust).
Minimised judge_window(WindowHandle w, const WindowFacts& facts, bool known, Judging& j) {
  // A window to be minimised goes through the app-window test once more right
  // before the request, as a walk over the processes would put it (it may have
  // gone meanwhile, with its process).
  if (j.browsers_blocked && is_file_browser_class(facts.window_class))
    return minimise_window(w) ? Minimised{Minimised::FILE_BROWSER, 0, {}} : Minimised{};
  if (facts.pid == j.me) return {};
  if (facts.window_class == FRAME_WINDOW_CLASS) {
    std::optional<std::string> hosted = hosted_app_name(w, j.listing, j.content_by_title);
    if (hosted && blocked_with(*hosted, std::nullopt, j.listing) && minimise_window(w))
      return {Minimised::FRAME, 0, *hosted};
    return {};
  }
  if (is_content_class(facts.window_class)) return {};  // a Store app's content goes with its frame

  auto [entry, first] = j.verdicts.try_emplace(facts.pid);
  Verdict& verdict = entry->second;
  // A window new to the pass ties its process to it afresh: the process behind a
  // known window cannot have changed, since the window lives as long as it.
  if (first || (!known && !verdict.verified)) verdict = {!known, judge_process(facts.pid, j.listing, !known)};
  if (!verdict.blocked_name || !minimise_window(w)) return {};
  return {Minimised::APP, facts.pid, *verdict.blocked_name};
}

// The line for a minimise, and for an app the warning about the app that started it.
// The pass writes every line; a window judged on its event writes its app's line only
// when that line was not written in the last second (the warning is always weighed).
void log_minimised(const Minimised& m, Judging& j, bool from_pass) {
  std::string line = m.kind == Minimised::FILE_BROWSER ? std::string("Minimised: a File Explorer window")
                     : m.kind == Minimised::FRAME      ? "Minimised: " + m.name + " (in its frame)"
                                                       : "Minimised: " + m.name;
  const int64_t now = steady_now_ms();
  auto [it, first] = state().minimised_logged_ms.try_emplace(line, now);
  if (first || from_pass || now - it->second >= MINIMISED_LOG_GAP_MS) {
    it->second = now;
    log_info(line);
  }
  if (m.kind == Minimised::APP) warn_with(m.pid, m.name, j.listing);
}

}  // namespace

// One look at every top-level window instead of a walk over every process: only a
// window that is an app window in view can be minimised, and most windows (hidden
// or minimised) are told apart by one style read. Only those in view are asked for
// their process and class, which stay known while the window lives; a process is
// named by id and creation time, and the list of processes is read only when one
// not met before shows a window. What is minimised and logged is what the walk over
// every process would minimise and log.
namespace {

// Judges the windows given (in view or not) as the pass judges them, and writes the
// pass's lines. Windows in view are kept in in_view with their facts; known ones
// (in view at the last look) are taken on trust.
void judge_windows(const std::vector<WindowHandle>& windows,
                   std::unordered_map<WindowHandle, WindowFacts>& in_view) {
  EnforcementState& st = state();
  Judging judging;
  int browsers_minimised = 0;
  std::vector<Minimised> minimised;
  std::unordered_set<ProcessId> logged;
  for (WindowHandle w : windows) {
    if (!top_level_app_window(w)) {
      in_view.erase(w);
      continue;
    }
    auto seen = st.windows_in_view.find(w);
    bool known = seen != st.windows_in_view.end();
    WindowFacts facts = known ? seen->second : WindowFacts{window_pid(w), window_class(w)};
    if (facts.pid == 0) continue;  // gone since the enumeration
    const WindowFacts& kept = in_view.insert_or_assign(w, std::move(facts)).first->second;

    Minimised m = judge_window(w, kept, known, judging);
    if (m.kind != Minimised::NOTHING) st.put_away.insert(w);
    if (m.kind == Minimised::FILE_BROWSER) ++browsers_minimised;
    else if (m.kind == Minimised::FRAME || (m.kind == Minimised::APP && logged.insert(m.pid).second))
      minimised.push_back(std::move(m));
  }
  for (int i = 0; i < browsers_minimised; ++i) log_minimised({Minimised::FILE_BROWSER, 0, {}}, judging, true);
  for (const Minimised& m : minimised) log_minimised(m, judging, true);
}

// The windows of the new list that are not in the old one, or now stand in front of a
// window they stood behind (a window brought to the front, restored, or shown with
// the windows it owns).
std::vector<WindowHandle> windows_come_forward(const std::vector<WindowHandle>& before,
                                               const std::vector<WindowHandle>& now,
                                               const std::unordered_set<WindowHandle>& in_now) {
  std::unordered_map<WindowHandle, size_t> rank_before;  // among the windows in both lists
  for (WindowHandle w : before)
    if (in_now.count(w)) rank_before.emplace(w, rank_before.size());
  std::vector<WindowHandle> out;
  size_t rank = 0;
  for (WindowHandle w : now) {
    auto it = rank_before.find(w);
    if (it == rank_before.end()) {
      out.push_back(w);
      continue;
    }
    if (rank < it->second) out.push_back(w);
    ++rank;
  }
  return out;
}

// Keeps the windows of a look, noting when they are not the ones of the last.
void note_look(std::vector<WindowHandle> order, const std::unordered_set<WindowHandle>& listed, int64_t now) {
  EnforcementState& st = state();
  const bool same = st.last_look_ms && order.size() == st.last_order.size() &&
                    std::all_of(st.last_order.begin(), st.last_order.end(), [&](WindowHandle w) { return listed.count(w) > 0; });
  if (!same) st.same_windows_since_ms = now;
  st.last_order = std::move(order);
  st.last_look_ms = now;
}

}  // namespace

void enforce_blocking(std::optional<int64_t>) {
  EnforcementState& st = state();
  std::vector<WindowHandle> order = top_level_windows();
  const int64_t now = steady_now_ms();
  note_look(order, std::unordered_set<WindowHandle>(order.begin(), order.end()), now);
  st.last_sweep_ms = now;
  st.swept_rules = rules_now();
  std::unordered_map<WindowHandle, WindowFacts> in_view;
  judge_windows(st.last_order, in_view);
  st.windows_in_view = std::move(in_view);
}

void enforce_blocking_on_changes() {
  EnforcementState& st = state();
  const int64_t now = steady_now_ms();
  // A look missed (the tick paused for a quick check), a sweep due or the room's
  // apps changed: every window.
  if (!st.last_look_ms || !st.last_sweep_ms || now - *st.last_look_ms > 2 * MONITOR_TICK_MS ||
      now - *st.last_sweep_ms >= ENFORCEMENT_SWEEP_MS || !(st.swept_rules == rules_now())) {
    TallyTimer sweep("Blocking: every window judged");
    enforce_blocking();
    return;
  }
  std::vector<WindowHandle> order;
  {
    TallyTimer look("Blocking: the window list");
    order = top_level_windows();
  }
  const std::unordered_set<WindowHandle> listed(order.begin(), order.end());
  std::vector<WindowHandle> changed = windows_come_forward(st.last_order, order, listed);
  // A window put away and restored in place (behind the others, or where restoring
  // leaves the window's place in the list as it was). Its restore's window event is
  // not to be relied on (a restore asked by another program may send none), so each
  // second still asks after every window put away.
  TallyTimer asking("Blocking: asking after the windows put away");
  for (auto it = st.put_away.begin(); it != st.put_away.end();) {
    if (listed.count(*it) && is_minimised(*it)) {
      ++it;
      continue;
    }
    if (listed.count(*it) && std::find(changed.begin(), changed.end(), *it) == changed.end()) changed.push_back(*it);
    it = st.put_away.erase(it);
  }
  note_look(std::move(order), listed, now);
  if (!changed.empty()) judge_windows(changed, st.windows_in_view);
}

std::optional<int64_t> same_windows_since() {
  const EnforcementState& st = state();
  if (!st.last_look_ms || steady_now_ms() - *st.last_look_ms > 2 * MONITOR_TICK_MS) return std::nullopt;
  return st.same_windows_since_ms;
}

bool minimise_if_blocked(WindowHandle window) {
  if (!top_level_app_window(window)) return false;
  WindowFacts facts{window_pid(window), window_class(window)};
  if (facts.pid == 0) return false;
  Judging judging;
  Minimised m = judge_window(window, facts, false, judging);
  if (m.kind == Minimised::NOTHING) return false;
  state().put_away.insert(window);
  log_minimised(m, judging, false);
  return true;
}

// Every app is asked at once and the apps minimise side by side: one after another,
// a desk of twenty windows took over half a second.
MinimiseRequest start_clearing_the_desk() {
  auto by_pid = windows_by_pid();
  const ProcessId me = own_pid();
  std::vector<std::vector<WindowHandle>> lists;
  for (const ProcessEntry& p : list_processes()) {
    std::string name = utf8::lower(p.name);
    if (name.empty() || p.pid == me || NEVER_KILL().count(name) || ALWAYS_AVAILABLE().count(name)) continue;
    auto it = by_pid.find(p.pid);
    if (it == by_pid.end() || it->second.empty()) continue;
    lists.push_back(std::move(it->second));
  }
  // Each file-browser window counts on its own.
  for (WindowHandle w : file_browser_windows()) lists.push_back({w});
  MinimiseRequest request = ask_windows_to_minimise(lists);
  state().put_away.insert(request.waiting.begin(), request.waiting.end());
  return request;
}

void finish_clearing_the_desk(MinimiseRequest& request) {
  wait_until_minimised(request);
  const auto cleared = std::count(request.asked.begin(), request.asked.end(), true);
  log_info("Cleared the desk: " + std::to_string(cleared) + " app(s) put away");
}

namespace {

bool absolute_windows_path(const std::string& path) {
  bool drive = path.size() >= 3 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
               path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

// Whether the (lower-case) path lies in the (lower-case) folder: the folder itself
// or below it, so that the Windows folder does not take in a "Windows.old" beside it.
bool inside_folder(const std::string& path, std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (folder.empty() || !path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '\\' || path[folder.size()] == '/';
}

}  // namespace

void learn_apps_you_use() {
  learn_apps_you_use([] { return installed_app_paths(); });
}

void learn_apps_you_use(const std::function<std::map<std::string, std::string>()>& installed_paths) {
  try {
    std::map<std::string, double> long_used = time_by_app(LEARN_APP_SECONDS, true);
    if (long_used.empty()) return;
    std::map<std::string, std::string> installed = installed_paths();
    std::string windows_folder = utf8::lower(env_var("WINDIR").value_or("C:\\Windows"));
    Json& cfg = config();
    if (!cfg.contains("launch_commands") || !cfg["launch_commands"].is_object())
      cfg["launch_commands"] = Json::object();
    std::vector<std::string> notes;
    for (const auto& [used, seconds] : long_used) {
      std::string name = utf8::lower(used);
      if (name.empty() || cfg["launch_commands"].contains(name) || NEVER_KILL().count(name) ||
          SYSTEM_HELPER_PROCESSES().count(name) || EMBEDDED_HELPERS().count(name) || name == FRAME_HOST_PROCESS)
        continue;
      auto it = installed.find(name);
      if (it == installed.end() || !absolute_windows_path(it->second)) continue;
      if (inside_folder(utf8::lower(it->second), windows_folder)) continue;
      cfg["launch_commands"][name] = it->second;
      if (!app().LAUNCH_COMMANDS.is_object()) app().LAUNCH_COMMANDS = Json::object();
      app().LAUNCH_COMMANDS[name] = it->second;
      notes.push_back(app_display_name(name) + " (" + name + ")");
    }
    if (notes.empty()) return;
    save_config(cfg);
    std::string joined;
    for (const auto& n : notes) joined += (joined.empty() ? "" : ", ") + n;
    log_info("Learned how to open: " + joined);
  } catch (const std::exception& e) {
    log_error(std::string("Could not look for apps to learn: ") + e.what());
  }
}

void keep_windows_taskbar_hidden() {
  if (session().room_is_closed && !quick_check().current_check_ends_at && windows_taskbar_visible())
    set_windows_taskbar_visible(false);
}

void reset_enforcement_state() { state() = EnforcementState{}; }

}  // namespace hushden
