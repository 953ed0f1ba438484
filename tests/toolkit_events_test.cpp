// Pointer, key and focus events, timers, entries, canvases and pictures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Fixture for the pointer, key, timer, canvas and picture tests, built on testing::ProgramTest;
// its helpers make windows, make placed frames and read back painted colours.
class ToolkitEvents : public testing::ProgramTest {
 protected:
  // Makes a shown 300x200 window at (x, y). Several tests rely on this size: for example (280,
  // 180) is inside the window but outside every box they place.
  tk::WindowId window(int x = 0, int y = 0) {
    tk::WindowOptions o;
    o.x = x;
    o.y = y;
    o.width = 300;
    o.height = 200;
    tk::WindowId w = tk::create_window(o);
    tk::show(w);
    return w;
  }
  // Makes a frame of w by h at (x, y) in its parent's coordinates. The frame is sized first so
  // that place() positions a frame that already has its size.
  tk::ElementId box(tk::ElementId parent, int x, int y, int w, int h) {
    tk::ElementId f = tk::add_frame(parent);
    tk::set_size(f, w, h);
    tk::place(f, {.x = x, .y = y});
    return f;
  }
  // Paints the whole window and returns the colour of the first Rect or RoundedRect drawn for e,
  // as colour_text spells it (lower-case hex). It returns "" when no fill is drawn for e, for
  // example when painting leaves the fill out.
  static std::string colour_of(tk::WindowId w, tk::ElementId e) {
    for (auto& op : hl::paint_window(w))
      if (op.element == e && (op.op == hl::Op::Rect || op.op == hl::Op::RoundedRect)) return tk::colour_text(op.colour);
    return "";
  }
};

// The button sits at (10,10) and is 100x40, so it covers window x 10..110 and y 10..50. (50,30) is
// over it and (250,150) is not.
TEST_F(ToolkitEvents, HoverColoursFollowThePointer) {
  tk::WindowId w = window();
  tk::ElementId b = tk::add_button(tk::root(w), "Go");
  tk::set_size(b, 100, 40);
  tk::set_radius(b, 12);
  tk::set_fill(b, "#1A1A1A");
  tk::set_hover_fill(b, "#262626");
  tk::set_text_colour(b, "#F2EDE4");
  tk::set_hover_text_colour(b, "#FFFFFF");
  tk::place(b, {.x = 10, .y = 10});

  // The resting fill comes back as lower-case text, so "#1A1A1A" is expected as "#1a1a1a".
  EXPECT_EQ(colour_of(w, b), "#1a1a1a");
  hl::move_pointer(w, 50, 30);
  EXPECT_EQ(colour_of(w, b), "#262626");
  // The hover text colour applies while the pointer is over the button. Comparing parsed colours
  // makes letter case irrelevant here.
  EXPECT_EQ(tk::text_colour_now(b), tk::parse_colour("#FFFFFF"));
  // A button with no set_cursor shows the plain arrow even while hovered.
  EXPECT_EQ(hl::cursor(w), tk::Cursor::Arrow);
  hl::move_pointer(w, 250, 150);
  EXPECT_EQ(colour_of(w, b), "#1a1a1a");
  hl::move_pointer(w, 50, 30);
  // The pointer leaving the window clears the hover, even though its last position was over the
  // button.
  hl::pointer_out(w);
  EXPECT_EQ(tk::fill_now(b), tk::parse_colour("#1A1A1A"));
  // A disabled button keeps its resting look.
  tk::set_enabled(b, false);
  // This is the same point that gave the hover fill earlier, so only the disabled state explains
  // the resting fill.
  hl::move_pointer(w, 50, 30);
  EXPECT_EQ(tk::fill_now(b), tk::parse_colour("#1A1A1A"));
}

