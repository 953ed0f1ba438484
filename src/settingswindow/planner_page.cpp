/*
 * Builds the "Itinerary" tab: rooms in a left column are dragged onto a canvas timetable of one
 * weekday, with day chips above it, "Apply to" for copying the shown day onto other days with one
 * step of undo, and check boxes for the chosen block's options. Every handler works on one static
 * PlannerPage, which build_itinerary_page resets and fills from the stored itinerary. Changes end
 * in refresh, which redraws the canvas, restyles the chips and updates the line and the boxes, in
 * that order. Nothing reaches the settings until the returned commit writes the normalised plan
 * under "itinerary".
 */
#include "settingswindow/planner_page.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "common/text.h"
#include "controls/appgrid.h"
#include "controls/chip.h"
#include "controls/lists.h"
#include "controls/look.h"
#include "session/rooms.h"
#include "session/screen.h"
#include "settingswindow/pages.h"
#include "toolkit/canvas_parts.h"
#include "toolkit/keyboard.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

const tk::Font NAME_FONT{"Segoe UI", 12};
const tk::Font TIME_FONT{"Segoe UI", 11};
// The narrowest a block is drawn however deeply overlapping blocks indent it; block_indents leaves
// this much between a block's left and right edges.
constexpr int MIN_BLOCK_WIDTH = 40;
constexpr int CHIP_WIDTH = 40, CHIP_HEIGHT = 44;

// The one state that every handler, drawing routine and the commit share; build_itinerary_page and
// reset_planner_page replace it with a fresh PlannerPage.
PlannerPage& state() {
  static PlannerPage p;
  return p;
}

std::vector<Block>& shown_day() { return state().plan.days[size_t(state().day)]; }

// A start whose text minutes_of cannot read counts as midnight.
long long start_minutes(const Block& b) { return minutes_of(b.start).value_or(0); }
// Minutes to canvas pixels: a block starting two slots into the day lies at twice
// ITINERARY_SLOT_HEIGHT.
float y_of(long long minute) { return float(minute) / SLOT_MINUTES * ITINERARY_SLOT_HEIGHT; }

// A laid-out width of 1 or less is taken to mean no layout has happened yet, so the width the
// canvas was created with is used instead; either way at least 200 px remain past the gutter.
int canvas_width() {
  const int laid_out = tk::element_rect(state().canvas).width;
  return std::max(ITINERARY_GUTTER + 200,
                  laid_out > 1 ? laid_out : ITINERARY_TIMETABLE_WIDTH - ITINERARY_SCROLLBAR_WIDTH);
}
// At least 1, so the divisions in draw_scrollbar never work with zero.
int visible_height() { return std::max(1, tk::element_rect(state().canvas).height); }

// Tags read "kind:index", such as "close:3" for the fourth block's cross; hit_at splits them at
// the colon.
std::string tag_of(const char* kind, size_t index) { return std::string(kind) + ":" + std::to_string(index); }

// The block an item belongs to, and whether it is the block's cross.
struct Hit {
  std::optional<size_t> block;
  bool cross = false;
};
// The topmost block's item under the point counts (a block's cross lies over its
// texts, which lie over its shape), so a cross hidden under another block is never hit.
Hit hit_at(float x, float y) {
  const tk::ElementId c = state().canvas;
  for (tk::ItemId item : tk::canvas_items_at(c, x, y)) {
    const std::string tag = tk::canvas_item_tag(c, item);
    const size_t colon = tag.find(':');
    // Grid lines and clock texts carry no kind:index tag and are passed over.
    if (colon == std::string::npos) continue;
    // A block's shape and its texts both lead to its index; only a "close" item counts as its
    // cross.
    return {std::stoul(tag.substr(colon + 1)), tag.compare(0, colon, "close") == 0};
  }
  return {};
}

// The canvas point under a pointer event (the scrolled-away part counted).
std::pair<float, float> canvas_point(const tk::PointerEvent& e) {
  // x is relative to the element, and y is shifted by the scroll so it counts from midnight: with
  // the view scrolled 100 px, a press at the canvas top gives y = 100.
  tk::Rect r = tk::element_rect(state().canvas);
  return {float(e.x - r.x), float(e.y - r.y + state().scroll)};
}

void draw_scrollbar() {
  PlannerPage& p = state();
  if (!tk::exists(p.scrollbar)) return;
  tk::canvas_clear(p.scrollbar);
  const int h = std::max(1, tk::element_rect(p.scrollbar).height);
  // When the whole day fits in view, the bar stays empty.
  if (visible_height() >= ITINERARY_DAY_HEIGHT) return;
  // The thumb takes the visible share of the day, but at least 20 px, and its top follows the
  // scroll across the scroll's range: a 400 px bar and view over a 1200 px day give a 133 px
  // thumb, and a scroll of 400 out of the possible 800 puts its top at 133.
  const float thumb = std::max(20.0f, float(h) * visible_height() / ITINERARY_DAY_HEIGHT);
  const float top = (float(h) - thumb) * p.scroll / std::max(1, ITINERARY_DAY_HEIGHT - visible_height());
  draw_rounded_rect(p.scrollbar, 1, top, ITINERARY_SCROLLBAR_WIDTH - 1, top + thumb, 3,
                    {.fill = MUTED_TEXT_COLOR});
}

