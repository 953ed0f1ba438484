// "Here's your day:" on the opening screen: its rows, switches and forms, driven
// through the element tree at given moments.
#include <gtest/gtest.h>

#include "settings/working.h"
#include "common/localtime.h"
#include "itinerary/summary.h"
#include "itinerary/today.h"
#include "session/screen.h"
#include "session/state.h"
#include "controls/look.h"
#include "strip/quickmenu.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// A local moment on a fixed date whose weekday is the "mon" key that plan() writes, so planned
// blocks count as today's.
int64_t at(int hour, int minute, int second = 0) { return local_us_from(2026, 3, 2, hour, minute, second); }

// Drives the summary through the headless toolkit: helpers read the panel back as text and fill
// the form the way a person would.
class Summary : public testing::RoomTest {
 protected:
  // Replaces the whole weekly plan with a Monday only, leaving every other day empty.
  void plan(Json monday) { config()["itinerary"] = {{"mon", std::move(monday)}}; }
  // Builds a block in the raw form the configuration stores; the lock is off unless asked for.
  static Json block(const std::string& start, int minutes, const std::string& intention, bool lock = false) {
    return {{"start", start}, {"minutes", minutes}, {"intention", intention}, {"lock", lock}};
  }
  // The panel box's direct children are the rows, rules included, in the order shown.
  std::vector<tk::ElementId> row_elements() { return tk::children(itinerary_panel().box); }
  // Each row as its time and name ("|" for a rule, "form" for an open form).
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (tk::ElementId r : row_elements()) {
      if (tk::role(r) == tk::Role::Canvas) {
        out.push_back("|");
      } else if (r == itinerary_panel().form_row) {
        out.push_back("form");
      } else {
        // A block or free row holds its time and its name as its first two children.
        auto parts = tk::children(r);
        out.push_back(tk::text(parts.at(0)) + " " + tk::text(parts.at(1)));
      }
    }
    return out;
  }
  tk::ElementId row(size_t i) { return row_elements().at(i); }
  // An editable row has a third child, its edit mark; other rows have exactly two.
  bool has_edit_mark(size_t i) { return tk::children(row(i)).size() == 3; }
  // Fills all three fields and presses Return with focus in the intention field, the same path a
  // person's submit takes.
  void submit(const std::string& time, const std::string& intention, const std::string& length) {
    const ItineraryPanel& p = itinerary_panel();
    tk::set_text(p.time_field, time);
    tk::set_text(p.intention_field, intention);
    tk::set_text(p.length_field, length);
    tk::focus_element(p.intention_field);
    hl::press_key(app().question_window, tk::Key::Return);
  }
  std::string entry_text() { return tk::text(question_screen().entry); }
  // What has the keyboard: a row as rows() shows it, its edit mark, a form's field or
  // button, or "Carry on".
  std::string focused() {
    // Form fields are checked first, then Carry on, then rows and their children; focus on none of
    // them gives "?".
    const tk::ElementId f = tk::focused_element(app().question_window);
    const ItineraryPanel& p = itinerary_panel();
    const std::pair<tk::ElementId, const char*> parts[] = {
        {p.time_field, "time"}, {p.intention_field, "intention"}, {p.length_field, "length"}, {p.submit, "submit"}};
    // A closed form leaves its field ids empty, and the truth test skips those so an empty focus
    // can't match them.
    for (auto [e, name] : parts)
      if (e && e == f) return name;
    if (f == question_screen().yes) return tk::text(f);
    const std::vector<tk::ElementId> all = row_elements();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == f) return rows()[i];
      // Any child of a row has the row's own text, prefixed "edit", since the edit mark is the
      // only focusable child.
      if (tk::exists(f) && tk::parent(f) == all[i]) return "edit " + rows()[i];
    }
    return "?";
  }
  void press(tk::Key key, bool shift = false) {
    tk::KeyEvent k;
    k.key = key;
    k.shift = shift;
    hl::press_key(app().question_window, k);
  }
  // Today's blocks, weekly and added alike, each as start, length in minutes and intention.
  std::vector<std::string> today_blocks(int64_t now) {
    std::vector<std::string> out;
    for (const Block& b : itinerary_blocks_today(now))
      out.push_back(b.start + " " + std::to_string(b.minutes) + " " + b.intention);
    return out;
  }
};

