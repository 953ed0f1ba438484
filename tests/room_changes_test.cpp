// Changing the room from inside a session: admitting and dismissing for the session
// and for good, the warning before closing a way out, the pickers, tailored rooms
// picked on the opening screen, and the door.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "catalogue/apps.h"
#include "catalogue/choosable.h"
#include "controls/lists.h"
#include "session/changes.h"
#include "session/enforcement.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "session/tailored.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "controls/chip.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Fixture for changing the room mid-session. Each case starts with cleared room-change, grid,
// list-control and quick-menu state, a 48-pixel strip, and ten apps registered as installed under
// one folder, so that names resolve and the pickers and grids have tiles to show.
class RoomChanges : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    // Cleared here and again in TearDown, so a picker or a pending question left open by one case
    // cannot reach into the next.
    reset_room_changes();
    reset_grid_evidence();
    reset_list_controls();
    reset_quick_menu();
    app().STRIP_HEIGHT = 48;
    AppPaths installed;
    for (const char* name : {"chrome.exe", "msedge.exe", "msedgewebview2.exe", "winword.exe", "microsoft.notes.exe",
                             "notepad.exe", "cmd.exe", "taskmgr.exe", "code.exe", "slack.exe"})
      installed[name] = std::string("C:\\Program Files\\Apps\\") + name;
    // Registers the ten names as installed; the grid in the tailored-room case and both pickers
    // draw their tiles from these.
    store_installed_apps(installed, {});
    link_room_changes_to_quick_menu();
  }
  void TearDown() override {
    reset_room_changes();
    reset_quick_menu();
    RoomTest::TearDown();
  }
  // Exact comparison against every message logged so far, so a message that differs by one
  // character counts as not logged.
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  // Reads the config file from disk rather than config(), so it shows only what a change for good
  // actually wrote.
  Json saved() { return Json::parse(read_text(CONFIG_PATH())); }
  // Returns a copy taken at the call, which is why a set saved before a click can later be
  // compared with the set after it.
  std::set<std::string> featured() { return session().current_session_featured_apps; }
  // The shown window holding this text (0 when none).
  tk::WindowId window_showing(const std::string& text) {
    // The first match in the order all_windows gives them wins; hidden windows are skipped even
    // when they hold the text.
    for (tk::WindowId w : hl::all_windows())
      if (tk::is_shown(w) && hl::find_by_text(w, text)) return w;
    return 0;
  }
  // Ends any running session with the same reason the other cases use, then starts a fresh
  // 60-minute one, so only what was written for good carries over.
  void restart(const std::string& intention) {
    if (session().active()) end_session("manual_release");
    begin_session(intention, 60);
  }
};