void act_on_block(const Block& b, bool remove);

void draw_day() {
  PlannerPage& p = state();
  if (!tk::exists(p.canvas)) return;
  const tk::ElementId c = p.canvas;
  tk::canvas_clear(c);
  const int width = canvas_width();
  // One line per slot boundary, the last of them closing the day; a clock label goes on every
  // second slot, right-aligned against the gutter, and none goes on the closing line.
  for (int slot = 0; slot <= ITINERARY_SLOTS; ++slot) {
    const float y = float(slot * ITINERARY_SLOT_HEIGHT);
    tk::canvas_line(c, {{float(ITINERARY_GUTTER), y}, {float(width), y}}, {.fill = SECONDARY_BG});
    if (slot % 2 == 0 && slot < ITINERARY_SLOTS)
      tk::canvas_text(c, ITINERARY_GUTTER - 10, y + 2, clock_text(slot * SLOT_MINUTES), FONT_SMALL, MUTED_TEXT_COLOR,
                      tk::Anchor::NE);
  }
  const std::vector<Block>& blocks = shown_day();
  const std::vector<int> indents = block_indents(blocks, width);
  // The selected block's cross goes on top of everything: a block pressed by its
  // edge can be removed even where a later block covers its cross.
  std::function<void()> selected_cross;
  std::vector<tk::AccessiblePart> parts;
  const bool keys_here = tk::focused_element(tk::window_of(c)) == c;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    const long long from = start_minutes(b);
    const float x0 = float(ITINERARY_GUTTER + 6 + indents[i]), x1 = float(width - 10);
    // The bottom is held at the day's end for a block running past midnight; the 1 px inset at top
    // and bottom keeps touching blocks apart.
    const float y0 = y_of(from) + 1, y1 = y_of(std::min<long long>(from + b.minutes, DAY_MINUTES)) - 1;
    draw_rounded_rect(c, x0, y0, x1, y1, 8,
                      {.fill = p.selected == i ? ITINERARY_BLOCK_SELECTED_FILL : ITINERARY_BLOCK_FILL,
                       .tag = tag_of("block", i)});
    const std::string tag = tag_of("text", i);  // the block's texts lead back to it too
    const float tx = x0 + 10, ty = y0 - 1 + ITINERARY_TEXT_TOP;
    const std::string name = ellipsize(b.intention, 40);
    tk::canvas_text(c, tx, ty, name, NAME_FONT, WHITE, tk::Anchor::NW, tag);
    const std::string span = block_span(b) + (b.lock ? "  \xC2\xB7  locked" : "");
    // A block of an hour or more has room for its time on a second line; a shorter block shows the
    // time after its name.
    if (b.minutes >= 60)
      tk::canvas_text(c, tx, ty + 18, span, TIME_FONT, WHITE, tk::Anchor::NW, tag);
    else
      tk::canvas_text(c, tx + float(tk::text_width(NAME_FONT, name)) + 8, ty, span, TIME_FONT, WHITE, tk::Anchor::NW,
                      tag);
    // Tagged "close" so that hit_at reports a cross rather than the block.
    auto cross = [c, x1, y0, i] {
      tk::canvas_text(c, x1 - 14, y0 - 1 + 13, icon(ICON_CLOSE), icon_font(11), WHITE, tk::Anchor::Centre,
                      tag_of("close", i));
    };
    if (p.selected == i)
      selected_cross = cross;
    else
      cross();
    const std::string read = b.intention + ", " + span;
    // Each block gives screen readers two parts: the block itself, marked focused only while the
    // canvas holds the keys, and its cross as a button. The actions capture the block by value for
    // act_on_block to look up again.
    parts.push_back({.name = read,
                     .box = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)},
                     .selected = p.selected == i,
                     .focused = keys_here && p.selected == i,
                     .action = [b] { act_on_block(b, false); }});
    parts.push_back({.name = "Remove: " + read,
                     .role = tk::AccessRole::Button,
                     .box = {int(x1) - 24, int(y0) + 2, 20, 20},
                     .action = [b] { act_on_block(b, true); }});
  }
  if (selected_cross) selected_cross();
  tk::set_accessible_parts(c, std::move(parts));
  // After each redraw the view's scroll and the scrollbar are brought back in line with p.scroll.
  tk::canvas_scroll_to(c, p.scroll);
  draw_scrollbar();
}

void style_chips() {
  PlannerPage& p = state();
  // The shown day takes the accent colour. While "Apply to" is open, chosen targets are
  // highlighted and the other days sit on the tinted box. A day with no blocks has muted text.
  for (int i = 0; i < 7; ++i) {
    const tk::ElementId chip = p.chips[size_t(i)];
    if (!tk::exists(chip)) continue;
    const bool has_blocks = !p.plan.days[size_t(i)].empty();
    std::string fill, hover, text;
    if (i == p.day) {
      fill = ACCENT_COLOR, hover = ACCENT_ACTIVE, text = WHITE;
    } else if (p.apply_mode && p.targets.count(i)) {
      fill = hover = SECONDARY_ACTIVE, text = WHITE;
    } else {
      fill = p.apply_mode ? SECONDARY_BG : BG_COLOR;
      hover = p.apply_mode ? SECONDARY_ACTIVE : SECONDARY_BG;
      text = has_blocks ? TEXT_COLOR : MUTED_TEXT_COLOR;
    }
    tk::set_fill(chip, fill);
    tk::set_hover_fill(chip, hover);
    tk::set_text_colour(chip, text);
    tk::set_accessible_selected(chip, i == p.day);
    // The second line holds a dot for a day with blocks and a space otherwise, so every chip keeps
    // two lines.
    tk::set_text(chip, DAY_LETTERS[size_t(i)] + "\n" + (has_blocks ? "\xE2\x80\xA2" : " "));
  }
  tk::set_fill(p.chip_box, p.apply_mode ? SECONDARY_BG : BG_COLOR);
  tk::set_text(p.apply_glyph, icon(p.apply_mode ? ICON_CHEVRON_RIGHT : ICON_CHEVRON_LEFT));
}

