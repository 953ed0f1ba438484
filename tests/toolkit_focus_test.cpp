// The keyboard focus: which elements take it, the order Tab follows, what Space and
// Return do to the focused element, the arrow keys inside focus groups, and the ring.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/headless/keys.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Fixture for focus tests. Its windows are 400x300, shown and given the window focus. ran counts,
// by name, the callbacks the form's elements run; those callbacks reach it through this.
class ToolkitFocus : public testing::ProgramTest {
 protected:
  tk::WindowId window() {
    tk::WindowOptions o;
    o.width = 400;
    o.height = 300;
    tk::WindowId w = tk::create_window(o);
    tk::show(w);
    // Each new window takes the window focus. The ring test relies on this: a window made later
    // hides the earlier window's ring.
    tk::focus(w);
    return w;
  }
  template <class T>
  T at(T e, int x, int y, int width = 80, int height = 24) {
    tk::set_size(e, width, height);
    tk::place(e, {.x = x, .y = y});
    return e;
  }
  // A form: an entry and, beside it, a button; below them a check box, a button, a
  // frame that acts, a label, a disabled button and a hidden one.
  struct Form {
    // Zero until form() fills the fields in.
    tk::WindowId w = 0;
    tk::ElementId entry = 0, beside = 0, check = 0, button = 0, frame = 0, label = 0, disabled = 0, hidden = 0;
  };
  // Positions by y are: entry 10, beside 12 (at x 200), check 50, button 90, frame 130, label 170,
  // disabled 200, hidden 230. The order Tab follows is worked out from these positions, not from
  // the order of creation.
  Form form() {
    Form f;
    f.w = window();
    tk::ElementId r = tk::root(f.w);
    // Made out of reading order: the order Tab follows comes from where they are.
    f.button = at(tk::add_button(r, "Go", [this] { ++ran["button"]; }), 10, 90);
    f.check = at(tk::add_check_box(r, "Tick", [this](bool on) { ++ran[on ? "ticked" : "unticked"]; }), 10, 50);
    f.beside = at(tk::add_button(r, "Beside", [this] { ++ran["beside"]; }), 200, 12);
    f.entry = at(tk::add_entry(r), 10, 10);
    f.frame = at(tk::add_frame(r), 10, 130);
    // A plain frame does not take the focus until made focusable. on_activate is what Space and
    // Return run on it.
    tk::set_focusable(f.frame, true);
    tk::on_activate(f.frame, [this] { ++ran["frame"]; });
    f.label = at(tk::add_label(r, "Words"), 10, 170);
    f.disabled = at(tk::add_button(r, "Off", [this] { ++ran["disabled"]; }), 10, 200);
    tk::set_enabled(f.disabled, false);
    f.hidden = at(tk::add_button(r, "Hidden"), 10, 230);
    tk::set_visible(f.hidden, false);
    return f;
  }
  tk::KeyEvent shift_tab() {
    tk::KeyEvent k;
    k.key = tk::Key::Tab;
    k.shift = true;
    return k;
  }
  // The ring drawn in the window now, as a rectangle (width 0 when none).
  static hl::DrawOp ring(tk::WindowId w) {
    for (const hl::DrawOp& op : hl::paint_window(w))
      if (op.op == hl::Op::RoundedOutline && op.colour == tk::FOCUS_RING_COLOUR) return op;
    // A default DrawOp stands for "no ring"; the tests read its width as 0.
    return {};
  }
  std::map<std::string, int> ran;
};

// The label, the disabled button and the hidden button are never visited. With nothing focused,
// the first Tab goes to the entry. Tab after the frame wraps to the entry, and Shift+Tab walks the
// same list backwards.
TEST_F(ToolkitFocus, TabAndShiftTabGoThroughWhatTakesTheFocusInReadingOrder) {
  Form f = form();
  EXPECT_FALSE(tk::is_focusable(f.label));
  EXPECT_FALSE(tk::is_focusable(f.disabled));
  EXPECT_FALSE(tk::is_focusable(f.hidden));
  const tk::ElementId forwards[] = {f.entry, f.beside, f.check, f.button, f.frame, f.entry};
  for (tk::ElementId expected : forwards) {
    hl::press_key(f.w, tk::Key::Tab);
    EXPECT_EQ(tk::focused_element(f.w), expected);
  }
  const tk::ElementId backwards[] = {f.frame, f.button, f.check, f.beside, f.entry};
  for (tk::ElementId expected : backwards) {
    hl::press_key(f.w, shift_tab());
    EXPECT_EQ(tk::focused_element(f.w), expected);
  }
  // A button left out of the order is skipped; one shown again comes back.
  tk::set_focusable(f.beside, false);
  // Once shown, the hidden button at y 230 follows the frame at 130. The disabled button at 200 is
  // still skipped.
  tk::set_visible(f.hidden, true);
  tk::focus_element(f.entry);
  hl::press_key(f.w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(f.w), f.check);
  tk::focus_element(f.frame);
  hl::press_key(f.w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(f.w), f.hidden);
}