// With nothing planned, the single row runs from the moment's minute, seconds dropped, to
// midnight, and only the yes answer shows, labelled Carry on. A 60-minute block at 15:00 splits
// the day into free time before it and from 16:00 on.
TEST_F(Summary, TheDayAsRowsOfBlocksAndFreeTimeJoinedByRules) {
  ASSERT_TRUE(show_itinerary_summary("menu", at(14, 7, 30)));
  EXPECT_EQ(rows(), std::vector<std::string>{"14:07 free for the rest of today"});
  EXPECT_EQ(current_question(), "Here's your day:");
  EXPECT_EQ(tk::text(question_screen().yes), "Carry on");
  EXPECT_FALSE(tk::is_viewable(question_screen().no));

  plan({block("15:00", 60, "write")});
  ASSERT_TRUE(show_itinerary_summary("menu", at(14, 7)));
  EXPECT_EQ(rows(), (std::vector<std::string>{"14:07 free until 15:00", "|", "15:00 write", "|",
                                              "16:00 free for the rest of today"}));
}

// The 12:00 block is marked skipped in the day state before the summary opens, so it shows as
// switched off. At 10:00 the 09:30 block is under way, the 08:00 one is earlier, and the long
// intention is cut with an ellipsis.
TEST_F(Summary, EachBlockRowSaysWhereItStands) {
  plan({block("08:00", 60, "early"), block("09:30", 60, "now"), block("10:00", 30, "locked", true),
        block("11:00", 30, "later"), block("12:00", 30, "off"),
        block("13:00", 30, "A very long intention that will not fit its column")});
  const int64_t now = at(10, 0);
  Json state = itinerary_day_state(now);
  state["skipped"] = Json::array({Json::array({"2026-03-02", "12:00", "off", 30})});
  save_itinerary_day_state(state);
  ASSERT_TRUE(show_itinerary_summary("morning", now));
  EXPECT_EQ(rows(), (std::vector<std::string>{"08:00 early  \u00b7  earlier", "|", "09:30 now  \u00b7  now", "|",
                                              "10:00 locked  \u00b7  locked", "|", "10:30 free until 11:00", "|",
                                              "11:00 later", "|", "11:30 free until 12:00", "|",
                                              "12:00 off  \u00b7  switched off", "|", "12:30 free until 13:00", "|",
                                              "13:00 A very long intention\u2026", "|",
                                              "13:30 free for the rest of today"}));
  // Past and locked blocks are neither switches nor editable.
  for (auto [index, editable] : std::vector<std::pair<size_t, bool>>{{0, false}, {2, true}, {4, false}, {8, true}, {12, true}})
    EXPECT_EQ(has_edit_mark(index), editable) << index;
  // An earlier block's name is drawn in grey and a block still ahead in the light text colour.
  auto name = [&](size_t i) { return tk::children(row(i)).at(1); };
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(name(0))), "#858585");
  EXPECT_EQ(tk::colour_text(tk::text_colour_now(name(8))), "#f2ede4");
  hl::click(row(4));  // locked: no switch
  EXPECT_EQ(rows()[4], "10:00 locked  \u00b7  locked");
}

// Rows alternate with rules, so blocks sit at even indexes 2 and 6. A click toggles a switch on
// screen only; the skip is saved when Carry on answers the summary. The dialogue then moves to the
// intention stage, and at 10:30 only one block is left ahead.
TEST_F(Summary, SwitchesHoldOnlyOnceTheSummaryIsAnswered) {
  plan({block("11:00", 30, "read"), block("15:00", 30, "write")});
  const int64_t now = at(10, 0);
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  hl::click(row(2));
  EXPECT_EQ(rows()[2], "11:00 read  \u00b7  switched off");
  hl::click(row(2));
  EXPECT_EQ(rows()[2], "11:00 read");
  hl::click(row(6));
  EXPECT_EQ(rows()[6], "15:00 write  \u00b7  switched off");
  // Closing without answering forgets the switch.
  reset_entry_screen();
  EXPECT_FALSE(tk::exists(itinerary_panel().frame));
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  EXPECT_EQ(rows()[6], "15:00 write");
  hl::click(row(6));
  hl::click(question_screen().yes);
  EXPECT_EQ(dialogue().entry_stage, "intention");
  EXPECT_FALSE(tk::exists(itinerary_panel().frame));
  ASSERT_TRUE(show_itinerary_summary("menu", at(10, 30)));
  EXPECT_EQ(rows()[6], "15:00 write  \u00b7  switched off");
  EXPECT_EQ(itinerary_blocks_ahead(at(10, 30)).size(), 1u);
}