// The label is a child at the frame's origin, covering window x and y 10..60. The pointer goes
// from (150,80) (frame only) to (20,20) (the label) and then to (280,180) (outside both). No
// "leave frame" appears between the first two moves. The final move runs the child's leave
// handlers before the parent's. Both leave handlers on the label run, in the order they were
// added.
TEST_F(ToolkitEvents, MovingOntoAChildDoesNotLeaveTheParent) {
  tk::WindowId w = window();
  tk::ElementId frame = box(tk::root(w), 10, 10, 200, 100);
  tk::ElementId label = box(frame, 0, 0, 50, 50);
  std::vector<std::string> seen;
  tk::on_enter(frame, [&] { seen.push_back("enter frame"); });
  tk::on_leave(frame, [&] { seen.push_back("leave frame"); });
  tk::on_enter(label, [&] { seen.push_back("enter label"); });
  tk::on_leave(label, [&] { seen.push_back("leave label"); });
  tk::on_leave(label, [&] { seen.push_back("second leave handler"); });
  hl::move_pointer(w, 150, 80);
  hl::move_pointer(w, 20, 20);
  // The pointer is over the label, yet it still counts as inside the frame that contains it.
  EXPECT_TRUE(tk::pointer_inside(frame));
  hl::move_pointer(w, 280, 180);
  EXPECT_EQ(seen, (std::vector<std::string>{"enter frame", "enter label", "leave label", "second leave handler",
                                            "leave frame"}));
  EXPECT_FALSE(tk::pointer_inside(frame));
}

// inner has no click handler, so clicking it runs the frame's handler. cross has its own handler,
// so only "cross" is recorded, not the frame's as well.
TEST_F(ToolkitEvents, ClicksGoToTheDeepestHandlerOnly) {
  tk::WindowId w = window();
  tk::ElementId frame = box(tk::root(w), 10, 10, 200, 100);
  tk::ElementId inner = box(frame, 0, 0, 50, 50);
  tk::ElementId cross = box(frame, 100, 0, 20, 20);
  std::vector<std::string> clicks;
  tk::on_click(frame, [&] { clicks.push_back("frame"); });
  tk::on_click(cross, [&] { clicks.push_back("cross"); });
  hl::click(inner);
  hl::click(cross);
  // Pressed on the frame and let go elsewhere: no click.
  hl::press(w, 150, 80);
  // (280,180) lies outside the frame, so this release completes no click anywhere.
  hl::release(w, 280, 180);
  EXPECT_EQ(clicks, (std::vector<std::string>{"frame", "cross"}));
}

// The handle covers 10..30 on both axes. After the press, motion and release outside it are still
// reported to the handle. Motion after the release is not reported. Coordinates are window
// coordinates: (100,150), not (90,140) relative to the handle.
TEST_F(ToolkitEvents, PressedElementKeepsThePointerUntilRelease) {
  tk::WindowId w = window();
  tk::ElementId handle = box(tk::root(w), 10, 10, 20, 20);
  std::vector<std::pair<int, int>> moves;
  int released_at = -1;
  tk::on_motion(handle, [&](const tk::PointerEvent& e) { moves.push_back({e.x, e.y}); });
  tk::on_release(handle, [&](const tk::PointerEvent& e) { released_at = e.y; });
  hl::press(w, 15, 15);
  hl::move_pointer(w, 100, 150);
  hl::release(w, 100, 150);
  hl::move_pointer(w, 120, 160);
  // The expected list starts with the press point (15,15), so the press itself shows up as a
  // motion event. There is no (120,160) entry, because the grab ended at the release.
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{15, 15}, {100, 150}}));
  EXPECT_EQ(released_at, 150);
}

// Elapsed times are measured with steady_now_ms and come out exactly 10, 15 and 30, so time moves
// only through hl::advance. Timers due at the same moment fire in the order they were made (10a
// before 10b). A timer armed inside a callback fires within the same advance if it falls due
// before that advance ends. A cancelled timer never fires.
TEST_F(ToolkitEvents, TimersFireInVirtualTimeInOrder) {
  std::vector<std::pair<std::string, int64_t>> fired;
  const int64_t t0 = steady_now_ms();
  auto note = [&](std::string what) { fired.push_back({what, steady_now_ms() - t0}); };
  tk::after(30, [&] { note("30"); });
  tk::after(10, [&] {
    note("10a");
    tk::after(5, [&] { note("armed at 10 for 15"); });
  });
  tk::after(10, [&] { note("10b"); });
  tk::TimerId gone = tk::after(20, [&] { note("cancelled"); });
  tk::cancel(gone);
  // Advancing to 20 runs the timers due at 10, 10 and 15. The one at 20 is cancelled and the one
  // at 30 is not yet due.
  hl::advance(20);
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, int64_t>>{{"10a", 10}, {"10b", 10}, {"armed at 10 for 15", 15}}));
  // Virtual time is now 30, so the last timer fires. Nothing is left pending.
  hl::advance(10);
  EXPECT_EQ(fired.back(), (std::pair<std::string, int64_t>{"30", 30}));
  EXPECT_EQ(hl::pending_timers(), 0u);
}

