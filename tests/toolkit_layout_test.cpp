// Layout of the element tree: packing, placing, grids, wrapping, scroll areas; and
// which fills painting leaves out.
#include <gtest/gtest.h>

#include <map>

#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Fixture for layout tests. window() can make a fit_content window that takes the size of its
// content, which the tests create at 1x1. box() makes a sized frame that is not yet laid out.
class ToolkitLayout : public testing::ProgramTest {
 protected:
  tk::WindowId window(int width = 300, int height = 200, bool fit = false) {
    tk::WindowOptions o;
    o.width = width;
    o.height = height;
    o.fit_content = fit;
    tk::WindowId w = tk::create_window(o);
    tk::show(w);
    return w;
  }
  tk::ElementId box(tk::ElementId parent, int w, int h) {
    tk::ElementId f = tk::add_frame(parent);
    tk::set_size(f, w, h);
    return f;
  }
};

// The window width is 246, the row's 120 + 6 + 120; the test expects the label's tw + 48 not to
// exceed it. The height is 20 + lh + 16 for the label, plus 36, plus the row's 20 of bottom
// padding. b starts after a's 120 and its own 6 of left padding, so at 126.
TEST_F(ToolkitLayout, PackedChildrenTakeParcelsInOrderAndTheWindowFitsThem) {
  tk::WindowId w = window(1, 1, true);
  tk::ElementId r = tk::root(w);
  tk::ElementId label = tk::add_label(r, "Hello");
  tk::pack(label, {.anchor = tk::Anchor::W, .padx = {24, 24}, .pady = {20, 16}});
  tk::ElementId row = tk::add_frame(r);
  tk::pack(row, {.pady = {0, 20}});
  tk::ElementId a = box(row, 120, 36), b = box(row, 120, 36);
  tk::pack(a, {.side = tk::Side::Left});
  tk::pack(b, {.side = tk::Side::Left, .padx = {6, 0}});

  const int tw = tk::text_width(tk::Font{}, "Hello"), lh = tk::line_height(tk::Font{});
  const int height = 20 + lh + 16 + 36 + 20;
  EXPECT_EQ(tk::geometry(w), (tk::Rect{0, 0, 246, height}));
  EXPECT_EQ(tk::element_rect(label), (tk::Rect{24, 20, tw, lh}));
  EXPECT_EQ(tk::element_rect(row), (tk::Rect{0, 20 + lh + 16, 246, 36}));
  EXPECT_EQ(tk::element_rect(a), (tk::Rect{0, 20 + lh + 16, 120, 36}));
  EXPECT_EQ(tk::element_rect(b), (tk::Rect{126, 20 + lh + 16, 120, 36}));

  // A longer text widens the window at the next layout; hiding the row gives its space back.
  tk::set_text(label, std::string(40, 'x'));
  // 48 is the label's 24 of padding on each side.
  EXPECT_EQ(tk::geometry(w).width, tk::text_width(tk::Font{}, std::string(40, 'x')) + 48);
  tk::set_visible(row, false);
  // A hidden row counts for nothing, so only the label's 20 + lh + 16 is left.
  EXPECT_EQ(tk::geometry(w).height, 20 + lh + 16);
}

