// Today's itinerary at run time: the once-a-second check on given moments, what a
// due block does given what the person is doing, the day's state across dates, and
// the day's summary answered.
#include <gtest/gtest.h>

#include <functional>

#include "settings/working.h"
#include "base/paths.h"
#include "common/localtime.h"
#include "history/database.h"
#include "itinerary/summary.h"
#include "itinerary/today.h"
#include "session/lifecycle.h"
#include "session/screen.h"
#include "session/state.h"
#include "settingswindow/window.h"
#include "session/tick.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// 2026-03-02 is a Monday.
int64_t at(int hour, int minute, int second = 0, int day = 2) { return local_us_from(2026, 3, day, hour, minute, second); }

class Itinerary : public testing::RoomTest {
 protected:
  // Monday's blocks, each "HH:MM minutes intention" with options after it.
  void plan(Json monday, Json tuesday = Json::array()) {
    config()["itinerary"] = {{"mon", std::move(monday)}, {"tue", std::move(tuesday)}};
  }
  static Json block(const std::string& start, int minutes, const std::string& intention, bool ask = true,
                    bool lock = false, bool override = false) {
    return {{"start", start}, {"minutes", minutes}, {"intention", intention},
            {"ask", ask},     {"lock", lock},       {"override", override}};
  }
  bool logged(const std::string& message) {
    for (const auto& m : log_messages())
      if (m == message) return true;
    return false;
  }
  long long session_minutes() {
    const SessionState& s = session();
    return s.session_ends_at && s.current_session_started_at
               ? (*s.session_ends_at - *s.current_session_started_at) / (60 * US_PER_SECOND)
               : -1;
  }
  std::string entry_text() { return tk::text(question_screen().entry); }
  std::string end_reason_of_last_session() {
    Database db(paths().DB_PATH);
    Statement q = db.prepare("SELECT end_reason FROM sessions WHERE end_reason IS NOT NULL ORDER BY id DESC LIMIT 1");
    return q.step() ? q.text(0) : "";
  }
  void answer_entry(const std::string& line) {
    tk::set_text(question_screen().entry, line);
    hl::press_key(app().question_window, tk::Key::Return);
  }
};

TEST_F(Itinerary, ABlockThatDoesNotAskStartsItsSessionInItsFirstMinute) {
  plan({block("09:00", 45, "write", false)});
  EXPECT_FALSE(check_itinerary(at(8, 59, 59)));
  EXPECT_FALSE(session().active());
  ASSERT_TRUE(check_itinerary(at(9, 0, 0)));
  EXPECT_TRUE(session().active());
  EXPECT_EQ(session().current_session_intention, "write");
  EXPECT_EQ(session_minutes(), 45);
  EXPECT_FALSE(tk::is_shown(app().question_window));
  end_session("manual_release");
  EXPECT_FALSE(check_itinerary(at(9, 0, 59)));  // fired once in this run
  EXPECT_FALSE(session().active());
  // A start stored as 23:45 reads back as 23:30, and comes due then (in a fresh run:
  // in this one the clock would have leapt past it).
  reset_itinerary_state();
  plan({block("23:45", 20, "read", false)});
  EXPECT_FALSE(check_itinerary(at(23, 45)));
  EXPECT_EQ(check_itinerary(at(23, 30))->intention, "read");
}

TEST_F(Itinerary, OfBlocksDueTogetherOnlyTheLeastInvasiveRunsAndTheOthersAreLetGo) {
  plan({block("09:00", 30, "read", false, true), block("09:00", 90, "write", false)});
  EXPECT_EQ(check_itinerary(at(9, 0))->intention, "write");
  EXPECT_FALSE(session().session_flexible_disabled);
  end_session("manual_release");
  EXPECT_FALSE(check_itinerary(at(9, 0, 30)));
}