// The first free row opens an add form prefilled with the moment and the gap's length: 14:07 to
// 15:00 is 53 minutes. A length of 120 is cut to 53 and an empty one at 14:50 fills the 10 minutes
// left. An unreadable time falls back to the gap's start, a length of 0 at 14:30 takes the
// remaining 30, and 25:00 lands on the gap's last minute, 14:59, with one minute.
TEST_F(Summary, PlanningABlockIntoAGapNeverRunsPastTheGap) {
  plan({block("15:00", 60, "write")});
  const int64_t now = at(14, 7);
  struct Case {
    std::string time, intention, length, expected;
  } cases[] = {
      {"14:07", "", "53", ""},  // nothing typed: nothing added, the form stays
      {"14:07", "call mum", "120", "14:07 53 call mum"},
      {"14:50", "stretch", "", "14:50 10 stretch"},
      {"nine", "tea", "1h30m", "14:07 53 tea"},
      {"  14:30 ", "plan", "0", "14:30 30 plan"},
      {"25:00", "late", "5", "14:59 1 late"},  // kept within the gap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time + " " + c.intention + " " + c.length);
    // Drops the blocks earlier cases added for today, so each case starts from the stored plan
    // alone.
    config().erase("itinerary_today");
    ASSERT_TRUE(show_itinerary_summary("menu", now));
    hl::click(row(0));
    const ItineraryPanel& p = itinerary_panel();
    ASSERT_TRUE(p.form_row);
    EXPECT_EQ(tk::text(p.time_field), "14:07");
    EXPECT_EQ(tk::text(p.length_field), "53");
    EXPECT_EQ(tk::text(p.intention_field), "");
    EXPECT_EQ(tk::focused_element(app().question_window), p.intention_field);
    submit(c.time, c.intention, c.length);
    std::vector<std::string> expected{"15:00 60 write"};
    if (!c.expected.empty()) expected.insert(expected.begin(), c.expected);
    EXPECT_EQ(today_blocks(now), expected);
    // A submit with no intention adds nothing and keeps the form in the first row's place.
    EXPECT_EQ(rows()[0] == "form", c.expected.empty());
    EXPECT_EQ(dialogue().entry_stage, "itinerary_brief");  // Return did nothing else
  }
}

// The first block has non-default ask and override options that an edit has to keep. A length of
// 600 at 11:00 is cut to 60 so the block ends where the 12:00 one begins. Answering afterwards
// leaves the skip list empty. The last block may grow to 720 minutes, ending at midnight.
TEST_F(Summary, EditingABlockKeepsItsOptionsSwitchesItOnAndStopsAtTheNextBlock) {
  plan({{{"start", "11:00"}, {"minutes", 30}, {"intention", "read"}, {"ask", false}, {"override", true}},
        block("12:00", 30, "write")});
  const int64_t now = at(10, 0);
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  // Clicks the row's third child, its edit mark.
  auto edit = [&](size_t i) { hl::click(tk::children(row(i)).at(2)); };
  hl::click(row(2));
  ASSERT_EQ(rows()[2], "11:00 read  \u00b7  switched off");
  edit(2);
  const ItineraryPanel& p = itinerary_panel();
  ASSERT_TRUE(p.form_row);
  EXPECT_EQ(tk::text(p.time_field), "11:00");
  EXPECT_EQ(tk::text(p.intention_field), "read");
  EXPECT_EQ(tk::text(p.length_field), "30");
  // An edit that keeps the block's key (the intention's case aside) switches it on again.
  submit("11:00", "Read", "30");
  EXPECT_EQ(rows()[2], "11:00 Read");
  edit(2);
  submit("11:00", "read the paper", "600");
  EXPECT_EQ(today_blocks(now), (std::vector<std::string>{"11:00 60 read the paper", "12:00 30 write"}));
  Block edited = itinerary_blocks_today(now)[0];
  EXPECT_FALSE(edited.ask);
  EXPECT_TRUE(edited.override);
  EXPECT_EQ(rows()[2], "11:00 read the paper");
  hl::click(question_screen().yes);
  EXPECT_EQ(itinerary_day_state(now)["skipped"], Json::array());

  // The last block of the day may run to midnight.
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  edit(4);
  submit("12:00", "write", "1000");
  EXPECT_EQ(today_blocks(now)[1], "12:00 720 write");
}

