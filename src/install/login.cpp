/*
 * Decides at startup how Hushden opens and, on workers, arranges how Windows starts it at login,
 * storing the outcome in the configuration. The opening-screen flow moves through
 * dialogue().entry_stage: first_run_setup may show the startup question, and handle_startup_answer
 * calls begin_start_at_login. Its finish_start_at_login saves the method and calls
 * offer_desktop_shortcut_once, and handle_desktop_answer ends the flow. LoginState.arranging
 * permits one arrangement at a time and is cleared only in finish_start_at_login. The remaining
 * functions check the Start menu entry, the login start and the reported method against the
 * running executable.
 */
#include "install/login.h"

#include <set>

#include "base/worker.h"
#include "base/log.h"
#include "base/paths.h"
#include "catalogue/lnk.h"
#include "common/files.h"
#include "common/text.h"
#include "common/utf8.h"
#include "install/startup.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "toolkit/toolkit.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

struct LoginState {
  bool arranging = false;  // a worker is arranging start at login
};

LoginState& state() {
  static LoginState s;
  return s;
}

const std::set<std::string> START_AT_LOGIN_KINDS = {"opening_screen", "tray", "off"};

// The setting's value as stored: a text, or the JSON of anything else.
std::string start_at_login_setting() {
  const Json& cfg = config();
  // A missing key counts as "opening_screen". A non-string value such as true is dumped to "true",
  // which start_quietly_if_asked then reports as none of the choices.
  if (!cfg.contains("start_at_login")) return "opening_screen";
  const Json& v = cfg["start_at_login"];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

bool setting_flag(const char* key) {
  const Json& cfg = config();
  // Only a JSON boolean true counts; "true" as text or the number 1 gives false.
  return cfg.contains(key) && cfg[key].is_boolean() && cfg[key].get<bool>();
}

std::string stored_method() {
  const Json& cfg = config();
  // Gives "" both when the key is missing and when it holds the null that finish_start_at_login
  // stores after a failure.
  if (!cfg.contains("start_at_login_method") || !cfg["start_at_login_method"].is_string()) return "";
  return cfg["start_at_login_method"].get<std::string>();
}

std::string true_false(bool b) { return b ? "True" : "False"; }

void offer_desktop_shortcut_once();

void finish_start_at_login(const std::string& method) {
  state().arranging = false;
  Json& cfg = config();
  // An empty method stores null and set_up false, so first_run_setup tries again on the next
  // start.
  cfg["start_at_login_method"] = method.empty() ? Json(nullptr) : Json(method);
  cfg["start_at_login_set_up"] = !method.empty();
  save_config(cfg);
  log_info("Start at login set up: " + (method.empty() ? std::string("could not be set up this time") : method));
  if (method == "task" && startup_shortcut_exists())
    log_info("Startup shortcut removed, the task does this now: " + true_false(remove_startup_shortcut()));
  offer_desktop_shortcut_once();
}

// Works out the method on a worker, preferring the task when asked; the answer is
// collected on the UI loop.
void begin_start_at_login(bool prefer_task) {
  // Ignores a second request while a worker is arranging; the flag is cleared only in
  // finish_start_at_login.
  if (state().arranging) return;
  state().arranging = true;
  const std::string executable = own_executable_path();
  bool started = start_worker(
      "Arranging start at login",
      [prefer_task, executable]() -> std::string {
        // Only the answer "created" counts for the task; anything else falls back to the Startup
        // shortcut, and "" means neither worked.
        if (prefer_task && create_login_task(executable) == "created") return "task";
        if (add_startup_shortcut(executable)) return "shortcut";
        return "";
      },
      [](std::optional<std::string> method) { finish_start_at_login(method.value_or("")); });
  // When no worker starts, the failure is recorded at once, which also clears arranging.
  if (!started) finish_start_at_login("");
}

void ask_startup_question() {
  log_info("First run: asking whether Hushden is to start with Windows.");
  dialogue().entry_stage = "startup_question";
  set_question(STARTUP_QUESTION);
  show_choice_mode("Start with Windows", "A little later");
}

// At the desktop stage already, nothing is shown again. This is what stops the second call after a
// non-administrator's first run.
void offer_desktop_shortcut_once() {
  if (dialogue().entry_stage == "desktop_question") return;
  if (setting_flag("desktop_shortcut_offered")) {
    // The desktop offer was already made, so a startup question still on screen is cleared
    // instead.
    if (dialogue().entry_stage == "startup_question") reset_entry_screen();
    return;
  }
  dialogue().entry_stage = "desktop_question";
  set_question(DESKTOP_QUESTION);
  show_choice_mode("Yes, please", "No, thanks");
}

}  // namespace

