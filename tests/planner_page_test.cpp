// The weekly planner page, built into a plain window and driven with the pointer on
// the headless toolkit: dropping rooms, moving and stretching blocks, the day chips
// and "Apply to".
#include <gtest/gtest.h>

#include <algorithm>

#include "common/files.h"
#include "settings/working.h"
#include "settingswindow/pages.h"
#include "settingswindow/planner_page.h"
#include "settingswindow/rooms_page.h"
#include "support/accessible_tree.h"
#include "support/fixture.h"
#include "support/page_window.h"
#include "toolkit/accessible.h"
#include "toolkit/headless/headless.h"
#include "toolkit/keyboard.h"

namespace hushden {
namespace {

namespace hl = tk::headless;

// Builds the itinerary page into a headless page window and offers pointer helpers in canvas
// coordinates; a test sets the stored plan with monday before build, because the page reads the
// plan when it is built.
class Planner : public testing::RoomTest {
 protected:
  // planner_page() hands out page state that outlives a single build, so it is reset together with
  // the rooms page before the base fixture tears down.
  void TearDown() override {
    reset_planner_page();
    reset_rooms_page();
    RoomTest::TearDown();
  }
  PlannerPage& build() {
    window = testing::page_window();
    // The returned commit writes the page's plan into a settings Json; tests call it to see what
    // Save would store.
    commit = build_itinerary_page(tk::root(window));
    // Layout must run before element_rect reports the positions that the pointer helpers depend
    // on.
    tk::update_layout(window);
    return planner_page();
  }
  void monday(std::vector<Block> blocks) {
    Plan plan = empty_plan();
    // days[0] is the day the first chip shows, which show_monday picks.
    plan.days[0] = std::move(blocks);
    config()["itinerary"] = plan_json(plan);
  }
  void show_monday() { hl::click(planner_page().chips[0]); }
  // The page's working copy of the shown day, not the stored config, so edits show here before any
  // commit.
  std::vector<Block>& day() { return planner_page().plan.days[size_t(planner_page().day)]; }
  // The window point of a canvas point (the scrolled-away part taken off).
  std::pair<int, int> at(int x, int canvas_y) {
    tk::Rect r = tk::element_rect(planner_page().canvas);
    // Example: a canvas top of 100, a scroll of 480 and canvas_y 540 give window y 100 + 540 - 480
    // = 160.
    return {r.x + x, r.y + canvas_y - planner_page().scroll};
  }
  // Multiplying before dividing keeps partial slots, so a minute inside a slot maps to a pixel
  // inside it, not to the slot's top.
  static int y_of(int minute) { return minute * ITINERARY_SLOT_HEIGHT / SLOT_MINUTES; }
  // Presses at a canvas point, moves by dy and lets go.
  void drag(int x, int canvas_y, int dy) {
    auto [wx, wy] = at(x, canvas_y);
    hl::press(window, wx, wy);
    // The halfway move gives the page a motion between press and release, the way a real drag has
    // one.
    hl::move_pointer(window, wx, wy + dy / 2);
    hl::move_pointer(window, wx, wy + dy);
    hl::release(window, wx, wy + dy);
  }
  // The box around every item with the tag.
  tk::Rect item_box(const std::string& tag) {
    const tk::ElementId c = planner_page().canvas;
    // The bounds start inverted, so the first matching item sets the box; with no match x1 stays
    // below x0 and an empty Rect is returned.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    for (tk::ItemId i : tk::canvas_items(c)) {
      if (tk::canvas_item_tag(c, i) != tag) continue;
      tk::Rect b = tk::canvas_item_box(c, i);
      x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
      x1 = std::max(x1, b.x + b.width), y1 = std::max(y1, b.y + b.height);
    }
    return x1 < x0 ? tk::Rect{} : tk::Rect{x0, y0, x1 - x0, y1 - y0};
  }
  tk::WindowId window = 0;
  PageCommit commit;
};

TEST_F(Planner, DroppingAtTheLastSlotMakesAnHourToMidnightAndRetiresTheHint) {
  const Json stored = config().value("itinerary", Json());
  PlannerPage& p = build();
  ASSERT_TRUE(tk::is_viewable(p.hint));
  show_monday();
  // Scrolled to the end of the day so the last slot is on screen for the drop.
  scroll_planner_to(ITINERARY_DAY_HEIGHT);
  tk::ElementId row = p.source_rows.at("write");
  tk::Rect r = tk::element_rect(row);
  // A press on a room's source row starts the drag and opens the ghost window checked below.
  hl::press(window, r.x + 20, r.y + 10);
  ASSERT_NE(p.ghost, 0u);
  EXPECT_EQ(tk::transparent_colour(p.ghost), tk::parse_colour(GHOST_KEY_COLOUR));
  EXPECT_EQ(tk::transparent_colour(p.ghost), tk::background(p.ghost));
  EXPECT_TRUE(tk::is_topmost(p.ghost));
  // 23:30 plus 5 px lands in the last slot, yet the expected block is 23:00 for 60 minutes: a drop
  // there is pulled back so the hour ends at midnight.
  auto [x, y] = at(300, y_of(23 * 60 + 30) + 5);
  hl::move_pointer(window, x, y);
  EXPECT_EQ(tk::geometry(p.ghost).x, x - ITINERARY_GRAB_OFFSET_X) << "the ghost follows";
  hl::release(window, x, y);
  EXPECT_FALSE(tk::window_exists(p.ghost));
  ASSERT_EQ(day().size(), 1u);
  EXPECT_EQ(day()[0].start, "23:00");
  EXPECT_EQ(day()[0].minutes, 60);
  EXPECT_EQ(tk::text(p.line), "write, 23:00\xE2\x80\x93" "24:00");
  EXPECT_FALSE(tk::is_viewable(p.hint));
  // The hint flag is written to config.json at the drop itself, without waiting for a commit.
  EXPECT_NE(read_text(CONFIG_PATH()).find("\"itinerary_hint_seen\": true"), std::string::npos)
      << "stored at once";
  // The page dropped without its commit: the stored plan stays (in memory and in
  // config.json), the hint stays retired in a page built anew.
  EXPECT_EQ(config().value("itinerary", Json()), stored);
  EXPECT_TRUE(normalise(Json::parse(read_text(CONFIG_PATH())).value("itinerary", Json())).days[0].empty());
  tk::reset();
  build();
  // A hint of 0 means the new page built no hint element at all.
  EXPECT_EQ(planner_page().hint, 0u);
  EXPECT_TRUE(day().empty());
  // A release off the timetable drops nothing.
  PlannerPage& again = build();
  tk::Rect src = tk::element_rect(again.source_rows.at("write"));
  hl::press(window, src.x + 20, src.y + 10);
  hl::release(window, src.x + 20, src.y + 10);
  EXPECT_TRUE(day().empty());
}

TEST_F(Planner, MovingAndResizingStopAtTheEdgesOfTheDay) {
  // Each case drags a one-hour 09:00 block. Stretching down past midnight ends it at 24:00, which
  // is 1440 - 540 = 900 minutes. Shrinking stops at one 30-minute slot.
  struct Case {
    const char* what;
    int press_above_end;  // pixels above the block's end; -1 presses its middle
    int dy;
    std::string start;
    long long minutes;
  } cases[] = {
      {"resize up past the start", 2, -600, "09:00", 30},
      {"resize down past midnight", 2, 3000, "09:00", 900},
      {"resize by one slot", 2, 28, "09:00", 90},
      {"move to the bottom", -1, 3000, "23:00", 60},
      {"move to the top", -1, -3000, "00:00", 60},
      {"a 13 px nudge stays", -1, 13, "09:00", 60},
      {"a 14 px nudge is half a slot, to the even one", -1, 14, "09:00", 60},
      {"a 15 px nudge moves a slot", -1, 15, "09:30", 60},
      {"a block longer than the day moved stays at midnight", -1, 600, "00:00", 1500},
  };
  for (const Case& c : cases) {
    // Only the over-long case gives its own length and starts at 00:00; the other cases use the
    // default 09:00 block, which the 60-minute expectations show lasts an hour.
    monday({c.minutes > DAY_MINUTES ? make_block("write", 0, c.minutes) : make_block("write", 540)});
    tk::reset();
    build();
    show_monday();
    // A move presses the middle at 09:30; a resize presses press_above_end pixels above 10:00, the
    // block's end.
    int y = c.press_above_end < 0 ? y_of(540 + 30) : y_of(600) - c.press_above_end;
    drag(200, y, c.dy);
    ASSERT_EQ(day().size(), 1u) << c.what;
    EXPECT_EQ(day()[0].start, c.start) << c.what;
    EXPECT_EQ(day()[0].minutes, c.minutes) << c.what;
    // The dragged block is left selected after the release.
    EXPECT_EQ(planner_page().selected, 0u) << c.what;
  }
}

TEST_F(Planner, TheKeysChooseMoveAndResizeBlocksInTheDraggingSteps) {
  monday({make_block("write", 540), make_block("read", 23 * 60)});
  build();
  show_monday();
  const tk::ElementId canvas = planner_page().canvas;
  ASSERT_TRUE(tk::is_focusable(canvas));
  tk::focus_element(canvas);
  // Sends one key, with an optional Shift, to the window while the canvas holds focus.
  auto key = [&](tk::Key k, bool shift = false) {
    tk::KeyEvent e;
    e.key = k;
    e.shift = shift;
    hl::press_key(window, e);
  };
  // Right chooses the next block. Up and Down move the chosen block by a slot, and with Shift they
  // change its length instead. The 23:00 read block has no room to move down or grow, so its
  // length stays 60.
  struct Step {
    tk::Key key;
    bool shift;
    const char* write_start;
    long long write_minutes, read_minutes;
  } steps[] = {
      {tk::Key::Right, false, "09:00", 60, 60},  // the first block chosen
      {tk::Key::Down, false, "09:30", 60, 60},  {tk::Key::Up, false, "09:00", 60, 60},
      {tk::Key::Down, true, "09:00", 90, 60},   {tk::Key::Up, true, "09:00", 60, 60},
      {tk::Key::Up, true, "09:00", 30, 60},     {tk::Key::Up, true, "09:00", 30, 60},  // a slot at least
      {tk::Key::Right, false, "09:00", 30, 60}, {tk::Key::Down, false, "09:00", 30, 60},  // read: no room below
      {tk::Key::Down, true, "09:00", 30, 60},
  };
  for (const Step& s : steps) {
    key(s.key, s.shift);
    ASSERT_EQ(day().size(), 2u);
    EXPECT_EQ(day()[0].start, s.write_start);
    EXPECT_EQ(day()[0].minutes, s.write_minutes);
    EXPECT_EQ(day()[1].minutes, s.read_minutes);
  }
  // Index 1 is the read block, chosen by the second Right.
  EXPECT_EQ(planner_page().selected, 1u);
  key(tk::Key::Delete);
  ASSERT_EQ(day().size(), 1u);
  EXPECT_EQ(day()[0].intention, "write");
}

// What a reader is told of one part drawn on the planner.
struct Row {
  std::string name;
  tk::AccessRole role;
  uint32_t state;
  // Defaulted equality lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const Row&) const = default;
};
// Lets gtest print differing rows when a comparison fails; the role is printed as its number.
std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << '"' << r.name << "\" role " << int(r.role) << " state " << r.state;
}

