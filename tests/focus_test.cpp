// Focus intervals written from the app in front, and the budgeted quick check, on
// the virtual clock.
#include <algorithm>

#include "app/startup.h"
#include "history/history.h"
#include "session/focus.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

struct Row {
  std::string process, title;
  double seconds;
};

// Each test starts inside an active session whose room is closed and whose end lies an hour (3600
// × 1,000,000 µs) after now on the virtual clock; id is that session's row, passed to every
// track_focus and flush_focus call.
class Focus : public testing::ProgramTest {
 protected:
  int64_t id = 0;
  void SetUp() override {
    ProgramTest::SetUp();
    reset_session_state();
    reset_focus_state();
    take_working_values(config());
    init_db();
    id = log_session_start("write", 60, std::nullopt);
    SessionState& s = session();
    s.session_state = "active";
    s.current_session_id = id;
    s.room_is_closed = true;
    s.current_session_started_at = local_now_us();
    s.session_ends_at = local_now_us() + 3600 * 1000000LL;
  }

  // One tick a second for so many seconds, each tracking focus.
  void ticks(int seconds) {
    // The clock moves a second before each track, so a track at t=0 followed by ticks(59) ends at
    // t=59 s.
    for (int i = 0; i < seconds; ++i) {
      sim::advance_clock_ms(1000);
      track_focus(id);
    }
  }

  // Reads the table directly in id order, so index 0 is the first interval written.
  static std::vector<Row> rows() {
    std::vector<Row> out;
    Database db = connect();
    Statement q = db.prepare("SELECT process_name, window_title, seconds FROM usage_intervals ORDER BY id");
    while (q.step()) out.push_back({q.text(0), q.text(1), q.real(2)});
    return out;
  }
};

// Traced: focus begins at t=0, nothing is written at 59 s, one row of 60 s appears at 60 s, and
// that same row is rewritten to 120 s rather than a second row being added.
TEST_F(Focus, AStretchOfFocusIsOneRowKeptUpToDate) {
  WindowHandle doc = sim::add_window(sim::add_process("winword.exe"), "Report.docx");
  WindowHandle page = sim::add_window(sim::add_process("chrome.exe"), "News");
  sim::activate(doc);
  track_focus(id);  // focus begins
  ticks(59);
  EXPECT_TRUE(rows().empty());
  ticks(1);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_DOUBLE_EQ(rows()[0].seconds, 60);
  ticks(60);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_DOUBLE_EQ(rows()[0].seconds, 120);
  // Thirty seconds pass with no tick; the switch to chrome still counts them, closing the row at
  // 120 + 30 = 150.
  sim::advance_clock_ms(30000);
  sim::activate(page);
  track_focus(id);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].process, "winword.exe");
  EXPECT_EQ(rows()[0].title, "Report.docx");
  EXPECT_DOUBLE_EQ(rows()[0].seconds, 150);
  // Chrome is already the last real foreground though its stretch has no row yet.
  EXPECT_EQ(focus_state().last_real_foreground, "chrome.exe");
}

TEST_F(Focus, AGlanceWritesNothingAndATitleChangeStartsANewInterval) {
  ProcessId chrome = sim::add_process("chrome.exe");
  WindowHandle news = sim::add_window(chrome, "News");
  WindowHandle mail = sim::add_window(chrome, "Mail");
  sim::activate(news);
  track_focus(id);
  // A 1.5 s look at News before Mail leaves no row at all.
  sim::advance_clock_ms(1500);
  sim::activate(mail);
  track_focus(id);
  EXPECT_TRUE(rows().empty());

  ticks(10);
  // Only the title changes, in the same window, yet the tracker treats it as a new stretch.
  sim::find_window(mail)->title = "Mail (1)";  // another tab, the same window
  track_focus(id);
  ticks(5);
  // Flushing writes the open five-second stretch, which ticks alone would not have written before
  // a minute.
  flush_focus(id, local_now_us());
  auto written = rows();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].title, "Mail");
  EXPECT_DOUBLE_EQ(written[0].seconds, 10);
  EXPECT_EQ(written[1].title, "Mail (1)");
  EXPECT_DOUBLE_EQ(written[1].seconds, 5);
}

