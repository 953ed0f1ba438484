// The shared look (colours, icon glyphs, rounded shapes, centring) and the status
// chip with its hover popup.
#include <gtest/gtest.h>

#include <algorithm>

#include "controls/chip.h"
#include "controls/look.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "toolkit/toolkit.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

class Look : public testing::ProgramTest {
 protected:
  // reset_look and reset_chips drop cached state, such as the chosen icon family and the chips, so
  // each test starts fresh; TearDown repeats them in reverse order so no test sees another's
  // leftovers.
  void SetUp() override {
    ProgramTest::SetUp();
    reset_look();
    reset_chips();
  }
  void TearDown() override {
    reset_chips();
    reset_look();
    ProgramTest::TearDown();
  }
  // Creates and shows a window at an exact screen geometry.
  tk::WindowId window(int x, int y, int w, int h) {
    tk::WindowOptions o;
    o.x = x, o.y = y, o.width = w, o.height = h;
    tk::WindowId id = tk::create_window(o);
    tk::show(id);
    return id;
  }
};

// A weight of 1 returns the first colour. Exact halves round to even: 0.3 of 255 is 76.5, which
// gives 76; 2.5 gives 2 and 3.5 gives 4. blend accepts hex without '#' and returns lower case,
// while mix_colours returns upper case.
TEST_F(Look, ColoursMixPerChannelWithHalvesToEven) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {mix_colours("#FFFFFF", BG_COLOR, 0.18), "#2E2E2E"},
      {mix_colours("#FFFFFF", BG_COLOR, 0.3), "#4C4C4C"},  // 76.5 rounds to 76
      {blend(ACCENT_COLOR, BG_COLOR, 0.8), "#225aab"},
      {blend("3282F6", "000000", 0.8), "#2868c5"},
      {mix_colours("#050505", "#000000", 0.5), "#020202"},  // 2.5 to 2
      {mix_colours("#070707", "#000000", 0.5), "#040404"},  // 3.5 to 4
      {mix_colours("#3282F6", "#FFFFFF", 1), "#3282F6"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The ratio is the same in either order, equal colours give 1, and values are checked to within
// 0.01.
TEST_F(Look, ContrastIsMeasuredAsLuminanceRatios) {
  struct Case {
    std::string a, b;
    double ratio;
  } cases[] = {
      {"#000000", "#FFFFFF", 21.0}, {"#FFFFFF", "#000000", 21.0}, {"#1A1A1A", "#1A1A1A", 1.0},
      {"#777777", "#FFFFFF", 4.48}, {"#3282F6", "#FFFFFF", 3.71},  // the old accent failed white text
  };
  for (const Case& c : cases) EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01) << c.a << " on " << c.b;
}

// Each listed foreground and background pair must reach the contrast its use needs; requiring at
// least 30 pairs catches a list that has shrunk.
TEST_F(Look, EveryPairOfColoursInEveryStateIsReadable) {
  const auto pairs = colour_pairs();
  ASSERT_GE(pairs.size(), 30u);
  for (const ColourPair& p : pairs)
    EXPECT_GE(contrast_ratio(p.colour, p.background), needed_contrast(p.use))
        << p.what << ": " << p.colour << " on " << p.background;
}

// With no icon font installed, icon_family is empty, icons fall back to plain glyphs and icon_font
// uses Segoe UI at the size asked for.
TEST_F(Look, IconsUseTheFirstInstalledIconFontElseTheirFallbacks) {
  EXPECT_FALSE(icon_family());
  EXPECT_EQ(icon(ICON_CLOSE), "\xC3\x97");
  EXPECT_EQ(icon(ICON_CHEVRON_RIGHT), ">");
  EXPECT_EQ(icon_font(20), (tk::Font{"Segoe UI", 20}));

  reset_look();
  // With both icon families installed, Segoe Fluent Icons wins over MDL2 even though the font list
  // names it last, and icon_font defaults to size 14.
  hl::set_font_families({"Segoe UI", "Segoe MDL2 Assets", "Segoe Fluent Icons"});
  EXPECT_EQ(icon_family(), "Segoe Fluent Icons");
  EXPECT_EQ(icon(ICON_CLOSE), "\xEE\x9C\x91");
  EXPECT_EQ(icon_font().family, "Segoe Fluent Icons");
  EXPECT_EQ(icon_font().size, 14);
  // Looked up once and kept.
  hl::set_font_families({"Segoe UI"});
  EXPECT_EQ(icon_family(), "Segoe Fluent Icons");
}

