// The yes/no prompt and the password prompt, driven through the headless toolkit.
#include <gtest/gtest.h>

#include "session/prompts.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "controls/look.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Each yes/no callback appends its word to answers, so a test sees both which answer came and that
// only one did.
class Prompts : public testing::ProgramTest {
 protected:
  std::vector<std::string> answers;
  // The yes button is labelled "Delete it all" and the no button "Keep it"; the tests find the
  // buttons by these labels.
  tk::WindowId yes_no(const std::string& text, const std::string& default_answer = "yes") {
    return prompt_yes_no(
        text, [this] { answers.push_back("yes"); }, [this] { answers.push_back("no"); }, default_answer, "Delete it all",
        "Keep it");
  }
  // The current fill and text colours as text, so they can be compared with hex strings.
  static std::string fill(tk::ElementId e) { return tk::colour_text(tk::fill_now(e)); }
  static std::string text_colour(tk::ElementId e) { return tk::colour_text(tk::text_colour_now(e)); }
};

TEST_F(Prompts, YesNoPromptIsLaidOutAndCentred) {
  const std::string text =
      "Delete everything Hushden has written down about what you have worked in? Your rooms and settings stay.";
  tk::WindowId w = yes_no(text);
  const tk::Font body = FONT_BODY;
  // The text wraps at 320 px. The window is the widest wrapped line plus 24 px on each side. Its
  // height adds 20 px above the text, a 16 px gap, a 36 px button row and 20 px below.
  const auto lines = tk::wrap_text(body, text, 320);
  ASSERT_GT(lines.size(), 1u);
  int text_width = 0;
  for (auto& l : lines) text_width = std::max(text_width, tk::text_width(body, l));
  const int text_height = int(lines.size()) * tk::line_height(body);
  const int width = text_width + 48, height = 20 + text_height + 16 + 36 + 20;

  // The window is centred on the point 640,400.
  EXPECT_EQ(tk::geometry(w), (tk::Rect{640 - width / 2, 400 - height / 2, width, height}));
  EXPECT_EQ(tk::background(w), tk::parse_colour("#1A1A1A"));
  EXPECT_TRUE(tk::is_topmost(w));
  EXPECT_TRUE(tk::is_shown(w));
  EXPECT_EQ(hl::focused_window(), w);
  tk::ElementId label = hl::find_by_text(w, text);
  EXPECT_EQ(tk::element_rect(label), (tk::Rect{24, 20, text_width, text_height}));
  tk::ElementId yes = hl::find_by_text(w, "Delete it all"), no = hl::find_by_text(w, "Keep it");
  // Two 120 px buttons with a 6 px gap make a 246 px row, centred in the window.
  const int row_x = (width - 246) / 2, row_y = 20 + text_height + 16;
  EXPECT_EQ(tk::element_rect(yes), (tk::Rect{row_x, row_y, 120, 36}));
  EXPECT_EQ(tk::element_rect(no), (tk::Rect{row_x + 126, row_y, 120, 36}));
}

TEST_F(Prompts, ArrowKeysMoveTheSelectionAndReturnPressesIt) {
  struct Case {
    std::string default_answer;
    std::vector<tk::Key> keys;
    std::string answer;
  } cases[] = {
      {"yes", {tk::Key::Return}, "yes"},
      {"no", {tk::Key::Return}, "no"},
      {"yes", {tk::Key::Right, tk::Key::Return}, "no"},
      {"no", {tk::Key::Left, tk::Key::Return}, "yes"},
      {"yes", {tk::Key::Right, tk::Key::Left, tk::Key::Return}, "yes"},
      {"yes", {tk::Key::Escape}, "no"},
  };
  for (const auto& c : cases) {
    answers.clear();
    tk::WindowId w = yes_no("Sure?", c.default_answer);
    for (tk::Key k : c.keys) hl::press_key(w, k);
    // Escape answers no whichever default is set, and every answer closes the window.
    EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << c.default_answer << " " << c.keys.size();
    EXPECT_FALSE(tk::window_exists(w));
  }
}