// An exception thrown from a click handler or a timer reaches the failure hook as an exception_ptr
// instead of stopping dispatch. The timer at 6 still runs after the timer at 5 throws within the
// same advance(10).
TEST_F(ToolkitEvents, AFailingCallbackGoesToTheHookAndTheLoopGoesOn) {
  std::vector<std::string> failures;
  // The hook rethrows to read what(). Only std::exception types are recorded, and both throws here
  // are runtime_error.
  tk::set_failure_hook([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      failures.push_back(x.what());
    }
  });
  tk::WindowId w = window();
  tk::ElementId b = box(tk::root(w), 0, 0, 50, 50);
  tk::on_click(b, [] { throw std::runtime_error("click broke"); });
  bool later = false;
  tk::after(5, [] { throw std::runtime_error("timer broke"); });
  tk::after(6, [&] { later = true; });
  hl::click(b);
  hl::advance(10);
  EXPECT_EQ(failures, (std::vector<std::string>{"click broke", "timer broke"}));
  EXPECT_TRUE(later);
}

// The typed text is h, a two-byte UTF-8 character (\xC3\xA9), then y. Each character gives one
// change: "h", then the two-byte character added, then "y" added. Backspace removes "y". Left
// steps over the whole two-byte character, so "!" goes in before it. That makes five changes in
// all.
TEST_F(ToolkitEvents, EntriesTakeTypedTextAndShowStarsWhenMasked) {
  tk::WindowId w = window();
  tk::ElementId a = tk::add_entry(tk::root(w)), b = tk::add_entry(tk::root(w));
  tk::pack(a);
  tk::pack(b);
  std::vector<std::string> changes;
  tk::on_change(a, [&](const std::string& t) { changes.push_back(t); });
  hl::click(a);
  EXPECT_EQ(tk::focused_element(w), a);
  // The two bytes \xC3\xA9 arrive as one character, not as two separate changes.
  hl::type_text(w, "h\xC3\xA9y");
  hl::press_key(w, tk::Key::Backspace);
  hl::press_key(w, tk::Key::Left);
  hl::type_text(w, "!");
  EXPECT_EQ(tk::text(a), "h!\xC3\xA9");
  EXPECT_EQ(changes, (std::vector<std::string>{"h", "h\xC3\xA9", "h\xC3\xA9y", "h\xC3\xA9", "h!\xC3\xA9"}));

  // The text is now three characters in four bytes. Masking draws one star per character, which is
  // why "***" is expected.
  tk::set_masked(a, true);
  std::vector<std::string> drawn;
  for (auto& op : hl::paint_window(w))
    if (op.element == a && op.op == hl::Op::Text) drawn.push_back(op.text);
  EXPECT_EQ(drawn, std::vector<std::string>{"***"});

  // Tab moves to the next entry; keys a handler takes go no further.
  hl::press_key(w, tk::Key::Tab);
  EXPECT_EQ(tk::focused_element(w), b);
  // The handler returns true only for the text "x". Both x's are therefore taken before reaching
  // the entry, and only "y" is inserted.
  tk::on_element_key(b, [](const tk::KeyEvent& k) { return k.key == tk::Key::Text && k.text == "x"; });
  hl::type_text(w, "xyx");
  EXPECT_EQ(tk::text(b), "y");
  // Setting the text notifies as typing does.
  tk::set_text(a, "new");
  EXPECT_EQ(changes.back(), "new");
}

// No element is focused, so keys go to the window's handler. Returning false for Return does not
// stop it from being seen: both keys are recorded. Alt+F4, which the handler does not take,
// destroys the window.
TEST_F(ToolkitEvents, KeysReachTheWindowWhenNoElementTakesThem) {
  tk::WindowId w = window();
  std::vector<tk::Key> keys;
  tk::on_key(w, [&](const tk::KeyEvent& k) {
    keys.push_back(k.key);
    return k.key == tk::Key::Escape;
  });
  hl::press_key(w, tk::Key::Escape);
  hl::press_key(w, tk::Key::Return);
  EXPECT_EQ(keys, (std::vector<tk::Key>{tk::Key::Escape, tk::Key::Return}));
  tk::KeyEvent alt_f4;
  alt_f4.key = tk::Key::F4;
  alt_f4.alt = true;
  hl::press_key(w, alt_f4);
  EXPECT_FALSE(tk::window_exists(w));
}