TEST_F(Planner, AReaderReadsEachBlockAndItsCrossAndActsOnThem) {
  monday({make_block("write", 540), make_block("read", 23 * 60)});
  build();
  show_monday();
  const tk::ElementId canvas = planner_page().canvas;
  namespace a = tk::access;
  using tk::AccessRole;
  // Collects only the canvas's accessible parts, in tree order, so each block comes before its
  // cross.
  auto rows = [&] {
    std::vector<Row> out;
    for (const auto& n : hl::accessible_tree(window))
      if (n.element == canvas && n.part) out.push_back({n.name, n.role, n.state});
    return out;
  };
  const std::string write = "write, 09:00\xE2\x80\x93" "10:00",
                    read = "read, 23:00\xE2\x80\x93" "24:00";
  EXPECT_EQ(rows(), (std::vector<Row>{{write, AccessRole::ListItem, a::FOCUSABLE},
                                      {"Remove: " + write, AccessRole::Button, a::FOCUSABLE},
                                      {read, AccessRole::ListItem, a::FOCUSABLE},
                                      {"Remove: " + read, AccessRole::Button, a::FOCUSABLE}}));
  testing::expect_every_control_read(window);
  // The block's bounds are where it is drawn, on the screen.
  const tk::Rect drawn = item_box("block:0");
  const tk::Rect r = tk::element_rect(canvas);
  // Parts are counted from 1 in this order: part 1 is block 0, 2 its cross, 3 block 1, 4 its
  // cross. The reported top is the drawn box moved into window coordinates less the scroll.
  EXPECT_EQ(a::bounds(canvas, 1).y, r.y + drawn.y - planner_page().scroll);

  // Choosing a block by its default action, then the keys: the block the keys move
  // is the focused one.
  a::action(canvas, 3)();
  EXPECT_EQ(planner_page().selected, 1u);
  EXPECT_EQ(a::state(canvas, 3), a::FOCUSABLE | a::SELECTED);
  tk::focus_element(canvas);
  EXPECT_EQ(a::state(canvas, 3), a::FOCUSABLE | a::SELECTED | a::FOCUSED);
  // Left moves the choice back to the first block, and exactly one Focus event for part 1 must be
  // reported.
  hl::press_key(window, tk::Key::Left);
  const auto events = hl::accessible_events(window);
  EXPECT_EQ(std::count(events.begin(), events.end(), hl::AccessEvent{canvas, a::Event::Focus, 1}), 1);
  // The cross takes its block away.
  a::action(canvas, 2)();
  ASSERT_EQ(day().size(), 1u);
  EXPECT_EQ(day()[0].intention, "read");
  // Only the read block and its cross remain.
  EXPECT_EQ(rows().size(), 2u);
}

