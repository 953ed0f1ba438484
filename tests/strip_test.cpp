// The strip and the backdrop on one or more screens, the strip's appbar, the status
// area and the quick menu, against the simulated Windows and the headless toolkit.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include "app/startup.h"
#include "base/paths.h"
#include "base/worker.h"
#include "collection/panel.h"
#include "history/history.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "controls/chip.h"
#include "strip/placement.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "strip/status.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "support/tiny_font.h"
#include "common/files.h"
#include "controls/look.h"
#include "toolkit/headless/headless.h"
#include "toolkit/native.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;
// Microseconds in a minute, the unit of local_now_us and of session_ends_at.
constexpr int64_t MINUTE_US = 60LL * 1000000;

// The right edge of an element on the screen.
int right_edge(tk::ElementId e) { return tk::screen_position(e).first + tk::element_rect(e).width; }

// Every test starts from one 1920x1080 screen with a 48-row bottom taskbar and freshly built
// program windows. Every unit's state is reset before the windows are built.
class Strip : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    reset_session_state();
    reset_question_screen();
    reset_rooms_state();
    reset_focus_state();
    reset_placement();
    reset_strip();
    reset_quick_menu();
    reset_chips();
    // The working values are taken before build_program_windows, so the windows are built from the
    // configuration.
    take_working_values(config());
    // Fixed at 48 so the expected rectangles below do not depend on the measured taskbar.
    app().STRIP_HEIGHT = 48;
    screens(1920, 1080, {{0, 0, 1920, 1080}});
    taskbar({0, 1032, 1920, 1080});
    build_program_windows();
  }
  // The quick menu and session are reset before the base teardown, so no menu timer or session
  // survives into the next test.
  void TearDown() override {
    reset_quick_menu();
    reset_session_state();
    reset_question_screen();
    ProgramTest::TearDown();
  }
  // The toolkit's and Windows' main screen, and every screen (the first is the main one).
  void screens(int width, int height, std::vector<ScreenRect> rects) {
    hl::set_screen_size(width, height);
    sim::world().screen_width = width;
    sim::world().screen_height = height;
    sim::world().monitors.clear();
    for (size_t i = 0; i < rects.size(); ++i) sim::world().monitors.push_back({rects[i], i == 0, true});
  }
  // The Windows taskbar in the shell's real pixels.
  void taskbar(ScreenRect r, uint32_t edge = APPBAR_EDGE_BOTTOM, bool autohide = false) {
    sim::Taskbar& t = sim::world().main_taskbar;
    t.left = r.left, t.top = r.top, t.right = r.right, t.bottom = r.bottom;
    t.edge = edge;
    t.autohide = autohide;
  }
  tk::Rect strip_rect() { return tk::geometry(app().strip_window); }
  tk::Rect backdrop_rect() { return tk::geometry(app().backdrop_window); }
  // Null when the shell holds no appbar for the strip's window.
  const sim::Appbar* strip_appbar() { return sim::find_appbar(window_handle(app().strip_window)); }
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  // Counts lines that begin with the prefix, for messages whose tail varies.
  int logged_starting(const std::string& prefix) {
    int n = 0;
    for (const auto& m : log_messages()) n += m.rfind(prefix, 0) == 0;
    return n;
  }
  // Sets the session fields directly, without begin_session, so a test can show the strip over an
  // active session ending `minutes_left` from now.
  void running_session(int minutes_left) {
    SessionState& s = session();
    s.session_state = "active";
    s.current_session_id = 1;
    s.current_session_intention = "write";
    s.current_session_started_at = local_now_us();
    s.session_ends_at = local_now_us() + minutes_left * MINUTE_US;
  }
};

// On one screen the strip runs 40 past the right edge (1960) and 2 rows below the bottom (50
// tall). A screen to the right cuts the width at 1920, and a screen below keeps the height at 48.
// The backdrop covers the union of the screens plus 40 on each side: one screen gives 1920 + 80 =
// 2000 by 1080 + 80 = 1160.
TEST_F(Strip, PlacementFollowsTheScreensAroundTheMainOne) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<ScreenRect> screens;
    ScreenRect taskbar;  // real pixels
    tk::Rect strip;
    int zone_right;  // on the screen
    tk::Rect backdrop;
  };
  const Case cases[] = {
      {"one screen", 1920, 1080, {{0, 0, 1920, 1080}}, {0, 1032, 1920, 1080}, {0, 1032, 1960, 50}, 1904,
       {-40, -40, 2000, 1160}},
      {"a screen to the right", 1920, 1080, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, {0, 1032, 1920, 1080},
       {0, 1032, 1920, 50}, 1904, {-40, -40, 3920, 1160}},
      {"a screen to the right above the strip's rows", 1920, 1080, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1000}},
       {0, 1032, 1920, 1080}, {0, 1032, 1960, 50}, 1904, {-40, -40, 3920, 1160}},
      {"a screen below", 1920, 1080, {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}}, {0, 1032, 1920, 1080},
       {0, 1032, 1960, 48}, 1904, {-40, -40, 2000, 2240}},
      {"a scaled display with a screen to the right", 1920, 1080, {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}},
       {0, 1548, 2880, 1620}, {0, 1032, 1914, 50}, 1898, {-40, -40, 3920, 1160}},
      {"a scaled display alone", 1920, 1080, {{0, 0, 1920, 1080}}, {0, 1548, 2880, 1620}, {0, 1032, 1960, 50}, 1904,
       {-40, -40, 2000, 1160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared each case so placement worked out for the previous screens does not carry over.
    reset_placement();
    screens(c.width, c.height, c.screens);
    taskbar(c.taskbar);
    show_strip();
    EXPECT_EQ(strip_rect(), c.strip);
    // On one screen the right zone ends 16 pixels inside the screen, 1920 − 16 = 1904, even though
    // the strip runs past it.
    EXPECT_EQ(right_edge(strip_parts().right_zone), c.zone_right);
    EXPECT_EQ(backdrop_rect(), c.backdrop);
    // A visible bottom taskbar already reserves these rows, so no appbar is registered in any of
    // these cases.
    EXPECT_FALSE(strip_appbar_registered());
    EXPECT_EQ(strip_appbar(), nullptr);
    hide_strip();
  }
}