// Space is sent as a Text key with text " ". With a window handler that takes Return, Return runs
// that handler instead of the focused element's action, even on a button. A check box ticks on
// Space but ignores Return without a default. An entry takes Space as typed text.
TEST_F(ToolkitFocus, SpacePressesTheFocusedElementAndReturnIsTheWindowsDefaultFirst) {
  struct Case {
    const char* focused;
    tk::Key key;
    bool window_default;  // the window's handler takes Return
    const char* runs;     // what ran ("" for nothing of the form)
  } cases[] = {
      {"button", tk::Key::Text, false, "button"},  {"button", tk::Key::Return, false, "button"},
      {"button", tk::Key::Return, true, "default"}, {"check", tk::Key::Text, false, "ticked"},
      {"check", tk::Key::Return, false, ""},       {"check", tk::Key::Return, true, "default"},
      {"frame", tk::Key::Text, false, "frame"},    {"frame", tk::Key::Return, false, "frame"},
      {"entry", tk::Key::Text, false, ""},         {"entry", tk::Key::Return, true, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focused) + (c.key == tk::Key::Text ? " Space" : " Return") +
                 (c.window_default ? " with a default" : ""));
    // Each case builds a fresh form and clears the counts, so nothing carries over. The window is
    // destroyed at the end of each loop.
    ran.clear();
    Form f = form();
    if (c.window_default)
      tk::on_key(f.w, [this](const tk::KeyEvent& k) { return k.key == tk::Key::Return && ++ran["default"]; });
    const std::map<std::string, tk::ElementId> by_name = {
        {"button", f.button}, {"check", f.check}, {"frame", f.frame}, {"entry", f.entry}};
    tk::focus_element(by_name.at(c.focused));
    tk::KeyEvent k;
    k.key = c.key;
    if (c.key == tk::Key::Text) k.text = " ";
    hl::press_key(f.w, k);
    std::map<std::string, int> expected;
    // A non-empty runs name expects exactly one call under that name and nothing else.
    if (*c.runs) expected[c.runs] = 1;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(tk::is_checked(f.check), std::string(c.runs) == "ticked");
    EXPECT_EQ(tk::text(f.entry), std::string(c.focused) == "entry" && c.key == tk::Key::Text ? " " : "");
    tk::destroy(f.w);
  }
}

// The 2x3 grid of 40x40 tiles answers all four arrows, the list answers Up and Down only, and the
// outside button belongs to no group. Moves never wrap: Right from the last column and Down from
// the bottom row stay put. Right inside the up-down list and Left on the outside button also stay
// put.
TEST_F(ToolkitFocus, ArrowsMoveToTheNeighbourInsideTheirGroupOnly) {
  tk::WindowId w = window();
  tk::ElementId grid = tk::add_frame(tk::root(w));
  tk::place(grid, {.x = 10, .y = 10});
  tk::set_focus_group(grid, tk::Arrows::All);
  tk::ElementId tiles[2][3];
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      tk::ElementId t = tk::add_frame(grid);
      tk::set_size(t, 40, 40);
      tk::set_focusable(t, true);
      tk::grid(t, {.row = row, .column = column, .padx = {1, 1}, .pady = {1, 1}});
      tiles[row][column] = t;
    }
  // Two rows of a list below, moved with Up and Down only.
  tk::ElementId list = tk::add_frame(tk::root(w));
  tk::place(list, {.x = 10, .y = 150});
  tk::set_focus_group(list, tk::Arrows::UpDown);
  tk::ElementId first = tk::add_button(list, "First"), second = tk::add_button(list, "Second");
  tk::pack(first);
  tk::pack(second);
  tk::ElementId outside = at(tk::add_button(tk::root(w), "Outside"), 300, 150);

  struct Case {
    tk::ElementId from;
    tk::Key key;
    tk::ElementId to;
  } cases[] = {
      {tiles[0][0], tk::Key::Right, tiles[0][1]}, {tiles[0][1], tk::Key::Down, tiles[1][1]},
      {tiles[1][1], tk::Key::Left, tiles[1][0]},  {tiles[1][0], tk::Key::Up, tiles[0][0]},
      {tiles[0][2], tk::Key::Right, tiles[0][2]}, {tiles[1][2], tk::Key::Down, tiles[1][2]},
      {first, tk::Key::Down, second},             {second, tk::Key::Up, first},
      {first, tk::Key::Right, first},             {outside, tk::Key::Left, outside},
  };
  for (const Case& c : cases) {
    tk::focus_element(c.from);
    hl::press_key(w, c.key);
    EXPECT_EQ(tk::focused_element(w), c.to) << "from " << tk::text(c.from) << c.from << " key " << int(c.key);
  }
}