TEST_F(Itinerary, ARunningSessionGivesWayOnlyToAnOverrideAndNotBehindALockedDoor) {
  struct Case {
    bool override, door_locked;
    std::string log, intention_after;
  } cases[] = {
      {false, false, "Itinerary: skipped -- a session is already running", "read"},
      {true, true, "Itinerary: skipped -- the running session's door is locked", "read"},
      {true, false, "", "write"},
  };
  int day = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intention_after + (c.door_locked ? " locked" : ""));
    if (session().active()) end_session("manual_release");
    plan({block("10:00", 60, "write", false, false, c.override)});
    begin_session("read", 120);
    session().session_flexible_disabled = c.door_locked;
    run_itinerary_block(normalise(config()["itinerary"]).days[0][0], at(10, 0, 0, day++));
    EXPECT_TRUE(session().active());
    EXPECT_EQ(session().current_session_intention, c.intention_after);
    if (!c.log.empty()) {
      EXPECT_TRUE(logged(c.log));
    }
  }
  EXPECT_EQ(end_reason_of_last_session(), "itinerary");
}

TEST_F(Itinerary, AnAskingBlockFillsTheEntryUntilTheSummaryIsAnsweredThenIsAnnounced) {
  plan({block("10:00", 90, "write")});
  tk::withdraw(app().question_window);
  check_itinerary(at(10, 0));
  EXPECT_TRUE(tk::is_shown(app().question_window));
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_EQ(entry_text(), "write 90m");
  EXPECT_FALSE(session().active());
  answer_entry(entry_text());
  EXPECT_TRUE(session().active());
  EXPECT_EQ(session_minutes(), 90);
  end_session("manual_release");

  // The next Monday, after the summary was answered.
  const int64_t monday = at(9, 0, 0, 9);
  ASSERT_TRUE(show_itinerary_summary("menu", monday));
  handle_itinerary_summary(true, monday);
  EXPECT_TRUE(itinerary_day_state(monday)["agreed"].get<bool>());
  check_itinerary(at(10, 0, 0, 9));
  EXPECT_EQ(dialogue().entry_stage, "itinerary_announce");
  EXPECT_EQ(current_question(), "Next on your itinerary:\nwrite, until 11:30");
  EXPECT_TRUE(tk::is_viewable(question_screen().yes));
  EXPECT_EQ(tk::text(question_screen().yes), "Open");
  EXPECT_FALSE(tk::is_viewable(question_screen().no));
  hl::press_key(app().question_window, tk::Key::Return);
  EXPECT_TRUE(session().active());
  EXPECT_EQ(session().current_session_intention, "write");
  EXPECT_EQ(session_minutes(), 90);
}

TEST_F(Itinerary, TheAnnouncementSaysWhenTheBlockEnds) {
  for (auto [start, minutes, until] : std::vector<std::tuple<std::string, int, std::string>>{
           {"23:30", 60, "midnight"}, {"23:00", 50, "23:50"}, {"22:00", 120, "midnight"}}) {
    announce_itinerary_block(make_block("write", *minutes_of(start), minutes, false), std::nullopt);
    EXPECT_EQ(current_question(), "Next on your itinerary:\nwrite, until " + until);
  }
}

TEST_F(Itinerary, ABlockComingDueWhileSomethingIsTypedIsLetGoAndTheTextStays) {
  plan({block("10:00", 60, "write")});
  hl::type_text(app().question_window, "read the paper");
  EXPECT_EQ(run_itinerary_block(normalise(config()["itinerary"]).days[0][0], at(10, 0)), "skipped");
  EXPECT_TRUE(logged("Itinerary: skipped -- something is already being typed"));
  EXPECT_EQ(entry_text(), "read the paper");
  // A hidden question window with text in it does not count.
  tk::withdraw(app().question_window);
  EXPECT_EQ(run_itinerary_block(normalise(config()["itinerary"]).days[0][0], at(10, 0)), "asked");
  EXPECT_EQ(entry_text(), "write 1h");
}