TEST_F(Look, RoundedRectangleIsFourQuarterPiesAndTwoRectangles) {
  tk::WindowId w = window(0, 0, 300, 200);
  tk::ElementId c = tk::add_canvas(tk::root(w), 300, 200);
  tk::pack(c);
  // Corners 10,20 to 110,70 with radius 12. The four pies are 24 px squares, the last at (110−24,
  // 70−24) = (86, 46). The bands are x 22, 76 wide with full height, and y 32, 26 high with full
  // width.
  auto items = draw_rounded_rect(c, 10, 20, 110, 70, 12, {.fill = "#141414"});
  ASSERT_EQ(items.size(), 6u);
  std::vector<std::pair<float, float>> arcs;
  for (auto& op : hl::paint_window(w))
    if (op.op == hl::Op::Pie) arcs.push_back({op.start, op.extent});
  EXPECT_EQ(arcs, (std::vector<std::pair<float, float>>{{90, 90}, {0, 90}, {180, 90}, {270, 90}}));
  EXPECT_EQ(tk::canvas_item_box(c, items[0]), (tk::Rect{10, 20, 24, 24}));
  EXPECT_EQ(tk::canvas_item_box(c, items[3]), (tk::Rect{86, 46, 24, 24}));
  EXPECT_EQ(tk::canvas_item_box(c, items[4]), (tk::Rect{22, 20, 76, 50}));
  EXPECT_EQ(tk::canvas_item_box(c, items[5]), (tk::Rect{10, 32, 100, 26}));
  // Half the height rounded down: 33 gives 16.
  EXPECT_EQ(pill_radius(48), 24);
  EXPECT_EQ(pill_radius(33), 16);
}

TEST_F(Look, WindowsAreCentredByTheirLaidOutSize) {
  tk::WindowOptions o;
  // fit_content leaves the window's size to its contents, so centring must use the laid-out size.
  o.fit_content = true;
  tk::WindowId w = tk::create_window(o);
  tk::ElementId f = tk::add_frame(tk::root(w));
  tk::set_size(f, 201, 100);
  tk::pack(f);
  centre_on_screen(w);
  EXPECT_EQ(tk::geometry(w), (tk::Rect{540, 350, 201, 100}));
  tk::set_size(f, 2000, 100);
  centre_on_screen(w);
  // A window wider than the screen is kept at x 0 instead of going negative.
  EXPECT_EQ(tk::geometry(w).x, 0);
  hl::set_screen_size(1919, 1079);
  // The halves of the odd sizes are rounded down: 1919 gives 959 and 1079 gives 539.
  EXPECT_EQ(screen_centre(w), std::make_pair(959, 539));
}

class Chip : public Look {
 protected:
  tk::WindowId strip = 0;
  tk::ElementId chip = 0;
  int clicks = 0;
  void SetUp() override {
    Look::SetUp();
    // A 1280×48 strip along the bottom at y 752, with the chip near its right end counting clicks.
    strip = window(0, 752, 1280, 48);
    chip = create_status_chip(tk::root(strip), [this] { ++clicks; });
    tk::place(chip, {.x = 1200, .y = 8});
    set_status_chip(chip, "20%", "B");
  }
  // Returns the text of the popup's first label, or "" when no popup is open.
  std::string popup_text() {
    tk::WindowId p = hover_popup_window();
    if (!p) return "";
    auto labels = hl::find_all(p, tk::Role::Label);
    return labels.empty() ? "" : tk::text(labels[0]);
  }
};

TEST_F(Chip, PointingShowsTheDetailAboveTheChipUntilAQuarterSecondAfterLeaving) {
  tk::ElementId glyph = chip_glyph_label(chip);
  EXPECT_EQ(tk::text(glyph), "B");
  // Hovering tints the glyph with the accent colour and opens a topmost popup. It sits 8 px above
  // the chip, at the chip's x but pulled left so its right edge stays 8 px inside the 1280-px
  // width. Its width is the text width plus 28.
  hl::hover(chip);
  EXPECT_EQ(tk::text_colour_now(glyph), tk::parse_colour(ACCENT_COLOR));
  ASSERT_TRUE(hover_popup_window());
  EXPECT_EQ(popup_text(), "20%");
  tk::Rect p = tk::geometry(hover_popup_window());
  auto [cx, cy] = tk::screen_position(chip);
  auto [pw, ph] = tk::window_requested_size(hover_popup_window());
  EXPECT_EQ(p, (tk::Rect{std::min(cx, 1280 - pw - 8), cy - ph - 8, pw, ph}));
  EXPECT_EQ(pw, tk::text_width(FONT_SMALL, "20%") + 28);
  EXPECT_TRUE(tk::is_topmost(hover_popup_window()));

  hl::move_pointer(strip, 10, 10);
  EXPECT_EQ(tk::text_colour_now(glyph), tk::parse_colour(TEXT_COLOR));
  // The popup closes 250 ms after the pointer leaves: it is still open at 249 ms and gone at 250
  // ms.
  hl::advance(249);
  EXPECT_TRUE(hover_popup_window());
  hl::advance(1);
  EXPECT_FALSE(hover_popup_window());
}