// Focusing from code shows no ring. After Tab, the focus moves from the button to the frame. The
// ring is the frame's rectangle grown by out = FOCUS_RING_GAP + FOCUS_RING_WIDTH on every side, so
// width and height grow by 2 * out.
TEST_F(ToolkitFocus, TheRingShowsRoundTheFocusOnceKeysAreUsedUntilThePointerPresses) {
  Form f = form();
  tk::focus_element(f.button);
  EXPECT_EQ(ring(f.w).width, 0) << "no ring before the keyboard is used";

  hl::press_key(f.w, tk::Key::Tab);
  ASSERT_EQ(tk::focused_element(f.w), f.frame);
  const tk::Rect r = tk::element_rect(f.frame);
  const int out = tk::FOCUS_RING_GAP + tk::FOCUS_RING_WIDTH;
  hl::DrawOp drawn = ring(f.w);
  EXPECT_EQ(drawn.x, r.x - out);
  EXPECT_EQ(drawn.y, r.y - out);
  EXPECT_EQ(drawn.width, r.width + 2 * out);
  EXPECT_EQ(drawn.height, r.height + 2 * out);
  EXPECT_GE(drawn.line_width, 2);
  EXPECT_TRUE(tk::focus_ring_shown(f.w));

  // Moving on repaints only round the old and the new place.
  hl::paint_window(f.w);
  hl::press_key(f.w, shift_tab());
  for (const tk::Rect& area : hl::pending_repaints(f.w)) EXPECT_LE(area.height, 24 + 2 * out);

  // Another window in front hides it; a press on the window takes it away.
  tk::WindowId other = window();
  EXPECT_EQ(ring(f.w).width, 0);
  // Taking the window focus back shows the ring again without another key.
  tk::focus(f.w);
  EXPECT_GT(ring(f.w).width, 0);
  // (390,290) lies on no element. The press hides the ring, and the button keeps the focus that
  // Shift+Tab gave it.
  hl::click(f.w, 390, 290);
  EXPECT_EQ(ring(f.w).width, 0);
  EXPECT_EQ(tk::focused_element(f.w), f.button) << "a press on nothing that takes the focus leaves it";
  (void)other;
}

// Pressing the check box or the frame gives it the focus. Pressing the label, which does not take
// the focus, leaves it on the check box.
TEST_F(ToolkitFocus, APressGivesTheFocusToWhatTakesItAndTheFocusScrollsIntoView) {
  Form f = form();
  hl::click(f.check);
  EXPECT_EQ(tk::focused_element(f.w), f.check);
  hl::click(f.label);
  EXPECT_EQ(tk::focused_element(f.w), f.check);
  hl::click(f.frame);
  EXPECT_EQ(tk::focused_element(f.w), f.frame);

  tk::WindowId w = window();
  tk::ElementId area = tk::add_scroll_area(tk::root(w));
  tk::set_size(area, 200, 100);
  tk::place(area, {.x = 0, .y = 0});
  std::vector<tk::ElementId> buttons;
  // Ten buttons with 4 of padding above and below overflow the 100-high area. Focusing the last
  // one must scroll down until its bottom is inside the view. Focusing the first must scroll back
  // far enough that its ring also fits below the area's top.
  for (int i = 0; i < 10; ++i) {
    buttons.push_back(tk::add_button(tk::scroll_content(area), "Row " + std::to_string(i)));
    tk::pack(buttons.back(), {.pady = {4, 4}});
  }
  tk::focus_element(buttons.back());
  const tk::Rect view = tk::element_rect(area), last = tk::element_rect(buttons.back());
  EXPECT_GT(tk::scroll_offset(area), 0);
  EXPECT_LE(last.y + last.height, view.y + view.height);
  tk::focus_element(buttons.front());
  EXPECT_GE(tk::element_rect(buttons.front()).y - tk::FOCUS_RING_GAP - tk::FOCUS_RING_WIDTH,
            tk::element_rect(area).y);
}

TEST_F(ToolkitFocus, AHotKeyReachesItsWindowsHandler) {
  tk::WindowId w = window();
  std::vector<int> pressed;
  // The handler receives the id given to press_hot_key, here 7.
  tk::on_hot_key(w, [&](int id) { pressed.push_back(id); });
  hl::press_hot_key(w, 7);
  EXPECT_EQ(pressed, std::vector<int>{7});
}

}  // namespace
}  // namespace hushden