void update_line() {
  PlannerPage& p = state();
  // No block when nothing is chosen or when the index lies past the shown day's end.
  const Block* b = p.selected && *p.selected < shown_day().size() ? &shown_day()[*p.selected] : nullptr;
  tk::set_text(p.line, b ? b->intention + ", " + block_span(*b) : ITINERARY_NO_SELECTION);
  const std::pair<tk::ElementId, bool> boxes[] = {
      {p.ask_box, b && !b->ask}, {p.lock_box, b && b->lock}, {p.override_box, b && b->override}};
  for (auto [box, ticked] : boxes) {
    tk::set_checked(box, ticked);
    tk::set_enabled(box, b != nullptr);
  }
}

void refresh() {
  draw_day();
  style_chips();
  update_line();
}

// Hides the hint and at once records in the stored configuration that it has been seen, apart from
// the page's commit, so the hint stays gone even if the window closes without saving; the
// configuration is written only the first time.
void retire_hint() {
  PlannerPage& p = state();
  if (tk::exists(p.hint)) tk::set_visible(p.hint, false);
  Json& cfg = config();
  if (cfg.value("itinerary_hint_seen", Json(false)) == Json(true)) return;
  cfg["itinerary_hint_seen"] = true;
  save_config(cfg);
}

// Keeps the selection on the same block through a sort of the day.
void sort_day() {
  PlannerPage& p = state();
  std::vector<Block>& day = shown_day();
  std::vector<size_t> order(day.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Stable, so blocks with the same start keep their order. The selection follows its block: with
  // the day [A at 10:00, B at 9:00] and A selected, order is [1, 0], the day becomes [B, A] and
  // selected becomes 1.
  std::stable_sort(order.begin(), order.end(),
                   [&day](size_t a, size_t b) { return start_minutes(day[a]) < start_minutes(day[b]); });
  std::vector<Block> sorted;
  std::optional<size_t> selected;
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(day[order[i]]);
    if (p.selected == order[i]) selected = i;
  }
  day = std::move(sorted);
  p.selected = selected;
}

void drop_new_block(const std::string& intention, const tk::PointerEvent& e) {
  PlannerPage& p = state();
  if (!tk::exists(p.canvas)) return;
  tk::Rect r = tk::element_rect(p.canvas);
  // A release outside the timetable adds nothing.
  if (!r.contains(e.x, e.y)) return;
  const auto [x, y] = canvas_point(e);
  const long long slot = std::clamp<long long>(static_cast<long long>(y) / ITINERARY_SLOT_HEIGHT, 0, ITINERARY_SLOTS - 1);
  // The start is the slot under the pointer, held early enough that a block of
  // ITINERARY_NEW_BLOCK_MINUTES ends by DAY_MINUTES.
  const long long start = std::clamp<long long>(slot * SLOT_MINUTES, 0, DAY_MINUTES - ITINERARY_NEW_BLOCK_MINUTES);
  shown_day().push_back(make_block(intention, start, ITINERARY_NEW_BLOCK_MINUTES));
  // Selected before the sort, so sort_day carries the selection to wherever the new block lands.
  p.selected = shown_day().size() - 1;
  sort_day();
  retire_hint();
  refresh();
}

void close_ghost() {
  PlannerPage& p = state();
  // Destroys the floating label's window if it still exists, and forgets it in either case.
  if (p.ghost && tk::window_exists(p.ghost)) tk::destroy(p.ghost);
  p.ghost = 0;
}

void open_ghost(const std::string& name, int row_width, const tk::PointerEvent& e) {
  PlannerPage& p = state();
  close_ghost();
  // A top-most window that takes no activation and has no taskbar button, with its key-coloured
  // background made transparent, showing the room's name styled as a list row; source_row's motion
  // handler moves it with the pointer.
  tk::WindowOptions o;
  o.background = GHOST_KEY_COLOUR;
  o.transparent_colour = GHOST_KEY_COLOUR;
  o.topmost = true;
  o.no_activate = true;
  o.taskbar_button = false;
  o.width = std::max(60, row_width);
  o.height = LIST_ROW_HEIGHT;
  o.x = e.screen_x - ITINERARY_GRAB_OFFSET_X;
  o.y = e.screen_y - ITINERARY_GRAB_OFFSET_Y;
  p.ghost = tk::create_window(o);
  tk::ElementId label = tk::add_label(tk::root(p.ghost), ellipsize(name, LIST_LABEL_LIMIT));
  tk::set_font(label, FONT_BODY);
  tk::set_fill(label, SECONDARY_BG);
  tk::set_radius(label, ROW_CORNER_RADIUS);
  tk::set_text_colour(label, TEXT_COLOR);
  tk::set_justify(label, tk::Justify::Left);
  tk::set_inner_padding(label, 12, 0);
  tk::place(label, {.width = o.width, .height = o.height});
  tk::show(p.ghost);
}

