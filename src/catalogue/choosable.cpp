/*
 * Decides which process names the app grids offer and which ones they hide. Taskbar pins and apps
 * worked in are cached in one static Evidence, and a candidate needs a path from
 * installed_app_paths, which may scan on the calling thread. Helper processes come from
 * FRIENDLY_APP_NAMES, where the first process of a group is its main one. Every offered set passes
 * through drop_unchoosable before it is returned.
 */
#include "catalogue/choosable.h"

#include "base/log.h"
#include "settings/working.h"
#include "catalogue/apps.h"
#include "catalogue/lnk.h"
#include "common/files.h"
#include "common/utf8.h"
#include "history/history.h"
#include "catalogue/appsets.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// at stays empty until the first reading, and one timestamp serves both sets.
struct Evidence {
  std::optional<int64_t> at;  // local microseconds of the last reading
  std::set<std::string> pinned, worked_in;
};
Evidence& evidence() {
  static Evidence e;
  return e;
}

// Fresh means read less than INSTALLED_APPS_REFRESH_SECONDS ago, compared in microseconds: 600
// seconds is 600000000.
bool evidence_fresh() {
  const Evidence& e = evidence();
  return e.at && local_now_us() - *e.at < int64_t(INSTALLED_APPS_REFRESH_SECONDS) * 1000000;
}

void read_evidence() {
  Evidence& e = evidence();
  bool fresh = evidence_fresh();
  if (!fresh) {
    e.pinned = taskbar_pinned_apps();
    e.at = local_now_us();
  }
  // A fresh but empty worked_in is read again on every call, so an app that has just passed
  // GRID_USED_SECONDS appears without waiting out the period; the shared timestamp is renewed each
  // time.
  if (!fresh || e.worked_in.empty()) {
    e.worked_in = apps_worked_in();
    e.at = local_now_us();
  }
}

// A value that is not an array gives an empty list, and non-string items are skipped; the order is
// kept because helper_processes treats the front entry as the main process.
std::vector<std::string> processes_of(const Json& entry) {
  std::vector<std::string> out;
  if (!entry.is_array()) return out;
  for (const auto& p : entry)
    if (p.is_string()) out.push_back(utf8::lower(p.get<std::string>()));
  return out;
}

std::set<std::string> launch_command_apps() {
  std::set<std::string> out;
  for (const auto& [name, command] : app().LAUNCH_COMMANDS.items()) out.insert(utf8::lower(name));
  return out;
}

// Refuses names that are not apps, the frame host, this program under its running or known
// executable names, and the given helpers.
bool not_choosable(const std::string& name, const std::set<std::string>& helpers) {
  if (NOT_AN_APP().count(name) || name == FRAME_HOST_PROCESS || name == OWN_PROCESS_NAME()) return true;
  for (auto own : OUR_OWN_EXES)
    if (name == own) return true;
  return helpers.count(name) > 0;
}

void drop_unchoosable(std::set<std::string>& names) {
  std::set<std::string> helpers = helper_processes();
  std::erase_if(names, [&](const std::string& n) { return not_choosable(n, helpers); });
}

}  // namespace

std::optional<std::string> TASKBAR_PIN_DIR() {
  auto base = env_var("APPDATA");
  if (!base || base->empty()) return std::nullopt;
  std::string folder = *base;
  for (const char* part : {"Microsoft", "Internet Explorer", "Quick Launch", "User Pinned", "TaskBar"})
    folder = join_folder(folder, part);
  return folder;
}

// The match against friendly names ignores case, so "Edge" finds the same group as "edge"; blank
// text gives an empty set, and a friendly name whose value is not an array gives an empty set too.
std::set<std::string> normalise_app_input(const std::string& text) {
  std::string name = utf8::lower(utf8::trim(text));
  if (name.empty()) return {};
  for (const auto& [friendly, processes] : app().FRIENDLY_APP_NAMES.items())
    if (utf8::lower(friendly) == name) {
      std::vector<std::string> list = processes_of(processes);
      return std::set<std::string>(list.begin(), list.end());
    }
  if (name.find('.') != std::string::npos) return {name};
  return {name + ".exe"};
}