TEST_F(RoomChanges, AdmittingForTheSessionLastsUntilItsEndAndForGoodChangesTheRoom) {
  begin_session("write", 60);
  // A change for the session only: the app is featured, put on the session allowlist and logged,
  // and it is no longer blocked.
  allow_app_for_session("slack.exe");
  EXPECT_TRUE(featured().count("slack.exe"));
  EXPECT_TRUE(session().current_session_allowlist.count("slack.exe"));
  EXPECT_TRUE(logged("Allowed for the rest of this session: slack.exe"));
  EXPECT_FALSE(app_blocked("slack.exe"));
  // The restart drops every change made for the session, so slack.exe has to disappear from the
  // strip.
  restart("write");
  EXPECT_FALSE(featured().count("slack.exe")) << "a change for the session is not remembered";

  // "write" is the standard room's trigger word: the room itself changes.
  admit_for_good("slack.exe");
  EXPECT_TRUE(featured().count("slack.exe"));
  // The admitted app is appended after the standard room's two apps in the stored order, while the
  // tailored room below is stored sorted.
  EXPECT_EQ(saved()["rooms"]["write"]["apps"], Json({"winword.exe", "microsoft.notes.exe", "slack.exe"}));
  EXPECT_TRUE(logged("Admitted slack.exe for good (this standard room)"));
  restart("write");
  EXPECT_TRUE(featured().count("slack.exe"));

  // Already in the room: no setting changes, the session still gets it.
  write_text(CONFIG_PATH(), "{}");
  // false means nothing changed, because winword.exe is already one of the write room's apps.
  EXPECT_FALSE(change_room_for_good("winword.exe", true));
  EXPECT_EQ(read_text(CONFIG_PATH()), "{}");

  // A matching intention that is not the trigger word gets its own tailored room
  // from the session's definition, remembered under the intention's key.
  restart("Write my thesis");
  // The intention is not the trigger word, so the change cannot go into the standard room and is
  // stored under the lower-cased intention instead.
  admit_for_good("chrome.exe");
  // The stored room is the session's definition plus chrome.exe, sorted; it holds slack.exe
  // because the write room gained it for good above.
  EXPECT_EQ(saved()["suite_allowlists"]["write my thesis"],
            Json({"chrome.exe", "microsoft.notes.exe", "slack.exe", "winword.exe"}));
  EXPECT_TRUE(logged("Admitted chrome.exe for good (a new tailored room)"));
  // Dismissing for good edits the same tailored key and leaves the standard write room as it was.
  dismiss_for_good("slack.exe");
  EXPECT_EQ(saved()["suite_allowlists"]["write my thesis"], Json({"chrome.exe", "microsoft.notes.exe", "winword.exe"}));
  EXPECT_TRUE(logged("Dismissed slack.exe for good (this tailored room)"));
  restart("write my thesis");
  // After the restart the featured set is exactly the stored tailored room, with slack.exe gone
  // and chrome.exe kept.
  EXPECT_EQ(featured(), (std::set<std::string>{"chrome.exe", "microsoft.notes.exe", "winword.exe"}));
}

TEST_F(RoomChanges, DismissingMinimisesWhatRunsAndDeniesAllButEssentials) {
  // The process name is upper-case while the room lists winword.exe, so the matching of running
  // processes must ignore case.
  ProcessId word = sim::add_process("WINWORD.EXE");
  WindowHandle doc = sim::add_window(word, "Report - Word");
  ProcessId pad = sim::add_process("notepad.exe");
  WindowHandle note = sim::add_window(pad, "notes - Notepad");
  begin_session("write", 60);
  // Both windows are forced back open after the session starts, so the minimised flags checked
  // below come from the dismissal alone.
  sim::find_window(doc)->minimised = false;
  sim::find_window(note)->minimised = false;

  // Dismissing for the session minimises the app's open windows, puts it on the denylist and takes
  // it off the strip.
  disallow_app_for_session("winword.exe");
  EXPECT_TRUE(sim::find_window(doc)->minimised);
  EXPECT_TRUE(session().current_session_denylist.count("winword.exe"));
  EXPECT_FALSE(featured().count("winword.exe"));
  EXPECT_TRUE(app_blocked("winword.exe"));

  // Not running: denied all the same.
  allow_app_for_session("slack.exe");
  // slack.exe has no process, yet it still ends up blocked: the denial does not depend on a
  // running process.
  disallow_app_for_session("slack.exe");
  EXPECT_TRUE(app_blocked("slack.exe"));

  // An always-allowed essential leaves the strip and stays allowed.
  session().current_session_featured_apps.insert("notepad.exe");
  disallow_app_for_session("notepad.exe");
  EXPECT_TRUE(sim::find_window(note)->minimised);
  EXPECT_FALSE(featured().count("notepad.exe"));
  EXPECT_FALSE(session().current_session_denylist.count("notepad.exe"));
  EXPECT_FALSE(app_blocked("notepad.exe"));

  // Changing the room for good with another app never lets a dismissed one back in.
  dismiss_for_good("winword.exe");
  admit_for_good("slack.exe");
  EXPECT_TRUE(app_blocked("winword.exe"));
  // The write room loses winword.exe and gains slack.exe at the end, which gives the two names in
  // this order.
  EXPECT_EQ(saved()["rooms"]["write"]["apps"], Json({"microsoft.notes.exe", "slack.exe"}));
  EXPECT_TRUE(featured().count("slack.exe"));
  EXPECT_FALSE(session().current_session_room_definition.count("winword.exe"));

  // Admitting it again lifts the denial.
  allow_app_for_session("winword.exe");
  EXPECT_FALSE(app_blocked("winword.exe"));
}

