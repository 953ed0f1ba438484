#include "app/startup.h"

#include <algorithm>

#include "app/config_steps.h"
#include "app/error_hooks.h"
#include "base/frame.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/version.h"
#include "common/files.h"
#include "catalogue/apps.h"
#include "catalogue/choosable.h"
#include "collection/panel.h"
#include "collection/retrieval.h"
#include "history/history.h"
#include "install/login.h"
#include "install/uninstall.h"
#include "icons/icons.h"
#include "itinerary/today.h"
#include "session/changes.h"
#include "session/rooms.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/tick.h"
#include "settingswindow/focus_page.h"
#include "settingswindow/pages.h"
#include "settingswindow/window.h"
#include "controls/look.h"
#include "strip/measure.h"
#include "strip/appbuttons.h"
#include "strip/placement.h"
#include "strip/room.h"
#include "strip/quickmenu.h"
#include "tray/door.h"
#include "tray/instance.h"
#include "toolkit/native.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

AppState& state() { return app(); }

bool has_arg(const std::vector<std::string>& args, const char* wanted) {
  return std::find(args.begin(), args.end(), wanted) != args.end();
}

std::string capitalised(bool b) { return b ? "True" : "False"; }

}  // namespace

void build_question_window() {
  AppState& a = state();
  tk::WindowOptions question;
  question.title = "Hushden";
  question.background = "#000000";
  question.topmost = true;
  question.fullscreen = true;
  a.question_window = tk::create_window(question);
  build_question_screen(a.question_window);
  tk::set_failure_hook(log_uncaught_error);
}

void build_program_windows() {
  build_question_window();
  ensure_session_windows();
}

AppGridSources computer_app_grid_sources(bool with_icons) {
  AppGridSources s;
  s.candidates = app_grid_candidates;
  s.hidden = apps_hidden_from_grids;
  s.missing = apps_not_found_here;
  s.display_name = app_display_name;
  // Grids show the icon cache's pictures; one extracted later redraws its tile.
  if (with_icons)
    s.icon = [](const std::string& name, bool grey, std::function<void()> arrived) -> tk::ImageRef {
      return process_icon(name, GRID_ICON_SIZE, grey, [arrived](tk::ImageRef) { if (arrived) arrived(); });
    };
  else
    s.icon = [](const std::string&, bool, std::function<void()>) -> tk::ImageRef { return nullptr; };
  s.normalise = normalise_app_input;
  return s;
}

void connect_icons_and_launching() {
  set_app_grid_sources(computer_app_grid_sources(true));
  // An essential opened from the quick menu is started or raised as its strip button
  // would do it.
  set_app_activator([](const std::string& name, const std::string& command) {
    activate_app(name, command.empty() ? std::nullopt : std::optional<std::string>(command));
  });
}

void link_settings_window() {
  page_builders() = {build_rooms_page, build_itinerary_page, build_focus_page, focus_page_shown};
  quick_menu_links().open_settings = [] { open_settings(); };
  tray_links().open_settings = [] { open_settings(); };
  tray_links().settings_window = []() -> WindowHandle {
    return settings_window_open() ? window_handle(settings_window()) : 0;
  };
}