TEST_F(Strip, AVirtualScreenSmallerThanTheMainScreenLeavesTheBackdropOnTheMainScreen) {
  // The backdrop still covers the reported 1920x1080 main screen plus its 40-pixel margins, not
  // only the listed screen.
  screens(1920, 1080, {{0, 0, 1280, 800}});  // Windows lists a smaller screen than it reports
  show_strip();
  EXPECT_EQ(backdrop_rect(), (tk::Rect{-40, -40, 2000, 1160}));
}

TEST_F(Strip, ClosingTheRoomShowsTheStripOverTheBackdropAndHidesTheTaskbar) {
  show_strip();
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_TRUE(tk::is_shown(app().strip_window));
  EXPECT_TRUE(tk::is_shown(app().backdrop_window));
  EXPECT_FALSE(windows_taskbar_visible());
  // The backdrop stays last in the simulated z order while the strip holds the foreground.
  EXPECT_EQ(sim::world().z_order.back(), window_handle(app().backdrop_window));
  EXPECT_EQ(sim::world().foreground, window_handle(app().strip_window));
  EXPECT_EQ(logged_starting("Room's taskbar shown: height 48, screen 1920x1080, visible=True"), 1);

  // A click on the backdrop sends it down again and the strip to the front.
  sim::activate(window_handle(app().backdrop_window));
  // Clicking the backdrop must not bring it forward.
  hl::click(app().backdrop_window, 500, 500);
  EXPECT_EQ(sim::world().z_order.back(), window_handle(app().backdrop_window));
  EXPECT_EQ(sim::world().foreground, window_handle(app().strip_window));
  // Handed the activation all the same, as Wine does when the last app window in
  // front closes, it goes down again likewise.
  sim::activate(window_handle(app().backdrop_window));
  tk::focus(app().backdrop_window);
  // One millisecond lets the focus handling queued on the loop run.
  hl::advance(1);
  EXPECT_EQ(sim::world().z_order.back(), window_handle(app().backdrop_window));
  EXPECT_EQ(sim::world().foreground, window_handle(app().strip_window));

  // After a session that ran out the room stays closed without the strip.
  hide_strip(false);
  EXPECT_FALSE(tk::is_shown(app().strip_window));
  EXPECT_TRUE(tk::is_shown(app().backdrop_window));
  EXPECT_FALSE(windows_taskbar_visible());
  // Opening the room removes the backdrop and shows the taskbar again.
  open_the_room_up();
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_FALSE(tk::is_shown(app().backdrop_window));
  EXPECT_TRUE(windows_taskbar_visible());
}

TEST_F(Strip, TheWatchdogKeepsWatchExactlyWhileTheRoomIsClosed) {
  init_db();
  running_session(60);
  log_session_start("write", 60, std::nullopt);
  show_strip();
  // Not started by show_strip itself: the start waits for the pending work after the strip is
  // painted.
  EXPECT_FALSE(sim::world().watchdog);  // started once the strip is painted
  hl::run_pending();
  // The watchdog program is looked for in the folder of the running executable.
  const std::string beside_us = join_path(parent_folder(own_executable_path()), "HushdenWatchdog.exe");
  ASSERT_TRUE(sim::world().watchdog);
  // It is given the strip's window handle and the log path.
  EXPECT_EQ(sim::world().watchdog->program, beside_us);
  EXPECT_EQ(sim::world().watchdog->strip, window_handle(app().strip_window));
  EXPECT_EQ(sim::world().watchdog->log_path, paths().LOG_PATH);

  // A quick check opens the room and its end closes it again.
  start_quick_check();
  EXPECT_FALSE(sim::world().watchdog);
  end_quick_check();
  hl::run_pending();
  EXPECT_TRUE(sim::world().watchdog);
  // A room opened before the watchdog was started starts none.
  open_the_room_up();
  EXPECT_FALSE(sim::world().watchdog);
  show_strip();
  open_the_room_up();
  hl::run_pending();
  EXPECT_FALSE(sim::world().watchdog);

  // A watchdog that cannot start is said in the log; the room closes all the same.
  sim::world().process_creation_fails = true;
  show_strip();
  hl::run_pending();
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(windows_taskbar_visible());
  EXPECT_FALSE(sim::world().watchdog);
  EXPECT_EQ(logged_starting("Could not start the watchdog (" + beside_us + "): "), 1);
}

// After closing, the taskbar is hidden again at 100, 250, 500, 900 and 1500 ms. Each step shows it
// as the shell would, then checks it is still visible one ms before the re-hide and hidden at it.
TEST_F(Strip, TheTaskbarIsHiddenAgainFiveTimesAfterTheRoomCloses) {
  show_strip();
  int64_t elapsed = 0;
  for (int delay : {100, 250, 500, 900, 1500}) {
    SCOPED_TRACE(delay);
    sim::world().main_taskbar.visible = true;  // the shell shows it again
    // `elapsed` holds the time already advanced, so each step advances only to the next delay
    // minus one.
    hl::advance(delay - 1 - elapsed);
    EXPECT_TRUE(windows_taskbar_visible());
    hl::advance(1);
    EXPECT_FALSE(windows_taskbar_visible());
    elapsed = delay;
  }
  // Once the room is open the pending re-hides leave the taskbar alone.
  show_strip();
  open_the_room_up();
  hl::advance(2000);
  EXPECT_TRUE(windows_taskbar_visible());
}

