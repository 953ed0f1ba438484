/*
 * Runs the whole program through run_hushden against the simulated Windows world and the headless
 * toolkit, then checks what a start shows, logs and leaves behind. The Startup fixture's run
 * schedules one callback on virtual time before the loop starts. That callback runs the test's
 * checks, then closes whichever window keeps the loop alive, so run_hushden returns. After the
 * run, tests read sim::world(), the data folder and log_messages(). Other tests call
 * take_working_values and the one-second tick directly, without a run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/log.h"
#include "base/paths.h"
#include "app/startup.h"
#include "base/worker.h"
#include "common/localtime.h"
#include "install/uninstall.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "common/files.h"
#include "session/tick.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"
#include "tray/door.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

// Each run needs a window to close or a quit inside `during`, or the loop never ends and
// run_hushden never returns.
class Startup : public testing::ProgramTest {
 protected:
  // Runs the program; `during` runs on the loop after `after_ms` of virtual time.
  int run(std::vector<std::string> args, int after_ms = 1500, std::function<void()> during = nullptr) {
    // Registered before run_hushden starts the loop, so the callback fires once the loop has run
    // for `after_ms` of virtual time.
    tk::after(after_ms, [this, during] {
      if (during) during();
      // Closing the question window, or else cancelling the uninstall window, is what lets the
      // loop end. If `during` already quit through the tray, neither window exists and nothing is
      // touched.
      if (tk::window_exists(app().question_window)) close_with_alt_f4();
      else if (tk::window_exists(uninstall_window().window)) tk::invoke(uninstall_window().cancel);
    });
    int code = run_hushden(args);
    // Cleared after every run so the next run or case starts without an uninstall window left
    // over.
    reset_uninstall_state();
    return code;
  }
  // Sends Alt+F4 as a key event, so the question window closes through the same key handling a
  // user would reach.
  void close_with_alt_f4() {
    tk::KeyEvent e;
    e.key = tk::Key::F4;
    e.alt = true;
    tk::headless::press_key(app().question_window, e);
  }
  // Sorted because directory iteration order is unspecified, and the tests compare against a fixed
  // list.
  std::vector<std::string> data_folder_files() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(to_path(paths().SCRIPT_DIR)))
      names.push_back(path_text(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Startup, OpensTheQuestionWindowAndLeavesTheDesktopWholeAtExit) {
  // Starting hidden proves the run itself shows the taskbar again before any window exists; see
  // the count at the end.
  sim::world().main_taskbar.visible = false;  // left hidden by a crashed run
  // 800 − 48 gives a taskbar 48 rows tall on the simulated 1280x800 screen, the height the third
  // log line reports.
  sim::world().main_taskbar.top = 800 - 48;
  // The tray's door frames are written as placeholder files numbered 1 to TRAY_FRAME_COUNT, so the
  // tray finds an icon for every frame.
  make_folders(join_path(paths().BUNDLE_DIR, "icons"));
  for (int i = 1; i <= TRAY_FRAME_COUNT; ++i)
    write_text(join_path(join_path(paths().BUNDLE_DIR, "icons"), "door" + std::to_string(i) + ".ico"), "icon");
  bool checked = false;
  // Until the question window is up nothing asks the shell about its taskbar (which
  // loads its library; the tray's icon needs it afterwards).
  size_t shell_asked_at_first_paint = 1;
  // An after(0) callback fires on the loop's first turn. The starting value of 1 makes the later
  // check fail if this callback never ran.
  tk::after(0, [&] { shell_asked_at_first_paint = sim::count_requests("SHAppBarMessage"); });
  int code = run({}, 1500, [&] {
    checked = true;
    AppState& a = app();
    // While running, room.pid holds the simulated process id; it must be gone once the run has
    // ended.
    EXPECT_EQ(read_text(file("room.pid")), std::to_string(sim::world().pid));
    const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->tip, "Hushden 1.1");
    EXPECT_EQ(window_class(tray().window), "RoomTrayWindowClass");
    EXPECT_TRUE(sim::world().main_taskbar.visible);
    EXPECT_TRUE(tk::is_shown(a.question_window));
    EXPECT_EQ(tk::title(a.question_window), "Hushden");
    EXPECT_TRUE(tk::is_topmost(a.question_window));
    EXPECT_EQ(tk::background(a.question_window), tk::parse_colour("#000000"));
    EXPECT_EQ(tk::geometry(a.question_window), (tk::Rect{0, 0, 1280, 800}));
    EXPECT_EQ(tk::headless::focused_window(), a.question_window);
    EXPECT_FALSE(tk::is_shown(a.strip_window));
    EXPECT_EQ(tk::background(a.strip_window), tk::parse_colour("#1A1A1A"));
    EXPECT_FALSE(tk::is_shown(a.backdrop_window));
    EXPECT_EQ(a.STRIP_HEIGHT, 48);
    // Hiding it again here means the visible taskbar checked after the run can only come from the
    // exit duty.
    sim::world().main_taskbar.visible = false;  // as a running session leaves it
  });
  // Proves the checks inside `during` ran at all, since a callback that never fires asserts
  // nothing.
  EXPECT_TRUE(checked);
  EXPECT_EQ(shell_asked_at_first_paint, 0u);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(sim::world().main_taskbar.visible);
  EXPECT_FALSE(tk::window_exists(app().question_window));
  // The database outlives the run, while the pid file, the tray icons and the loaded icon handles
  // must all be released at exit.
  EXPECT_TRUE(file_exists(file("room.db")));
  EXPECT_FALSE(file_exists(file("room.pid")));
  EXPECT_TRUE(sim::world().notify_icons.empty());
  EXPECT_TRUE(sim::world().loaded_icons.empty());
  auto msgs = log_messages();
  // The day's update check may have asked the (unreachable) website on its worker meanwhile.
  msgs.erase(std::remove_if(msgs.begin(), msgs.end(),
                            [](const std::string& m) { return m.rfind("Update check: ", 0) == 0; }),
             msgs.end());
  // Exactly four lines remain once update-check lines are dropped; PrintToString shows the whole
  // list when the count is off.
  ASSERT_EQ(msgs.size(), 4u) << ::testing::PrintToString(msgs);
  EXPECT_EQ(msgs[0], "Hushden 1.1.");  // the simulated program file has no time stamp
  EXPECT_EQ(msgs[1], "Past the single-copy check; starting.");
  EXPECT_EQ(msgs[2], "Screen 1280x800, taskbar height 48, drawn through a remote session: False");
  EXPECT_EQ(msgs[3],
            "Opening the opening screen: at login False (argument: False), setting 'opening_screen', started by "
            "something unnamed, unknown seconds after signing in");
  // The taskbar was shown before any window existed, and again at exit.
  const auto& req = sim::world().requests;
  // Two requests: one at start, before any window, and one at exit.
  EXPECT_EQ(std::count(req.begin(), req.end(), "show taskbars"), 2);
}

// Each case gives the arguments, whether the install counts as packaged, and the first two lines
// expected from that run.
TEST_F(Startup, StartLineNamesLoginAndUninstall) {
  struct Case {
    std::vector<std::string> args;
    bool packaged;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {{"--login", "--unknown"}, false, {"Hushden 1.1 at login.", "Past the single-copy check; starting."}},
      {{"--uninstall"},
       false,
       {"Hushden 1.1 to uninstall itself.", "Uninstalling only applies to the packaged Hushden; nothing done."}},
      {{"--login", "--uninstall"},
       true,
       {"Hushden 1.1 to uninstall itself at login.", "Past the single-copy check; starting."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log[0]);
    // Removed every case so a packaged layout from an earlier case does not carry into the next
    // one.
    std::filesystem::remove_all(to_path(join_path(temp_dir(), "program/_internal")));
    if (c.packaged) make_folders(join_path(temp_dir(), "program/_internal"));
    // App state, toolkit and logs are reset so each run starts as a fresh process would.
    reset_app_state();
    tk::reset();
    empty_the_logs();
    EXPECT_EQ(run(c.args), 0);
    // A worker of the run before may hand its line over in this run's loop: the run's
    // own lines start at its start line. The day's update check may log at any point.
    auto msgs = log_messages();
    std::erase_if(msgs, [](const std::string& m) { return m.rfind("Update check: ", 0) == 0; });
    // The match starts at this run's own start line; std::find returns end() when it is missing,
    // and the next assertion then fails.
    auto start = std::find(msgs.begin(), msgs.end(), c.log[0]);
    ASSERT_GE(msgs.end() - start, 2);
    EXPECT_EQ(std::vector<std::string>(start, start + 2), c.log);
  }
}

// The uninstaller starts beside a running copy, and a measuring run is a diagnosis:
// neither is the whole program. A due itinerary block shows whether the tick runs.
TEST_F(Startup, UninstallingAndMeasuringRunNoneOfTheWholeProgram) {
  struct Case {
    std::vector<std::string> args;
    bool whole;
  };
  // Only a run with no arguments counts as the whole program; --uninstall and --measure must skip
  // it.
  const Case cases[] = {{{"--uninstall"}, false}, {{"--measure"}, false}, {{}, true}};
  // Creating program/_internal also gives the runs the packaged layout, so the --uninstall case
  // opens its uninstall window, which the check later cancels.
  const std::string icons = join_path(temp_dir(), "program/_internal/icons");
  make_folders(icons);
  for (int i = 1; i <= TRAY_FRAME_COUNT; ++i) write_text(join_path(icons, "door" + std::to_string(i) + ".ico"), "icon");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "the whole program" : c.args[0]);
    reset_app_state();
    tk::reset();
    clear_tick_steps();
    release_single_instance();  // the run before ended
    sim::world().requests.clear();
    sim::world().https_requests.clear();
    // Half a second before the 10:00 block, so the block is due at the first tick, one second in,
    // only if the tick runs.
    sim::world().local_us = local_us_from(2026, 3, 2, 9, 59, 59, 500000);  // a Monday
    sim::world().main_taskbar.visible = false;  // another copy's session hides it
    // Removed so the --uninstall case can show that no database was created.
    std::filesystem::remove(to_path(file("room.db")));
    // A due Monday block, and a null last_update_check so a whole run checks for updates while the
    // other runs must send no https request.
    write_text(file("config.json"), R"({"itinerary": {"mon": [{"start": "10:00", "minutes": 30,
      "intention": "write", "ask": false}]}, "last_update_check": null})");
    // Compared later to show that the uninstall run did not rewrite the configuration.
    const std::string config_before = read_text(file("config.json"));
    bool checked = false;
    auto check = [&] {
      checked = true;
      // The session is active only when the tick ran and started the due block.
      EXPECT_EQ(session().active(), c.whole) << "the tick ran a due block";
      EXPECT_EQ(sim::count_requests("CreateWindowExW RoomTrayWindowClass Room tray window"), c.whole ? 1u : 0u);
      EXPECT_EQ(sim::world().notify_icons.empty(), !c.whole);
      // In a whole run the session started by the tick keeps the taskbar hidden; the other runs
      // never show it, so it stays hidden from the setup.
      EXPECT_EQ(sim::world().main_taskbar.visible, c.whole && !session().active());
      EXPECT_EQ(sim::count_requests("show taskbars"), c.whole ? 1u : 0u);
      auto lines = log_messages();
      EXPECT_EQ(std::count(lines.begin(), lines.end(),
                           "First run: not an administrator's account, so Hushden starts at login through the "
                           "Startup shortcut."),
                c.whole ? 1 : 0);
      if (!c.whole) {
        EXPECT_TRUE(sim::world().https_requests.empty()) << "the update check";
        EXPECT_TRUE(sim::world().registry.empty()) << "the listing";
        EXPECT_TRUE(sim::world().shell_links.empty()) << "the Start menu entry";
      }
      // Each case ends its own loop: the uninstall window is cancelled, and the other runs end any
      // session and quit through the tray.
      if (c.args == std::vector<std::string>{"--uninstall"}) {
        EXPECT_EQ(read_text(file("config.json")), config_before);
        EXPECT_FALSE(file_exists(file("room.db")));
        tk::invoke(uninstall_window().cancel);
      } else {
        if (session().active()) end_session("manual_release");
        tray_quit_action();
      }
    };
    // A measuring run ends by itself soon after the first tick would have come.
    tk::after(c.args == std::vector<std::string>{"--measure"} ? 1050 : 1500, check);
    EXPECT_EQ(run_hushden(c.args), 0);
    EXPECT_TRUE(checked);
    // Waits up to 30000 ms for background workers, so none of them logs into the next case.
    EXPECT_TRUE(wait_for_workers(30000));
    reset_uninstall_state();
  }
}

TEST_F(Startup, AQuietStartAtLoginShowsTheHintOnceTheIconIsThere) {
  make_folders(join_path(paths().BUNDLE_DIR, "icons"));
  for (int i = 1; i <= TRAY_FRAME_COUNT; ++i)
    write_text(join_path(join_path(paths().BUNDLE_DIR, "icons"), "door" + std::to_string(i) + ".ico"), "icon");
  // A login start set to "tray" keeps the question window hidden, so the tray icon's balloon hint
  // is the only sign of the start.
  write_text(file("config.json"), R"({"start_at_login": "tray"})");
  run({"--login"}, 1500, [] {
    EXPECT_FALSE(tk::is_shown(app().question_window));
    const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->info_title, TRAY_HINT_TITLE);
    EXPECT_EQ(icon->info_text, TRAY_HINT_TEXT);
    tray_quit_action();
  });
  // The hint is marked as seen in the saved configuration once it has been shown.
  EXPECT_EQ(load_config()["tray_hint_seen"], true);
}

// With disable.txt present, the run may only log and exit.
TEST_F(Startup, DisableTxtStopsBeforeTouchingAnything) {
  write_text(file("disable.txt"), "");
  sim::world().main_taskbar.visible = false;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(log_messages(),
            (std::vector<std::string>{"Hushden 1.1.", "disable.txt found — exiting without starting."}));
  // Only the marker and the log file exist afterwards, so nothing else was written.
  EXPECT_EQ(data_folder_files(), (std::vector<std::string>{"disable.txt", "room.log"}));
  // Still hidden because the run stopped before it registered the duty that shows the taskbar at
  // exit.
  EXPECT_FALSE(sim::world().main_taskbar.visible);  // no exit duty was registered
  EXPECT_TRUE(tk::headless::all_windows().empty());
}

TEST_F(Startup, ReadsTheConfigurationIntoWorkingValues) {
  write_text(file("config.json"), R"({"essentials_removed": ["notepad.exe"], "base_allowlist": ["spotify.exe"],
    "max_duration_minutes": 90, "battery_low_percent": "ten", "rooms_removed": ["read"]})");
  // Only 10 ms in, the working values are read as startup left them.
  run({}, 10, [&] {
    AppState& a = app();
    // essentials_removed takes notepad.exe out of the allowlist, and base_allowlist adds
    // spotify.exe, which gives 17 entries in all.
    EXPECT_EQ(a.BASE_ALLOWLIST.count("notepad.exe"), 0u);
    EXPECT_EQ(a.BASE_ALLOWLIST.count("spotify.exe"), 1u);
    EXPECT_EQ(a.BASE_ALLOWLIST.size(), 17u);
    EXPECT_EQ(a.MAX_DURATION_MINUTES, 90);
    EXPECT_EQ(a.BATTERY_LOW_PERCENT, 20);  // a value of the wrong kind keeps the default
    // rooms_removed drops "read" and keeps the other rooms.
    EXPECT_FALSE(a.ROOMS.contains("read"));
    EXPECT_TRUE(a.ROOMS.contains("write"));
  });
}

TEST_F(Startup, WholeNumbersOutsideTheirRangeAreOfTheWrongKind) {
  struct Case {
    const char* value;
    int minutes;
  };
  // Every value that is out of the int range, or is a string, keeps 600 here. 2147483648.5 still
  // fails after cutting toward zero, because 2147483648 is one past the int maximum.
  const std::vector<Case> cases = {
      {"1e10", 600}, {"4294967296", 600}, {"-1e300", 600}, {"18446744073709551615", 600},
      {"-2147483649", 600}, {"2147483648.5", 600}, {"\"90\"", 600},
      // In range, they stand (a fraction cut toward zero).
      {"2147483647", 2147483647}, {"-5", -5}, {"1e3", 1000}, {"90.9", 90}};
  for (const auto& c : cases) {
    // A fresh default configuration each case, so only max_duration_minutes differs.
    Json cfg = DEFAULT_CONFIG();
    cfg["max_duration_minutes"] = Json::parse(c.value);
    take_working_values(cfg);
    EXPECT_EQ(app().MAX_DURATION_MINUTES, c.minutes) << c.value;
  }
}

TEST_F(Startup, TheTickRunsEverySecondAndAFailingStepDoesNotStopTheOthers) {
  std::vector<std::string> ran;
  // Three steps in order, with the middle one throwing every time it runs.
  add_tick_step("Counting", [&] { ran.push_back("count"); });
  add_tick_step("Breaking", [&] { throw std::runtime_error("broken step"); });
  add_tick_step("Following", [&] { ran.push_back("follow"); });
  start_monitor_tick();
  // At 999 ms no tick has come yet.
  tk::headless::advance(999);
  EXPECT_TRUE(ran.empty());
  // 999 + 2001 = 3000 ms gives three ticks. In each one the two other steps run around the failing
  // one.
  tk::headless::advance(2001);
  EXPECT_EQ(ran, (std::vector<std::string>{"count", "follow", "count", "follow", "count", "follow"}));
  auto msgs = log_messages();
  // Nine lines: each of the three failures logs three, the step's name, an uncaught-error line and
  // a line carrying the exception text.
  ASSERT_EQ(msgs.size(), 9u);
  EXPECT_EQ(msgs[0], "Breaking failed");
  EXPECT_EQ(msgs[1], "Uncaught error");
  EXPECT_NE(msgs[2].find("broken step"), std::string::npos);
  // Stopped so the tick does not keep firing into later tests.
  stop_monitor_tick();
}

}  // namespace
}  // namespace hushden
