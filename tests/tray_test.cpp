/*
 * Tests the tray icon against a simulated Windows layer and a headless toolkit clock. The Tray
 * fixture first rebuilds the state start-up leaves: it writes the frame files, loads them, creates
 * the hidden window, adds the icon, schedules the poll and puts another program's window in front.
 * Each test drives the code by posting messages to the tray window or changing session state, then
 * advancing the clock so the scheduled poll or animation callbacks run. It then reads back what
 * the simulated shell recorded: requests, shown icons, menus and log lines. frames_since turns the
 * recorded NIM_MODIFY requests into 1-based frame numbers, so an animation can be checked as a
 * sequence such as 1, 2, 3, 4, 5.
 */
#include <gtest/gtest.h>

#include "app/startup.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "itinerary/today.h"
#include "session/screen.h"
#include "session/focus.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "support/session_setup.h"
#include "toolkit/headless/headless.h"
#include "toolkit/native.h"
#include "tray/door.h"
#include "tray/instance.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

// The tray as start-up leaves it: five frames beside the program, the hidden window,
// the icon closed; someone else's app in front.
class Tray : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // Writes door1.ico up to doorN.ico, one for each of TRAY_FRAME_COUNT frames, where
    // load_tray_icon_frames reads them; the missing-frames test deletes two of these files.
    std::string icons = join_path(paths().BUNDLE_DIR, "icons");
    make_folders(icons);
    for (int i = 1; i <= TRAY_FRAME_COUNT; ++i)
      write_text(join_path(icons, "door" + std::to_string(i) + ".ico"), "icon");
    // Frames must be loaded before add_tray_icon, because the icon is added showing frames[0],
    // which the first test checks.
    load_tray_icon_frames();
    create_tray_window();
    add_tray_icon("Hushden 1.1");
    // Messages sent to the tray window are only handled when this poll runs, which is why the
    // helpers below advance the clock by one poll interval after sending.
    tk::after(TRAY_POLL_INTERVAL_MS, poll_tray_events);
    // Putting another process's window in front makes "our window in front" false by default, so
    // the door starts closed.
    ProcessId notepad = sim::add_process("notepad.exe");
    elsewhere = sim::add_window(notepad, "Notes");
    sim::activate(elsewhere);
  }

  // The frames the icon showed since mark (an index into the requests).
  std::vector<int> frames_since(size_t mark) const {
    std::vector<int> shown;
    const auto& req = sim::world().requests;
    // The scan starts at mark, so only requests made after mark() was taken are seen.
    for (size_t i = mark; i < req.size(); ++i) {
      size_t at = req[i].find(" icon ");
      // Only request lines that begin with "Shell_NotifyIconW NIM_MODIFY" and contain " icon "
      // count; other requests are skipped.
      if (req[i].rfind("Shell_NotifyIconW NIM_MODIFY", 0) != 0 || at == std::string::npos) continue;
      // The handle starts right after the six characters of " icon ", so for "... icon 42" the
      // substring is "42"; stoll reads its leading digits.
      IconHandle h = std::stoll(req[i].substr(at + 6));
      // The handle is matched against the loaded frames and recorded as a 1-based frame number;
      // handles that are not frames are dropped.
      for (int f = 0; f < TRAY_FRAME_COUNT; ++f)
        if (tray().frames[f] == h) shown.push_back(f + 1);
    }
    return shown;
  }
  size_t mark() const { return sim::world().requests.size(); }
  // The next poll, at most TRAY_POLL_INTERVAL_MS away.
  void next_poll() { tk::headless::advance(TRAY_POLL_INTERVAL_MS); }
  // The shell reports a mouse message on the icon; the poll handles it.
  void shell_says(unsigned mouse_message) {
    // Mimics the shell's callback, with the icon's UID and the mouse message as the two
    // parameters.
    sim::send_message(tray().window, TRAY_CALLBACK_MSG, TRAY_ICON_UID, mouse_message);
    next_poll();
  }
  void choose(unsigned item) {
    sim::send_message(tray().window, WM_COMMAND_MESSAGE, item);
    next_poll();
  }
  bool logged(const std::string& line) const {
    // The match is on a whole log line, not on a prefix.
    auto msgs = log_messages();
    return std::find(msgs.begin(), msgs.end(), line) != msgs.end();
  }

  WindowHandle elsewhere = 0;
};