// A press 8 or 1 px above the end resizes and 9 px above moves, so the resize band is the bottom 8
// px of the block.
TEST_F(Planner, ThePressEightPixelsAboveTheEndResizesNineMoves) {
  for (auto [above, kind] : {std::pair{8, PlannerDrag::Kind::Resize}, std::pair{9, PlannerDrag::Kind::Move},
                             std::pair{1, PlannerDrag::Kind::Resize}}) {
    monday({make_block("write", 540)});
    tk::reset();
    PlannerPage& p = build();
    show_monday();
    auto [x, y] = at(200, y_of(600) - above);
    hl::move_pointer(window, x - 1, y);
    hl::move_pointer(window, x, y);  // the shape set while moving shows from the next move
    EXPECT_EQ(hl::cursor(window), kind == PlannerDrag::Kind::Resize ? tk::Cursor::SizeVertical : tk::Cursor::Move);
    hl::press(window, x, y);
    EXPECT_EQ(p.drag.kind, kind) << above;
    // The release ends the drag before the next case builds a new page.
    hl::release(window, x, y);
  }
}

TEST_F(Planner, OverlappingBlocksAreIndentedAndAClickPicksTheLater) {
  monday({make_block("write", 540), make_block("read", 570)});
  PlannerPage& p = build();
  show_monday();
  EXPECT_EQ(item_box("block:1").x - item_box("block:0").x, ITINERARY_OVERLAP_INDENT);
  // The x lies past the indent inside the later block, and 09:45 is within both blocks, so the
  // click lands where they overlap.
  auto [x, y] = at(ITINERARY_GUTTER + 6 + ITINERARY_OVERLAP_INDENT + 30, y_of(585));
  hl::click(window, x, y);
  EXPECT_EQ(p.selected, 1u);
  EXPECT_EQ(tk::text(p.line), "read, 09:30\xE2\x80\x93" "10:30");
  // The cross removes its block; a press on nothing clears the selection.
  tk::Rect cross = item_box("close:0");
  auto [cx, cy] = at(cross.x + cross.width / 2, cross.y + cross.height / 2);
  hl::click(window, cx, cy);
  ASSERT_EQ(day().size(), 1u);
  EXPECT_EQ(day()[0].intention, "read");
  // After the removal the read block has index 0, so the selection has followed it.
  EXPECT_EQ(p.selected, 0u) << "still the same block";
  // 15:00 holds no block, so this press lands on empty canvas.
  auto [ex, ey] = at(ITINERARY_GUTTER + 100, y_of(15 * 60));
  hl::click(window, ex, ey);
  EXPECT_FALSE(p.selected);
  EXPECT_EQ(tk::text(p.line), ITINERARY_NO_SELECTION);
  // With nothing selected, the lock option cannot be changed.
  EXPECT_FALSE(tk::is_enabled(p.lock_box));
  // The wheel scrolls one slot a notch.
  const int scrolled = p.scroll;
  // -2 notches scroll down by two slot heights.
  hl::wheel(window, ex, ey, -2);
  EXPECT_EQ(p.scroll, scrolled + 2 * ITINERARY_SLOT_HEIGHT);
}