TEST_F(RoomChanges, DismissingAWayOutForGoodWarnsOnlyOutsideTheEssentials) {
  // One row per scenario: which app is dismissed, whether it was first put on essentials_removed,
  // and the opening of the question expected.
  struct Case {
    const char* app;
    bool removed_from_essentials;
    const char* question;  // nullptr: removed at once
  };
  // cmd.exe warns only once it has been removed from the essentials; chrome.exe is no way out, so
  // it goes at once either way.
  const Case cases[] = {
      {"cmd.exe", false, nullptr},
      {"cmd.exe", true, "Remove Command Prompt? It's one of the few things"},
      {"taskmgr.exe", true, "Remove Task Manager? It's one of the few things"},
      {"chrome.exe", false, nullptr},
  };
  // Each case starts from this copy, so an essentials_removed entry set by one case is gone by the
  // next.
  const Json defaults = config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app);
    if (session().active()) end_session("manual_release");
    config() = defaults;
    if (c.removed_from_essentials) config()["essentials_removed"] = Json::array({c.app});
    // The edited config becomes the working values before the session begins, so the session sees
    // the removal.
    take_working_values(config());
    begin_session("code", 60);
    session().current_session_featured_apps.insert(c.app);
    // The app goes into both the featured set and the room definition, so a dismissal for good has
    // something to remove.
    session().current_session_room_definition.insert(c.app);
    dismiss_for_good(c.app);
    tk::WindowId ask = 0;
    // Scans every label of every window with a prefix test (rfind at 0); when several match, the
    // last one found is kept.
    for (tk::WindowId w : hl::all_windows())
      for (tk::ElementId e : hl::find_all(w, tk::Role::Label))
        if (c.question && tk::text(e).rfind(c.question, 0) == 0) ask = w;
    if (!c.question) {
      EXPECT_FALSE(featured().count(c.app));
      continue;
    }
    ASSERT_TRUE(ask);
    EXPECT_TRUE(featured().count(c.app)) << "nothing happens before the answer";
    // Escape closes the question, and the app must still be featured afterwards.
    hl::press_key(ask, tk::Key::Escape);
    EXPECT_TRUE(featured().count(c.app)) << "Escape keeps the way out";
    // Asked a second time, and this time answered Yes.
    dismiss_for_good(c.app);
    for (tk::WindowId w : hl::all_windows())
      if (tk::is_shown(w) && hl::find_by_text(w, "Yes")) hl::press_key(w, tk::Key::Return);  // "Yes" is the default
    EXPECT_FALSE(featured().count(c.app));
    EXPECT_TRUE(app_blocked(c.app));
  }
}

TEST_F(RoomChanges, PermanentControlsOnlyWhereAChangeForGoodHasAPlace) {
  // None of these intentions has a room that a change for good could land in, so neither control
  // nor target is offered.
  for (const char* intention : {"only chrome", "chrome", "everything"}) {
    SCOPED_TRACE(intention);
    restart(intention);
    EXPECT_FALSE(permanent_control("admit"));
    EXPECT_FALSE(where_permanent_goes());
  }
  // write is the standard room's trigger word, so a dismiss control exists.
  restart("write");
  ASSERT_TRUE(permanent_control("dismiss"));
  // In the dismiss picker only the room's own apps carry the control.
  allow_app_for_session("chrome.exe");
  tk::WindowId picker = prompt_disallow_app();
  ASSERT_TRUE(picker);
  // The control is recognised by its glyph, so buttons are counted by matching their text against
  // that glyph.
  const std::string cross = permanent_control("dismiss")->glyph;
  int controls = 0;
  for (tk::ElementId b : hl::find_all(picker, tk::Role::Button))
    if (tk::text(b) == cross) ++controls;
  EXPECT_EQ(controls, 2);  // winword.exe and microsoft.notes.exe, not chrome.exe
  // A click elsewhere closes the picker and changes nothing.
  const std::set<std::string> before = featured();
  // Focus moves to the strip; run_pending lets the focus change be handled before the picker is
  // looked for.
  tk::focus(app().strip_window);
  hl::run_pending();
  EXPECT_FALSE(picker_window());
  EXPECT_EQ(featured(), before);
}