TEST_F(Tray, IconIsAddedClosedWithTooltipAndCallback) {
  const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(tray().tray_icon_shown);
  EXPECT_EQ(icon->icon, tray().frames[0]);
  EXPECT_EQ(icon->tip, "Hushden 1.1");
  EXPECT_EQ(icon->callback_message, TRAY_CALLBACK_MSG);
  EXPECT_EQ(window_class(tray().window), "RoomTrayWindowClass");
  EXPECT_EQ(window_title(tray().window), "Room tray window");
}

TEST_F(Tray, DoorOpensForThePersonInsideOrAPointerOnIt) {
  // A window owned by our own process id counts as ours when it is in front.
  WindowHandle ours = sim::add_window(sim::world().pid, "one of ours");
  struct Case {
    const char* what;
    bool session, quick_check, ours_in_front;
    std::optional<int> hover_ms_ago;
    std::optional<bool> pointer_on_icon;  // absent: the shell cannot tell
    bool open;
  } cases[] = {
      {"nobody inside", false, false, false, {}, {}, false},
      {"a session", true, false, false, {}, {}, true},
      {"a quick check in a session", true, true, false, {}, {}, false},
      {"our window in front", false, false, true, {}, {}, true},
      {"our window in front during a quick check", true, true, true, {}, {}, false},
      {"a hover just now", false, false, false, 1000, {}, true},
      {"a hover at the end of its grace", false, false, false, TRAY_HOVER_GRACE_MS, {}, true},
      {"a hover long ago", false, false, false, TRAY_HOVER_GRACE_MS + 1, {}, false},
      {"the pointer on the icon", false, false, false, {}, true, true},
      {"the pointer known elsewhere, despite a hover", false, false, false, 100, false, false},
      {"the pointer on the icon during a quick check", true, true, false, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case resets session, quick check, foreground window, hover time and icon rectangle, so
    // no state leaks from the case before.
    reset_session_state();
    if (c.session) testing::running_session_allowing({});
    quick_check().current_check_id = c.quick_check ? std::optional<int64_t>(7) : std::nullopt;
    sim::activate(c.ours_in_front ? ours : elsewhere);
    tray().last_hover_ms.reset();
    // The hover time is placed hover_ms_ago milliseconds in the past on the steady clock.
    if (c.hover_ms_ago) tray().last_hover_ms = steady_now_ms() - *c.hover_ms_ago;
    sim::world().tray_icons.clear();
    if (c.pointer_on_icon) {
      // The cursor at (1260, 790) lies inside {1250, 780, 1270, 800} but outside {1000, 780, 1020,
      // 800}.
      sim::world().cursor = {1260, 790};
      sim::world().tray_icons[{tray().window, TRAY_ICON_UID}] =
          *c.pointer_on_icon ? ScreenRect{1250, 780, 1270, 800} : ScreenRect{1000, 780, 1020, 800};
    }
    EXPECT_EQ(door_should_be_open(), c.open);
  }
  // Cleared so the check id set by the last case does not reach later tests.
  quick_check().current_check_id.reset();
}

TEST_F(Tray, DoorAnimatesOpenAtOnceAndClosesAfterItsDelay) {
  size_t m = mark();
  testing::running_session_allowing({});
  update_tray_icon_state();
  // Opening shows frame 1 at once; the four remaining frames each follow after one
  // TRAY_ANIMATION_STEP_MS, so four steps give 1 to 5.
  EXPECT_EQ(frames_since(m), (std::vector<int>{1}));  // the first frame at once
  tk::headless::advance(4 * TRAY_ANIMATION_STEP_MS);
  EXPECT_EQ(frames_since(m), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(tray().tray_icon_open);

  m = mark();
  reset_session_state();
  update_tray_icon_state();
  // One millisecond short of the close delay, no frame has been sent yet.
  tk::headless::advance(TRAY_DOOR_CLOSE_DELAY_MS - 1);
  EXPECT_TRUE(frames_since(m).empty());
  tk::headless::advance(1 + 4 * TRAY_ANIMATION_STEP_MS);
  // Closing plays the frames in reverse once the delay has passed.
  EXPECT_EQ(frames_since(m), (std::vector<int>{5, 4, 3, 2, 1}));
  EXPECT_FALSE(tray().tray_icon_open);
}

TEST_F(Tray, DoorNeitherFlickersNorFinishesAStaleAnimation) {
  testing::running_session_allowing({});
  update_tray_icon_state();
  tk::headless::advance(1000);
  // Out and back in within the delay: the pending close is dropped.
  size_t m = mark();
  session().session_state = "idle";
  update_tray_icon_state();
  // The door goes back to active halfway through the close delay, so the pending close must be
  // dropped without sending any frame.
  tk::headless::advance(TRAY_DOOR_CLOSE_DELAY_MS / 2);
  session().session_state = "active";
  update_tray_icon_state();
  tk::headless::advance(2000);
  EXPECT_TRUE(frames_since(m).empty());
  EXPECT_TRUE(tray().tray_icon_open);

  // Closing reversed midway: the opening starts over from its own first frame.
  session().session_state = "idle";
  update_tray_icon_state();
  // After the delay plus one step, the closing animation has started; reopening then replays 1 to
  // 5 and does not resume from the frame it had reached.
  tk::headless::advance(TRAY_DOOR_CLOSE_DELAY_MS + TRAY_ANIMATION_STEP_MS);
  m = mark();
  session().session_state = "active";
  update_tray_icon_state();
  tk::headless::advance(2000);
  EXPECT_EQ(frames_since(m), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(Tray, HoverOpensTheDoorWithinAPollAndLogsOnce) {
  size_t m = mark();
  shell_says(WM_MOUSEMOVE_MSG);
  EXPECT_EQ(frames_since(m).front(), 1);
  EXPECT_TRUE(tray().tray_icon_open);
  shell_says(WM_MOUSEMOVE_MSG);
  auto msgs = log_messages();
  // Two hovers produce the log line only once.
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "The tray icon was hovered; the door opens on hover."), 1);
  // Nothing reports the pointer leaving: the door is looked at again once the grace
  // ran out, and starts closing after its delay.
  tk::headless::advance(TRAY_HOVER_GRACE_MS + TRAY_DOOR_CLOSE_DELAY_MS + 5 * TRAY_ANIMATION_STEP_MS + 200);
  EXPECT_FALSE(tray().tray_icon_open);
  EXPECT_EQ(frames_since(m).back(), 1);
}

TEST_F(Tray, TheDoorWaitsForWordInsteadOfPolling) {
  tk::headless::advance(1000);
  // windows_calls_made counts calls to the simulated system; it must not change over a quiet
  // minute.
  const uint64_t calls = windows_calls_made();
  tk::headless::advance(60000);
  EXPECT_EQ(windows_calls_made(), calls);  // a quiet minute asks Windows nothing

  // The program coming to the front opens the door at once, leaving it closes it.
  WindowHandle ours = sim::add_window(sim::world().pid, "Ours");
  sim::activate(ours);
  // Advancing by zero runs whatever is already due; the foreground change opens the door without
  // waiting for a poll.
  tk::headless::advance(0);
  EXPECT_TRUE(tray().tray_icon_open);
  sim::activate(elsewhere);
  tk::headless::advance(TRAY_DOOR_CLOSE_DELAY_MS + 5 * TRAY_ANIMATION_STEP_MS);
  EXPECT_FALSE(tray().tray_icon_open);

  // Where the icon's place is known, the door stays open while the pointer rests on it
  // and closes after the pointer left.
  sim::world().tray_icons[{tray().window, TRAY_ICON_UID}] = ScreenRect{1250, 780, 1270, 800};
  sim::world().cursor = {1260, 790};
  shell_says(WM_MOUSEMOVE_MSG);
  // With the icon's rectangle known and the cursor inside it, the door stays open well past the
  // hover grace.
  tk::headless::advance(3 * TRAY_HOVER_GRACE_MS);
  EXPECT_TRUE(tray().tray_icon_open);
  sim::world().cursor = {600, 400};
  // Once the cursor leaves, closing takes one poll to notice, then the close delay, then five
  // animation steps.
  tk::headless::advance(TRAY_POLL_INTERVAL_MS + TRAY_DOOR_CLOSE_DELAY_MS + 5 * TRAY_ANIMATION_STEP_MS);
  EXPECT_FALSE(tray().tray_icon_open);
}

TEST_F(Tray, TheScreensAnnouncingAChangeMoveTheRoomsWindows) {
  tk::headless::set_screen_size(1920, 1080);
  sim::world().screen_width = 1920;
  sim::world().screen_height = 1080;
  sim::world().monitors = {{{0, 0, 1920, 1080}, true, true}};
  // A settings change with this parameter must not lay the windows out again; the check after it
  // expects the backdrop width to be different from 2000.
  sim::send_message(tray().window, WM_SETTINGCHANGE_MESSAGE, 0x0042);  // another setting
  next_poll();
  EXPECT_NE(tk::geometry(app().backdrop_window).width, 2000);
  // Only the display change message leads to the new geometry checked below.
  sim::send_message(tray().window, WM_DISPLAYCHANGE_MESSAGE);
  next_poll();
  EXPECT_EQ(tk::geometry(app().backdrop_window).width, 2000);
  EXPECT_EQ(tk::geometry(app().strip_window).width, 1960);
}

TEST_F(Tray, MenuRowsFollowTheSessionAndItsLock) {
  struct Case {
    const char* what;
    bool session, locked;
    std::vector<std::string> rows;
  } cases[] = {
      {"no session", false, false, {"Open", "Options", "Quit"}},
      {"a session", true, false, {"Open", "Options", "End Session"}},
      {"a session behind a locked door", true, true, {"Open", "Options"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_session_state();
    // session_flexible_disabled is the lock: a locked session offers neither End Session nor Quit.
    if (c.session) testing::running_session_allowing({}).session_flexible_disabled = c.locked;
    shell_says(WM_RBUTTONUP_MSG);
    ASSERT_FALSE(sim::world().menus_shown.empty());
    std::vector<std::string> rows;
    for (const MenuItem& item : sim::world().menus_shown.back()) rows.push_back(item.text);
    EXPECT_EQ(rows, c.rows);
  }
  reset_session_state();
  const std::vector<MenuItem> ids = tray_menu_items();
  // The ids do not follow the row order: Open is 1001, Options 1003 and Quit 1002.
  EXPECT_EQ(ids, (std::vector<MenuItem>{{1001, "Open"}, {1003, "Options"}, {1002, "Quit"}}));
}

TEST_F(Tray, QuitIsRefusedDuringASessionAndEndsTheProgramOtherwise) {
  testing::running_session_allowing({});
  choose(TRAY_MENU_QUIT_ID);
  // The menu's Quit and this message are both refused during a session, so the refusal is logged
  // twice.
  sim::send_message(tray().window, QUIT_REQUEST_MSG);  // the uninstaller's request
  next_poll();
  auto msgs = log_messages();
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "Quit chosen while a session is running — refused."), 2);
  EXPECT_TRUE(tk::window_exists(app().question_window));
  EXPECT_FALSE(app().hushden_is_closing);

  reset_session_state();
  // Events queued behind the quit are not handled any more.
  sim::send_message(tray().window, WM_COMMAND_MESSAGE, TRAY_MENU_QUIT_ID);
  sim::send_message(tray().window, BRING_FORWARD_MSG);
  next_poll();
  EXPECT_TRUE(logged("Tray menu: item 1002 chosen."));
  EXPECT_TRUE(logged("Quit chosen; closing Room."));
  EXPECT_FALSE(logged("Another copy asked us to come forward."));
  EXPECT_TRUE(app().hushden_is_closing);
  EXPECT_FALSE(tk::window_exists(app().question_window));
}

TEST_F(Tray, EndSessionFromTheMenuReleasesAnUnlockedSessionOnly) {
  testing::running_session_allowing({}).session_flexible_disabled = true;
  // While the session is locked, End Session leaves it running.
  choose(TRAY_MENU_END_SESSION_ID);
  EXPECT_TRUE(session().active());
  session().session_flexible_disabled = false;
  choose(TRAY_MENU_END_SESSION_ID);
  EXPECT_FALSE(session().active());
  // Ending the session leaves the room open and does not bring the question window back.
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_FALSE(tk::is_shown(app().question_window));
  // The way back in: a click on the door shows the opening screen.
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_TRUE(tk::is_shown(app().question_window));
}

TEST_F(Tray, LeftClickAndOpenComeBackInTheRightWay) {
  // The opening screen shown: a click hides it, "Open" and a second copy keep it.
  ASSERT_TRUE(tk::is_shown(app().question_window));
  // With the opening screen shown, Open and a bring-forward request keep it shown, while a left
  // click hides it and the next click shows it again.
  choose(TRAY_MENU_OPEN_ID);
  EXPECT_TRUE(tk::is_shown(app().question_window));
  sim::send_message(tray().window, BRING_FORWARD_MSG);
  next_poll();
  EXPECT_TRUE(tk::is_shown(app().question_window));
  EXPECT_TRUE(logged("Another copy asked us to come forward."));
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_FALSE(tk::is_shown(app().question_window));
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_TRUE(tk::is_shown(app().question_window));

  // A quick check: the click ends it and the room closes again.
  testing::running_session_allowing({});
  tk::withdraw(app().question_window);
  // A quick check opens the room; the left click below ends the check, closes the room again and
  // shows the strip.
  start_quick_check();
  ASSERT_TRUE(quick_check().current_check_id);
  EXPECT_FALSE(session().room_is_closed);
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_FALSE(quick_check().current_check_id);
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_TRUE(tk::is_shown(app().strip_window));

  // A session: the strip comes forward; the question stays away.
  sim::activate(elsewhere);
  // With a session running, a left click puts the strip in front and does not show the question
  // window.
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_TRUE(tk::is_shown(app().strip_window));
  EXPECT_EQ(foreground_window(), window_handle(app().strip_window));
  EXPECT_FALSE(tk::is_shown(app().question_window));

  // An open settings window comes first.
  WindowHandle settings = sim::add_window(sim::world().pid, "Settings");
  // Once the settings window link returns a window, a left click brings that window to the front
  // instead of the strip.
  tray_links().settings_window = [settings] { return settings; };
  sim::activate(elsewhere);
  shell_says(WM_LBUTTONUP_MSG);
  EXPECT_EQ(foreground_window(), settings);
}

TEST_F(Tray, OpenAndALeftClickOfferTodaysItineraryWhenAskedFor) {
  // The simulated local clock is set to the weekday that has the itinerary entry below, before
  // that entry's start time.
  sim::world().local_us = local_us_from(2026, 3, 2, 9, 0, 0);  // a Monday
  config()["itinerary"] = {{"mon", Json::array({{{"start", "10:00"}, {"minutes", 60}, {"intention", "write"}}})}};
  struct Case {
    bool asked_for;
    bool left_click;
  };
  // Left click and Open are checked with the setting on and off; only open_with_itinerary decides
  // the entry stage.
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.left_click ? "left click" : "Open") + (c.asked_for ? ", asked for" : ""));
    reset_itinerary_state();
    reset_entry_screen();
    config()["open_with_itinerary"] = c.asked_for;
    tk::withdraw(app().question_window);
    if (c.left_click)
      shell_says(WM_LBUTTONUP_MSG);
    else
      choose(TRAY_MENU_OPEN_ID);
    EXPECT_TRUE(tk::is_shown(app().question_window));
    EXPECT_EQ(dialogue().entry_stage, c.asked_for ? "itinerary_brief" : "intention");
    EXPECT_EQ(current_question(), c.asked_for ? "Here's your day:" : "What do you want to do?");
  }
}