// At 09:00 the locked block from 10:00 to 11:00 lies between two gaps. A start of 10:00 from the
// first gap is refused with a message naming the lock, and the form stays open. A start of 13:00
// is outside both the gap and the lock, so it is moved to the gap's last minute, 09:59, with one
// minute left.
TEST_F(Summary, AFormsStartStaysInItsSpanAndNeverInsideALockedBlock) {
  plan({block("10:00", 60, "write", true), block("12:00", 30, "read")});
  const int64_t now = at(9, 0);
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  ASSERT_EQ(rows(), (std::vector<std::string>{"09:00 free until 10:00", "|", "10:00 write  \u00b7  locked", "|",
                                              "11:00 free until 12:00", "|", "12:00 read", "|",
                                              "12:30 free for the rest of today"}));
  // The locked block's own start would be chosen over it when both come due.
  hl::click(row(0));
  submit("10:00", "sneak", "30");
  ASSERT_EQ(rows()[0], "form");
  EXPECT_EQ(tk::text(itinerary_panel().form_message), "10:00 is within the locked block 'write', 10:00\u201311:00.");
  EXPECT_EQ(today_blocks(now).size(), 2u);
  // A start outside the gap, not in a locked block, is kept within the gap.
  submit("13:00", "tea", "30");
  EXPECT_EQ(today_blocks(now)[0], "09:59 1 tea");

  // A fresh summary: editing "read" to start at 10:30, inside the locked block, is refused with a
  // message and the form stays open.
  config().erase("itinerary_today");
  ASSERT_TRUE(show_itinerary_summary("menu", now));
  hl::click(tk::children(row(6)).at(2));  // edit "read"
  submit("10:30", "read", "30");
  ASSERT_EQ(rows()[6], "form");
  EXPECT_NE(tk::text(itinerary_panel().form_message), "");
  // An edit stays within the block's own span: from its start to midnight here.
  submit("11:00", "read", "30");
  EXPECT_EQ(today_blocks(now)[1], "12:00 30 read");
}

// The simulated clock lets real minutes pass while the form is open. Two minutes pass before
// submitting, so the unchanged offered start becomes 14:09 rather than 14:07. One second later the
// block is due and its prompt fills the entry as intention and length.
TEST_F(Summary, TheAddFormsOfferedStartIsTheMinuteOfSubmitting) {
  plan({block("15:00", 60, "write")});
  sim::set_local_time(2026, 3, 2, 14, 7, 30);
  ASSERT_TRUE(show_itinerary_summary("menu", local_now_us()));
  hl::click(row(0));
  sim::advance_clock_ms(2 * 60 * 1000);
  submit("14:07", "call", "20");  // the offered start, left as it was
  EXPECT_EQ(today_blocks(local_now_us())[0], "14:09 20 call");
  // So it still comes due, in the minute it was planned.
  sim::advance_clock_ms(1000);
  ASSERT_TRUE(check_itinerary(local_now_us()));
  EXPECT_EQ(entry_text(), "call 20m");
  // A start the person typed stays as typed.
  config().erase("itinerary_today");
  ASSERT_TRUE(show_itinerary_summary("menu", at(14, 7)));
  hl::click(row(0));
  submit("14:08", "tea", "10");
  EXPECT_EQ(today_blocks(at(14, 7))[0], "14:08 10 tea");
}