TEST_F(Prompts, ColoursFollowTheSelectionNotThePointer) {
  tk::WindowId w = yes_no("Sure?", "no");
  tk::ElementId yes = hl::find_by_text(w, "Delete it all"), no = hl::find_by_text(w, "Keep it");
  EXPECT_EQ(fill(no), "#2b70d6");
  EXPECT_EQ(text_colour(no), "#ffffff");
  EXPECT_EQ(fill(yes), "#1a1a1a");
  EXPECT_EQ(text_colour(yes), "#f2ede4");
  // Hovering changes only the unselected button's fill; the selected no button keeps its own.
  hl::hover(yes);
  EXPECT_EQ(fill(yes), "#262626");
  EXPECT_EQ(fill(no), "#2b70d6");
  hl::press_key(w, tk::Key::Left);
  // The selected button drawn under the pointer gets a fill unlike either plain selected or plain
  // hovered.
  EXPECT_EQ(fill(yes), "#2563c0");  // selected, and pointed at
  EXPECT_EQ(fill(no), "#1a1a1a");
  hl::hover(no);
  EXPECT_EQ(fill(no), "#262626");
  hl::click(no);
  EXPECT_EQ(answers, std::vector<std::string>{"no"});
}

TEST_F(Prompts, AnsweringNoWithoutAnActionOnlyCloses) {
  bool yes = false;
  // No "no" action is given, so a close request only closes the window and the yes action never
  // runs.
  tk::WindowId w = prompt_yes_no("Sure?", [&] { yes = true; });
  hl::request_close(w);
  EXPECT_FALSE(tk::window_exists(w));
  EXPECT_FALSE(yes);
}

TEST_F(Prompts, APressOnAnotherOfOurWindowsGivesThePromptTheFocusBack) {
  // A full-screen window of the program's own, shown beneath the prompt.
  tk::WindowId question = tk::create_window({.fullscreen = true});
  tk::show(question);
  tk::WindowId w = yes_no("Sure?", "no");
  ASSERT_EQ(hl::focused_window(), w);
  // The press is not acted on and does not take the focus from the prompt, so the
  // Return that follows answers the prompt instead of being lost.
  hl::click(question, 50, 50);
  EXPECT_EQ(hl::focused_window(), w);
  hl::press_key(hl::focused_window(), tk::Key::Return);
  EXPECT_EQ(answers, std::vector<std::string>{"no"});
  EXPECT_FALSE(tk::window_exists(w));
  // Without a prompt, a press activates the window it lands on.
  hl::click(question, 50, 50);
  EXPECT_EQ(hl::focused_window(), question);
}

// Stores a hash of "secret" as the settings password, opens the prompt and finds its first entry
// field.
class PasswordPrompt : public Prompts {
 protected:
  std::vector<std::string> successes;
  int cancels = 0;
  tk::WindowId w = 0;
  tk::ElementId field = 0;
  void SetUp() override {
    Prompts::SetUp();
    config()["settings_password_hash"] = hash_password("secret");
    w = prompt_for_password(
        "Options password:", [this](const std::string& p) { successes.push_back(p); }, [this] { ++cancels; },
        "settings");
    field = hl::find_all(w, tk::Role::Entry).at(0);
  }
  // The text that painting draws inside the field, used to see whether the input is masked.
  std::vector<std::string> drawn_in_field() {
    std::vector<std::string> out;
    for (auto& op : hl::paint_window(w))
      if (op.element == field && op.op == hl::Op::Text) out.push_back(op.text);
    return out;
  }
};