TEST_F(Itinerary, ALockedBlockLocksTheDoorOnlyForItsOwnIntention) {
  for (auto [typed, locked] : std::vector<std::pair<std::string, bool>>{{"", true}, {"everything for 1h", false}}) {
    SCOPED_TRACE(typed);
    if (session().active()) end_session("manual_release");
    reset_itinerary_state();
    config().erase("itinerary_today");
    plan({block("10:00", 60, "write", true, true)});
    check_itinerary(at(10, 0));
    EXPECT_EQ(session().itinerary_lock_for, "write");
    answer_entry(typed.empty() ? entry_text() : typed);
    ASSERT_TRUE(session().active());
    EXPECT_EQ(session().session_flexible_disabled, locked);
    EXPECT_FALSE(session().itinerary_lock_for);
  }
}

TEST_F(Itinerary, TheDateChangingWhileTheProgramRuns) {
  plan({block("09:00", 30, "write", false)}, {block("09:00", 30, "write", false)});
  // Monday's summary was answered; Tuesday starts afresh.
  config()["itinerary_today"] = {{"date", "2026-03-02"}, {"answered", true}, {"agreed", true},
                                 {"skipped", Json::array()}, {"extra", Json::array()}};
  ASSERT_TRUE(check_itinerary(at(9, 0)));
  end_session("manual_release");
  EXPECT_TRUE(itinerary_day_state(at(23, 59, 59))["answered"].get<bool>());
  Json tuesday = itinerary_day_state(at(0, 0, 0, 3));
  EXPECT_EQ(tuesday["date"], "2026-03-03");
  EXPECT_FALSE(tuesday["answered"].get<bool>());
  ASSERT_TRUE(check_itinerary(at(9, 0, 0, 3)));
  EXPECT_TRUE(session().active());
}

TEST_F(Itinerary, AMissedBlockIsNotFiredLaterButCanBeEnteredFromTheSummary) {
  plan({block("10:00", 60, "write", false)});
  EXPECT_FALSE(check_itinerary(at(10, 20)));
  ASSERT_TRUE(show_itinerary_summary("menu", at(10, 20)));
  handle_itinerary_summary(true, at(10, 20));
  EXPECT_TRUE(session().active());
  EXPECT_EQ(session_minutes(), 40);
  EXPECT_TRUE(logged("Itinerary: entered the block under way (40m left) -- started"));
  end_session("manual_release");

  // With four minutes left it is not entered (not even when it had never run).
  reset_itinerary_state();
  config()["itinerary_today"].erase("fired");
  EXPECT_FALSE(enter_the_block_under_way(at(10, 56)));
  // A block switched off is not entered either.
  Json state = itinerary_day_state(at(10, 30));
  state["skipped"] = Json::array({fire_key_json(fire_key(itinerary_blocks_today(at(10, 30))[0], at(10, 30)))});
  save_itinerary_day_state(state);
  EXPECT_FALSE(enter_the_block_under_way(at(10, 30)));
}

TEST_F(Itinerary, AnsweringTheSummaryKeepsTheSwitchesAndIsSaved) {
  plan({block("09:00", 30, "gone"), block("11:00", 30, "read"), block("14:00", 30, "write")});
  const int64_t now = at(10, 0);
  // A key stored for a block no longer in the plan stays; a malformed one goes.
  Json state = itinerary_day_state(now);
  state["skipped"] = Json::array({Json::array({"2026-03-02", "08:00", "removed", 30}), "junk",
                                  fire_key_json(fire_key(itinerary_blocks_today(now)[0], now))});
  save_itinerary_day_state(state);
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  std::set<FireKey>& off = itinerary().itinerary_summary_pending_off;
  EXPECT_EQ(off.size(), 2u);  // the removed block's key and "gone"
  off.insert(fire_key(itinerary_blocks_today(now)[2], now));
  handle_itinerary_summary(false, now);
  Json saved = Json::parse(read_text(CONFIG_PATH()))["itinerary_today"];
  EXPECT_EQ(saved["answered"], true);
  EXPECT_EQ(saved["agreed"], true);
  EXPECT_EQ(saved["skipped"].dump(),
            R"([["2026-03-02","08:00","removed",30],["2026-03-02","09:00","gone",30],["2026-03-02","14:00","write",30]])");
  EXPECT_TRUE(off.empty());
  EXPECT_EQ(dialogue().entry_stage, "intention");
  // Blocks lie ahead: the window goes away until the next one.
  EXPECT_FALSE(tk::is_shown(app().question_window));
  EXPECT_EQ(itinerary_blocks_ahead(now).size(), 1u);  // "write" is off
  EXPECT_FALSE(check_itinerary(at(14, 0)));
}