bool login_start_is_off(bool launched_at_login) {
  // Acts only on a start at login with the setting "off"; the pid file is removed because the
  // program is about to exit.
  if (!launched_at_login || start_at_login_setting() != "off") return false;
  log_info("Started at login, but starting at login is set to off — exiting.");
  remove_file(paths().PID_PATH);
  return true;
}

std::string parent_process_name() {
  auto me = process_details(own_pid());
  // Returns "" when our own details are unavailable or the parent pid is 0. Otherwise it falls
  // back to scanning the process list when the direct lookup fails.
  if (!me || me->parent_pid == 0) return "";
  if (auto name = process_name(me->parent_pid)) return *name;
  for (const ProcessEntry& p : list_processes())
    if (p.pid == me->parent_pid) return utf8::lower(p.name);
  return "";
}

std::optional<double> seconds_since_logon() {
  std::optional<int64_t> oldest;
  for (const ProcessDetails& p : list_processes_with_details())
    if (utf8::lower(p.name) == "explorer.exe" && p.created_us && (!oldest || *p.created_us < *oldest))
      oldest = p.created_us;
  if (!oldest) return std::nullopt;
  return (local_now_us() - *oldest) / 1e6;
}

bool start_quietly_if_asked(bool launched_at_login) {
  const std::string setting = start_at_login_setting();
  if (!START_AT_LOGIN_KINDS.count(setting))
    log_warning("The setting start_at_login holds " + hushden::quoted(setting) +
                ", which is none of its choices; a start at login shows the opening screen.");
  // Windows started us at login, without the argument: soon after signing in, and not
  // from the desktop shell (a double-click).
  auto seconds = seconds_since_logon();
  std::string parent = parent_process_name();
  // A launch counts as Windows' own only if it happened within 90 seconds of signing in and the
  // parent is not explorer.exe; at 120 seconds, or when the time is unknown, it does not count.
  bool by_windows = seconds && *seconds <= LOGON_WINDOW_SECONDS && parent != "explorer.exe";
  bool at_login = launched_at_login || by_windows;
  // Only "tray" opens quietly, so an unknown setting behaves like "opening_screen".
  bool quietly = at_login && setting == "tray";
  log_info(std::string("Opening ") + (quietly ? "quietly into the tray" : "the opening screen") + ": at login " +
           true_false(at_login) + " (argument: " + true_false(launched_at_login) + "), setting " +
           hushden::quoted(setting) + ", started by " + (parent.empty() ? "something unnamed" : parent) + ", " +
           (seconds ? std::to_string(static_cast<long long>(*seconds)) : std::string("unknown")) +
           " seconds after signing in");
  if (quietly) {
    if (tk::window_exists(question_screen().window)) tk::withdraw(question_screen().window);
    show_tray_hint_once();
  }
  return quietly;
}

void ensure_start_menu_entry() {
  if (!paths().FROZEN) return;
  const std::string executable = own_executable_path();
  auto target = parse_lnk_target(start_menu_shortcut_path());
  // Nothing is rewritten when the shortcut already targets this executable; an unreadable or
  // missing shortcut is made again.
  if (target && same_path(*target, executable)) return;
  start_worker("Making the Start menu entry", [executable] {
    create_shortcut(start_menu_shortcut_path(), executable, "", SHORTCUT_DESCRIPTION);
  });
}