TEST_F(RoomChanges, PickerColumnsSpreadAroundThePrimaryOnes) {
  // Names are zero-padded to two digits, so app05 sorts before app10 and the order follows the
  // index.
  auto apps = [](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("app" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".exe");
    return out;
  };
  const std::vector<std::string> primary = {"chrome.exe"};
  struct Case {
    int extra;
    std::vector<size_t> sizes;
    int middle;
  };
  // With 23 extra apps, chunks of 11, 11 and 1 are laid out as c1, primary, c0, c2, i.e. sizes
  // {11,1,11,1} with the primary at 1; with 50, chunks c0 to c4 alternate right, left, right,
  // left, right around the primary.
  for (const Case& c : {Case{0, {1}, 0}, Case{23, {11, 1, 11, 1}, 1}, Case{50, {11, 11, 1, 11, 11, 6}, 2}}) {
    SCOPED_TRACE(c.extra);
    auto [columns, middle] = picker_columns(primary, apps(c.extra));
    std::vector<size_t> sizes;
    for (auto& col : columns) sizes.push_back(col.size());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_EQ(middle, c.middle);
    // The middle index always points at the primary column, whatever the number of extras.
    EXPECT_EQ(columns[size_t(middle)], primary);
    if (c.extra == 50) {
      EXPECT_EQ(columns[0].front(), "app33.exe");  // c3
      EXPECT_EQ(columns[3].front(), "app00.exe");  // c0 right of the primary
      EXPECT_EQ(columns[5].front(), "app44.exe");  // c4 at the far right
    }
  }
}

TEST_F(RoomChanges, TheTailoredRoomIsPickedOnTheOpeningScreenAndRememberedUnderItsKey) {
  ProcessId chrome = sim::add_process("chrome.exe");
  sim::add_window(chrome, "Inbox - Chrome");
  // The intention is stored as the lower-cased "zzz" and the duration text is dropped, as the key
  // checked after Start shows.
  tk::set_text(question_screen().entry, "Zzz for 1m");
  on_start();
  // No room or tailored room matches zzz, so the opening screen moves to the tailored stage
  // instead of starting.
  ASSERT_EQ(dialogue().entry_stage, "tailored");
  EXPECT_EQ(tk::text(question_screen().yes), "Start session");
  EXPECT_EQ(tk::text(question_screen().no), "Just the essentials");
  const AppGrid* grid = tailored_grid();
  ASSERT_TRUE(grid);
  // Layout runs first so the rects read below are current.
  tk::update_layout(app().question_window);
  tk::Rect box = tk::element_rect(tailored_area()), buttons = tk::element_rect(question_screen().button_row);
  // A 10-pixel gap is expected between the bottom of the grid and the top of the button row.
  EXPECT_EQ(box.y + box.height + 10, buttons.y) << "the grid stands just above the buttons";
  EXPECT_EQ(box.height, 320) << "40 % of the screen's height";
  EXPECT_EQ(box.width, TAILORED_BOX_WIDTH);
  // Time moves on before any tile is looked up; tiles are only checked after this.
  hl::advance(30);
  ASSERT_TRUE(grid->tile_of("chrome.exe"));
  EXPECT_FALSE(grid->tile_of("msedgewebview2.exe")) << "a helper of Edge is no tile";

  // Edge picks its whole group and unpicks it again.
  hl::click(grid->tile_of("msedge.exe"));
  EXPECT_EQ(tailored_picks(), (std::set<std::string>{"msedge.exe", "msedgewebview2.exe"}));
  hl::click(grid->tile_of("msedge.exe"));
  EXPECT_TRUE(tailored_picks().empty());

  hl::click(grid->tile_of("chrome.exe"));
  hl::click(question_screen().yes);
  // Only chrome.exe was picked, so only chrome.exe is stored under the key zzz.
  EXPECT_EQ(saved()["suite_allowlists"]["zzz"], Json({"chrome.exe"}));
  EXPECT_TRUE(logged("Tailored room created from the prompt: ['chrome.exe']"));
  EXPECT_EQ(featured(), std::set<std::string>{"chrome.exe"});
  EXPECT_FALSE(tailored_area()) << "the panel goes with the choice";

  // The next session of the same intention takes the room without asking.
  end_session("manual_release");
  // Started directly with the stored key, so the tailored room is applied without the opening
  // screen.
  begin_session("zzz", 1);
  EXPECT_EQ(featured(), std::set<std::string>{"chrome.exe"});
}