TEST_F(Itinerary, TheSummaryShowsByItselfOnceADayWhenThePersonIsThere) {
  plan({block("15:00", 30, "write")}, {block("15:00", 30, "write")});
  sim::set_idle_seconds(0);
  // Not during a session, not over Options, not while away, not with nothing ahead.
  begin_session("read", 30);
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 0)));
  end_session("manual_release");
  open_settings();
  ASSERT_TRUE(settings_window_open());
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 0)));
  close_settings();
  sim::set_idle_seconds(61);
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 0)));
  sim::set_idle_seconds(0);
  EXPECT_FALSE(maybe_brief_itinerary(at(15, 0, 1)));
  reset_entry_screen();
  raise_question_window();
  hl::type_text(app().question_window, "read");
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 0)));
  reset_entry_screen();

  EXPECT_TRUE(maybe_brief_itinerary(at(9, 0)));
  EXPECT_EQ(current_question(), "Here's your day:");
  EXPECT_EQ(dialogue().entry_stage, "itinerary_brief");
  EXPECT_EQ(tk::text(question_screen().yes), "Carry on");
  reset_entry_screen();
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 1)));  // once a day in this run
  EXPECT_TRUE(maybe_brief_itinerary(at(9, 0, 0, 3)));  // and again the next day
  handle_itinerary_summary(true, at(9, 0, 0, 3));
  // Answered: not again that day, even after a restart.
  reset_itinerary_state();
  EXPECT_FALSE(maybe_brief_itinerary(at(9, 5, 0, 3)));
}

TEST_F(Itinerary, OfferingTheSummaryOnOpeningFollowsTheSetting) {
  plan({block("15:00", 30, "write")});
  EXPECT_FALSE(offer_itinerary_on_opening(at(9, 0)));
  EXPECT_EQ(current_question(), DEFAULT_QUESTION);
  config()["open_with_itinerary"] = true;
  open_settings();
  EXPECT_FALSE(offer_itinerary_on_opening(at(9, 0)));
  close_settings();
  EXPECT_TRUE(offer_itinerary_on_opening(at(9, 0)));
  EXPECT_FALSE(offer_itinerary_on_opening(at(9, 1)));  // shown today already
}

TEST_F(Itinerary, DamagedStoredValuesNeverStopTheTick) {
  const std::string fine = R"({"start":"09:00","minutes":30,"intention":"write","ask":false})";
  const std::pair<std::string, bool> plans[] = {
      {"[]", false}, {"\"x\"", false}, {"null", false}, {R"({"mon":)" + fine + "}", false},
      {R"({"mon":[)" + fine + R"(,7,null,[],{"start":"25:99","minutes":30,"intention":"x"}],"someday":[]})", true}};
  install_monitor_tick_steps();
  const std::string days[] = {"[]", "null", R"({"date":"2026-13-45"})", R"({"date":"2026-3-2","answered":true})",
                              R"({"date":"2099-01-01","answered":true,"plan":[]})",
                              R"({"date":"2026-03-02","skipped":7,"extra":"x","plan":{}})"};
  for (const auto& [itinerary, runs] : plans) {
    for (const std::string& today : days) {
      SCOPED_TRACE(itinerary + " / " + today);
      if (session().active()) end_session("manual_release");
      reset_itinerary_state();
      reset_entry_screen();
      config()["itinerary"] = Json::parse(itinerary);
      config()["itinerary_today"] = Json::parse(today);
      sim::set_local_time(2026, 3, 2, 9, 0, 0);
      monitor_tick();
      for (const auto& m : log_messages()) EXPECT_EQ(m.find("failed"), std::string::npos) << m;
      EXPECT_EQ(session().active(), runs);
      EXPECT_FALSE(itinerary_day_state(at(9, 0)).value("answered", false));
    }
  }
}