void source_row(tk::ElementId parent, const std::string& name) {
  PlannerPage& p = state();
  tk::ElementId row = tk::add_frame(parent);
  tk::set_radius(row, ROW_CORNER_RADIUS);
  tk::set_fill(row, BG_COLOR);
  tk::set_size(row, -1, LIST_ROW_HEIGHT);
  tk::set_cursor(row, tk::Cursor::Move);
  tk::pack(row, {.fill = tk::Fill::X, .pady = {LIST_ROW_GAP, LIST_ROW_GAP}});
  tk::ElementId label = tk::add_label(row, ellipsize(name, LIST_LABEL_LIMIT));
  tk::set_font(label, FONT_BODY);
  tk::set_text_colour(label, TEXT_COLOR);
  tk::set_justify(label, tk::Justify::Left);
  tk::place(label, {.x = 12, .rely = 0.5, .anchor = tk::Anchor::W});
  bind_row_hover(row, {}, fixed_colour(SECONDARY_BG), fixed_colour(BG_COLOR), fixed_colour(BG_COLOR));
  // A press starts a New drag that carries the room's name and opens the floating label at the
  // row's width.
  tk::on_press(row, [row, name](const tk::PointerEvent& e) {
    state().drag = PlannerDrag{PlannerDrag::Kind::New, name};
    open_ghost(name, tk::element_rect(row).width, e);
  });
  tk::on_motion(row, [](const tk::PointerEvent& e) {
    PlannerPage& s = state();
    if (s.drag.kind == PlannerDrag::Kind::New && s.ghost && tk::window_exists(s.ghost))
      tk::move(s.ghost, e.screen_x - ITINERARY_GRAB_OFFSET_X, e.screen_y - ITINERARY_GRAB_OFFSET_Y);
  });
  // The drag is cleared before drop_new_block, which decides from the pointer's place whether the
  // release landed on the timetable.
  tk::on_release(row, [](const tk::PointerEvent& e) {
    PlannerPage& s = state();
    close_ghost();
    if (s.drag.kind != PlannerDrag::Kind::New) return;
    const std::string intention = s.drag.intention;
    s.drag = {};
    drop_new_block(intention, e);
  });
  p.source_rows[name] = row;
}

void fill_sources(tk::ElementId list) {
  auto group = [list](const std::string& heading, const std::vector<std::string>& names) {
    if (names.empty()) return;
    tk::ElementId h = tk::add_label(list, heading);
    tk::set_font(h, FONT_SECTION);
    tk::set_text_colour(h, TEXT_COLOR);
    tk::pack(h, {.anchor = tk::Anchor::W, .pady = {8, 2}});
    for (const std::string& n : names) source_row(list, n);
  };
  std::vector<std::string> rooms;
  const Json& cfg = config();
  // Standard suites are the keys of the stored configuration's "rooms" object, sorted; tailored
  // rooms keep the order get_tailored_suites gives them.
  auto stored = cfg.find("rooms");
  if (stored != cfg.end() && stored->is_object())
    for (auto& [id, value] : stored->items()) rooms.push_back(id);
  std::sort(rooms.begin(), rooms.end());
  group("Standard suites", rooms);
  std::vector<std::string> tailored;
  for (const TailoredSuite& s : get_tailored_suites()) tailored.push_back(s.intention);
  group("Tailored rooms", tailored);
}

// ---- the canvas ------------------------------------------------------------------------

// A reader's default action on a block (chooses it) or on its cross (takes it away),
// found again by what it holds: the day may have changed since it was read.
void remove_block(size_t i) {
  // Keeps the selection on the same block: with block 3 selected, removing block 1 moves block 3's
  // contents to index 2 and sets selected to 2; removing the selected block clears the selection.
  PlannerPage& p = state();
  std::vector<Block>& day = shown_day();
  day.erase(day.begin() + long(i));
  if (p.selected == i)
    p.selected.reset();
  else if (p.selected && *p.selected > i)
    --*p.selected;
  refresh();
}

void act_on_block(const Block& b, bool remove) {
  const std::vector<Block>& day = shown_day();
  // If the day holds identical blocks, the first of them is acted on; a block that is no longer
  // there does nothing.
  auto at = std::find(day.begin(), day.end(), b);
  if (at == day.end()) return;
  const size_t i = size_t(at - day.begin());
  if (remove) return remove_block(i);
  state().selected = i;
  refresh();
}