// The strip registers a bottom appbar everywhere except over a visible bottom taskbar, which
// already reserves the rows. That covers an auto-hidden, left or top taskbar, and one that cannot
// be read.
TEST_F(Strip, TheStripRegistersItsOwnAppbarOnlyWhereTheTaskbarReservesNoBottomRows) {
  const std::string bottom_log = "Windows' own taskbar already reserves the bottom strip; Hushden's taskbar uses that space.";
  const std::string autohide_log =
      "Windows' own taskbar reserves no space here, so the screen will resize as Room's takes its strip.";
  struct Case {
    const char* what;
    ScreenRect taskbar;
    uint32_t edge;
    bool autohide;
    bool taskbar_exists;
    std::optional<ScreenRect> appbar;  // real pixels
    std::string log;
  };
  const Case cases[] = {
      {"at the bottom", {0, 1032, 1920, 1080}, APPBAR_EDGE_BOTTOM, false, true, std::nullopt, bottom_log},
      {"auto-hidden", {0, 1032, 1920, 1080}, APPBAR_EDGE_BOTTOM, true, true, ScreenRect{0, 1032, 1920, 1080},
       autohide_log},
      {"on the left", {0, 0, 62, 1080}, APPBAR_EDGE_LEFT, false, true, ScreenRect{0, 1032, 1920, 1080}, ""},
      {"at the top", {0, 0, 1920, 48}, APPBAR_EDGE_TOP, false, true, ScreenRect{0, 1032, 1920, 1080}, ""},
      {"unreadable", {0, 1032, 1920, 1080}, APPBAR_EDGE_BOTTOM, false, false, ScreenRect{0, 1032, 1920, 1080}, ""},
      {"auto-hidden on a scaled display", {0, 1548, 2880, 1620}, APPBAR_EDGE_BOTTOM, true, true,
       ScreenRect{0, 1548, 2880, 1620}, autohide_log},
      {"on the left of a scaled display", {0, 0, 93, 1620}, APPBAR_EDGE_LEFT, false, true,
       ScreenRect{0, 1548, 2880, 1620}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_placement();
    taskbar(c.taskbar, c.edge, c.autohide);
    sim::world().main_taskbar.exists = c.taskbar_exists;
    // Only lines logged from here on count, so a message from an earlier case cannot satisfy this
    // one.
    size_t lines = log_messages().size();
    show_strip();
    if (c.appbar) {
      ASSERT_NE(strip_appbar(), nullptr);
      EXPECT_EQ(strip_appbar()->edge, APPBAR_EDGE_BOTTOM);
      EXPECT_EQ(strip_appbar()->reserved, *c.appbar);
      EXPECT_TRUE(strip_appbar_registered());
    } else {
      EXPECT_EQ(strip_appbar(), nullptr);
    }
    std::vector<std::string> messages = log_messages();
    // An empty expected message needs no line at all.
    bool found = c.log.empty();
    for (size_t i = lines; i < messages.size(); ++i) found = found || messages[i] == c.log;
    EXPECT_TRUE(found) << c.log;
    hide_strip();
    // Hiding the strip removes its appbar again.
    EXPECT_EQ(strip_appbar(), nullptr);
    EXPECT_FALSE(strip_appbar_registered());
  }
}

TEST_F(Strip, TheShellKeepsTheStripsAppbarClearOfAnotherBarAtTheBottom) {
  taskbar({0, 1032, 1920, 1080}, APPBAR_EDGE_BOTTOM, true);
  ProcessId other = sim::add_process("dock.exe");
  WindowHandle dock = sim::add_window(other, "Dock");
  // Another program's appbar holds the bottom 30 rows, 1050 to 1080.
  AppbarData d{dock, APPBAR_EDGE_BOTTOM, {0, 1050, 1920, 1080}};
  ASSERT_TRUE(appbar_message(AppbarMessage::New, d));
  ASSERT_TRUE(appbar_message(AppbarMessage::SetPos, d));
  show_strip();
  ASSERT_NE(strip_appbar(), nullptr);
  // The shell stacks the strip's 48 rows just above the other bar: 1050 − 48 = 1002.
  EXPECT_EQ(strip_appbar()->reserved, (ScreenRect{0, 1002, 1920, 1050}));
}

TEST_F(Strip, ScreensChangingDuringASessionMoveTheWindowsAndTheAppbar) {
  taskbar({0, 1032, 1920, 1080}, APPBAR_EDGE_BOTTOM, true);
  // Nothing has changed since the windows were placed, so nothing is measured or logged.
  follow_screen_size();  // as placed when the windows were made: nothing to do
  EXPECT_EQ(logged_starting("Screens measured: "), 0);
  show_strip();
  ASSERT_NE(strip_appbar(), nullptr);

  // The main screen grows to 2560x1440, and a second screen sits to its left at negative x.
  screens(2560, 1440, {{0, 0, 2560, 1440}, {-1920, 0, 0, 1080}});
  taskbar({0, 1392, 2560, 1440}, APPBAR_EDGE_BOTTOM, true);
  follow_screen_size();
  // The second call finds the same screens, which is why the measurement line appears only once
  // below.
  follow_screen_size();  // unchanged: nothing more
  // With no screen to the right the strip runs 40 past it (2600 wide), and it sits 48 rows up from
  // 1440.
  EXPECT_EQ(strip_rect(), (tk::Rect{0, 1392, 2600, 50}));
  EXPECT_EQ(right_edge(strip_parts().right_zone), 2560 - 16);
  // The backdrop starts 40 left of the left screen (−1920 − 40) and spans 4480 + 80 by 1440 + 80.
  EXPECT_EQ(backdrop_rect(), (tk::Rect{-1960, -40, 4560, 1520}));
  EXPECT_EQ(logged_starting("Screens measured: main 2560x1440, desktop (-1920, 0, 4480, 1440), toolkit 2560x1440, "
                            "Windows 2560x1440, primary monitor 2560x1440, "
                            "screens [(0, 0, 2560, 1440), (-1920, 0, 0, 1080)], scale 1.000"),
            1);
  EXPECT_EQ(logged_starting("Screens measured: "), 1);
  ASSERT_NE(strip_appbar(), nullptr);
  EXPECT_EQ(strip_appbar()->reserved, (ScreenRect{0, 1392, 2560, 1440}));
  // The appbar moves by removal and a new registration: one ABM_REMOVE, and a second ABM_NEW after
  // the one from show_strip.
  EXPECT_EQ(sim::count_requests("SHAppBarMessage ABM_REMOVE"), 1u);
  EXPECT_EQ(sim::count_requests("SHAppBarMessage ABM_NEW"), 2u);
}

TEST_F(Strip, TheScaleIsWorkedOutAgainOnlyWhenTheToolkitsScreenChanges) {
  taskbar({0, 1548, 2880, 1620});
  // A 2880-pixel-wide taskbar on a 1920-wide toolkit screen gives 2880 / 1920 = 1.5.
  EXPECT_DOUBLE_EQ(screen_scale(), 1.5);
  taskbar({0, 1032, 1920, 1080});
  // Changing only the taskbar keeps the scale worked out before.
  EXPECT_DOUBLE_EQ(screen_scale(), 1.5);
  hl::set_screen_size(1280, 720);
  EXPECT_DOUBLE_EQ(screen_scale(), 1.5);  // 1920 / 1280
  sim::world().main_taskbar.exists = false;
  hl::set_screen_size(1920, 1080);
  // With no taskbar to read and the toolkit back at 1920, the scale comes out 1.0.
  EXPECT_DOUBLE_EQ(screen_scale(), 1.0);
}

TEST_F(Strip, TheZonesHoldTheCountdownMenuClockAndQuickSettings) {
  running_session(42);
  show_strip();
  const StripParts& p = strip_parts();
  EXPECT_EQ(tk::text(p.countdown), "42:00");
  // The simulated clock reads 09:00 at this point.
  EXPECT_EQ(tk::text(p.clock), "09:00");
  EXPECT_EQ(chip_detail(p.menu_chip), "Menu");
  EXPECT_EQ(chip_detail(p.quick_settings_chip), "Quick settings");
  // The left zone starts 16 pixels from the screen's left edge.
  EXPECT_EQ(tk::screen_position(p.left_zone).first, 16);
  EXPECT_LT(right_edge(p.countdown), tk::screen_position(p.menu_chip).first);
  EXPECT_LT(right_edge(p.quick_settings_chip), tk::screen_position(p.clock).first);
  // Both chips stay hidden while nothing is wrong.
  EXPECT_FALSE(tk::is_viewable(p.network_chip));
  EXPECT_FALSE(tk::is_viewable(p.battery_chip));
  tk::Rect centre = tk::element_rect(p.centre_row);
  // The centre row is centred on the 1920-wide screen: 1920 / 2 = 960.
  EXPECT_EQ(centre.x + centre.width / 2, 960);
  EXPECT_TRUE(tk::children(p.centre_row).empty());

  // The tick's clock and countdown.
  sim::advance_clock_ms(61000);
  // 61 seconds on: the clock reads 09:01, and 42:00 − 1:01 leaves 40:59.
  session_tick();
  EXPECT_EQ(tk::text(p.clock), "09:01");
  EXPECT_EQ(tk::text(p.countdown), "40:59");

  // Pointing at the clock tells the date.
  hl::hover(p.clock);
  ASSERT_TRUE(hover_popup_window());
  EXPECT_EQ(tk::text(hl::find_all(hover_popup_window(), tk::Role::Label)[0]), "Monday 2 March 2026");
}

TEST_F(Strip, TheCountdownShowsFromTheWarningMinutesUnlessAlwaysVisible) {
  config()["countdown_always_visible"] = false;
  // A 10-minute session with the countdown hidden until the warning minutes.
  running_session(10);
  show_strip();
  tk::ElementId countdown = strip_parts().countdown;
  EXPECT_EQ(tk::text(countdown), "");
  // After 4:59 of the 10 minutes, 5:01 is left, still above the warning, so the countdown stays
  // empty.
  sim::advance_clock_ms(5 * 60000 - 1000);
  update_time_remaining();
  EXPECT_EQ(tk::text(countdown), "");
  sim::advance_clock_ms(1000);
  update_time_remaining();
  // One more second leaves exactly 5:00, and the countdown appears.
  EXPECT_EQ(tk::text(countdown), "5:00");
  app().TIME_REMAINING_WARNING_MINUTES = 10;
  config()["countdown_always_visible"] = true;

  // Extending shows the new time at once.
  EXPECT_EQ(extend_timer_with("15"), "");
  EXPECT_EQ(tk::text(countdown), "20:00");
}

TEST_F(Strip, ChipsShowOnlyWhenSomethingIsWrong) {
  using Net = std::vector<NetworkInterface>;
  struct Case {
    const char* what;
    std::optional<BatteryStatus> battery;
    std::optional<Net> network;
    StatusReport battery_chip, network_chip;
  };
  const Net ethernet{{"Ethernet", true}, {"Loopback Pseudo-Interface 1", true}};
  // The battery chip shows at 20% and below on battery power, never while plugged in. Loopback
  // interfaces do not count as a connection: a down adapter named Wi-Fi or wlan gives "No wifi",
  // and only wired adapters give "No connection". Unreadable network data shows nothing.
  const Case cases[] = {
      {"a desktop on the network", std::nullopt, ethernet, {}, {}},
      {"a laptop at 20% on battery", BatteryStatus{20, false}, ethernet, {true, "20%"}, {}},
      {"a laptop at 21% on battery", BatteryStatus{21, false}, ethernet, {}, {}},
      {"a laptop at 5% plugged in", BatteryStatus{5, true}, ethernet, {}, {}},
      {"only loopback up, with a wireless adapter", std::nullopt,
       Net{{"Wi-Fi", false}, {"Loopback Pseudo-Interface 1", true}}, {}, {true, "No wifi"}},
      {"only loopback up, WLAN", std::nullopt, Net{{"wlan0", false}, {"lo loopback", true}}, {}, {true, "No wifi"}},
      {"nothing up, wired only", std::nullopt, Net{{"Ethernet", false}}, {}, {true, "No connection"}},
      {"network unreadable", std::nullopt, std::nullopt, {}, {}},
      {"both", BatteryStatus{7, false}, Net{{"Ethernet", false}}, {true, "7%"}, {true, "No connection"}},
  };
  // The strip is shown once; each case swaps only the simulated battery and network.
  running_session(60);
  show_strip();
  const StripParts& p = strip_parts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::world().battery = c.battery;
    sim::world().network = c.network;
    // The status readers are checked directly as well as through the chips they drive.
    EXPECT_EQ(get_battery_status(), c.battery_chip);
    EXPECT_EQ(get_network_status(), c.network_chip);
    update_status_icons();
    EXPECT_EQ(tk::is_viewable(p.battery_chip), c.battery_chip.show);
    EXPECT_EQ(tk::is_viewable(p.network_chip), c.network_chip.show);
    if (c.battery_chip.show) {
      EXPECT_EQ(chip_detail(p.battery_chip), c.battery_chip.text);
    }
    if (c.network_chip.show) {
      EXPECT_EQ(chip_detail(p.network_chip), c.network_chip.text);
    }
  }
  // Filled from the right: clock, "Quick settings", network, battery.
  EXPECT_LT(right_edge(p.battery_chip), right_edge(p.network_chip));
  EXPECT_LT(right_edge(p.network_chip), right_edge(p.quick_settings_chip));
  EXPECT_LT(right_edge(p.quick_settings_chip), right_edge(p.clock));

  // One popup at a time: moving from chip to chip replaces it at once.
  hl::hover(p.network_chip);
  tk::WindowId first = hover_popup_window();
  hl::hover(p.battery_chip);
  EXPECT_FALSE(tk::window_exists(first));
  EXPECT_EQ(hover_popup_anchor(), p.battery_chip);
  hl::hover(p.quick_settings_chip);  // no popup of its own
  hl::advance(250);
  EXPECT_FALSE(hover_popup_window());
}

