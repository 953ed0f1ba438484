// The question window's keys, example balloons and autocompletion list, through the
// headless toolkit.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "history/history.h"
#include "session/lifecycle.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Runs each test against the question window in the headless toolkit, repainting it on demand to
// read what is drawn.
class Screen : public testing::RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    w = app().question_window;
  }
  void type(const std::string& text) { hl::type_text(w, text); }
  void key(tk::Key k) { hl::press_key(w, k); }
  std::string field() { return tk::text(question_screen().entry); }
  // Paints the window afresh on every call, so the answer reflects the state after the last key or
  // text.
  bool balloon_drawn(const std::string& text) {
    for (const auto& op : hl::paint_window(w))
      if (op.op == hl::Op::Text && op.text == text) return true;
    return false;
  }
  // The rows the autocompletion list draws, and the highlighted one.
  std::vector<std::string> list_rows(std::string* lit = nullptr) {
    std::vector<std::string> rows;
    for (const auto& op : hl::paint_window(w)) {
      // Autocompletion rows are told apart from other text by their 15-point font, and the
      // highlighted row by its text colour.
      if (op.op != hl::Op::Text || op.font.size != 15) continue;
      rows.push_back(op.text);
      // When no row is highlighted lit keeps whatever it held before, so callers compare only
      // after moving the highlight.
      if (lit && tk::colour_text(op.colour) == "#f2ede4") *lit = op.text;
    }
    return rows;
  }
  // Logging a session start is enough to make the intention an autocompletion candidate.
  void earlier_session(const std::string& intention) { log_session_start(intention, 25, std::nullopt); }
  tk::WindowId w = 0;
};

const std::string INTENTION_EXAMPLE = "E.g. 'chrome for 10m' or 'write for 1h'";

TEST_F(Screen, ASpaceNeitherShowsTheArrowNorHidesTheBalloon) {
  EXPECT_TRUE(balloon_drawn(INTENTION_EXAMPLE));
  // Typing a lone space counts as no input: the arrow stays hidden and the example balloon stays
  // drawn.
  type(" ");
  EXPECT_FALSE(tk::is_viewable(question_screen().arrow));
  EXPECT_TRUE(balloon_drawn(INTENTION_EXAMPLE));
  type("w");
  EXPECT_TRUE(tk::is_viewable(question_screen().arrow));
  EXPECT_FALSE(balloon_drawn(INTENTION_EXAMPLE));
}

TEST_F(Screen, BalloonsAreRetiredForGoodByTheFirstSession) {
  type("write for 25m");
  key(tk::Key::Return);
  ASSERT_TRUE(session().active());
  end_session("manual_release");
  EXPECT_FALSE(balloon_drawn(INTENTION_EXAMPLE));
  // Ending the first session sets the flag that stops the balloon from being drawn again.
  EXPECT_EQ(config()["intro_hint_seen"], true);

  // A restart reads the saved configuration.
  Json saved = load_config();
  EXPECT_EQ(saved["intro_hint_seen"], true);
  // Clearing the toolkit and the question screen before rebuilding from the saved configuration
  // stands in for a restart.
  tk::reset();
  reset_question_screen();
  config() = saved;
  build_program_windows();
  w = app().question_window;
  tk::show(w);
  EXPECT_FALSE(balloon_drawn(INTENTION_EXAMPLE));
}

TEST_F(Screen, TheListSuggestsEarlierIntentionsAndWrapsWithTheArrows) {
  earlier_session("write report");
  earlier_session("read papers");
  earlier_session("write letters");
  // Rebuilding the entry screen makes it regroup the wordings, picking up the sessions just
  // logged.
  reset_entry_screen();
  type("wr");
  EXPECT_EQ(list_rows(), (std::vector<std::string>{"write letters", "write report"}));
  type("ite report");
  // Typing the whole of an earlier intention leaves nothing to suggest.
  EXPECT_TRUE(list_rows().empty());  // the exact intention is not suggested
  tk::set_text(question_screen().entry, "");
  type("write 25m");
  // A line that already carries a duration gets no suggestions.
  EXPECT_TRUE(list_rows().empty());

  tk::set_text(question_screen().entry, "");
  type("w");
  type("r");
  std::string lit;
  // Up with nothing highlighted goes to the last row, and Down from the last row wraps to the
  // first.
  key(tk::Key::Up);
  list_rows(&lit);
  EXPECT_EQ(lit, "write report");  // Up from nothing: the last row
  key(tk::Key::Down);
  list_rows(&lit);
  EXPECT_EQ(lit, "write letters");  // Down from the last: the first
  key(tk::Key::Return);
  // Return takes the highlighted row, adds a space ready for a duration, and closes the list
  // without starting a session.
  EXPECT_EQ(field(), "write letters ");
  EXPECT_TRUE(list_rows().empty());
  EXPECT_FALSE(session().active());
  // A second Return with no duration moves on to the duration question.
  key(tk::Key::Return);
  EXPECT_EQ(current_question(), "For how much time?");
}