void on_canvas_press(const tk::PointerEvent& e) {
  PlannerPage& p = state();
  const auto [x, y] = canvas_point(e);
  Hit hit = hit_at(x, y);
  std::vector<Block>& day = shown_day();
  // A press on empty canvas, or on an item whose index lies past the day's end, clears the
  // selection.
  if (!hit.block || *hit.block >= day.size()) {
    p.selected.reset();
    refresh();
    return;
  }
  const size_t i = *hit.block;
  if (hit.cross) return remove_block(i);
  p.selected = i;
  const long long from = start_minutes(day[i]);
  const float end_y = y_of(std::min<long long>(from + day[i].minutes, DAY_MINUTES));
  // A press within ITINERARY_EDGE_GRAB px above the block's bottom, clipped at the day's end,
  // resizes the block; a press anywhere else on it moves the block.
  const bool resize = end_y - y <= ITINERARY_EDGE_GRAB && end_y - y >= 0;
  // The drag records the index, the press y, and the block's start and length, so each motion
  // works out the change from the press rather than from the last move.
  p.drag = PlannerDrag{resize ? PlannerDrag::Kind::Resize : PlannerDrag::Kind::Move, "", i, int(y), from,
                       day[i].minutes};
  refresh();
}

void set_hover_cursor(float x, float y) {
  PlannerPage& p = state();
  Hit hit = hit_at(x, y);
  tk::Cursor cursor = tk::Cursor::Arrow;
  const std::vector<Block>& day = shown_day();
  for (tk::ItemId item : tk::canvas_items(p.canvas)) {
    const std::string tag = tk::canvas_item_tag(p.canvas, item);
    // Every cross is recoloured on each move: the cross under the pointer takes CROSS_POINTED and
    // the rest go back to white.
    if (tag.rfind("close:", 0) == 0)
      tk::canvas_recolour(p.canvas, item, hit.cross && tag == tag_of("close", *hit.block) ? CROSS_POINTED : WHITE, "");
  }
  if (hit.cross) {
    cursor = tk::Cursor::Hand;
  } else if (hit.block && *hit.block < day.size()) {
    const Block& b = day[*hit.block];
    const float end_y = y_of(std::min<long long>(start_minutes(b) + b.minutes, DAY_MINUTES));
    cursor = end_y - y <= ITINERARY_EDGE_GRAB ? tk::Cursor::SizeVertical : tk::Cursor::Move;
  }
  tk::set_cursor(p.canvas, cursor);
}

void on_canvas_motion(const tk::PointerEvent& e) {
  PlannerPage& p = state();
  const auto [x, y] = canvas_point(e);
  const PlannerDrag& d = p.drag;
  // With no move or resize under way, motion only sets the hover cursor and the cross colours.
  if (d.kind != PlannerDrag::Kind::Move && d.kind != PlannerDrag::Kind::Resize) {
    set_hover_cursor(x, y);
    return;
  }
  std::vector<Block>& day = shown_day();
  // The index stays valid through the drag because the day is sorted only on release.
  if (d.block >= day.size()) return;
  // Whole pixels of travel to minutes, then to whole slots.
  const long long travel = static_cast<long long>(y) - d.press_y;
  const long long delta = snap(travel * SLOT_MINUTES / ITINERARY_SLOT_HEIGHT);
  Block& b = day[d.block];
  // The length is held within the day first: a block longer than the day can only
  // start at midnight.
  const long long latest_start = DAY_MINUTES - std::min<long long>(b.minutes, DAY_MINUTES);
  // A move puts the start at d.start + delta, held between 0 and latest_start, so a block that
  // starts at 600 and is dragged by 30 minutes starts at 630 unless it would then end past
  // DAY_MINUTES. A resize holds the length between one slot and what is left of the day after the
  // start.
  if (d.kind == PlannerDrag::Kind::Move)
    b.start = start_text(std::clamp<long long>(d.start + delta, 0, latest_start));
  else
    b.minutes = std::clamp<long long>(d.minutes + delta, SLOT_MINUTES, DAY_MINUTES - start_minutes(b));
  // Only the canvas redraws during a drag; the sort, the chips and the line follow on release.
  draw_day();
}

void on_canvas_release(const tk::PointerEvent&) {
  PlannerPage& p = state();
  if (p.drag.kind != PlannerDrag::Kind::Move && p.drag.kind != PlannerDrag::Kind::Resize) return;
  // Ends the drag, then sorts so the moved block takes its place in time, with the selection going
  // along.
  p.drag = {};
  sort_day();
  refresh();
}

// The keyboard on the canvas: Left and Right choose the previous or next block, Up and
// Down move the chosen one a slot earlier or later (with Shift they make it a slot
// shorter or longer), as dragging does, and Delete takes it away.
bool on_canvas_key(const tk::KeyEvent& k) {
  PlannerPage& p = state();
  std::vector<Block>& day = shown_day();
  // Returns false, leaving the key unhandled, on an empty day or with Alt or Ctrl held.
  if (day.empty() || k.alt || k.ctrl) return false;
  const size_t last = day.size() - 1;
  const bool chosen = p.selected && *p.selected < day.size();
  switch (k.key) {
    // With nothing chosen, Left and Right both choose the first block; at either end the choice
    // stays where it is.
    case tk::Key::Left: p.selected = chosen && *p.selected > 0 ? *p.selected - 1 : 0; break;
    case tk::Key::Right: p.selected = chosen ? std::min(*p.selected + 1, last) : 0; break;
    case tk::Key::Up:
    case tk::Key::Down: {
      if (!chosen) return false;
      Block& b = day[*p.selected];
      const long long step = k.key == tk::Key::Up ? -SLOT_MINUTES : SLOT_MINUTES;
      if (k.shift)
        b.minutes = std::clamp<long long>(b.minutes + step, SLOT_MINUTES, DAY_MINUTES - start_minutes(b));
      else
        b.start = start_text(std::clamp<long long>(start_minutes(b) + step, 0, DAY_MINUTES - b.minutes));
      sort_day();
      break;
    }
    case tk::Key::Delete:
      if (!chosen) return false;
      day.erase(day.begin() + long(*p.selected));
      p.selected.reset();
      break;
    default: return false;
  }
  refresh();
  return true;
}