TEST_F(Itinerary, EditingForTodayCopiesTheDayAndChangesEveryCopyOfTheBlock) {
  plan({block("09:00", 60, "Write"), block("09:00", 60, "write"), block("12:00", 30, "read")});
  const int64_t now = at(8, 0);
  EXPECT_EQ(room_for_block(itinerary_blocks_today(now)[0], now), 180);  // the twin does not limit it
  EXPECT_EQ(room_for_block(itinerary_blocks_today(now)[2], now), 720);
  add_block_for_today("call", 13 * 60, 20, now);
  EXPECT_TRUE(logged("Added to today only: a block at 13:00 for 20 minutes."));
  replace_block_today(itinerary_blocks_today(now)[1], "draft", 10 * 60, 45, now);
  EXPECT_TRUE(logged("Edited for today only: the block at 09:00 now starts 10:00, for 45 minutes."));
  std::vector<std::string> names;
  for (const Block& b : itinerary_blocks_today(now)) names.push_back(b.start + " " + b.intention);
  EXPECT_EQ(names, (std::vector<std::string>{"10:00 draft", "10:00 draft", "12:00 read", "13:00 call"}));
  // The weekly plan no longer reaches this date; it still reaches the next Monday.
  config()["itinerary"]["mon"] = Json::array();
  EXPECT_EQ(itinerary_blocks_today(now).size(), 4u);
  EXPECT_TRUE(itinerary_blocks_today(at(8, 0, 0, 9)).empty());
  // A block added after the edit joins the day's own plan.
  add_block_for_today("walk", 18 * 60, 30, now);
  EXPECT_EQ(itinerary_blocks_today(now).size(), 5u);
}

// Moves the simulated clock (both of its clocks: time passes) to a moment and runs the
// program's once-a-second tick there.
void tick_at(int64_t moment) {
  sim::advance_clock_ms((moment - local_now_us()) / 1000);
  monitor_tick();
}

TEST_F(Itinerary, BackToBackBlocksHandOverWhereverTheTickFallsInTheSecond) {
  struct Case {
    const char* what;
    bool first_asks, second_asks;
    int64_t began_us;  // into 10:00:00: when the first session began
    int64_t tick_us;   // into 10:30:00: when the tick of the second block's minute falls
    std::string after;  // "read" running, or "asked" for "read 30m" in the entry
  } cases[] = {
      {"started by itself, the next tick early in the second", false, false, 900000, 100000, "read"},
      {"started by itself, the next tick late in the second", false, false, 100000, 900000, "read"},
      {"started by itself, the ticks in step", false, false, 500000, 500000, "read"},
      {"confirmed seconds into its minute", true, false, 5300000, 100000, "read"},
      {"confirmed minutes late, still as planned", true, false, 150 * US_PER_SECOND, 400000, "read"},
      {"the second one asks", false, true, 900000, 100000, "asked"},
  };
  install_monitor_tick_steps();
  int day = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (session().active()) end_session("manual_release");
    reset_itinerary_state();
    reset_entry_screen();
    config().erase("itinerary_today");
    plan({block("10:00", 30, "write", c.first_asks), block("10:30", 30, "read", c.second_asks)});
    const int64_t monday = at(10, 0, 0, day);
    day += 7;
    if (c.first_asks) {
      tick_at(monday + 100000);
      tick_at(monday + c.began_us);
      answer_entry(entry_text());
    } else {
      tick_at(monday + c.began_us);
    }
    ASSERT_EQ(session().current_session_intention, "write");
    tick_at(monday + 30 * 60 * US_PER_SECOND - 1000000 + c.tick_us);  // the last second of "write"
    tick_at(monday + 30 * 60 * US_PER_SECOND + c.tick_us);
    EXPECT_EQ(end_reason_of_last_session(), "itinerary");
    if (c.after == "read") {
      EXPECT_TRUE(session().active());
      EXPECT_EQ(session().current_session_intention, "read");
      EXPECT_EQ(session_minutes(), 30);
    } else {
      EXPECT_FALSE(session().active());
      EXPECT_EQ(entry_text(), "read 30m");
    }
  }
}

