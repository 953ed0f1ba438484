// A session's life through the question window: the gate before it, its beginning,
// its ends and the dialogue around them, on the virtual clock.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "app/startup.h"
#include "history/database.h"
#include "history/history.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "session/tick.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;
// Session times compare in microseconds elsewhere in these tests, so a minute there is MINUTE_MS
// times 1000.
constexpr int64_t MINUTE_MS = 60000;

// Installs and starts the monitor tick so hl::advance on the virtual clock runs timers, quick
// checks and blocking as the program would.
class Sessions : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    install_monitor_tick_steps();
    start_monitor_tick();
  }
  // Types a line into the question window and presses Return.
  void answer(const std::string& line) {
    // Raises the question window if it is hidden and clears the entry first, so each answer is
    // read on its own.
    if (!tk::is_shown(app().question_window)) raise_question_window();
    tk::set_text(question_screen().entry, "");
    hl::type_text(app().question_window, line);
    hl::press_key(app().question_window, tk::Key::Return);
  }
  void press(tk::Key key) { hl::press_key(app().question_window, key); }
  // Opens the history database and returns every column as text, with NULL spelt out, so rows
  // compare as plain strings.
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    Database db(paths().DB_PATH);
    Statement q = db.prepare(sql);
    std::vector<std::vector<std::string>> out;
    while (q.step()) {
      std::vector<std::string> row;
      for (int c = 0; c < q.column_count(); ++c) row.push_back(q.is_null(c) ? "NULL" : q.text(c));
      out.push_back(row);
    }
    return out;
  }
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  bool shown(tk::WindowId w) { return tk::is_shown(w); }
  bool choice_shown() { return tk::is_visible(question_screen().button_row); }
  // Whichever button has the selection fill is the selected one; Yes is checked first.
  std::string selected_choice() {
    const auto& q = question_screen();
    return tk::colour_text(tk::fill_now(q.yes)) == "#2b70d6" ? tk::text(q.yes) : tk::text(q.no);
  }
};

TEST_F(Sessions, TheGateBeforeASession) {
  struct Case {
    const char* line;
    std::string stage, question;
    bool active;
  } cases[] = {
      {"write for 10h", "confirm", "Spend 10 hours on 'write'?", false},  // the maximum: asked, not refused
      {"write for 601m", "duration", "That's over the 10h limit. Enter a shorter duration.", false},
      {"write for 301m", "confirm", "Spend 5.0 hours on 'write'?", false},
      {"write for 6h", "confirm", "Spend 6 hours on 'write'?", false},
      {"write for 5h", "", "", true},  // the threshold itself is not confirmed
      {"zzz for 1h", "tailored", "It seems you'd like a tailored room.\nWhat apps would you like with that?", false},
      {"everything for 2h", "", "", true},
      {"only foo for 1h", "", "", true},
      {"write for 0m", "duration", "Didn't understand that. Try something like 25m or 1h.", false},
  };
  // Any session the previous case started is ended first so each line meets the gate fresh.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (session().active()) end_session("manual_release");
    reset_entry_screen();
    answer(c.line);
    EXPECT_EQ(session().active(), c.active);
    if (!c.active) {
      EXPECT_EQ(dialogue().entry_stage, c.stage);
      EXPECT_EQ(current_question(), c.question);
      if (c.stage == "duration") {
        // A refused duration clears the entry so the next answer is typed from scratch.
        EXPECT_EQ(tk::text(question_screen().entry), "");
      }
    }
  }
  // Nothing but the started sessions was recorded.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sessions")[0][0], "3");
}