TEST_F(RoomChanges, NoTailoredRoomIsStoredWithoutPicks) {
  for (bool use_picks : {true, false}) {
    SCOPED_TRACE(use_picks);
    if (session().active()) end_session("manual_release");
    reset_entry_screen();
    // Asks for a room for nap with a 1-minute session and no third value.
    prompt_tailored_room("nap", 1, std::nullopt);
    handle_tailored_choice(use_picks);
    EXPECT_TRUE(session().active());
    // Neither answer stores a room when nothing was picked, yet the session still starts, with
    // nothing featured.
    EXPECT_FALSE(config()["suite_allowlists"].contains("nap"));
    EXPECT_TRUE(featured().empty());
  }
}

TEST_F(RoomChanges, SuiteAllowlistsOfTheWrongKindAreReadAsAbsentAndCleanedOnWrite) {
  // Of the four entries only the text survives and is lower-cased to chrome.exe; the number, null
  // and object are ignored.
  config()["suite_allowlists"] = {{"zzz", Json::array({1, nullptr, "Chrome.exe", Json::object()})},
                                  {"nap", "chrome.exe"}};
  begin_session("zzz", 1);
  EXPECT_EQ(featured(), std::set<std::string>{"chrome.exe"});
  admit_for_good("slack.exe");
  // The write keeps only the valid entry plus the new app, so the stray entries disappear from
  // disk.
  EXPECT_EQ(saved()["suite_allowlists"]["zzz"], Json({"chrome.exe", "slack.exe"}));

  end_session("manual_release");
  tk::set_text(question_screen().entry, "nap for 1m");
  on_start();
  EXPECT_EQ(dialogue().entry_stage, "tailored") << "a text is no tailored room";

  // Here the whole map is of the wrong kind.
  config()["suite_allowlists"] = "broken";
  restart("write my thesis");
  admit_for_good("slack.exe");
  EXPECT_TRUE(logged("suite_allowlists was not a map of intentions to apps; starting it again."));
  // The map is started again, so it holds only the new key with the session's apps plus slack.exe,
  // sorted.
  EXPECT_EQ(saved()["suite_allowlists"], (Json{{"write my thesis", {"microsoft.notes.exe", "slack.exe", "winword.exe"}}}));
}