TEST_F(Itinerary, OnlyTheSessionOfTheBlockBeforeAsPlannedHandsOver) {
  plan({block("10:00", 30, "write", false), block("10:30", 30, "read", false)});
  struct Case {
    const char* what;
    std::function<void()> then;
  } cases[] = {
      {"extended by the person", [] { *session().session_ends_at += 10 * 60 * US_PER_SECOND; }},
      {"another session begun in its place", [] {
         end_session("manual_release");
         begin_session("email", 35);
       }},
  };
  int day = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (session().active()) end_session("manual_release");
    reset_itinerary_state();
    config().erase("itinerary_today");
    ASSERT_TRUE(check_itinerary(at(10, 0, 0, day)));
    c.then();
    const std::string running = *session().current_session_intention;
    EXPECT_EQ(run_itinerary_block(itinerary_blocks_today(at(10, 30, 0, day))[1], at(10, 30, 0, day)), "skipped");
    EXPECT_EQ(session().current_session_intention, running);
    EXPECT_TRUE(logged("Itinerary: skipped -- a session is already running"));
    day += 7;
  }
}

TEST_F(Itinerary, APlannedBlockNeverWaitsOnAQuestion) {
  struct Case {
    std::string intention;
    int minutes;
    long long runs_for;
    std::string log;
  } cases[] = {
      {"write", 400, 400, ""},  // above the confirmation threshold: the plan is the confirmation
      {"write", 900, 600, "Itinerary: 'write' is planned for 900 minutes; it runs for the maximum of 600."},
      {"zzz", 60, 60, "Itinerary: no room is known for 'zzz'; it starts with the essentials."},
  };
  int day = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intention + " " + std::to_string(c.minutes));
    if (session().active()) end_session("manual_release");
    plan({block("10:00", c.minutes, c.intention, false)});
    // After "Carry on" the question window is hidden: nobody would see a question.
    tk::withdraw(app().question_window);
    ASSERT_TRUE(check_itinerary(at(10, 0, 0, day)));
    day += 7;
    ASSERT_TRUE(session().active()) << dialogue().entry_stage;
    EXPECT_EQ(session_minutes(), c.runs_for);
    if (!c.log.empty()) {
      EXPECT_TRUE(logged(c.log));
    }
  }
  EXPECT_EQ(session().current_session_allowlist, app().BASE_ALLOWLIST);

  // An announced block is opened with "Open": that is the confirmation too.
  end_session("manual_release");
  announce_itinerary_block(make_block("write", 600, 400, false));
  hl::press_key(app().question_window, tk::Key::Return);
  EXPECT_TRUE(session().active());
  EXPECT_EQ(session_minutes(), 400);

  // A block that asks puts its question in front when the person answers it.
  end_session("manual_release");
  plan({block("10:00", 400, "write")});
  tk::withdraw(app().question_window);
  check_itinerary(at(10, 0, 0, day));
  answer_entry(entry_text());
  EXPECT_EQ(dialogue().entry_stage, "confirm");
  EXPECT_EQ(current_question(), "Spend 6.7 hours on 'write'?");
  EXPECT_TRUE(tk::is_shown(app().question_window));
}

TEST_F(Itinerary, OnlyTextThePersonTypedHoldsBackTheDay) {
  plan({block("10:00", 60, "write"), block("11:00", 30, "read"), block("15:00", 30, "call")});
  sim::set_idle_seconds(0);
  check_itinerary(at(10, 0));
  ASSERT_EQ(entry_text(), "write 1h");
  // Left as it was filled in, it holds nothing back: the next block still comes.
  EXPECT_EQ(run_itinerary_block(itinerary_blocks_today(at(11, 0))[1], at(11, 0)), "asked");
  EXPECT_EQ(entry_text(), "read 30m");
  // The day's summary waits while the block that asks is running, and not after it.
  EXPECT_FALSE(maybe_brief_itinerary(at(11, 5)));
  EXPECT_TRUE(maybe_brief_itinerary(at(11, 35)));
  // What the person types does.
  reset_entry_screen();
  hl::type_text(app().question_window, "read 30m and notes");
  EXPECT_EQ(run_itinerary_block(itinerary_blocks_today(at(15, 0))[2], at(15, 0)), "skipped");
  EXPECT_EQ(entry_text(), "read 30m and notes");
}