TEST_F(Strip, TheNetworkChipShowsTheDrawnPictureWhenTheIconFontCanBeRead) {
  // The icon font is made available to the toolkit before the strip is built.
  hl::set_font_families({"Segoe UI", "Tahoma", "Segoe MDL2 Assets"});
  reset_look();  // the fixture's windows looked for an icon font before it was installed
  const std::string windows = join_path(temp_dir(), "Windows");
  // WINDIR points at a temporary Windows folder whose Fonts folder holds a tiny font with only the
  // wifi glyph.
  sim::world().environment["WINDIR"] = windows;
  make_folders(join_path(windows, "Fonts"));
  const std::string font_file = join_path(join_path(windows, "Fonts"), "segmdl2.ttf");
  write_text(font_file, testing::tiny_font(WIFI_GLYPH));
  sim::world().network = std::vector<NetworkInterface>{{"Ethernet", false}};
  running_session(60);
  show_strip();
  const tk::ElementId label = chip_glyph_label(strip_parts().network_chip);
  // Finds the image drawn for the chip's glyph label in a fresh paint, or returns an empty
  // reference.
  auto drawn = [&] {
    for (const hl::DrawOp& op : hl::paint_window(app().strip_window))
      if (op.op == hl::Op::Image && op.element == label) return op.image;
    return tk::ImageRef();
  };
  update_status_icons();
  tk::ImageRef picture = drawn();
  ASSERT_TRUE(picture);
  // While the picture is drawn, the label carries no glyph text.
  EXPECT_EQ(tk::text(label), "");
  EXPECT_EQ(std::pair(picture->width, picture->height), std::pair(NETWORK_OFF_ICON_SIZE, NETWORK_OFF_ICON_SIZE));
  // The sign in the text colour: its middle is covered, its corners clear except
  // where the slash runs from the lower left to the upper right.
  auto alpha = [&](int x, int y) { return picture->rgba[(size_t(y) * size_t(picture->width) + size_t(x)) * 4 + 3]; };
  EXPECT_GT(alpha(10, 10), 200);
  EXPECT_EQ(alpha(0, 0), 0);
  // (3, 16) lies on the slash near the lower left, so it is covered although (0, 0) is clear.
  EXPECT_GT(alpha(3, 16), 100);
  // The red byte of pixel (10, 10), counted with rows 20 pixels wide, matches the text colour
  // within 2.
  EXPECT_NEAR(int(picture->rgba[(10 * 20 + 10) * 4]), int(tk::parse_colour(TEXT_COLOR).r), 2);

  // Without the font's file (or without an icon font) the chip shows its glyph.
  reset_status_pictures();
  remove_file(font_file);
  update_status_icons();
  EXPECT_FALSE(drawn());
  EXPECT_EQ(tk::text(label), icon(NETWORK_OFFLINE_GLYPH));
}