// The prompt is placed at (400,300), away from the box at main's origin. While the prompt is
// modal, a click on main reaches no handler. Destroying the prompt restores input to main.
TEST_F(ToolkitEvents, AModalWindowHoldsTheInput) {
  tk::WindowId main = window();
  int clicks = 0;
  tk::on_click(box(tk::root(main), 0, 0, 100, 100), [&] { ++clicks; });
  tk::WindowId prompt = window(400, 300);
  tk::set_modal(prompt, true);
  hl::click(main, 50, 50);
  EXPECT_EQ(clicks, 0);
  tk::destroy(prompt);
  hl::click(main, 50, 50);
  EXPECT_EQ(clicks, 1);
}

// The entry uses the I-beam without any set_cursor. (120,5) is outside the hand box (0..100) and
// above the entry placed at (150,150), so the arrow shows.
TEST_F(ToolkitEvents, CursorsFollowTheElementUnderThePointer) {
  tk::WindowId w = window();
  tk::ElementId hand = box(tk::root(w), 0, 0, 100, 100);
  tk::set_cursor(hand, tk::Cursor::Hand);
  box(hand, 10, 10, 20, 20);  // inherits the hand
  tk::ElementId entry = tk::add_entry(tk::root(w));
  tk::place(entry, {.x = 150, .y = 150});
  hl::move_pointer(w, 15, 15);
  EXPECT_EQ(hl::cursor(w), tk::Cursor::Hand);
  hl::move_pointer(w, 155, 155);
  EXPECT_EQ(hl::cursor(w), tk::Cursor::IBeam);
  hl::move_pointer(w, 120, 5);
  EXPECT_EQ(hl::cursor(w), tk::Cursor::Arrow);
}

// The canvas sits at (20,10). items_at returns the topmost item first: the oval made later comes
// before the rectangle under it at (50,30). The point (5,45) lies only in the rectangle, so the
// first item there carries tag "block 0".
TEST_F(ToolkitEvents, CanvasItemsAreDrawnRecolouredMovedAndFound) {
  tk::WindowId w = window();
  tk::ElementId c = tk::add_canvas(tk::root(w), 200, 100);
  tk::place(c, {.x = 20, .y = 10});
  tk::ItemId back = tk::canvas_rectangle(c, 0, 0, 100, 50, {.fill = "#2E2E2E", .tag = "block 0"});
  tk::ItemId front = tk::canvas_oval(c, 40, 20, 60, 40, {.fill = "#FFFFFF", .tag = "block 1"});
  tk::ItemId words = tk::canvas_text(c, 10, 2, "09:00", tk::Font{"Segoe UI", 12}, "#F2EDE4");
  EXPECT_EQ(tk::canvas_items_at(c, 50, 30), (std::vector<tk::ItemId>{front, back}));
  EXPECT_EQ(tk::canvas_item_tag(c, tk::canvas_items_at(c, 5, 45).at(0)), "block 0");

  // The empty string is passed for the second colour and only the fill change is checked. Moving
  // the oval by 100 puts its box at canvas x 140. Painted in window coordinates, that gives 20 +
  // 140 = 160 and 10 + 20 = 30. The rectangle is drawn at the canvas origin (20,10). The deleted
  // text draws nothing, leaving two ops in creation order.
  tk::canvas_recolour(c, back, "#4C4C4C", "");
  tk::canvas_move(c, front, 100, 0);
  tk::canvas_delete(c, words);
  std::vector<std::string> ops;
  for (auto& op : hl::paint_window(w))
    if (op.element == c)
      ops.push_back(std::to_string(int(op.op)) + " " + tk::colour_text(op.colour) + " " + std::to_string(int(op.x)) +
                    "," + std::to_string(int(op.y)));
  EXPECT_EQ(ops, (std::vector<std::string>{std::to_string(int(hl::Op::Rect)) + " #4c4c4c 20,10",
                                           std::to_string(int(hl::Op::Ellipse)) + " #ffffff 160,30"}));
  // Scrolling the view moves what is drawn, not the items.
  tk::canvas_scroll_to(c, 10);
  // Scrolling by 10 draws the oval, the last op, at window y 30 - 10 = 20. The item's own box in
  // canvas coordinates is unchanged.
  EXPECT_EQ(hl::paint_window(w).back().y, 20);
  EXPECT_EQ(tk::canvas_item_box(c, back), (tk::Rect{0, 0, 100, 50}));
}