// The program's own window counts as no focus: winword's 20 s row is closed, the 100 s after it
// are not recorded, and the last real foreground stays winword.
TEST_F(Focus, OurOwnWindowInFrontIsNoFocus) {
  WindowHandle doc = sim::add_window(sim::add_process("winword.exe"), "Report.docx");
  WindowHandle own = sim::add_window(sim::world().pid, "Hushden");
  sim::activate(doc);
  track_focus(id);
  ticks(20);
  sim::activate(own);
  track_focus(id);
  ticks(100);
  auto written = rows();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_DOUBLE_EQ(written[0].seconds, 20);
  EXPECT_FALSE(focus_state().current_focus);
  EXPECT_EQ(focus_state().last_real_foreground, "winword.exe");
}

// Quick checks taken today, each in a session of its own row.
void take_checks(int count) {
  // Each check is started and ended at once, so only the day's count changes.
  for (int i = 0; i < count; ++i) log_check_end(log_check_start(1));
}

// Remaining is the budget less checks taken, floored at 0; extras are two past the budget, so
// budget 3 with 4 taken leaves 0 and 1, and budget 0 with 1 taken leaves 0 and 1.
TEST_F(Focus, TheDailyBudgetAndTheExtraChecks) {
  struct Case {
    int budget, taken, remaining, extra;
  };
  const Case cases[] = {{3, 0, 3, 2}, {3, 2, 1, 2}, {3, 3, 0, 2}, {3, 4, 0, 1}, {3, 5, 0, 0}, {3, 7, 0, 0}, {0, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget) + ", taken " + std::to_string(c.taken));
    // Clearing the history between cases keeps each case's count to its own checks.
    delete_everything();
    take_checks(c.taken);
    // The budget is set after the checks, so both counts are worked out when asked, not when the
    // checks are taken.
    app().DAILY_CHECK_BUDGET = c.budget;
    EXPECT_EQ(checks_remaining_today(), c.remaining);
    EXPECT_EQ(extra_checks_remaining_today(), c.extra);
  }
}

// Once the budget is used up, the row asks for a password only if the one that applies is set: the
// settings password under one_password, otherwise the quick-check password; without it the row is
// disabled.
TEST_F(Focus, WhichQuickCheckRowTheMenuOffers) {
  struct Case {
    const char* what;
    int taken;
    bool one_password;
    const char* settings_password;
    const char* check_password;
    std::optional<std::string> text;
    bool enabled, asks_password;
  };
  const Case cases[] = {
      {"checks left", 1, true, "", "", "Quick check (2 left today)", true, false},
      {"used up, one password for everything", 3, true, "s", "", "Quick check (enter password for more)", true, true},
      {"used up, no password at all", 3, true, "", "q", "Quick check (0 left today)", false, false},
      {"used up, own quick-check password", 3, false, "", "q", "Quick check (enter password for more)", true, true},
      {"used up, only a settings password", 3, false, "s", "", "Quick check (0 left today)", false, false},
      {"extras used up too", 5, false, "", "q", "Quick check (0 left today)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete_everything();
    take_checks(c.taken);
    config()["one_password"] = c.one_password;
    // An empty hash stands for no settings password; a null value stands for no quick-check
    // password.
    config()["settings_password_hash"] = *c.settings_password ? hash_password(c.settings_password) : "";
    config()["quick_check_password"] = *c.check_password ? Json(hash_password(c.check_password)) : Json();
    auto row = quick_check_row();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text, c.text);
    EXPECT_EQ(row->enabled, c.enabled);
    EXPECT_EQ(row->asks_password, c.asks_password);
  }
  // The row disappears both while flexible use is disabled and when the quick menu turns quick
  // checks off.
  session().session_flexible_disabled = true;  // the door is locked
  EXPECT_FALSE(quick_check_row());
  session().session_flexible_disabled = false;
  config()["quick_menu"]["quick_check_enabled"] = false;
  EXPECT_FALSE(quick_check_row());
}