TEST_F(Tray, IconComesBackAfterTheShellRestartsInTheDoorsState) {
  testing::running_session_allowing({});
  update_tray_icon_state();
  tk::headless::advance(1000);
  // The restart removes the icon; the next poll must add it again.
  sim::restart_shell();
  EXPECT_EQ(sim::shown_icon(tray().window, TRAY_ICON_UID), nullptr);
  next_poll();
  const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
  ASSERT_NE(icon, nullptr);
  // Index 4 is the fifth frame, the fully open door, because the session kept the door open before
  // the restart.
  EXPECT_EQ(icon->icon, tray().frames[4]);  // open, as the door was
  EXPECT_EQ(icon->tip, "Hushden 1.1");
  EXPECT_TRUE(logged("Explorer restarted; Room's tray icon put back: True"));

  // With the shell refusing icons, putting the icon back fails; tray_icon_shown drops to false and
  // the log line ends in False.
  sim::world().notify_icons_refused = true;  // the shell is not back yet
  sim::restart_shell();
  next_poll();
  EXPECT_FALSE(tray().tray_icon_shown);
  EXPECT_TRUE(logged("Explorer restarted; Room's tray icon put back: False"));
}

TEST_F(Tray, HintShowsOnceInTheLifeOfTheConfiguration) {
  // Not while the shell shows no icon: the hint would be lost.
  remove_tray_icon();
  // With no icon shown, the hint is skipped and tray_hint_seen stays false, so it can still be
  // shown later.
  show_tray_hint_once();
  EXPECT_EQ(load_config()["tray_hint_seen"], false);
  // It shows as soon as the icon is there, as after a quiet start at login.
  load_tray_icon_frames();
  add_tray_icon("Hushden 1.1");
  const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->info_title, "Hushden is still here");
  EXPECT_EQ(icon->info_text, TRAY_HINT_TEXT);
  EXPECT_EQ(load_config()["tray_hint_seen"], true);
  // Counts the matching NIM_MODIFY requests after the first hint; the second show_tray_hint_once
  // call must add none.
  size_t balloons = sim::count_requests("Shell_NotifyIconW NIM_MODIFY " + std::to_string(tray().window) + " 1 flags 16");
  show_tray_hint_once();
  EXPECT_EQ(sim::count_requests("Shell_NotifyIconW NIM_MODIFY " + std::to_string(tray().window) + " 1 flags 16"),
            balloons);
}