TEST_F(Strip, ASecondOfTheSessionRepaintsTheCountdownAlone) {
  running_session(30);
  show_strip();
  // Pending work and one paint are run first, so only the tick's own repaints are pending
  // afterwards.
  hl::run_pending();
  hl::paint_window(app().strip_window);
  sim::advance_clock_ms(1000);
  session_tick();
  const tk::Rect countdown = tk::element_rect(strip_parts().countdown);
  const std::vector<tk::Rect> repaints = hl::pending_repaints(app().strip_window);
  ASSERT_FALSE(repaints.empty());
  for (const tk::Rect& r : repaints) {  // the countdown's band, glyphs reaching past it included
    EXPECT_EQ(r.y, countdown.y);
    EXPECT_EQ(r.height, countdown.height);
    EXPECT_LE(r.x, countdown.x);
    EXPECT_GE(r.x + r.width, countdown.x + countdown.width);
    // Wider repaints are allowed only by up to twice the countdown's height, for glyphs reaching
    // past its box.
    EXPECT_LE(r.width, countdown.width + 2 * countdown.height);
  }
  // The chips' look every ten seconds, finding them as they were, repaints nothing more.
  for (int second = 0; second < STATUS_CHECK_INTERVAL_SECONDS; ++second) {
    hl::paint_window(app().strip_window);
    sim::advance_clock_ms(1000);
    session_tick();
    for (const tk::Rect& r : hl::pending_repaints(app().strip_window))
      EXPECT_LE(r.width, countdown.width + 2 * countdown.height) << "second " << second;
  }
  // A text of another size moves what stands beside it: the strip is laid out again.
  sim::advance_clock_ms(20 * 60000 - STATUS_CHECK_INTERVAL_SECONDS * 1000);
  session_tick();
  EXPECT_EQ(tk::text(strip_parts().countdown), "9:59");
  const std::vector<tk::Rect> relaid = hl::pending_repaints(app().strip_window);
  // The shorter text causes a re-layout, so at least one repaint is wider than the countdown
  // itself.
  EXPECT_TRUE(std::any_of(relaid.begin(), relaid.end(), [&](const tk::Rect& r) { return r.width > countdown.width; }));
}