TEST_F(Itinerary, TheBlockUnderWayIsTheLeastInvasiveNotYetRunOrLetGo) {
  // The first running block in the list is the locked one.
  plan({block("10:00", 120, "write", false, true), block("10:05", 60, "read", false)});
  ASSERT_TRUE(enter_the_block_under_way(at(10, 20)));
  EXPECT_EQ(session().current_session_intention, "read");
  EXPECT_FALSE(session().session_flexible_disabled);
  end_session("manual_release");
  // "read" has run: after a restart it is not entered again; "write" now is.
  reset_itinerary_state();
  ASSERT_TRUE(enter_the_block_under_way(at(10, 30)));
  EXPECT_EQ(session().current_session_intention, "write");
  end_session("manual_release");
  EXPECT_FALSE(enter_the_block_under_way(at(10, 40)));

  // Blocks due together: the one let go is not entered later either.
  plan({block("10:00", 90, "write", false), block("10:00", 60, "read", false)});
  ASSERT_EQ(check_itinerary(at(10, 0, 0, 9))->intention, "read");
  end_session("manual_release");
  EXPECT_FALSE(enter_the_block_under_way(at(10, 20, 0, 9)));
}

TEST_F(Itinerary, TheClockMovingUnderThePlan) {
  plan({block("10:00", 60, "write", false), block("02:30", 30, "draft", false), block("13:00", 20, "call", false)});
  const auto clock_at = [](int day, int hour, int minute, int second = 0) {
    sim::set_local_time(2026, 3, day, hour, minute, second);
  };
  install_monitor_tick_steps();
  sim::set_idle_seconds(3600);  // nobody at the computer: no summary by itself

  // The computer sleeps through 10:00 and wakes at 10:15: offered, not started.
  clock_at(2, 9, 55);
  monitor_tick();
  sim::advance_clock_ms(20 * 60 * 1000);
  monitor_tick();
  EXPECT_FALSE(session().active());
  EXPECT_EQ(entry_text(), "write 45m");
  EXPECT_TRUE(logged("Itinerary: the block at 10:00 was slept through (45m left) -- asked"));
  // Waking with less than five minutes of a block left lets it go.
  reset_entry_screen();
  clock_at(2, 12, 59);
  monitor_tick();
  sim::advance_clock_ms(17 * 60 * 1000);
  monitor_tick();
  EXPECT_EQ(entry_text(), "");
  EXPECT_FALSE(session().active());

  // Daylight saving: 02:00 becomes 03:00; the block at 02:30 starts at 03:00.
  clock_at(9, 1, 59, 59);
  monitor_tick();
  clock_at(9, 3, 0, 0);
  monitor_tick();
  ASSERT_TRUE(session().active());
  EXPECT_EQ(session().current_session_intention, "draft");
  EXPECT_EQ(session_minutes(), 30);
  end_session("manual_release");

  // 03:00 becomes 02:00 again: the block at 02:30 runs in the first pass only, and
  // not again after a restart either.
  clock_at(16, 2, 30, 0);
  monitor_tick();
  ASSERT_TRUE(session().active());
  end_session("manual_release");
  clock_at(16, 2, 59, 59);
  monitor_tick();
  clock_at(16, 2, 0, 0);
  monitor_tick();
  sim::advance_clock_ms(30 * 60 * 1000);
  monitor_tick();
  EXPECT_FALSE(session().active());
  reset_itinerary_state();
  clock_at(16, 2, 30, 0);
  monitor_tick();
  EXPECT_FALSE(session().active());
  Json fired = Json::parse(read_text(CONFIG_PATH()))["itinerary_today"]["fired"];
  EXPECT_EQ(fired.dump(), R"([["2026-03-16","02:30","draft",30]])");
}

}  // namespace
}  // namespace hushden