// The wordings are grouped once per question: the next question offers the session
// that ended in between.
TEST_F(Screen, TheNextQuestionOffersTheSessionJustEnded) {
  earlier_session("write report");
  reset_entry_screen();
  type("wr");
  EXPECT_EQ(list_rows(), std::vector<std::string>{"write report"});
  // A session started and ended between two questions must show up in the next question's list.
  tk::set_text(question_screen().entry, "write letters for 25m");
  key(tk::Key::Return);
  ASSERT_TRUE(session().active());
  end_session("manual_release");
  raise_question_window();  // as the door's click asks the question again
  type("wr");
  EXPECT_EQ(list_rows(), (std::vector<std::string>{"write letters", "write report"}));
}

TEST_F(Screen, EscapeClosesTheListFirstThenTheScreen) {
  earlier_session("write report");
  reset_entry_screen();
  type("wr");
  ASSERT_FALSE(list_rows().empty());
  // The first Escape closes only the list; the window stays until the second.
  key(tk::Key::Escape);
  EXPECT_TRUE(list_rows().empty());
  EXPECT_TRUE(tk::is_shown(w));
  key(tk::Key::Escape);
  EXPECT_FALSE(tk::is_shown(w));
}

TEST_F(Screen, ClickingARowTakesIt) {
  earlier_session("write report");
  reset_entry_screen();
  type("wr");
  tk::Rect list = tk::element_rect(question_screen().entry_area);
  // Ten pixels below the entry area lands on the first row of the list drawn under it.
  hl::click(w, list.x + 100, list.y + list.height + 10);
  EXPECT_EQ(field(), "write report ");
}

TEST_F(Screen, ChoiceModeColoursFollowTheKeys) {
  // Six hours needs confirmation, which shows the two choice buttons with No selected, drawn in
  // the selection colour.
  type("write for 6h");
  key(tk::Key::Return);
  const auto& q = question_screen();
  auto fill = [](tk::ElementId e) { return tk::colour_text(tk::fill_now(e)); };
  EXPECT_EQ(fill(q.no), "#2b70d6");
  EXPECT_EQ(fill(q.yes), "#1a1a1a");
  hl::hover(q.no);  // the pointer does not move the selection
  // Left moves the selection to Yes and Right moves it back.
  key(tk::Key::Left);
  EXPECT_EQ(fill(q.yes), "#2b70d6");
  key(tk::Key::Right);
  EXPECT_EQ(tk::colour_text(tk::fill_now(q.yes)), "#1a1a1a");
}

TEST_F(Screen, ChoiceButtonsAreWideEnoughForTheirAnswers) {
  // A short and a long answer: Yes keeps its 140-pixel width while No grows to fit its text, at
  // least 10 pixels after Yes.
  show_choice_mode("Continue", "Just the essentials of it all");
  const auto& q = question_screen();
  tk::update_layout(w);
  EXPECT_EQ(tk::element_rect(q.yes).width, 140);
  EXPECT_GE(tk::element_rect(q.no).width, tk::text_width(tk::font(q.no), "Just the essentials of it all"));
  EXPECT_GE(tk::element_rect(q.no).x, tk::element_rect(q.yes).x + 140 + 10);
}

TEST_F(Screen, TheCloseChipFollowsTheEndSessionSwitch) {
  // The entry screen reads the switch when rebuilt, so each change is followed by
  // reset_entry_screen.
  config()["quick_menu"]["end_session_enabled"] = false;
  reset_entry_screen();
  type("x");
  tk::Rect r = tk::geometry(w);
  // With the switch off nothing is there to click and the window stays shown; with it on the same
  // click closes it.
  hl::click(w, r.width - 30, r.height - 30);  // where the chip would be
  EXPECT_TRUE(tk::is_shown(w));
  config()["quick_menu"]["end_session_enabled"] = true;
  reset_entry_screen();
  hl::click(w, r.width - 30, r.height - 30);
  EXPECT_FALSE(tk::is_shown(w));
}

}  // namespace
}  // namespace hushden