TEST_F(Focus, AnExtraCheckStartsOnlyOnceThePasswordIsRight) {
  take_checks(3);
  config()["settings_password_hash"] = hash_password("secret");
  choose_quick_check_row();
  ASSERT_EQ(tk::headless::all_windows().size(), 1u);
  tk::WindowId prompt = tk::headless::all_windows().front();
  EXPECT_TRUE(hl::find_by_text(prompt, "Quick check password:"));
  // A wrong guess leaves the prompt open and starts nothing, so the right password is typed into
  // the same prompt.
  hl::type_text(prompt, "guess");
  hl::press_key(prompt, tk::Key::Return);
  EXPECT_FALSE(quick_check().current_check_id);
  hl::type_text(prompt, "secret");
  hl::press_key(prompt, tk::Key::Return);
  EXPECT_TRUE(quick_check().current_check_id);
  EXPECT_EQ(checks_taken_today(), 4);
}

// The check opens the room and shows the taskbar; quick_check_due first holds 600 one-second steps
// later, and ending the check closes the room again.
TEST_F(Focus, AQuickCheckOpensTheRoomForTenMinutesAndItsEndClosesIt) {
  sim::set_local_time(2026, 3, 2, 10, 0, 0);
  int64_t ends_at = *session().session_ends_at;
  choose_quick_check_row();
  ASSERT_TRUE(quick_check().current_check_id);
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_TRUE(sim::world().main_taskbar.visible);
  // A second start while one runs adds no check.
  start_quick_check();  // one at a time
  EXPECT_EQ(checks_taken_today(), 1);

  // The end condition the tick asks once a second, from 10:00:01 (the tick itself
  // ends checks in the session tests).
  int ticks_until_due = 0;
  while (!quick_check_due(local_now_us())) {
    sim::advance_clock_ms(1000);
    ++ticks_until_due;
  }
  EXPECT_EQ(ticks_until_due, 600);
  end_quick_check();
  EXPECT_FALSE(quick_check().current_check_id);
  EXPECT_FALSE(quick_check().current_check_ends_at);
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(sim::world().main_taskbar.visible);
  // The session's end is unchanged: the check's ten minutes are not added to it.
  EXPECT_EQ(*session().session_ends_at, ends_at);
  Database db = connect();
  Statement q = db.prepare("SELECT ended_at FROM quick_checks");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), "2026-03-02T10:10:00");

  // A second end, with no check running, changes no count.
  end_quick_check();  // harmless when none runs
  EXPECT_EQ(checks_taken_today(), 1);
}

// With the table gone, ending still closes the room, hides the taskbar and clears the check, and
// the failure is only logged.
TEST_F(Focus, TheRoomClosesAgainEvenWhenTheCheckCannotBeWrittenDown) {
  start_quick_check();
  ASSERT_TRUE(quick_check().current_check_id);
  connect().exec("DROP TABLE quick_checks");
  end_quick_check();
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(sim::world().main_taskbar.visible);
  EXPECT_FALSE(quick_check().current_check_id);
  auto messages = log_messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Writing down the quick check's end failed"), messages.end());
}

// With the session idle and no session id, starting a check records nothing.
TEST_F(Focus, NoQuickCheckWithoutASession) {
  session().session_state = "idle";
  session().current_session_id.reset();
  start_quick_check();
  EXPECT_FALSE(quick_check().current_check_id);
  EXPECT_EQ(checks_taken_today(), 0);
}

}  // namespace
}  // namespace hushden