// What a person may type or paste: durations of no time or far too long at the
// duration question, line breaks, emoji and right-to-left text, a very long line.
TEST_F(Sessions, BadInputGetsItsAnswerAndIsRecordedAsMeant) {
  const std::string again = "Didn't understand that. Try something like 25m or 1h.";
  const std::string over = "That's over the 10h limit. Enter a shorter duration.";
  // An intention alone moves to the duration question, where the typed durations below are
  // answered.
  answer("write");
  for (const auto& [typed, question] : std::vector<std::pair<std::string, std::string>>{
           {"0m", again}, {"99999h", over}, {"99999999999999999999999h", over}, {"1.5h", again}}) {
    SCOPED_TRACE(typed);
    answer(typed);
    EXPECT_EQ(current_question(), question);
    EXPECT_EQ(dialogue().entry_stage, "duration");
    EXPECT_EQ(tk::text(question_screen().entry), "");
    EXPECT_FALSE(session().active());
  }
  std::string long_line = "write";
  while (long_line.size() < 5000) long_line += " the chapter about rivers";
  // A line of exactly 5000 characters, recorded in full.
  long_line.resize(5000);
  // Line breaks, tabs and repeated spaces collapse into single spaces with the ends trimmed, while
  // emoji and right-to-left text are kept as typed.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"read the paper\r\nfor 25m", "read the paper"},
      {"  write\n\n\tthe   letter \r\n for 25m\n", "write the letter"},
      {"\u270F\uFE0F write \u05DE\u05DB\u05EA\u05D1 for 25m", "\u270F\uFE0F write \u05DE\u05DB\u05EA\u05D1"},
      {long_line + " for 25m", long_line},
  };
  // This test records no other sessions, so the ids run 1, 2, 3, 4 in order.
  int id = 0;
  for (const auto& [typed, recorded] : lines) {
    SCOPED_TRACE(typed.substr(0, 40));
    reset_entry_screen();
    answer(typed);
    ASSERT_TRUE(session().active());
    EXPECT_EQ(rows("SELECT intention, planned_duration_minutes FROM sessions WHERE id = " + std::to_string(++id)),
              (std::vector<std::vector<std::string>>{{recorded, "25"}}));
    end_session("manual_release");
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sessions")[0][0], "4");
}

TEST_F(Sessions, ConfirmationDefaultsToNoAndYesStarts) {
  answer("write for 6h");
  ASSERT_TRUE(choice_shown());
  EXPECT_EQ(selected_choice(), "No");
  // Return with No selected returns to the first question and hides the buttons.
  press(tk::Key::Return);
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_EQ(current_question(), "What do you want to do?");
  EXPECT_FALSE(choice_shown());

  answer("write for 6h");
  // Left selects Yes, which starts the session recorded as 360 minutes.
  press(tk::Key::Left);
  press(tk::Key::Return);
  ASSERT_TRUE(session().active());
  EXPECT_EQ(rows("SELECT intention, planned_duration_minutes FROM sessions"),
            (std::vector<std::vector<std::string>>{{"write", "360"}}));
}

TEST_F(Sessions, AnIntentionWithoutDurationAsksForOne) {
  answer("Write the report");
  EXPECT_EQ(dialogue().entry_stage, "duration");
  EXPECT_EQ(current_question(), "For how much time?");
  // A line that is no duration keeps the duration question and repeats its help.
  answer("soon");
  EXPECT_EQ(current_question(), "Didn't understand that. Try something like 25m or 1h.");
  answer("25m");
  ASSERT_TRUE(session().active());
  // The intention is kept in the case it was typed.
  EXPECT_EQ(session().current_session_intention, "Write the report");
}

// At start-up the strip and the backdrop are made after the question window shows; a
// session answered before then makes them itself.
TEST_F(Sessions, ASessionBegunBeforeTheStripIsMadeMakesIt) {
  tk::destroy(app().strip_window);
  tk::destroy(app().backdrop_window);
  // Zero ids stand for windows not yet made, which beginning a session must create and show.
  app().strip_window = app().backdrop_window = 0;
  answer("write for 1h");
  ASSERT_TRUE(session().active());
  EXPECT_TRUE(shown(app().strip_window));
  EXPECT_TRUE(shown(app().backdrop_window));
}