void ensure_login_start_points_here(bool launched_at_login) {
  // Skipped at login and until a method has been set up; only the two known methods are checked.
  if (!paths().FROZEN || launched_at_login || !setting_flag("start_at_login_set_up")) return;
  const std::string method = stored_method();
  if (method != "task" && method != "shortcut") return;
  const std::string executable = own_executable_path();
  start_worker(
      "Checking where starting at login points",
      [method]() -> std::optional<std::string> {
        return method == "task" ? login_task_command() : parse_lnk_target(startup_shortcut_path());
      },
      [method, executable](std::optional<std::optional<std::string>> answer) {
        // The outer optional is empty when the worker gave no result, the inner one when the
        // target could not be read; either way nothing is changed.
        if (!answer || !*answer) {
          log_info("Could not tell where starting at login (" + method + ") points; left as it is.");
          return;
        }
        if (same_path(**answer, executable)) return;
        log_info("Starting at login points at " + **answer + ", but Room is now " + executable +
                 " — arranging it again.");
        // Arranges the same method again; the task is preferred only when the stored method was
        // the task.
        begin_start_at_login(method == "task");
      });
}

void first_run_setup() {
  if (!paths().FROZEN) return;
  if (!setting_flag("start_at_login_set_up")) {
    if (is_administrator()) {
      // Administrators get the question, and the desktop offer follows their answer via
      // finish_start_at_login.
      ask_startup_question();
      return;
    }
    log_info("First run: not an administrator's account, so Hushden starts at login through the Startup shortcut.");
    // Without administrator rights only the shortcut is attempted, and the desktop offer below is
    // shown right away.
    begin_start_at_login(false);
  }
  offer_desktop_shortcut_once();
}

void handle_startup_answer(bool start_with_windows) {
  // Answers are ignored while an arrangement is still running.
  if (state().arranging) return;
  set_question("One moment\xE2\x80\xA6");
  // The buttons are hidden so the question cannot be answered twice before the worker finishes.
  if (tk::exists(question_screen().button_row)) tk::set_visible(question_screen().button_row, false);
  begin_start_at_login(start_with_windows);
}

void handle_desktop_answer(bool wanted) {
  log_info("Desktop icon wanted: " + true_false(wanted));
  if (wanted) {
    const std::string executable = own_executable_path();
    start_worker("Making the desktop icon", [executable] {
      create_shortcut(desktop_shortcut_path(), executable, "", SHORTCUT_DESCRIPTION);
    });
  }
  // Marked as offered whatever the answer, so the question is not asked again.
  config()["desktop_shortcut_offered"] = true;
  save_config(config());
  reset_entry_screen();
}

void register_in_installed_apps_in_background(const std::string& version) {
  if (!paths().FROZEN) return;
  const std::string executable = own_executable_path();
  start_worker("Listing Hushden in Installed apps",
               [executable, version] { register_in_installed_apps(executable, version); });
}

std::string start_at_login_method_text(const std::string& method) {
  if (method == "task") return "Hushden starts as early as Windows allows.";
  if (method == "shortcut") return "Hushden starts a little after you log in.";
  return "Starting at login isn't set up on this computer.";
}

std::string start_at_login_method_now(const std::string& stored) {
  std::optional<bool> task = login_task_exists();
  if (task && *task) return "task";
  if (startup_shortcut_exists()) return "shortcut";
  // A task query that answered "no" gives "", while a query that could not answer keeps the stored
  // method; with no shortcut either, a failed query returns "task" if that was stored.
  return task ? "" : stored;
}

void confirm_start_at_login_method(tk::ElementId label) {
  if (!paths().FROZEN) return;
  start_worker("Asking Windows how Hushden starts at login",
               [stored = stored_method()] { return start_at_login_method_now(stored); },
               [label](std::optional<std::string> method) {
                 // Does nothing when the worker gave no result or the settings label has been
                 // destroyed.
                 if (!method || !tk::exists(label)) return;
                 // The configuration is written only when Windows' answer differs from the stored
                 // method.
                 if (*method != stored_method()) {
                   log_info("Start at login, as Windows has it now: " + (method->empty() ? "not set up" : *method));
                   Json& cfg = config();
                   cfg["start_at_login_method"] = method->empty() ? Json(nullptr) : Json(*method);
                   cfg["start_at_login_set_up"] = !method->empty();
                   save_config(cfg);
                 }
                 tk::set_text(label, start_at_login_method_text(*method));
               });
}

// Clears arranging, so a new arrangement can start.
void reset_login_state() { state() = LoginState{}; }

}  // namespace hushden