// A missing APPDATA or an unreadable folder gives an empty set; only .lnk entries count, and each
// target is reduced to its lower-case file name.
std::set<std::string> taskbar_pinned_apps() {
  std::set<std::string> out;
  auto folder = TASKBAR_PIN_DIR();
  if (!folder) return out;
  auto names = folder_entry_names(*folder);
  if (!names) return out;
  for (const auto& entry : *names) {
    if (!utf8::lower(entry).ends_with(".lnk")) continue;
    auto target = parse_lnk_target(join_folder(*folder, entry));
    if (target && !base_name(*target).empty()) out.insert(utf8::lower(base_name(*target)));
  }
  return out;
}

std::set<std::string> apps_worked_in() {
  std::set<std::string> out;
  try {
    // A failure is logged and gives an empty set, which read_evidence tries again on its next
    // call.
    for (const auto& [name, seconds] : time_by_app(GRID_USED_SECONDS, false)) out.insert(utf8::lower(name));
  } catch (const std::exception& e) {
    log_info(std::string("Could not read which apps have been worked in: ") + e.what());
    return {};
  }
  return out;
}

// Pinned and worked-in apps need an installed path outside the Windows folder, while configured
// apps need only an installed path, so a configured app under the Windows folder can still appear.
std::set<std::string> app_grid_candidates() {
  read_evidence();
  AppPaths installed = installed_app_paths();
  std::set<std::string> out;
  for (const auto* group : {&evidence().pinned, &evidence().worked_in})
    for (const auto& name : *group) {
      auto it = installed.find(name);
      if (it != installed.end() && !under_windows_folder(it->second)) out.insert(name);
    }
  for (const auto& name : launch_command_apps())
    if (installed.count(name)) out.insert(name);
  drop_unchoosable(out);
  return out;
}

// Launchable apps plus every configured one, installed or not, minus the default candidates.
std::set<std::string> apps_behind_the_more_menu() {
  std::set<std::string> out;
  for (const auto& [name, command] : launchable_apps()) out.insert(utf8::lower(name));
  for (const auto& name : launch_command_apps()) out.insert(name);
  for (const auto& name : app_grid_candidates()) out.erase(name);
  drop_unchoosable(out);
  return out;
}

// These names skip NOT_AN_APP but are not checked against the helper processes.
std::set<std::string> apps_not_found_here() {
  AppPaths installed = installed_app_paths();
  std::set<std::string> out;
  for (const auto& name : launch_command_apps())
    if (!installed.count(name) && !NOT_AN_APP().count(name)) out.insert(name);
  return out;
}

// The first friendly group that lists the name is returned whole: with a group ["a.exe","b.exe"],
// "B.EXE" gives {a.exe, b.exe}. A name in no group comes back alone, in lower case.
std::set<std::string> app_process_group(const std::string& app_name) {
  std::string wanted = utf8::lower(app_name);
  for (const auto& [friendly, processes] : app().FRIENDLY_APP_NAMES.items()) {
    std::vector<std::string> list = processes_of(processes);
    if (std::find(list.begin(), list.end(), wanted) != list.end()) return std::set<std::string>(list.begin(), list.end());
  }
  return {wanted};
}

// Secondary processes count only when their group's main process is installed, and a name that is
// the main process of any group is never a helper. With ["x.exe","y.exe"] and x.exe installed,
// y.exe is a helper unless some group starts with it.
std::set<std::string> helper_processes() {
  AppPaths installed = installed_app_paths();
  std::set<std::string> mains, secondary;
  for (const auto& [friendly, processes] : app().FRIENDLY_APP_NAMES.items()) {
    std::vector<std::string> list = processes_of(processes);
    if (list.empty()) continue;
    mains.insert(list.front());
    if (installed.count(list.front())) secondary.insert(list.begin() + 1, list.end());
  }
  std::set<std::string> out;
  for (const auto& name : secondary)
    if (!mains.count(name)) out.insert(name);
  out.insert(SYSTEM_HELPER_PROCESSES().begin(), SYSTEM_HELPER_PROCESSES().end());
  return out;
}

// Recomputes the helpers, and so the installed paths, on every call.
bool not_a_choosable_app(const std::string& name) { return not_choosable(name, helper_processes()); }

std::set<std::string> apps_hidden_from_grids() {
  std::set<std::string> hidden = helper_processes();
  hidden.insert(NOT_AN_APP().begin(), NOT_AN_APP().end());
  return hidden;
}

void reset_grid_evidence() { evidence() = Evidence{}; }

}  // namespace hushden