TEST_F(Sessions, BeginningClosesTheRoomAndChoosesTheApps) {
  answer("write for 1h");
  const SessionState& s = session();
  ASSERT_TRUE(s.active());
  EXPECT_EQ(s.current_session_block_mode, "whitelist");
  EXPECT_TRUE(s.current_session_featured_apps.count("winword.exe"));
  // Whitelist mode always admits every base allowlist app besides the room's featured ones.
  for (const auto& name : app().BASE_ALLOWLIST) EXPECT_TRUE(s.current_session_allowlist.count(name)) << name;
  EXPECT_TRUE(s.room_is_closed);
  EXPECT_FALSE(windows_taskbar_visible());
  EXPECT_FALSE(shown(app().question_window));
  EXPECT_TRUE(shown(app().strip_window));
  EXPECT_TRUE(shown(app().backdrop_window));
  // One hour in microseconds: 60 minutes times 60000 ms times 1000.
  EXPECT_EQ(s.session_ends_at.value() - s.current_session_started_at.value(), 60 * MINUTE_MS * 1000);

  end_session("manual_release");
  answer("everything for 2h");
  // "everything" turns blocking off and leaves the allowlist empty.
  EXPECT_EQ(session().current_session_block_mode, "off");
  EXPECT_TRUE(session().current_session_allowlist.empty());
  EXPECT_TRUE(logged("Session block mode: off (intention = 'everything')"));
}

TEST_F(Sessions, TimerEndThenContinueCarriesTheAppsAndLeavesTheDesk) {
  answer("write for 1m");
  int64_t first = *session().current_session_id;
  // Stands in for an app admitted mid-session, which Continue must carry into the next session.
  session().current_session_featured_apps.insert("chrome.exe");  // admitted during the session
  // A second past the one-minute timer, so the tick has seen the end.
  hl::advance(MINUTE_MS + 1000);
  EXPECT_FALSE(session().active());
  // A timer end keeps the room closed and the taskbar hidden while the question is asked.
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(windows_taskbar_visible());
  EXPECT_FALSE(shown(app().strip_window));
  EXPECT_TRUE(shown(app().question_window));
  EXPECT_EQ(dialogue().entry_stage, "session_end_choice");
  EXPECT_EQ(current_question(), "Time's up on 'write'. Continue, or something new?");
  // Unlike the confirmation, this choice starts on Continue.
  EXPECT_EQ(selected_choice(), "Continue");
  EXPECT_TRUE(logged("Session " + std::to_string(first) + " ended (timer)"));

  press(tk::Key::Return);  // Continue
  EXPECT_EQ(current_question(), "For how long?");
  EXPECT_FALSE(choice_shown());
  answer("1m");
  ASSERT_TRUE(session().active());
  EXPECT_TRUE(session().current_session_featured_apps.count("chrome.exe"));
  EXPECT_TRUE(session().current_session_allowlist.count("chrome.exe"));
  EXPECT_TRUE(logged("Carried on from the last room; the desk is left as it is."));
  // The second session records the first as the one it continued, and the first stays unfinished.
  EXPECT_EQ(rows("SELECT continued_from FROM sessions ORDER BY id")[1][0], std::to_string(first));
  EXPECT_EQ(rows("SELECT finished FROM sessions WHERE id = " + std::to_string(first))[0][0], "0");
}

TEST_F(Sessions, SomethingNewAsksWhatExactlyAndEscapeOpensTheRoom) {
  answer("write for 1m");
  hl::advance(MINUTE_MS + 1000);
  // Right selects "something new", which asks for a fresh intention with the room still closed.
  press(tk::Key::Right);
  press(tk::Key::Return);
  EXPECT_EQ(current_question(), "What exactly?");
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_TRUE(session().room_is_closed);
  // Escape at that question opens the room: window, backdrop and closed state all go.
  press(tk::Key::Escape);
  EXPECT_FALSE(shown(app().question_window));
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_TRUE(windows_taskbar_visible());
  EXPECT_FALSE(shown(app().backdrop_window));
}