// ---- day chips and "Apply to" ------------------------------------------------------------

void on_chip(int day) {
  PlannerPage& p = state();
  // While "Apply to" is open, a chip toggles its day as a target: erase returns 0 when the day
  // wasn't a target, so it is added. The shown day cannot be its own target.
  if (p.apply_mode) {
    if (day == p.day) return;
    if (!p.targets.erase(day)) p.targets.insert(day);
    style_chips();
    return;
  }
  p.day = day;
  // The old index means nothing on the new day.
  p.selected.reset();
  scroll_planner_to(ITINERARY_FIRST_VISIBLE / SLOT_MINUTES * ITINERARY_SLOT_HEIGHT);
  refresh();
}

void show_undo() {
  PlannerPage& p = state();
  if (tk::exists(p.undo_button)) tk::set_visible(p.undo_button, !p.before_apply.empty());
}

void on_apply() {
  PlannerPage& p = state();
  // The first press opens target picking with none chosen. The second press first keeps each
  // target's old blocks for Undo, then hands the plan, the shown day and the targets to apply_day,
  // and closes picking. Closing with no targets leaves the plan and the earlier undo snapshot as
  // they were.
  if (!p.apply_mode) {
    p.apply_mode = true;
    p.targets.clear();
  } else {
    if (!p.targets.empty()) {
      // Only one Apply can be undone, because each Apply replaces the snapshot.
      p.before_apply.clear();
      for (int t : p.targets) p.before_apply[t] = p.plan.days[size_t(t)];
      p.plan = apply_day(p.plan, p.day, {p.targets.begin(), p.targets.end()});
    }
    p.apply_mode = false;
    p.targets.clear();
  }
  show_undo();
  refresh();
}

// The days the last "Apply to" overwrote get back what they held.
void on_undo_apply() {
  PlannerPage& p = state();
  for (auto& [day, blocks] : p.before_apply) p.plan.days[size_t(day)] = std::move(blocks);
  // If the shown day was restored, its block indices may no longer match, so the selection is
  // cleared.
  if (p.before_apply.count(p.day)) p.selected.reset();
  p.before_apply.clear();
  show_undo();
  refresh();
}

// option points to a bool member of Block; invert serves "Start without asking", where a tick
// means ask is false.
void set_option(bool Block::*option, bool invert, bool ticked) {
  PlannerPage& p = state();
  if (!p.selected || *p.selected >= shown_day().size()) return;
  shown_day()[*p.selected].*option = invert ? !ticked : ticked;
  refresh();
}

}  // namespace

PlannerPage& planner_page() { return state(); }
void reset_planner_page() {
  // The floating label is a window of its own, so it is closed before the state that names it is
  // replaced.
  close_ghost();
  state() = PlannerPage{};
}

std::string block_span(const Block& b) {
  // An end at or past DAY_MINUTES reads "24:00".
  const long long from = start_minutes(b), to = from + b.minutes;
  return clock_text(from) + "\xE2\x80\x93" + (to >= DAY_MINUTES ? std::string("24:00") : clock_text(to));
}

std::vector<int> block_indents(const std::vector<Block>& blocks, int width) {
  // However many blocks overlap, each keeps a width that can be seen and pointed at.
  const int most = std::max(0, width - 10 - (ITINERARY_GUTTER + 6) - MIN_BLOCK_WIDTH);
  std::vector<int> depth;
  int deepest = 0;
  // A block's depth is how many earlier blocks overlap it, counted pair by pair.
  for (size_t i = 0; i < blocks.size(); ++i) {
    int earlier = 0;
    for (size_t j = 0; j < i; ++j)
      if (overlaps(blocks[j], blocks[i])) ++earlier;
    depth.push_back(earlier);
    deepest = std::max(deepest, earlier);
  }
  // The step shrinks so the deepest block still fits within most: with deepest 3 and most 90, and
  // ITINERARY_OVERLAP_INDENT above 30, the step is 30 and depths 0 to 3 indent 0, 30, 60 and 90.
  const int step = deepest > 0 ? std::min(ITINERARY_OVERLAP_INDENT, most / deepest) : ITINERARY_OVERLAP_INDENT;
  std::vector<int> out;
  for (int d : depth) out.push_back(std::min(most, d * step));
  return out;
}