TEST_F(RoomChanges, TheLockedDoorLeavesOnlyTheUnlockRowAndItsPassword) {
  begin_session("write", 60);
  // Collects the text of buttons and non-bold labels at the top level of the quick menu; bold
  // labels are left out.
  auto rows = [] {
    std::vector<std::string> out;
    for (tk::ElementId e : tk::children(tk::root(quick_menu_window())))
      if (tk::role(e) == tk::Role::Button || (tk::role(e) == tk::Role::Label && !tk::font(e).bold))
        out.push_back(tk::text(e));
    return out;
  };
  open_quick_menu(strip_parts().menu_chip);
  hl::click(hl::find_by_text(quick_menu_window(), "Lock the door"));
  tk::WindowId ask = window_showing(LOCK_QUESTION);
  ASSERT_TRUE(ask);
  // Return takes the default No, so the door stays unlocked.
  hl::press_key(ask, tk::Key::Return);  // "No" is the default
  EXPECT_FALSE(session().session_flexible_disabled);
  // Asked again directly, and this time Yes is clicked.
  prompt_disable_flexibility();
  hl::click(hl::find_by_text(window_showing(LOCK_QUESTION), "Yes"));
  ASSERT_TRUE(session().session_flexible_disabled);

  open_quick_menu(strip_parts().menu_chip);
  std::vector<std::string> locked = rows();
  // Each of these five rows must be absent once the door is locked.
  for (const char* way_out : {"End Session", "Start something new", "Admit app", "Lock the door", "Unlock the door"})
    EXPECT_EQ(std::count(locked.begin(), locked.end(), way_out), 0) << way_out;
  // Exactly one plain label says the door is locked.
  EXPECT_EQ(std::count(locked.begin(), locked.end(), "The door to this room is locked"), 1);
  close_quick_menu();

  // Allowed to unlock, with a password: a wrong or empty one keeps the door locked.
  config()["door_can_be_unlocked"] = true;
  // Both settings are needed before an unlock row with a password is offered.
  config()["settings_password_hash"] = hash_password("secret");
  open_quick_menu(strip_parts().menu_chip);
  hl::click(hl::find_by_text(quick_menu_window(), "Unlock the door"));
  tk::WindowId unlock = window_showing(UNLOCK_PROMPT);
  ASSERT_TRUE(unlock);
  // The empty text and the wrong one are both refused with the same message, and the door stays
  // locked.
  for (const char* typed : {"", "wrong"}) {
    hl::type_text(unlock, typed);
    hl::press_key(unlock, tk::Key::Return);
    EXPECT_TRUE(hl::find_by_text(unlock, WRONG_UNLOCK_PASSWORD));
    EXPECT_TRUE(session().session_flexible_disabled);
  }
  EXPECT_EQ(tk::text(tk::focused_element(unlock)), "wrong") << "the typed text is kept";
  tk::set_text(tk::focused_element(unlock), "secret");
  hl::click(hl::find_by_text(unlock, "Unlock"));
  EXPECT_FALSE(tk::window_exists(unlock));
  EXPECT_FALSE(session().session_flexible_disabled);
  EXPECT_TRUE(logged("The door was unlocked from inside the session."));

  // Without an unlock password nothing is asked.
  config().erase("settings_password_hash");
  // Locked again, but with no password hash set.
  disable_flexibility_for_session();
  // No window is opened (0), and yet the flag is cleared, so the door opens without a question.
  EXPECT_EQ(prompt_unlock_the_door(), 0u);
  EXPECT_FALSE(session().session_flexible_disabled);
}

TEST_F(RoomChanges, TheQuickMenuRowsOpenThePickers) {
  begin_session("write", 60);
  open_quick_menu(strip_parts().menu_chip);
  hl::click(hl::find_by_text(quick_menu_window(), "Admit app"));
  tk::WindowId picker = picker_window();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(hl::find_by_text(picker, "Admit which app?"));
  // The picker's buttons carry display names, so the click goes through app_display_name rather
  // than the file name.
  hl::click(hl::find_by_text(picker, app_display_name("chrome.exe")));
  EXPECT_FALSE(picker_window());
  EXPECT_TRUE(featured().count("chrome.exe"));

  open_quick_menu(strip_parts().menu_chip);
  hl::click(hl::find_by_text(quick_menu_window(), "Dismiss app"));
  ASSERT_TRUE(picker_window());
  hl::click(hl::find_by_text(picker_window(), app_display_name("chrome.exe")));
  // Dismissing from the picker both takes chrome.exe off the strip and blocks it.
  EXPECT_FALSE(featured().count("chrome.exe"));
  EXPECT_TRUE(app_blocked("chrome.exe"));
}

}  // namespace
}  // namespace hushden