TEST_F(Strip, TheTickRefreshesTheChipsEveryTenSeconds) {
  sim::world().network = std::vector<NetworkInterface>{{"Ethernet", false}};
  running_session(60);
  show_strip();
  // The network is read only after the strip is painted, so the chip appears once the pending work
  // runs.
  EXPECT_FALSE(tk::is_viewable(strip_parts().network_chip));  // asked once the strip is painted
  hl::run_pending();
  EXPECT_TRUE(tk::is_viewable(strip_parts().network_chip));
  sim::world().network = std::vector<NetworkInterface>{{"Ethernet", true}};
  // After nine seconds the chip still shows the old reading; the tenth second reads the network
  // again and hides it.
  sim::advance_clock_ms(9000);
  session_tick();
  EXPECT_TRUE(tk::is_viewable(strip_parts().network_chip));
  sim::advance_clock_ms(1000);
  session_tick();
  EXPECT_FALSE(tk::is_viewable(strip_parts().network_chip));
}

TEST_F(Strip, ANetworkChangeTheSystemLeftUnannouncedShowsWithinAMinute) {
  running_session(60);
  show_strip();
  hl::run_pending();
  ASSERT_FALSE(tk::is_viewable(strip_parts().network_chip));
  // With change notices lost, the network is read again only after NETWORK_RECHECK_SECONDS.
  sim::world().network_announcements_lost = true;
  sim::world().network = std::vector<NetworkInterface>{{"Ethernet", false}};
  // The loop stops one second short of the recheck.
  for (int second = 1; second < NETWORK_RECHECK_SECONDS; ++second) {
    sim::advance_clock_ms(1000);
    session_tick();
  }
  EXPECT_FALSE(tk::is_viewable(strip_parts().network_chip)) << "read again only when announced or a minute on";
  sim::advance_clock_ms(1000);
  session_tick();
  EXPECT_TRUE(tk::is_viewable(strip_parts().network_chip));
}

TEST_F(Strip, QuickSettingsAsksTheShellAndLogsARefusal) {
  show_strip();
  hl::click(strip_parts().quick_settings_chip);
  // The chip asks the shell to open the ms-controlcenter: scheme.
  EXPECT_EQ(sim::count_requests("ShellExecuteExW ms-controlcenter:"), 1u);
  // With no schemes registered, the shell refuses, and the refusal is logged once with its error
  // number.
  sim::world().shell_schemes.clear();
  hl::click(strip_parts().quick_settings_chip);
  EXPECT_EQ(logged_starting("Could not open Quick Settings: [WinError 1155]"), 1);
}

TEST_F(Strip, RunningDotsFollowTheirProcesses) {
  show_strip();
  // Two 52x48 holders packed side by side in the centre row stand in for app buttons.
  tk::ElementId word_holder = tk::add_frame(strip_parts().centre_row);
  tk::set_size(word_holder, 52, 48);
  tk::pack(word_holder, {.side = tk::Side::Left});
  tk::ElementId notes_holder = tk::add_frame(strip_parts().centre_row);
  tk::set_size(notes_holder, 52, 48);
  tk::pack(notes_holder, {.side = tk::Side::Left});
  tk::ElementId word = add_running_indicator(word_holder, "WINWORD.EXE");
  tk::ElementId notes = add_running_indicator(notes_holder, "microsoft.notes.exe");
  EXPECT_FALSE(tk::is_viewable(word));

  // The process name differs in case from the indicator's name, yet it lights the dot.
  ProcessId p = sim::add_process("WinWord.exe");
  update_running_indicators();
  EXPECT_TRUE(tk::is_viewable(word));
  EXPECT_FALSE(tk::is_viewable(notes));
  tk::Rect dot = tk::element_rect(word), holder = tk::element_rect(word_holder);
  EXPECT_EQ(dot.width, 3);
  // +1 turns the dot's top-left offset into its middle pixel, as it is 3 wide; the centre is row
  // 38 of a 48-row holder.
  EXPECT_EQ(dot.y - holder.y + 1, running_dot_centre(48));
  EXPECT_EQ(running_dot_centre(48), 38);
  // Column 26 is the middle of the 52-wide holder.
  EXPECT_EQ(dot.x - holder.x + 1, 26);

  sim::end_process(p);
  // Destroying the holder makes the next update drop its entry; the other entry stays under its
  // lower-cased name.
  tk::destroy_element(notes_holder);
  update_running_indicators();
  EXPECT_FALSE(tk::is_viewable(word));
  EXPECT_EQ(strip_parts().running_indicators.count("microsoft.notes.exe"), 0u);
  EXPECT_EQ(strip_parts().running_indicators.count("winword.exe"), 1u);

  // Rebuilding the strip starts with an empty indicator map.
  build_strip();  // a rebuild starts without dots
  EXPECT_TRUE(strip_parts().running_indicators.empty());
}

// The tick lists the processes at once while windows come and go (or it cannot tell),
// and only now and then while they stay the same.
TEST_F(Strip, RunningDotsLookAgainWhenWindowsChangeOrAfterAWhile) {
  struct Case {
    const char* what;
    std::optional<int64_t> windows_same_for_ms;  // absent: unknown
    int64_t since_listing_ms;
    bool lit;
  };
  // A process appears after the last listing, so a lit dot proves the processes were listed again.
  // Only windows that have been unchanged for the quiet period, with a listing just a second old,
  // skip the listing.
  const Case cases[] = {
      {"windows unchanged, listed just now", RUNNING_DOTS_QUIET_MS, 1000, false},
      {"windows unchanged, listed long ago", RUNNING_DOTS_QUIET_MS * 2, RUNNING_DOTS_QUIET_MS, true},
      {"a window came a moment ago", 1000, 1000, true},
      {"a window came just before the quiet", RUNNING_DOTS_AWAKE_MS - 1, 1000, true},
      {"nobody looked at the windows", std::nullopt, 1000, true},
  };
  show_strip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::ElementId holder = tk::add_frame(strip_parts().centre_row);
    tk::ElementId dot = add_running_indicator(holder, "notepad.exe");
    // Listing before the process starts leaves the dot dark and resets the time since the last
    // listing.
    update_running_indicators();
    ProcessId p = sim::add_process("notepad.exe");
    sim::advance_clock_ms(c.since_listing_ms);
    std::optional<int64_t> same_since;
    // A time in steady milliseconds that many ms ago; left empty, it means it is not known how
    // long the windows have been the same.
    if (c.windows_same_for_ms) same_since = sim::world().steady_ms - *c.windows_same_for_ms;
    keep_running_indicators_fresh(same_since);
    EXPECT_EQ(tk::is_visible(dot), c.lit);
    // The process and holder are removed so the next case starts with no notepad.exe running.
    sim::end_process(p);
    tk::destroy_element(holder);
  }
}