namespace {

int start_and_run(const std::vector<std::string>& args) {
  AppState& a = state();
  a.UNINSTALLING = has_arg(args, "--uninstall");
  a.LAUNCHED_AT_LOGIN = has_arg(args, "--login");
  a.MEASURING = has_arg(args, MEASURE_ARGUMENT);

  // 1. The program declares no DPI awareness of its own: Windows scales its windows.
  // 2. The data folder and its files.
  const Paths& p = resolve_paths();
  a.FROZEN = p.FROZEN;
  // 3. The log.
  setup_log(p.LOG_PATH);
  // 4. The error hooks.
  install_error_hooks();
  tk::set_failure_hook(log_uncaught_error);
  // 5. The start line.
  log_info("Hushden " + version_line() + (a.UNINSTALLING ? " to uninstall itself" : "") +
           (a.LAUNCHED_AT_LOGIN ? " at login" : "") + ".");
  // 6. Switched off by the person.
  if (file_exists(p.DISABLE_PATH)) {
    log_info("disable.txt found — exiting without starting.");
    return 0;
  }
  // 7. Uninstalling is for the packaged build only.
  if (a.UNINSTALLING && !a.FROZEN) {
    log_info("Uninstalling only applies to the packaged Hushden; nothing done.");
    return 0;
  }
  // 8. One copy per data folder; the uninstaller may start beside the running copy.
  if (!a.UNINSTALLING) {
    if (!check_single_instance(a.LAUNCHED_AT_LOGIN)) return 0;
    register_exit_duty("Forgetting room.pid", forget_pid_file);
  }
  // 9.
  log_info("Past the single-copy check; starting.");
  // The uninstaller runs beside the copy it removes: it reads no configuration and
  // opens no history, shows no taskbar, has no tray and no tick. Its window is all.
  if (a.UNINSTALLING) {
    begin_uninstall();
    tk::run_loop(uninstall_window().window);
    return 0;
  }
  // A measuring run shows the opening screen, the strip and the backdrop, and no more
  // of the program: no tray, no tick, no upkeep, no questions.
  const bool whole_program = !a.MEASURING;
  // 10. The configuration.
  install_config_steps();
  config() = load_config();
  clean_up_config(config());
  // 11. A start at login that is switched off ends here.
  if (login_start_is_off(a.LAUNCHED_AT_LOGIN)) return 0;
  // 12. Working values.
  take_working_values(config());
  // 13. The strip's height follows the Windows taskbar's; its screen edge is given back at exit.
  a.STRIP_HEIGHT = get_windows_taskbar_height(56);
  register_exit_duty("Removing the strip's screen edge", unregister_strip_appbar);
  // 14. A taskbar left hidden by an earlier run is shown again, and at exit.
  if (whole_program) {
    set_windows_taskbar_visible(true);
    register_exit_duty("Showing the Windows taskbar", [] { set_windows_taskbar_visible(true); });
    register_exit_duty("Stopping the watchdog", stop_watchdog);
  }
  // 15. The question window; the strip and the backdrop (16., 17.) once it shows.
  build_question_window();
  link_room_changes_to_quick_menu();
  link_itinerary_to_quick_menu();
  link_collection_to_quick_menu();
  link_settings_window();
  set_recorded_email_names([](const std::vector<int64_t>& ids) {
    std::set<std::string> names;
    for (const FoundItem& e : recorded_emails(paths().DB_PATH, ids)) names.insert(e.name);
    return names;
  });
  connect_icons_and_launching();
  if (whole_program) {
    // 18. The history database once the loop runs, then the heartbeat.
    tk::after(1, [] { attempt("Preparing the history database", init_db); });
    install_monitor_tick_steps();
    start_monitor_tick(MONITOR_TICK_MS);
    // 19. The tray's window now, so that a second copy finds this one; its icon (the
    // shell's library is loaded for it) once the question window has been painted.
    attempt("Creating the tray window", create_tray_window);
    register_exit_duty("Removing the tray icon", remove_tray_icon);
    tk::after(TRAY_POLL_INTERVAL_MS, poll_tray_events);
  }
  // 20.
  auto [width, height] = screen_size();
  log_info("Screen " + std::to_string(width) + "x" + std::to_string(height) + ", taskbar height " +
           std::to_string(a.STRIP_HEIGHT) + ", drawn through a remote session: " + capitalised(is_remote_session()));
  // 21. The opening: the question window unless the start goes quietly into the tray;
  // then the shortcuts, the login start and the listing are kept in step with this
  // executable, and a first run asks its questions.
  if (!whole_program) {
    tk::show(a.question_window);
    tk::raise(a.question_window);
    tk::focus(a.question_window);
    measure_edges_if_asked();
    tk::run_loop(a.question_window);
    return 0;
  }
  if (!start_quietly_if_asked(a.LAUNCHED_AT_LOGIN)) {
    tk::show(a.question_window);
    tk::raise(a.question_window);
    tk::focus(a.question_window);
  }
  attempt("Keeping the Start menu entry", ensure_start_menu_entry);
  attempt("Checking the login start", [&a] { ensure_login_start_points_here(a.LAUNCHED_AT_LOGIN); });
  attempt("Listing Hushden in Installed apps", [] { register_in_installed_apps_in_background(APP_VERSION); });
  attempt("The first-run questions", first_run_setup);
  // The session's windows are made after the question window's first paint (a timer
  // comes after the paint), rather than delaying its showing; a session begun even
  // sooner makes them itself. The icon comes then too, and with it a hint that a
  // quiet start asked for.
  tk::after(0, [] {
    ensure_session_windows();
    attempt("Adding the tray icon", [] {
      load_tray_icon_frames();
      add_tray_icon("Hushden " + version_line());
      update_tray_icon_state();
    });
  });
  // The opening's last step: today's itinerary, when the person asked for it there.
  if (tk::is_shown(a.question_window))
    attempt("Offering today's itinerary", [] { offer_itinerary_on_opening(local_now_us()); });
  // 22. The loop runs until the question window is destroyed.
  tk::run_loop(a.question_window);
  return 0;
}

}  // namespace

int run_hushden(const std::vector<std::string>& args) {
  int code = 0;
  try {
    code = start_and_run(args);
  } catch (...) {
    log_uncaught_error(std::current_exception());
    code = 1;
  }
  run_exit_duties();
  return code;
}

}  // namespace hushden