TEST_F(PasswordPrompt, IsLaidOutWithTheFieldFocusedAndMasked) {
  const int lh = tk::line_height(FONT_BODY), caption = tk::line_height(FONT_CAPTION);
  const int width = std::max(tk::text_width(FONT_BODY, "Options password:") + 40, 256);
  EXPECT_EQ(tk::geometry(w).width, width);
  // From the top: an 18 px margin, the prompt line, 8 px, a caption line, a 32 px field row, 8 px,
  // a 32 px button row and an 18 px margin.
  EXPECT_EQ(tk::geometry(w).height, 18 + lh + 8 + caption + 32 + 8 + 32 + 18);
  const int row_y = 18 + lh + 8 + caption;
  // Field 190 px, a 6 px gap and the 60 px Show button make a 256 px row, centred.
  const int row_x = (width - 256) / 2;
  EXPECT_EQ(tk::element_rect(field), (tk::Rect{row_x, row_y, 190, 32}));
  EXPECT_EQ(tk::element_rect(hl::find_by_text(w, "Show")), (tk::Rect{row_x + 196, row_y + 2, 60, 28}));
  // OK at 90 px, a 6 px gap and Cancel at 90 px make a 186 px row.
  EXPECT_EQ(tk::element_rect(hl::find_by_text(w, "OK")), (tk::Rect{(width - 186) / 2, row_y + 32 + 8, 90, 32}));
  EXPECT_EQ(tk::element_rect(hl::find_by_text(w, "Cancel")).x, (width - 186) / 2 + 96);
  EXPECT_EQ(tk::focused_element(w), field);
  EXPECT_EQ(fill(field), "#141414");
  hl::type_text(w, "abc");
  EXPECT_EQ(drawn_in_field(), std::vector<std::string>{"***"});
}

TEST_F(PasswordPrompt, WrongPasswordEmptiesTheFieldAndEscapeThenCancels) {
  hl::type_text(w, "guess");
  hl::press_key(w, tk::Key::Return);
  EXPECT_TRUE(tk::window_exists(w));
  EXPECT_TRUE(hl::find_by_text(w, "Wrong password"));
  // The field is emptied and keeps the focus, ready for another try.
  EXPECT_EQ(tk::text(field), "");
  EXPECT_EQ(tk::focused_element(w), field);
  EXPECT_TRUE(successes.empty());
  hl::press_key(w, tk::Key::Escape);
  EXPECT_FALSE(tk::window_exists(w));
  EXPECT_EQ(cancels, 1);
}

TEST_F(PasswordPrompt, RightPasswordClosesAndHandsItOn) {
  // "secre" fails first; the field is clicked again before the whole password is typed.
  hl::type_text(w, "secre");
  hl::click(hl::find_by_text(w, "OK"));
  hl::click(field);
  hl::type_text(w, "secret");
  hl::click(hl::find_by_text(w, "OK"));
  EXPECT_FALSE(tk::window_exists(w));
  EXPECT_EQ(successes, std::vector<std::string>{"secret"});
  EXPECT_EQ(cancels, 0);
}

TEST_F(PasswordPrompt, ShowRevealsTheTextAndHideMasksItAgain) {
  hl::type_text(w, "abc");
  tk::ElementId toggle = hl::find_by_text(w, "Show");
  hl::click(toggle);
  EXPECT_EQ(tk::text(toggle), "Hide");
  EXPECT_EQ(drawn_in_field(), std::vector<std::string>{"abc"});
  hl::click(toggle);
  EXPECT_EQ(tk::text(toggle), "Show");
  EXPECT_EQ(drawn_in_field(), std::vector<std::string>{"***"});
}

TEST_F(PasswordPrompt, CancelButtonAndACloseRequestCancel) {
  hl::click(hl::find_by_text(w, "Cancel"));
  EXPECT_EQ(cancels, 1);
  // The second prompt has no cancel action, so a close request closes it and the counter stays at
  // 1.
  w = prompt_for_password("Quick check password:", [](const std::string&) {}, nullptr, "quick_check");
  hl::request_close(w);
  EXPECT_FALSE(tk::window_exists(w));
  EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace hushden