// Each test starts with the question window shown, a fresh database and a 60-minute "write"
// session begun through begin_session.
class QuickMenu : public Strip {
 protected:
  void SetUp() override {
    Strip::SetUp();
    tk::show(app().question_window);
    init_db();
    begin_session("write", 60);
    // The room's collection would offer itself when its gathering ends and take the
    // focus from the menu; these tests look at the menu alone.
    ASSERT_TRUE(wait_for_workers(20000));
    reset_collection_state();
  }
  // The menu is opened the way a user would open it, by clicking the strip's menu chip.
  tk::WindowId open_menu() {
    hl::click(strip_parts().menu_chip);
    return quick_menu_window();
  }
  // The menu from top to bottom: row texts, greyed ones after "~", separators as "|".
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    tk::WindowId menu = quick_menu_window();
    if (!menu) return out;
    for (tk::ElementId e : tk::children(tk::root(menu))) {
      if (tk::role(e) == tk::Role::Button) out.push_back(tk::text(e));
      if (tk::role(e) == tk::Role::Frame) out.push_back("|");
      if (tk::role(e) == tk::Role::Label && !tk::font(e).bold) out.push_back("~" + tk::text(e));
    }
    return out;
  }
  // The bold label at the top of the menu, or empty when there is none.
  std::string header() {
    for (tk::ElementId e : tk::children(tk::root(quick_menu_window())))
      if (tk::role(e) == tk::Role::Label && tk::font(e).bold) return tk::text(e);
    return "";
  }
  // The first shown window holding the text, or 0 when none does.
  tk::WindowId window_showing(const std::string& text) {
    for (tk::WindowId w : hl::all_windows())
      if (tk::is_shown(w) && hl::find_by_text(w, text)) return w;
    return 0;
  }
  // Fails the test by name when the menu has no such row.
  void press_row(const std::string& text) {
    tk::ElementId row = hl::find_by_text(quick_menu_window(), text);
    ASSERT_NE(row, 0u) << text;
    hl::click(row);
  }
};

TEST_F(QuickMenu, RowsFollowTheSessionTheDoorAndTheSwitches) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> rows;
  };
  // Locking the door removes the session rows, and door_can_be_unlocked adds an unlock row. Each
  // quick_menu switch removes its row. Rows with nothing to act on stay as greyed labels with
  // their reason. The link callbacks add the collection, itinerary and Essentials rows.
  const Case cases[] = {
      {"an open door",
       [] {},
       {"End Session", "Start something new", "~Admit app  (everything's allowed)", "Quick check (3 left today)", "|",
        "Extend timer", "Dismiss app", "Options", "|", "Lock the door"}},
      {"a locked door",
       [] { session().session_flexible_disabled = true; },
       {"Extend timer", "Dismiss app", "Options", "|", "~The door to this room is locked"}},
      {"a locked door that may be unlocked",
       [] {
         session().session_flexible_disabled = true;
         config()["door_can_be_unlocked"] = true;
       },
       {"Extend timer", "Dismiss app", "Options", "|", "~The door to this room is locked", "Unlock the door"}},
      {"every switch off",
       [] {
         for (const char* k : {"end_session_enabled", "finished_new_task_enabled", "quick_check_enabled",
                               "allow_app_enabled"})
           config()["quick_menu"][k] = false;
       },
       {"Extend timer", "Dismiss app", "Options"}},
      {"nothing to dismiss, checks used up",
       [] {
         session().current_session_denylist = session().current_session_featured_apps;
         app().DAILY_CHECK_BUDGET = 0;
       },
       {"End Session", "Start something new", "~Admit app  (everything's allowed)", "~Quick check (0 left today)",
        "|", "Extend timer", "~Dismiss app  (nothing running)", "Options", "|", "Lock the door"}},
      {"checks used up, a password and extra checks left",
       [] {
         app().DAILY_CHECK_BUDGET = 0;
         config()["settings_password_hash"] = hash_password("secret");
       },
       {"End Session", "Start something new", "~Admit app  (everything's allowed)",
        "Quick check (enter password for more)", "|", "Extend timer", "Dismiss app", "Options", "|",
        "Lock the door"}},
      {"the other units' rows",
       [] {
         QuickMenuLinks& l = quick_menu_links();
         l.collection_has_items = [] { return true; };
         l.itinerary_blocks_ahead = [] { return true; };
         l.essentials_to_open = [] { return std::set<std::string>{"notepad.exe"}; };
         l.allowable_apps = [] { return std::set<std::string>{"chrome.exe"}; };
         config()["quick_menu"]["end_session_enabled"] = false;
       },
       {"This room's collection", "View your itinerary", "|", "Start something new", "Admit app",
        "Quick check (3 left today)", "|", "Extend timer", "Essentials", "Dismiss app", "Options", "|",
        "Lock the door"}},
  };
  // The configuration, check budget and session are snapshotted so every case can be restored
  // before it is arranged.
  const Json defaults = config();
  const int budget = app().DAILY_CHECK_BUDGET;
  const SessionState begun = session();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config() = defaults;
    app().DAILY_CHECK_BUDGET = budget;
    session() = begun;
    // The links are cleared each case, so only the last case's callbacks add rows.
    quick_menu_links() = QuickMenuLinks{};
    c.arrange();
    ASSERT_TRUE(open_menu());
    EXPECT_EQ(rows(), c.rows);
    close_quick_menu();
  }
}

TEST_F(QuickMenu, TheHeaderSaysWhatTheRoomIsForAndHowLongIsLeft) {
  open_menu();
  // A UTF-8 no-break space keeps "for" and the duration together.
  EXPECT_EQ(header(), "Room to write for\xC2\xA0" "1h");
  hl::advance(65000);  // the clock moves on; the header follows every second
  // 65 seconds off 60 minutes leaves 58m and 55s.
  EXPECT_EQ(header(), "Room to write for\xC2\xA0" "58m and 55s");
}