TEST_F(Sessions, ManualEnds) {
  answer("write for 1h");
  // A release opens the room and hides the window, while a finish keeps the room closed and asks
  // what comes next.
  end_session("manual_release");
  EXPECT_TRUE(windows_taskbar_visible());
  EXPECT_FALSE(session().room_is_closed);
  EXPECT_FALSE(shown(app().question_window));
  EXPECT_FALSE(session().current_session_id);
  EXPECT_EQ(dialogue().entry_stage, "intention");

  answer("write for 1h");
  int64_t id = *session().current_session_id;
  end_session("manual_finished");
  EXPECT_FALSE(windows_taskbar_visible());
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_TRUE(shown(app().question_window));
  EXPECT_EQ(current_question(), "What would you like to do now?");
  EXPECT_EQ(rows("SELECT end_reason, finished FROM sessions WHERE id = " + std::to_string(id)),
            (std::vector<std::vector<std::string>>{{"manual_finished", "1"}}));
}

TEST_F(Sessions, ExtensionsAreCappedAndTheSafetyEndHolds) {
  stop_monitor_tick();  // the clock jumps; the tick is run by hand
  answer("write for 1h");
  int64_t start = *session().current_session_started_at;
  auto minutes_later = [](int64_t m) {
    sim::advance_clock_ms(m * MINUTE_MS);
    session_tick();
  };
  // Text that is no duration and a zero duration get the same help.
  EXPECT_EQ(extend_timer_with("soon"), "Enter a duration, e.g. 15 or 1h30m");
  EXPECT_EQ(extend_timer_with("0"), "Enter a duration, e.g. 15 or 1h30m");
  // Ten hours on top of the hour planned would pass the 600-minute maximum, so the end time stays
  // as it was.
  EXPECT_EQ(extend_timer_with("10h"), "That would exceed the max session duration (600 min)");
  EXPECT_EQ(*session().session_ends_at, start + 60 * MINUTE_MS * 1000);
  minutes_later(50);
  EXPECT_EQ(extend_timer_with("8h"), "");  // 10 minutes left + 480 stays under the maximum
  minutes_later(420);
  EXPECT_EQ(extend_timer_with("2h"), "");  // 70 left + 120: ends 660 minutes from the start
  minutes_later(129);
  EXPECT_TRUE(session().active());
  // 130 minutes after the 470 already elapsed makes 600 from the start: the safety end comes
  // before the 660-minute timer.
  minutes_later(1);
  EXPECT_FALSE(session().active());
  EXPECT_EQ(rows("SELECT end_reason FROM sessions")[0][0], "max_duration_safety");
}