TEST_F(Tray, BalloonTextsAreCutToWhatTheShellHolds) {
  // 70 emoji: 63 characters for the title, which the record's 64 UTF-16 units cut
  // again at a whole character; a NUL ends the text.
  std::string emoji;
  // Each pass appends one four-byte UTF-8 sequence; 31 of them, each two UTF-16 units, give the
  // 124 bytes the check expects.
  for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x98\x80";
  // The length is passed explicitly so the embedded NUL stays part of the std::string.
  show_tray_notification(emoji, std::string("before\0after", 12));
  const auto* icon = sim::shown_icon(tray().window, TRAY_ICON_UID);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->info_title.size(), 31u * 4);
  EXPECT_EQ(icon->info_text, "before");
}

TEST_F(Tray, MissingFramesAreLoggedAndTheFirstDecidesTheIcon) {
  // After the icon is removed, the simulated shell holds no loaded icons and shows none.
  remove_tray_icon();
  EXPECT_TRUE(sim::world().loaded_icons.empty());
  EXPECT_EQ(sim::shown_icon(tray().window, TRAY_ICON_UID), nullptr);
  remove_file(join_path(join_path(paths().BUNDLE_DIR, "icons"), "door1.ico"));
  remove_file(join_path(join_path(paths().BUNDLE_DIR, "icons"), "door4.ico"));
  load_tray_icon_frames();
  add_tray_icon("Hushden 1.1");
  // With door1.ico gone the icon is not shown at all, even though the other loaded frames are
  // there.
  EXPECT_FALSE(tray().tray_icon_shown);
  EXPECT_TRUE(logged("Could not load tray icon frame: " +
                     join_path(join_path(paths().BUNDLE_DIR, "icons"), "door1.ico")));
  EXPECT_TRUE(logged("Could not load tray icon frame: " +
                     join_path(join_path(paths().BUNDLE_DIR, "icons"), "door4.ico")));
  // Without the icon the door changes nothing and a balloon is skipped.
  size_t m = mark();
  // Without the icon, the door update, the notification and a second of animation time produce no
  // Shell_NotifyIconW request.
  testing::running_session_allowing({});
  update_tray_icon_state();
  show_tray_notification("t", "x");
  tk::headless::advance(1000);
  const auto& req = sim::world().requests;
  EXPECT_EQ(std::count_if(req.begin() + static_cast<std::ptrdiff_t>(m), req.end(),
                          [](const std::string& r) { return r.rfind("Shell_NotifyIconW", 0) == 0; }),
            0);
}

}  // namespace
}  // namespace hushden