TEST_F(QuickMenu, ItSlidesUpFromTheChipInEightStepsAndDownWhenClosed) {
  tk::WindowId menu = open_menu();
  auto [cx, cy] = tk::screen_position(strip_parts().menu_chip);
  auto [w, h] = tk::window_requested_size(menu);
  // The menu rests 8 pixels above the chip's top.
  const int final_y = cy - h - 8;
  EXPECT_EQ(tk::geometry(menu).x, std::max(8, cx));
  // It starts 36 pixels below its resting place.
  EXPECT_EQ(tk::geometry(menu).y, final_y + 36);
  std::vector<int> ys;
  // Each step comes every 17 ms: at 16 ms nothing has moved, and at 17 ms the menu is higher.
  for (int i = 0; i < 8; ++i) {
    hl::advance(16);
    int before = tk::geometry(menu).y;
    hl::advance(1);
    EXPECT_LT(tk::geometry(menu).y, before);
    ys.push_back(tk::geometry(menu).y);
  }
  EXPECT_EQ(ys.back(), final_y);
  // The rise is linear: four of eight steps cover half of 36, so 18 pixels remain.
  EXPECT_EQ(ys[3], final_y + 18);
  EXPECT_TRUE(logged_starting("Quick menu shown: visible=") == 1);

  // Pressing the chip again slides it 36 pixels down, then it is gone.
  hl::click(strip_parts().menu_chip);
  hl::advance(17 * 7);
  ASSERT_TRUE(tk::window_exists(menu));
  // 7/8 of 36 is 31.5, seen here as 32.
  EXPECT_EQ(tk::geometry(menu).y, final_y + 32);  // step 7 of 8
  hl::advance(16);
  EXPECT_TRUE(tk::window_exists(menu));
  hl::advance(1);
  // The eighth step, at 8 × 17 = 136 ms, removes the menu.
  EXPECT_FALSE(quick_menu_window());
  (void)w;
}

TEST_F(QuickMenu, ItKeepsEightPixelsFromTheLeftEdgeAndSlidesAwayWhenItLosesTheFocus) {
  tk::WindowOptions o;
  // A window two pixels from the left edge serves as the menu's anchor.
  o.x = 2, o.y = 900, o.width = 20, o.height = 20;
  tk::WindowId near_edge = tk::create_window(o);
  tk::show(near_edge);
  open_quick_menu(tk::root(near_edge));
  tk::WindowId menu = quick_menu_window();
  // The x position is clamped to 8 pixels from the left edge.
  EXPECT_EQ(tk::geometry(menu).x, 8);
  hl::advance(200);
  // Moving the focus to the strip makes the menu slide away over the same eight 17 ms steps.
  tk::focus(app().strip_window);
  hl::advance(17 * 8);
  EXPECT_FALSE(quick_menu_window());
  EXPECT_FALSE(tk::is_shown(menu));
}

TEST_F(QuickMenu, RowsCloseTheMenuAndRunTheirAction) {
  open_menu();
  press_row("Extend timer");
  EXPECT_FALSE(quick_menu_window());
  tk::WindowId extend = window_showing("Extend by how many minutes?");
  ASSERT_TRUE(extend);
  hl::press_key(extend, tk::Key::Escape);

  open_menu();
  press_row("Lock the door");
  tk::WindowId ask = window_showing("This locks you into your current room. Are you sure?");
  ASSERT_TRUE(ask);
  // Confirming the question locks the door.
  hl::click(hl::find_by_text(ask, "Yes"));
  EXPECT_TRUE(session().session_flexible_disabled);

  session().session_flexible_disabled = false;
  // With no checks left and a password set, the quick-check row asks for the password instead.
  app().DAILY_CHECK_BUDGET = 0;
  config()["settings_password_hash"] = hash_password("secret");
  open_menu();
  press_row("Quick check (enter password for more)");
  tk::WindowId password = window_showing("Quick check password:");
  ASSERT_TRUE(password);
  hl::press_key(password, tk::Key::Escape);

  open_menu();
  // Ending the session from the menu opens the room and shows the taskbar.
  press_row("End Session");
  EXPECT_FALSE(session().active());
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_TRUE(windows_taskbar_visible());
}

TEST_F(QuickMenu, AScreenReaderOpensItFromTheStripAndReadsEveryRow) {
  // The chip is found by its accessible name alone, as a screen reader would find it.
  const tk::ElementId chip = testing::seen_named(app().strip_window, "Menu");
  ASSERT_EQ(chip, strip_parts().menu_chip);
  EXPECT_EQ(tk::access::default_action(chip), "Press");
  ASSERT_TRUE(tk::activate(chip));
  const tk::WindowId menu = quick_menu_window();
  ASSERT_TRUE(menu);
  testing::expect_every_control_read(menu);
  EXPECT_EQ(tk::access::role(tk::root(menu)), tk::AccessRole::Menu);
  // Greyed rows and separators are not controls, so only the seven usable rows are named.
  EXPECT_EQ(testing::control_names(menu),
            (std::vector<std::string>{"End Session", "Start something new", "Quick check (3 left today)",
                                      "Extend timer", "Dismiss app", "Options", "Lock the door"}));
  const tk::ElementId extend = testing::seen_named(menu, "Extend timer");
  EXPECT_EQ(tk::access::role(extend), tk::AccessRole::MenuItem);
  // A row that cannot be used is read with its reason, not offered as a control.
  const tk::ElementId greyed = testing::seen_named(menu, "Admit app  (everything's allowed)");
  ASSERT_TRUE(greyed);
  // The greyed row is read as plain text with its reason, not as a menu item.
  EXPECT_EQ(tk::access::role(greyed), tk::AccessRole::Text);
  ASSERT_TRUE(tk::activate(extend));
  EXPECT_FALSE(quick_menu_window());
  EXPECT_TRUE(window_showing("Extend by how many minutes?"));
}

TEST_F(QuickMenu, TakingTheStripAwayClosesTheMenuAndThePopup) {
  open_menu();
  hl::hover(strip_parts().clock);
  ASSERT_TRUE(hover_popup_window());
  // Ending the session closes both the menu and the hover popup; the room stays closed with the
  // strip hidden.
  end_session("manual_finished");
  EXPECT_FALSE(quick_menu_window());
  EXPECT_FALSE(hover_popup_window());
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(tk::is_shown(app().strip_window));
}

}  // namespace
}  // namespace hushden