// Each pack takes a slice of what is left, in packing order. top takes y 0..30 and bottom y
// 180..200. left fills the height between them: 150. right is anchored north, with 5 of padding on
// its right: x 300 - 5 - 40 = 255. rest, packed last, expands into x 50..255, giving 205 by 150.
TEST_F(ToolkitLayout, SidesFillAndExpandShareTheCavity) {
  tk::WindowId w = window(300, 200);
  tk::ElementId r = tk::root(w);
  tk::ElementId top = box(r, 10, 30), bottom = box(r, 10, 20), left = box(r, 50, 10), rest = box(r, 10, 10),
                right = box(r, 40, 40);
  tk::pack(top, {.side = tk::Side::Top, .fill = tk::Fill::X});
  tk::pack(bottom, {.side = tk::Side::Bottom, .fill = tk::Fill::X});
  tk::pack(left, {.side = tk::Side::Left, .fill = tk::Fill::Y});
  tk::pack(right, {.side = tk::Side::Right, .anchor = tk::Anchor::N, .padx = {0, 5}});
  tk::pack(rest, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  EXPECT_EQ(tk::element_rect(top), (tk::Rect{0, 0, 300, 30}));
  EXPECT_EQ(tk::element_rect(bottom), (tk::Rect{0, 180, 300, 20}));
  EXPECT_EQ(tk::element_rect(left), (tk::Rect{0, 30, 50, 150}));
  EXPECT_EQ(tk::element_rect(right), (tk::Rect{255, 30, 40, 40}));
  EXPECT_EQ(tk::element_rect(rest), (tk::Rect{50, 30, 205, 150}));
}

// Each box is 40x20 in a 300x200 window. Centre: 150 - 20 = 130 and 100 - 10 = 90. SE at (300,200)
// gives (260,180). NE with relx 1 and x -6 gives 300 - 6 - 40 = 254. W with rely 0.5 gives y 90,
// and width 100 overrides the box's 40.
TEST_F(ToolkitLayout, PlacedChildrenSitByTheirAnchor) {
  tk::WindowId w = window(300, 200);
  struct Case {
    tk::PlaceOptions place;
    tk::Rect expected;
  } cases[] = {
      {{.x = 10, .y = 20}, {10, 20, 40, 20}},
      {{.relx = 0.5, .rely = 0.5, .anchor = tk::Anchor::Centre}, {130, 90, 40, 20}},
      {{.x = 300, .y = 200, .anchor = tk::Anchor::SE}, {260, 180, 40, 20}},
      {{.x = -6, .relx = 1, .anchor = tk::Anchor::NE}, {254, 0, 40, 20}},
      {{.x = 5, .rely = 0.5, .anchor = tk::Anchor::W, .width = 100}, {5, 90, 100, 20}},
  };
  for (const auto& c : cases) {
    tk::ElementId e = box(tk::root(w), 40, 20);
    tk::place(e, c.place);
    EXPECT_EQ(tk::element_rect(e), c.expected);
  }
}

// Row 0 is 30 high, from b, and row 1 is 10. a has no sticky, so it is centred in its 74x30 cell:
// x (74 - 50) / 2 = 12 and y (30 - 20) / 2 = 5. d is centred across column 1: 74 + (226 - 10) / 2
// = 182. Sticky "ns" stretches it to the row's 10.
TEST_F(ToolkitLayout, GridColumnsTakeTheWidestCellAndShareExtraByWeight) {
  tk::WindowId w = window(300, 200);
  tk::ElementId g = tk::add_frame(tk::root(w));
  tk::pack(g, {.fill = tk::Fill::X});
  tk::ElementId a = box(g, 50, 20), b = box(g, 80, 30), c = box(g, 70, 10), d = box(g, 10, 10);
  tk::grid(a, {.row = 0, .column = 0});
  tk::grid(b, {.row = 0, .column = 1, .sticky = "ew"});
  tk::grid(c, {.row = 1, .column = 0, .padx = {0, 4}, .sticky = "w"});
  tk::grid(d, {.row = 1, .column = 1, .sticky = "ns"});
  tk::grid_column_weight(g, 1, 1);
  // Column 0 is 74 (70 and its 4 of padding); column 1 takes the remaining 226.
  EXPECT_EQ(tk::element_rect(a), (tk::Rect{12, 5, 50, 20}));
  EXPECT_EQ(tk::element_rect(b), (tk::Rect{74, 0, 226, 30}));
  EXPECT_EQ(tk::element_rect(c), (tk::Rect{0, 30, 70, 10}));
  EXPECT_EQ(tk::element_rect(d), (tk::Rect{74 + 108, 30, 10, 10}));
}

TEST_F(ToolkitLayout, WrappingBreaksBetweenWordsAndKeepsLongWordsWhole) {
  tk::Font f;
  const int word = tk::text_width(f, "word");
  // The width fits two words and a space. The newline forces a break. A word wider than the width
  // stays whole on its own line.
  auto lines = tk::wrap_text(f, "word word word\nunbreakablewordhere x", word * 2 + tk::text_width(f, " "));
  EXPECT_EQ(lines, (std::vector<std::string>{"word word", "word", "unbreakablewordhere", "x"}));

  tk::WindowId w = window(1, 1, true);
  tk::ElementId label = tk::add_label(tk::root(w), "word word word");
  tk::set_wrap_width(label, word * 2 + tk::text_width(f, " "));
  tk::pack(label);
  // The label asks for the wrap width by two lines, matching the two lines "word word" and "word".
  EXPECT_EQ(tk::requested_size(label), std::make_pair(word * 2 + tk::text_width(f, " "), 2 * tk::line_height(f)));
}

TEST_F(ToolkitLayout, ScrollAreaScrollsItsContentsWithinTheirExtent) {
  tk::WindowId w = window(200, 200);
  tk::ElementId area = tk::add_scroll_area(tk::root(w));
  tk::set_size(area, 100, 100);
  tk::place(area, {.x = 10, .y = 10});
  tk::ElementId inner = tk::scroll_content(area);
  std::vector<tk::ElementId> rows;
  for (int i = 0; i < 5; ++i) {
    rows.push_back(box(inner, 90, 50));
    tk::pack(rows.back(), {.fill = tk::Fill::X});
  }
  // Five rows of 50 make the extent 250. The area starts at y 10, so row 1 sits at 10 + 50 = 60.
  EXPECT_EQ(tk::scroll_extent(area), 250);
  EXPECT_EQ(tk::element_rect(rows[1]).y, 60);

  // One wheel step down scrolls 40, moving row 1 to 60 - 40 = 20. Ten steps clamp at 250 - 100 =
  // 150, and ten steps up clamp at 0.
  hl::wheel(w, 50, 50, -1);
  EXPECT_EQ(tk::scroll_offset(area), 40);
  EXPECT_EQ(tk::element_rect(rows[1]).y, 20);
  hl::wheel(w, 50, 50, -10);
  EXPECT_EQ(tk::scroll_offset(area), 150);
  hl::wheel(w, 50, 50, 10);
  EXPECT_EQ(tk::scroll_offset(area), 0);
  // A row scrolled out of the box is not under the pointer.
  tk::scroll_to(area, 100);
  bool clicked = false;
  tk::on_click(rows[4], [&] { clicked = true; });
  hl::click(w, 50, 120);
  EXPECT_FALSE(clicked);
}

// A window already laid out is not laid out again for a scroll: the area's content is
// placed anew and only the area is repainted. A change waiting for its layout is
// laid out with the scroll as before.
TEST_F(ToolkitLayout, ScrollingRepaintsTheAreaAlone) {
  tk::WindowId w = window(200, 200);
  tk::ElementId area = tk::add_scroll_area(tk::root(w));
  tk::set_size(area, 100, 100);
  tk::place(area, {.x = 10, .y = 10});
  std::vector<tk::ElementId> rows;
  for (int i = 0; i < 5; ++i) {
    rows.push_back(box(tk::scroll_content(area), 90, 50));
    tk::pack(rows.back(), {.fill = tk::Fill::X});
  }
  hl::paint_window(w);
  // The offset clamps to 150, so row 4 sits at 10 + 200 - 150 = 60. Every pending repaint must lie
  // inside the area's box, 10..110 on both axes.
  tk::scroll_to(area, 1000);
  std::vector<tk::Rect> repaints = hl::pending_repaints(w);
  EXPECT_EQ(tk::scroll_offset(area), 150);
  EXPECT_EQ(tk::element_rect(rows[4]).y, 10 + 200 - 150);
  ASSERT_FALSE(repaints.empty());
  for (const tk::Rect& r : repaints)
    EXPECT_TRUE(r.x >= 10 && r.y >= 10 && r.x + r.width <= 110 && r.y + r.height <= 110)
        << r.x << "," << r.y << " " << r.width << "x" << r.height;
  bool clicked = false;
  tk::on_click(rows[4], [&] { clicked = true; });
  // y 90 falls in row 4 (60..110), so its click handler runs after the scroll.
  hl::click(w, 50, 90);
  EXPECT_TRUE(clicked);

  tk::ElementId added = box(tk::scroll_content(area), 90, 50);
  tk::pack(added, {.fill = tk::Fill::X});
  // The added row makes the extent 300, so the scroll clamps to 200 and the new row sits at 10 +
  // 250 - 200 = 60.
  tk::scroll_to(area, 1000);
  EXPECT_EQ(tk::scroll_offset(area), 200);
  EXPECT_EQ(tk::element_rect(added).y, 10 + 250 - 200);
}

TEST_F(ToolkitLayout, ScrollBarShowsOnlyWhileThePointerIsOverTheArea) {
  tk::WindowId w = window(200, 200);
  tk::ElementId area = tk::add_scroll_area(tk::root(w));
  tk::set_size(area, 100, 100);
  tk::set_scrollbar_colours(area, "#000000", "#6B6B6B");
  tk::place(area, {.x = 0, .y = 0});
  tk::ElementId tall = box(tk::scroll_content(area), 50, 300);
  tk::pack(tall);
  // Collects the colours of rounded rects drawn for the area at x 90 or more, the right edge of
  // the 100-wide area. The 300-high content needs a bar, so exactly one colour is expected each
  // time.
  auto bar_colours = [&] {
    std::vector<std::string> out;
    for (auto& op : hl::paint_window(w))
      if (op.element == area && op.op == hl::Op::RoundedRect && op.x >= 90) out.push_back(tk::colour_text(op.colour));
    return out;
  };
  EXPECT_EQ(bar_colours(), std::vector<std::string>{"#000000"});
  hl::move_pointer(w, 50, 50);
  EXPECT_EQ(bar_colours(), std::vector<std::string>{"#6b6b6b"});
  hl::move_pointer(w, 150, 150);
  EXPECT_EQ(bar_colours(), std::vector<std::string>{"#000000"});
}

// A fill the same colour as what is already under it is left out; any doubt about
// what is under it (another colour, rounded corners, an earlier sibling in the way,
// the pointer's hover colour) draws it.
TEST_F(ToolkitLayout, FillsOnTheirOwnColourAreLeftOut) {
  tk::WindowId w = window(300, 200);  // black
  auto filled = [](tk::ElementId parent, const std::string& colour, int radius = 0) {
    tk::ElementId f = tk::add_frame(parent);
    tk::set_size(f, 40, 40);
    tk::set_fill(f, colour);
    tk::set_radius(f, radius);
    return f;
  };
  // A rounded black fill on the black window is left out. What lies under it is the window, which
  // has no rounded corners.
  tk::ElementId on_window = filled(tk::root(w), "#000000", 6);
  tk::place(on_window, {.x = 0, .y = 0});
  tk::ElementId grey = filled(tk::root(w), "#202020");
  tk::place(grey, {.x = 50, .y = 0});
  // on_grey matches its grey parent and is left out, even though it is rounded. black_on_grey
  // differs from its parent and is drawn.
  tk::ElementId on_grey = filled(grey, "#202020", 6), black_on_grey = filled(grey, "#000000");
  tk::place(on_grey, {.x = 0, .y = 0});
  tk::place(black_on_grey, {.x = 0, .y = 0});
  tk::ElementId rounded = filled(tk::root(w), "#202020", 8);
  tk::place(rounded, {.x = 100, .y = 0});
  // in_rounded matches its parent, but the parent's rounded corners leave doubt about what is
  // under it, so it is drawn.
  tk::ElementId in_rounded = filled(rounded, "#202020");
  tk::place(in_rounded, {.x = 0, .y = 0});
  tk::ElementId red = filled(tk::root(w), "#ff0000");  // under the next one
  tk::place(red, {.x = 150, .y = 0});
  // over_red overlaps its earlier sibling red (x 150..190), so it is drawn even though black is
  // the window's colour.
  tk::ElementId over_red = filled(tk::root(w), "#000000");
  tk::place(over_red, {.x = 160, .y = 10});
  tk::ElementId hovered = filled(tk::root(w), "#000000");
  tk::set_hover_fill(hovered, "#333333");
  tk::place(hovered, {.x = 0, .y = 100});
  tk::ElementId scrolled = tk::add_scroll_area(tk::root(w));
  tk::set_size(scrolled, 60, 60);
  tk::place(scrolled, {.x = 200, .y = 100});
  // The tile inside the scroll area matches the black below it and is left out.
  tk::ElementId tile = filled(tk::scroll_content(scrolled), "#000000", 6);
  tk::pack(tile);

  auto fills = [&] {
    std::map<tk::ElementId, std::string> out;
    for (auto& op : hl::paint_window(w))
      if (op.op == hl::Op::Rect || op.op == hl::Op::RoundedRect) out[op.element] = tk::colour_text(op.colour);
    return out;
  };
  // (10,110) is over hovered (0..40 by 100..140), so it draws its hover colour. Moving away leaves
  // it black on black, and it is left out.
  hl::move_pointer(w, 10, 110);
  auto drawn = fills();
  struct Case {
    tk::ElementId element;
    const char* drawn;  // "" when left out
  } cases[] = {{on_window, ""},         {grey, "#202020"},       {on_grey, ""},
               {black_on_grey, "#000000"}, {in_rounded, "#202020"}, {over_red, "#000000"},
               {hovered, "#333333"},    {tile, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    auto it = drawn.find(c.element);
    EXPECT_EQ(it == drawn.end() ? "" : it->second, c.drawn);
  }
  hl::move_pointer(w, 290, 190);
  EXPECT_FALSE(fills().count(hovered));
}

// In a fit window the two boxes stack to 30 + 40 = 70. Destroying a gives back its 30.
// destroy_children removes b and leaves the root with no children.
TEST_F(ToolkitLayout, DestroyedChildrenGiveBackTheirSpace) {
  tk::WindowId w = window(1, 1, true);
  tk::ElementId a = box(tk::root(w), 30, 30), b = box(tk::root(w), 30, 40);
  tk::pack(a);
  tk::pack(b);
  EXPECT_EQ(tk::geometry(w).height, 70);
  tk::destroy_element(a);
  EXPECT_FALSE(tk::exists(a));
  EXPECT_EQ(tk::geometry(w).height, 40);
  tk::destroy_children(tk::root(w));
  EXPECT_FALSE(tk::exists(b));
  EXPECT_TRUE(tk::children(tk::root(w)).empty());
}

}  // namespace
}  // namespace hushden