TEST_F(Planner, BlocksAtTheSameMinuteEachKeepAnEdgeAndACrossWithinReach) {
  monday({make_block("write", 540), make_block("read", 540)});
  PlannerPage& p = build();
  show_monday();
  const tk::Rect first = item_box("block:0"), second = item_box("block:1");
  ASSERT_EQ(item_box("close:0").x, item_box("close:1").x) << "the crosses lie on each other";
  // The shared cross is the later block's, until the earlier is pressed by its edge.
  hl::click(window, at(first.x + 3, first.y + 20).first, at(first.x + 3, first.y + 20).second);
  ASSERT_EQ(p.selected, 0u);
  tk::Rect cross = item_box("close:0");
  auto [cx, cy] = at(cross.x + cross.width / 2, cross.y + cross.height / 2);
  hl::click(window, cx, cy);
  ASSERT_EQ(day().size(), 1u);
  EXPECT_EQ(day()[0].intention, "read");
  EXPECT_GT(second.x, first.x);
}

TEST_F(Planner, AFullDayKeepsEveryBlockVisibleAndPickable) {
  // A deep stack narrows its steps: every block keeps an edge of 8 px or more.
  std::vector<Block> stacked;
  // Sixty 30-minute blocks all at 09:00 overlap, too many to fit at the full indent.
  for (int i = 0; i < 60; ++i) stacked.push_back(make_block("b" + std::to_string(i), 540, 30));
  monday(stacked);
  PlannerPage& deep = build();
  show_monday();
  const int width = tk::element_rect(deep.canvas).width;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    tk::Rect box = item_box("block:" + std::to_string(i));
    EXPECT_GE(box.width, 40);
    EXPECT_LE(box.x + box.width, width);
    if (i == 0) continue;
    const tk::Rect below = item_box("block:" + std::to_string(i - 1));
    // Each block starts at least 8 px right of the one below it, and a click 2 px inside that
    // lower block's left edge still picks the lower one.
    EXPECT_GE(box.x - below.x, 8);
    auto [ex, ey] = at(below.x + 2, below.y + 10);
    hl::click(window, ex, ey);
    EXPECT_EQ(deep.selected, size_t(i - 1));
  }
  // A short block's span shares the line of its name.
  std::vector<int> text_tops;
  // The tag text:59 marks the last block's two text items, its name and its span, which must share
  // one y.
  for (tk::ItemId item : tk::canvas_items(deep.canvas))
    if (tk::canvas_item_tag(deep.canvas, item) == "text:59") text_tops.push_back(tk::canvas_item_box(deep.canvas, item).y);
  ASSERT_EQ(text_tops.size(), 2u);
  EXPECT_EQ(text_tops[0], text_tops[1]);
}