TEST_F(Sessions, TheTickPausesBlockingDuringAQuickCheckAndEndsItAfterTenMinutes) {
  answer("write for 1h");
  hl::advance(1000);
  // A quick check opens the room and shows the taskbar for its length.
  start_quick_check();
  ASSERT_TRUE(quick_check().current_check_id);
  EXPECT_TRUE(windows_taskbar_visible());
  WindowHandle news = sim::add_window(sim::add_process("chrome.exe"), "News");
  hl::advance(5000);
  EXPECT_FALSE(sim::find_window(news)->minimised);  // the room is open
  // Check time so far: 5000 ms, plus this step, brings it to one second before the check ends, and
  // nothing has been minimised.
  hl::advance(QUICK_CHECK_MINUTES * MINUTE_MS - 6000);
  EXPECT_TRUE(quick_check().current_check_id);
  EXPECT_FALSE(sim::find_window(news)->minimised);
  // Two more seconds pass the end: the check closes, the room shuts again and the window opened
  // meanwhile is minimised.
  hl::advance(2000);
  EXPECT_FALSE(quick_check().current_check_id);
  EXPECT_TRUE(session().room_is_closed);
  EXPECT_FALSE(windows_taskbar_visible());
  EXPECT_TRUE(sim::find_window(news)->minimised);
  EXPECT_EQ(rows("SELECT count(*) FROM quick_checks WHERE ended_at IS NOT NULL"),
            (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(Sessions, ASessionEndingDuringAQuickCheckEndsTheCheckToo) {
  answer("write for 5m");
  ASSERT_TRUE(session().active());
  start_quick_check();
  ASSERT_TRUE(quick_check().current_check_id);
  // The session ends while its check is still running, and the check is ended and cleared with it.
  hl::advance(5 * MINUTE_MS + 1000);
  EXPECT_FALSE(session().active());
  EXPECT_FALSE(quick_check().current_check_id);
  EXPECT_FALSE(quick_check().current_check_ends_at);
  EXPECT_EQ(rows("SELECT count(*) FROM quick_checks WHERE ended_at IS NOT NULL"),
            (std::vector<std::vector<std::string>>{{"1"}}));
  EXPECT_EQ(current_question(), "Time's up on 'write'. Continue, or something new?");
  // Nothing of the check is left to end later.
  hl::advance(QUICK_CHECK_MINUTES * MINUTE_MS);
  EXPECT_EQ(rows("SELECT count(*) FROM quick_checks"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(Sessions, TheExtendPromptKeepsItsWindowUntilTheAnswerIsGood) {
  answer("write for 1h");
  tk::WindowId w = prompt_extend_timer();
  EXPECT_TRUE(hl::find_by_text(w, "Extend by how many minutes?"));
  hl::type_text(w, "forever");
  // A bad answer keeps the prompt window open and shows the help in it.
  hl::press_key(w, tk::Key::Return);
  EXPECT_TRUE(tk::window_exists(w));
  EXPECT_TRUE(hl::find_by_text(w, "Enter a duration, e.g. 15 or 1h30m"));
  hl::click(hl::find_by_text(w, "Cancel"));
  EXPECT_FALSE(tk::window_exists(w));
}

TEST_F(Sessions, AnItineraryLockHoldsForItsOwnIntentionOnly) {
  struct Case {
    const char* lock_for;
    const char* line;
    bool locked;
  } cases[] = {{"write", "Write for 1h", true}, {"write", "read for 1h", false}};
  for (const auto& c : cases) {
    // The lock is compared without case, so "Write" matches a lock for "write"; either way it is
    // used up by the answer.
    session().itinerary_lock_for = c.lock_for;
    answer(c.line);
    EXPECT_EQ(session().session_flexible_disabled, c.locked) << c.line;
    EXPECT_FALSE(session().itinerary_lock_for);
    // Ending the session clears the flexible-disabled flag again.
    end_session("manual_release");
    EXPECT_FALSE(session().session_flexible_disabled);
  }
}

TEST_F(Sessions, OutlookMessagesLeftOpenAreWrittenDown) {
  ProcessId outlook = sim::add_process("OUTLOOK.EXE");
  sim::add_window(outlook, "Budget for March - Message (HTML)");
  sim::add_window(outlook, "Inbox - someone@example.org - Outlook");
  sim::add_window(outlook, "Untitled - Message (HTML)");
  answer("write for 1h");
  int64_t id = *session().current_session_id;
  end_session("manual_release");
  // Only the open message with a real subject is recorded, under the lowercased process name; the
  // inbox and the untitled draft are left out.
  EXPECT_EQ(rows("SELECT session_id, process_name, window_title FROM open_at_end"),
            (std::vector<std::vector<std::string>>{
                {std::to_string(id), "outlook.exe", "Budget for March - Message (HTML)"}}));
}

TEST_F(Sessions, AFailingTickStepIsLoggedAndTheOthersRun) {
  int later = 0;
  add_tick_step("A step that fails", [] { throw std::runtime_error("no"); });
  add_tick_step("A later step", [&later] { ++later; });
  // The tick runs once a second, so three seconds run the later step three times even though the
  // earlier step throws each time.
  hl::advance(3000);
  EXPECT_EQ(later, 3);
  EXPECT_TRUE(logged("A step that fails failed"));
}

}  // namespace
}  // namespace hushden