// Six presses forward, then five with Shift. Row 0 is the earlier 08:00 block and row 6 the locked
// one, so the walk starts at the 10:00 free row and reaches Carry on after the last free row. The
// backward walk retraces the same stops.
TEST_F(Summary, TabGoesThroughTheRowsTheirEditMarksAndAFormInReadingOrder) {
  plan({block("08:00", 30, "early"), block("11:00", 30, "read"), block("12:00", 30, "kept", true)});
  ASSERT_TRUE(show_itinerary_summary("menu", at(10, 0)));
  std::vector<std::string> walk;
  for (int i = 0; i < 6; ++i) {
    press(tk::Key::Tab);
    walk.push_back(focused());
  }
  for (int i = 0; i < 5; ++i) {
    press(tk::Key::Tab, true);
    walk.push_back(focused());
  }
  // Past and locked blocks are neither switches nor editable: Tab passes them by.
  EXPECT_EQ(walk, (std::vector<std::string>{"10:00 free until 11:00", "11:00 read", "edit 11:00 read",
                                            "11:30 free until 12:00", "12:30 free for the rest of today",
                                            "Carry on", "12:30 free for the rest of today",
                                            "11:30 free until 12:00", "edit 11:00 read", "11:00 read",
                                            "10:00 free until 11:00"}));
  // Return on the 10:00 free row (row 2) opens its form in place with focus in the intention
  // field. Inside the form Tab runs time, intention, length and submit, then on to the next row.
  press(tk::Key::Return);
  ASSERT_EQ(rows()[2], "form");
  walk = {focused()};
  press(tk::Key::Tab, true);
  walk.push_back(focused());
  for (int i = 0; i < 5; ++i) {
    press(tk::Key::Tab);
    walk.push_back(focused());
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"intention", "time", "intention", "length", "submit", "11:00 read",
                                            "edit 11:00 read"}));
}