TEST_F(Planner, ApplyToCopiesTheShownDayOntoThePickedDays) {
  Plan plan = empty_plan();
  plan.days[0] = {make_block("write", 540)};
  plan.days[2] = {make_block("old", 600)};
  config()["itinerary"] = plan_json(plan);
  PlannerPage& p = build();
  show_monday();
  EXPECT_FALSE(tk::is_viewable(p.undo_button));
  hl::click(p.apply_button);
  EXPECT_TRUE(p.apply_mode);
  hl::click(p.chips[0]);  // the shown day itself: nothing
  hl::click(p.chips[2]);
  hl::click(p.chips[4]);
  hl::click(p.chips[3]);
  hl::click(p.chips[3]);  // picked and dropped again
  EXPECT_EQ(p.targets, (std::set<int>{2, 4}));
  // Picked chips take a fill of their own while apply mode is open.
  EXPECT_EQ(tk::colour_text(tk::fill_now(p.chips[2])), "#262626");
  hl::click(p.apply_button);
  EXPECT_FALSE(p.apply_mode);
  EXPECT_EQ(p.plan.days[2], plan.days[0]);
  EXPECT_EQ(p.plan.days[4], plan.days[0]);
  EXPECT_TRUE(p.plan.days[3].empty());
  // The second line of a chip changes once its day holds blocks; Thursday stays empty because it
  // was dropped from the targets.
  EXPECT_EQ(tk::text(p.chips[4]), "F\n\xE2\x80\xA2");
  EXPECT_EQ(tk::text(p.chips[3]), "T\n ");
  // Open and closed again with no target: no change.
  const Plan applied = p.plan;
  hl::click(p.apply_button);
  hl::click(p.apply_button);
  EXPECT_EQ(p.plan, applied);
  Json s = config();
  // commit writes the applied plan into s, the copy taken from config.
  commit(s);
  EXPECT_EQ(normalise(s["itinerary"]), applied);
  // Until Save, "Undo" gives the overwritten days back what they held.
  ASSERT_TRUE(tk::is_viewable(p.undo_button));
  hl::click(p.undo_button);
  EXPECT_EQ(p.plan, plan);
  EXPECT_FALSE(tk::is_viewable(p.undo_button));
  EXPECT_EQ(tk::text(p.chips[4]), "F\n ");
}