TEST_F(Chip, ThePopupStaysWhileThePointerIsOnIt) {
  hl::hover(chip);
  hl::move_pointer(strip, 10, 10);
  hl::advance(100);
  tk::WindowId p = hover_popup_window();
  // Reaching the popup within the 250 ms cancels the close; leaving the popup starts it again.
  hl::move_pointer(p, 5, 5);
  hl::advance(1000);
  EXPECT_EQ(hover_popup_window(), p);
  hl::pointer_out(p);
  hl::advance(250);
  EXPECT_FALSE(hover_popup_window());
}

TEST_F(Chip, OnlyOnePopupAtATimeAndOnlyForChipsThatWantOne) {
  // A chip with no click action still shows a popup, while the chip created with false shows none
  // and uses CROSS_POINTED as its hover colour.
  tk::ElementId other = create_status_chip(tk::root(strip), nullptr);
  tk::place(other, {.x = 1100, .y = 8});
  set_status_chip(other, "No wifi", "N");
  tk::ElementId quiet = create_status_chip(tk::root(strip), [] {}, SECONDARY_BG, false, CROSS_POINTED);
  tk::place(quiet, {.x = 1000, .y = 8});
  set_status_chip(quiet, "Menu", "M");

  hl::hover(chip);
  tk::WindowId first = hover_popup_window();
  hl::hover(other);
  // Moving to another chip destroys the first popup window instead of reusing it.
  EXPECT_FALSE(tk::window_exists(first));
  EXPECT_EQ(popup_text(), "No wifi");
  EXPECT_EQ(hover_popup_anchor(), other);
  size_t windows = hl::all_windows().size();
  hl::hover(quiet);
  EXPECT_EQ(tk::text_colour_now(chip_glyph_label(quiet)), tk::parse_colour(CROSS_POINTED));
  hl::advance(250);
  EXPECT_FALSE(hover_popup_window());
  // Hovering the quiet chip opens nothing and lets the previous popup close, leaving one window
  // fewer.
  EXPECT_EQ(hl::all_windows().size(), windows - 1);
}

TEST_F(Chip, APressRunsTheClickAndAPictureReplacesTheGlyph) {
  hl::click(chip_glyph_label(chip));
  EXPECT_EQ(clicks, 1);
  // A picture replaces the glyph, which empties the label's text, while the detail text is kept.
  set_status_chip(chip, "No connection", "", tk::image_from_rgba(1, 1, {0, 0, 0, 0}));
  EXPECT_EQ(tk::text(chip_glyph_label(chip)), "");
  EXPECT_EQ(chip_detail(chip), "No connection");
}

TEST_F(Chip, PopupTextIsRefreshedEverySecondAndAnEmptyTextHidesIt) {
  int calls = 0;
  tk::ElementId clock = tk::add_label(tk::root(strip), "09:00");
  tk::place(clock, {.x = 1240, .y = 10});
  // The text function runs at once and then every second; an empty result closes the popup and
  // stops the calls, so the count stays at 3.
  show_hover_popup(clock, [&] { return ++calls < 3 ? "Monday " + std::to_string(calls) : ""; }, false);
  EXPECT_EQ(popup_text(), "Monday 1");
  hl::advance(1000);
  EXPECT_EQ(popup_text(), "Monday 2");
  hl::advance(1000);
  EXPECT_FALSE(hover_popup_window());
  hl::advance(5000);
  EXPECT_EQ(calls, 3);
}

TEST_F(Chip, FixedTipsShowBelowThePointerKeptOnScreen) {
  tk::ElementId tile = tk::add_frame(tk::root(strip));
  tk::set_size(tile, 40, 40);
  tk::place(tile, {.x = 1236, .y = 4});
  // The true argument makes a fixed tip.
  attach_hover_popup(tile, "Not installed on this computer", true);
  hl::move_pointer(strip, 1250, 20);
  ASSERT_TRUE(hover_popup_window());
  tk::Rect p = tk::geometry(hover_popup_window());
  EXPECT_EQ(p.x, 1280 - p.width - 8);
  // The tip sits 20 px below the pointer, at screen y 752 + 20, and is pulled left to stay 8 px
  // inside the screen; a click closes it.
  EXPECT_EQ(p.y, 752 + 20 + 20);
  hl::click(strip, 1250, 20);
  EXPECT_FALSE(hover_popup_window());
}

}  // namespace
}  // namespace hushden