void scroll_planner_to(int offset) {
  PlannerPage& p = state();
  // Whole slots; the last step may show a little past midnight rather than hide its end.
  const int most_slots = (std::max(0, ITINERARY_DAY_HEIGHT - visible_height()) + ITINERARY_SLOT_HEIGHT - 1) /
                         ITINERARY_SLOT_HEIGHT;
  // The offset is rounded down to a whole slot and held between 0 and the last step: with a 1000
  // px day, a 390 px view and 20 px slots, most_slots is (610 + 19) / 20 = 31, so the scroll is at
  // most 620.
  p.scroll = std::clamp(offset / ITINERARY_SLOT_HEIGHT, 0, most_slots) * ITINERARY_SLOT_HEIGHT;
  if (tk::exists(p.canvas)) tk::canvas_scroll_to(p.canvas, p.scroll);
  draw_scrollbar();
}

std::optional<std::string> commit_planner_page(Json& settings) {
  // Round-trips the plan through plan_json and normalise before writing it; this commit never
  // refuses.
  settings["itinerary"] = plan_json(normalise(plan_json(state().plan)));
  return std::nullopt;
}

PageCommit build_itinerary_page(tk::ElementId parent) {
  reset_planner_page();
  PlannerPage& p = state();
  auto stored = config().find("itinerary");
  // A missing "itinerary" is normalised from an empty Json; the shown day starts as today.
  p.plan = normalise(stored == config().end() ? Json() : *stored);
  p.day = day_index(local_now_us());

  // Left: the hint and the rooms to drag.
  const PageColumns columns = page_with_list_column(parent);
  p.page = columns.page;
  const tk::ElementId left = columns.left;
  // The hint balloon is built only until retire_hint records it as seen.
  if (config().value("itinerary_hint_seen", Json(false)) != Json(true)) {
    p.hint = make_hint_balloon(left, ITINERARY_HINT_TEXT, false, LIST_COLUMN_WIDTH);
    tk::pack(p.hint, {.anchor = tk::Anchor::W, .pady = {8, 0}});
  }
  tk::ElementId area = tk::add_scroll_area(left);
  tk::set_fill(area, BG_COLOR);
  tk::set_fill(tk::scroll_content(area), BG_COLOR);
  quiet_scrollbar(area, BG_COLOR);
  tk::pack(area, {.fill = tk::Fill::Both, .expand = true});
  p.sources = tk::scroll_content(area);
  fill_sources(p.sources);

  // Right: the day chips, the timetable and the start options.
  tk::ElementId right = tk::add_frame(p.page);
  tk::set_fill(right, BG_COLOR);
  tk::pack(right, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true, .padx = {PAGE_COLUMN_GAP, 0}});
  tk::ElementId top = tk::add_frame(right);
  tk::set_fill(top, BG_COLOR);
  tk::pack(top, {.fill = tk::Fill::X, .pady = {8, 8}});
  p.chip_box = tk::add_frame(top);
  tk::set_radius(p.chip_box, CORNER_RADIUS);
  tk::pack(p.chip_box, {.side = tk::Side::Left});
  // A row of tabs: Left and Right show each day, but only walk the days while "Apply to"
  // is open (there Space picks them); Tab passes the row.
  tk::set_tab_row(p.chip_box, [] { return !state().apply_mode; });
  tk::set_accessible_role(p.chip_box, tk::AccessRole::TabList);
  // Seven day chips, indexed like plan.days and DAY_LETTERS; the outer chips get 4 px at the ends
  // of the box.
  for (int i = 0; i < 7; ++i) {
    tk::ElementId chip = tk::add_button(p.chip_box, DAY_LETTERS[size_t(i)], [i] { on_chip(i); });
    tk::set_font(chip, FONT_SMALL);
    tk::set_size(chip, CHIP_WIDTH, CHIP_HEIGHT);
    tk::set_radius(chip, CORNER_RADIUS);
    tk::set_cursor(chip, tk::Cursor::Hand);
    tk::pack(chip, {.side = tk::Side::Left, .padx = {i == 0 ? 4 : 3, i == 6 ? 4 : 0}, .pady = {4, 4}});
    attach_hover_popup(chip, DAY_NAMES[size_t(i)], true);
    tk::set_accessible_name(chip, DAY_NAMES[size_t(i)]);
    tk::set_accessible_role(chip, tk::AccessRole::Tab);
    p.chips[size_t(i)] = chip;
  }
  p.apply_button = tk::add_frame(top);
  tk::set_fill(p.apply_button, SECONDARY_BG);
  tk::set_hover_fill(p.apply_button, SECONDARY_ACTIVE);
  give_control_edge(p.apply_button);
  tk::set_radius(p.apply_button, CORNER_RADIUS);
  tk::set_cursor(p.apply_button, tk::Cursor::Hand);
  tk::pack(p.apply_button, {.side = tk::Side::Left, .padx = {18, 0}});
  p.apply_glyph = tk::add_label(p.apply_button, icon(ICON_CHEVRON_LEFT));
  tk::set_font(p.apply_glyph, icon_font(12));
  tk::set_text_colour(p.apply_glyph, TEXT_COLOR);
  tk::pack(p.apply_glyph, {.side = tk::Side::Left, .padx = {12, 6}, .pady = {8, 8}});
  tk::ElementId apply_text = tk::add_label(p.apply_button, "Apply to");
  tk::set_font(apply_text, FONT_SMALL);
  tk::set_text_colour(apply_text, TEXT_COLOR);
  tk::pack(apply_text, {.side = tk::Side::Left, .padx = {0, 12}, .pady = {8, 8}});
  tk::on_click(p.apply_button, on_apply);
  p.undo_button = tk::add_button(top, "Undo", on_undo_apply);
  tk::set_font(p.undo_button, FONT_SMALL);
  tk::set_fill(p.undo_button, BG_COLOR);
  tk::set_hover_fill(p.undo_button, SECONDARY_BG);
  tk::set_text_colour(p.undo_button, TEXT_COLOR);
  tk::set_radius(p.undo_button, CORNER_RADIUS);
  tk::set_cursor(p.undo_button, tk::Cursor::Hand);
  tk::pack(p.undo_button, {.side = tk::Side::Left, .padx = {8, 0}});
  show_undo();

  tk::ElementId bottom = tk::add_frame(right);
  tk::set_fill(bottom, BG_COLOR);
  tk::pack(bottom, {.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {10, 4}});
  p.line = tk::add_label(bottom, ITINERARY_NO_SELECTION);
  tk::set_font(p.line, FONT_SMALL);
  tk::set_text_colour(p.line, MUTED_TEXT_COLOR);
  tk::pack(p.line, {.anchor = tk::Anchor::W});
  tk::ElementId boxes = tk::add_frame(bottom);
  tk::set_fill(boxes, BG_COLOR);
  tk::pack(boxes, {.fill = tk::Fill::X, .pady = {6, 0}});
  auto check = [boxes](const std::string& text, bool Block::*option, bool invert, bool last) {
    tk::ElementId b = tk::add_check_box(boxes, text, [option, invert](bool on) { set_option(option, invert, on); });
    tk::set_font(b, FONT_BODY);
    tk::set_text_colour(b, TEXT_COLOR);
    tk::pack(b, {.side = tk::Side::Left, .padx = {0, last ? 0 : 24}});
    return b;
  };
  p.ask_box = check("Start without asking", &Block::ask, true, false);
  p.lock_box = check("Lock the door", &Block::lock, false, false);
  p.override_box = check("Replace a session that's already running", &Block::override, false, true);

  tk::ElementId table = tk::add_frame(right);
  tk::set_fill(table, BG_COLOR);
  tk::set_size(table, ITINERARY_TIMETABLE_WIDTH, -1);
  tk::pack(table, {.fill = tk::Fill::Y, .expand = true, .anchor = tk::Anchor::W});
  p.scrollbar = tk::add_canvas(table, ITINERARY_SCROLLBAR_WIDTH, 1);
  tk::set_fill(p.scrollbar, BG_COLOR);
  tk::pack(p.scrollbar, {.side = tk::Side::Right, .fill = tk::Fill::Y});
  p.canvas = tk::add_canvas(table, ITINERARY_TIMETABLE_WIDTH - ITINERARY_SCROLLBAR_WIDTH, 1);
  tk::set_fill(p.canvas, BG_COLOR);
  tk::pack(p.canvas, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  tk::on_press(p.canvas, on_canvas_press);
  // The day's blocks are drawn on the canvas: a reader reads them as the rows of a
  // list, each with its cross.
  tk::set_accessible_role(p.canvas, tk::AccessRole::List);
  tk::set_accessible_name(p.canvas, "The week's plan");
  // Redrawn on each focus change so the focused mark in the accessible parts follows the keyboard.
  tk::on_focus_change(p.canvas, [](bool) { draw_day(); });
  tk::on_motion(p.canvas, on_canvas_motion);
  tk::on_release(p.canvas, on_canvas_release);
  tk::set_focusable(p.canvas, true);
  tk::on_element_key(p.canvas, on_canvas_key);
  auto wheel = [](const tk::PointerEvent& e) {
    // One slot per wheel step; a positive wheel value scrolls towards the start of the day.
    scroll_planner_to(state().scroll - e.wheel * ITINERARY_SLOT_HEIGHT);
  };
  tk::on_wheel(p.canvas, wheel);
  tk::on_wheel(p.scrollbar, wheel);
  auto bar_to = [](const tk::PointerEvent& e) {
    tk::Rect r = tk::element_rect(state().scrollbar);
    // A press or drag on the bar centres the view on that point of the day: halfway down the bar
    // centres the middle of the day.
    const double at = r.height > 0 ? double(e.y - r.y) / r.height : 0;
    scroll_planner_to(int(at * ITINERARY_DAY_HEIGHT) - visible_height() / 2);
  };
  tk::set_accessible_role(p.scrollbar, tk::AccessRole::Hidden);  // the wheel and the keys scroll too
  tk::on_press(p.scrollbar, [bar_to](const tk::PointerEvent& e) {
    state().bar_held = true;
    bar_to(e);
  });
  tk::on_motion(p.scrollbar, [bar_to](const tk::PointerEvent& e) {
    if (state().bar_held) bar_to(e);
  });
  tk::on_release(p.scrollbar, [](const tk::PointerEvent&) { state().bar_held = false; });

  // Lays the window out first, so visible_height and canvas_width read real sizes rather than the
  // 1 px height the canvases were created with; the scroll limit and the block widths depend on
  // those sizes.
  tk::update_layout(tk::window_of(parent));
  scroll_planner_to(ITINERARY_FIRST_VISIBLE / SLOT_MINUTES * ITINERARY_SLOT_HEIGHT);
  refresh();
  return commit_planner_page;
}

}  // namespace hushden