// Each case reopens the summary, focuses a row or its edit mark, and sends keys, the space as
// typed text rather than a key press. The summary stays unanswered throughout.
TEST_F(Summary, SpaceAndReturnActOnTheRowsAndEscapeLeavesAFormUnchanged) {
  plan({block("11:00", 30, "read")});
  const int64_t now = at(10, 0);
  const tk::Key space = tk::Key::Text, ret = tk::Key::Return, esc = tk::Key::Escape, tab = tk::Key::Tab;
  struct Case {
    const char* what;
    size_t row;     // the row the keyboard starts on
    bool on_mark;   // on its edit mark rather than the row
    std::string typed;  // into the intention field once a form is open
    std::vector<tk::Key> keys;
    std::vector<std::string> rows, blocks;
    std::string focused;
  };
  const std::vector<std::string> plain{"10:00 free until 11:00", "|", "11:00 read", "|",
                                       "11:30 free for the rest of today"};
  auto with = [&](size_t i, const std::string& row) {
    std::vector<std::string> r = plain;
    r[i] = row;
    return r;
  };
  // In the last case focus starts on the open-ended 11:30 free row. Two Tabs from intention reach
  // submit, and with no length typed the new block takes 60 minutes, leaving free time from 12:30.
  const Case cases[] = {
      {"Space on a free span opens its form", 0, false, "", {space}, with(0, "form"), {"11:00 30 read"}, "intention"},
      {"Return on a free span too", 0, false, "", {ret}, with(0, "form"), {"11:00 30 read"}, "intention"},
      {"Space on a block switches it off", 2, false, "", {space}, with(2, "11:00 read  \u00b7  switched off"),
       {"11:00 30 read"}, "11:00 read  \u00b7  switched off"},
      {"Return switches it off and on, and answers nothing", 2, false, "", {ret, ret}, plain, {"11:00 30 read"},
       "11:00 read"},
      {"Return on the edit mark opens the edit form", 2, true, "", {ret}, with(2, "form"), {"11:00 30 read"},
       "intention"},
      {"Escape leaves an add form unsaved", 0, false, "tea", {space, esc}, plain, {"11:00 30 read"},
       "10:00 free until 11:00"},
      {"Escape leaves an edit form unsaved", 2, true, "tea", {space, esc}, plain, {"11:00 30 read"}, "11:00 read"},
      {"Return on the submit button plans the block", 4, false, "tea", {space, tab, tab, ret},
       {"10:00 free until 11:00", "|", "11:00 read", "|", "11:30 tea", "|", "12:30 free for the rest of today"},
       {"11:00 30 read", "11:30 60 tea"}, "11:30 tea"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config().erase("itinerary_today");
    ASSERT_TRUE(show_itinerary_summary("menu", now));
    tk::ElementId start = row(c.row);
    tk::focus_element(c.on_mark ? tk::children(start).at(2) : start);
    for (tk::Key key : c.keys) {
      if (key == space)
        hl::type_text(app().question_window, " ");
      else
        press(key);
      // Fills the intention field after any key that leaves it focused, so a later Escape or
      // submit acts on a form that has text in it.
      if (!c.typed.empty() && itinerary_panel().intention_field &&
          tk::focused_element(app().question_window) == itinerary_panel().intention_field)
        tk::set_text(itinerary_panel().intention_field, c.typed);
    }
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(today_blocks(now), c.blocks);
    EXPECT_EQ(focused(), c.focused);
    EXPECT_EQ(dialogue().entry_stage, "itinerary_brief") << "the summary is still open, unanswered";
  }
}

// The Monday summary is answered at 00:01 on Tuesday. The answer belongs to the day that was
// shown, so Tuesday stays unanswered with nothing skipped and the panel closes.
TEST_F(Summary, CarryOnAfterMidnightAnswersOnlyTheDayThatWasShown) {
  config()["itinerary"] = {{"mon", {block("23:30", 60, "read")}}, {"tue", {block("09:00", 30, "write")}}};
  const int64_t monday = at(23, 50), tuesday = local_us_from(2026, 3, 3, 0, 1);
  ASSERT_TRUE(show_itinerary_summary("morning", monday));
  hl::click(row(0));  // "read" (under way) switched off, on Monday
  ASSERT_EQ(rows()[0], "23:30 read  \u00b7  switched off");
  handle_itinerary_summary(true, tuesday);
  EXPECT_FALSE(itinerary_day_state(tuesday)["answered"].get<bool>());
  EXPECT_EQ(itinerary_day_state(tuesday)["skipped"], Json::array());
  EXPECT_FALSE(tk::exists(itinerary_panel().frame));
  // Tuesday's plan is shown when the person is there.
  sim::set_idle_seconds(0);
  ASSERT_TRUE(maybe_brief_itinerary(tuesday));
  // Row 2, because Tuesday opens with free time from 00:01 until 09:00.
  EXPECT_EQ(rows()[2], "09:00 write");
}

// Clicks inside the form keep it open. A click elsewhere on the screen, here on the question text,
// restores the free row and plans nothing.
TEST_F(Summary, AClickOutsideAnOpenFormClosesItUnsaved) {
  plan({block("15:00", 60, "write")});
  ASSERT_TRUE(show_itinerary_summary("menu", at(14, 7)));
  hl::click(row(0));
  ASSERT_EQ(rows()[0], "form");
  tk::set_text(itinerary_panel().intention_field, "typed but not sent");
  hl::click(itinerary_panel().time_field);  // inside: stays
  EXPECT_EQ(rows()[0], "form");
  hl::click(question_screen().question);
  EXPECT_EQ(rows()[0], "14:07 free until 15:00");
  EXPECT_EQ(today_blocks(at(14, 7)).size(), 1u);
}

// Forty-eight half-hour blocks fill the day from midnight, giving 48 rows plus 47 rules, 95 in
// all. The scroll area asks for the panel height, which is 45 percent of the screen height by
// integer division.
TEST_F(Summary, ALongDayScrollsWithinAPanelOfAtMostHalfTheScreen) {
  Json day = Json::array();
  for (int i = 0; i < 48; ++i) day.push_back(block(clock_text(i * 30), 30, "block " + std::to_string(i)));
  plan(day);
  ASSERT_TRUE(show_itinerary_summary("menu", at(0, 0)));
  EXPECT_EQ(rows().size(), 95u);
  EXPECT_EQ(tk::requested_size(itinerary_panel().area).second, itinerary_panel_height());
  EXPECT_EQ(itinerary_panel_height(), tk::screen_size().second * 45 / 100);
}

// The quick menu's link reports blocks ahead only while a start is still to come. There are none
// with an empty plan, and none at 09:30 once the 09:30 block is under way. Showing the itinerary
// from the link opens the question window at the brief stage.
TEST_F(Summary, TheQuickMenuOffersTheItineraryWhileBlocksLieAhead) {
  link_itinerary_to_quick_menu();
  QuickMenuLinks& links = quick_menu_links();
  sim::set_local_time(2026, 3, 2, 9, 0);
  EXPECT_FALSE(links.itinerary_blocks_ahead());
  plan({block("09:30", 30, "write")});
  EXPECT_TRUE(links.itinerary_blocks_ahead());
  links.show_itinerary();
  EXPECT_EQ(dialogue().entry_stage, "itinerary_brief");
  EXPECT_TRUE(tk::is_shown(app().question_window));
  sim::set_local_time(2026, 3, 2, 9, 30);
  EXPECT_FALSE(links.itinerary_blocks_ahead());
}

}  // namespace
}  // namespace hushden