TEST_F(Planner, TheStartOptionsFollowTheCheckBoxes) {
  monday({make_block("write", 540)});
  PlannerPage& p = build();
  show_monday();
  // 09:20 lies inside the 09:00 block, so this click selects it before the boxes are clicked.
  auto [x, y] = at(200, y_of(560));
  hl::click(window, x, y);
  hl::click(p.ask_box);
  hl::click(p.lock_box);
  hl::click(p.override_box);
  // Each box flips its option on the selected block, away from the default it had when the block
  // was made.
  EXPECT_EQ(day()[0], (Block{"09:00", 60, "write", false, true, true}));
  Json s = config();
  commit(s);
  // The committed JSON stores the lock option under "lock" for each block of "mon".
  EXPECT_EQ(s["itinerary"]["mon"][0]["lock"], true);
}

TEST_F(Planner, SettingsOfTheWrongKindsOrHugeBuildBothPages) {
  Json huge = Json::object();
  // A thousand rooms, each named with more than 5000 characters.
  for (int i = 0; i < 1000; ++i)
    huge[std::string(5000, 'a' + i % 26) + std::to_string(i)] = {{"trigger_words", {"w"}}, {"apps", {"x.exe"}}};
  // The variants put wrong JSON types, an invalid time, a negative length, non-object entries and
  // oversized text where the pages read their settings.
  Json variants[] = {
      {{"itinerary", "soon"}, {"rooms", Json::array({1})}, {"itinerary_hint_seen", "yes"}},
      {{"itinerary", {{"mon", {{{"start", "99:99"}, {"minutes", -5}, {"intention", 3}}, 7, nullptr}},
                      {"tue", "x"}}},
       {"rooms", {{"a", nullptr}}}},
      {{"rooms", huge},
       {"itinerary", {{"mon", {{{"start", "09:00"}, {"minutes", 60}, {"intention", std::string(5000, 'x')}}}}}}},
  };
  for (Json& v : variants) {
    config() = DEFAULT_CONFIG();
    for (auto& [k, value] : v.items()) config()[k] = value;
    tk::reset();
    window = testing::page_window();
    tk::ElementId left = tk::add_frame(tk::root(window)), right = tk::add_frame(tk::root(window));
    PageCommit rooms = build_rooms_page(left), plan = build_itinerary_page(right);
    hl::paint_window(window);
    Json s = config();
    // For every variant the itinerary commit must return nullopt, so bad stored plans are read
    // without being refused.
    EXPECT_EQ(plan(s), std::nullopt);
    // The rooms commit's result goes unchecked; the variant only has to run through it.
    rooms(s);
  }
}

}  // namespace
}  // namespace hushden