// A tall canvas scrolled: what lies wholly outside its box is not drawn; what reaches
// into it (a line from far above, a word on the edge) is.
TEST_F(ToolkitEvents, ACanvasDrawsOnlyTheItemsThatReachIntoView) {
  tk::WindowId w = window();
  tk::ElementId c = tk::add_canvas(tk::root(w), 200, 100);
  tk::place(c, {.x = 20, .y = 10});
  // Row i starts at canvas y i*50. Row 8 starts at 400 and row 9 at 450. Row 10 starts at 500, the
  // view's lower edge, and is left out. Row 7 at 350 is left out because it ends before 400.
  for (int i = 0; i < 20; ++i)
    tk::canvas_text(c, 4, float(i * 50), "row " + std::to_string(i), tk::Font{"Segoe UI", 10}, "#F2EDE4");
  tk::canvas_text(c, 60, 390, "edge", tk::Font{"Segoe UI", 10}, "#F2EDE4");
  tk::canvas_line(c, {{150, 0}, {150, 420}}, {.fill = "#FFFFFF", .width = 2});
  // The rectangle at 900..950 is far below the view and is not drawn.
  tk::canvas_rectangle(c, 100, 900, 120, 950, {.fill = "#2E2E2E"});
  tk::canvas_scroll_to(c, 400);
  std::vector<std::string> drawn;
  for (auto& op : hl::paint_window(w))
    if (op.element == c) drawn.push_back(op.op == hl::Op::Text ? op.text : "line or shape");
  // The view is 400 to 500: rows 8 and 9, the word from 390 down, the line to 420.
  EXPECT_EQ(drawn, (std::vector<std::string>{"row 8", "row 9", "edge", "line or shape"}));
}

// Two clicks report true and then false. A click while disabled neither calls back nor changes the
// state, so the box ends unchecked.
TEST_F(ToolkitEvents, CheckBoxesToggleOnClickUnlessDisabled) {
  tk::WindowId w = window();
  std::vector<bool> toggles;
  tk::ElementId box = tk::add_check_box(tk::root(w), "Lock the door", [&](bool on) { toggles.push_back(on); });
  tk::pack(box);
  hl::click(box);
  hl::click(box);
  tk::set_enabled(box, false);
  hl::click(box);
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  EXPECT_FALSE(tk::is_checked(box));
}

TEST_F(ToolkitEvents, PicturesSurviveAPngRoundTripAndTurnGrey) {
  // A 2x1 picture needs exactly 8 bytes of RGBA. The second pixel's alpha of 128 tests that
  // partial transparency survives the PNG round trip.
  auto img = tk::image_from_rgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 128});
  ASSERT_TRUE(img);
  const std::string path = file("two.png");
  ASSERT_TRUE(tk::save_png(*img, path));
  auto back = tk::load_png(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, img->rgba);
  auto grey = tk::grey_copy(*img);
  // Each pixel becomes one grey level repeated on all three channels, and its alpha (255, then
  // 128) is kept. Red and blue give different greys.
  EXPECT_EQ(grey->rgba, (std::vector<uint8_t>{76, 76, 76, 255, 29, 29, 29, 128}));
  auto big = tk::resized(*img, 8, 4);
  ASSERT_TRUE(big);
  // Resizing to 8x4 must give 8 * 4 * 4 = 128 bytes.
  EXPECT_EQ(big->width * big->height * 4, int(big->rgba.size()));
  // Bytes that are not a PNG, a file that does not exist, and an RGBA buffer of the wrong size all
  // give an empty result. The last case passes 3 bytes where 2x2 needs 16.
  EXPECT_FALSE(tk::png_from_memory("not a picture"));
  EXPECT_FALSE(tk::load_png(file("missing.png")));
  EXPECT_FALSE(tk::image_from_rgba(2, 2, {1, 2, 3}));
}

}  // namespace
}  // namespace hushden
