#include "itinerary/summary.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "common/localtime.h"
#include "common/text.h"
#include "common/utf8.h"
#include "controls/lists.h"
#include "itinerary/today.h"
#include "session/lifecycle.h"
#include "session/parsing.h"
#include "session/screen.h"
#include "session/state.h"
#include "settings/wording.h"
#include "toolkit/keyboard.h"
#include "controls/look.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int ENTRY_HEIGHT = 48, ENTRY_RADIUS = 24, FIELD_INSET = 24;
constexpr int ARROW_BUTTON_WIDTH = 52, ARROW_BUTTON_HEIGHT = 36, ARROW_BUTTON_MARGIN = 6;
constexpr int PANEL_ABOVE_BUTTONS = 10, FIT_EXTRA = 15;

struct Summary {
  ItineraryPanel p;
  std::string origin = "menu";
  int64_t moment = 0;  // every redraw draws the day as it was first shown
  std::optional<Span> planning;
  std::optional<FireKey> editing;
  tk::ElementId watched_root = 0;  // the root whose presses close an open form
  // The place in the column whose row takes the keyboard after the next redraw (the
  // row a form came from, or the form's place once it closes).
  std::optional<size_t> focus_at;
};
Summary& summary() {
  static Summary s;
  return s;
}

int column_width(int characters) { return characters * tk::text_width(ITINERARY_BRIEF_FONT, "0"); }

void redraw() { show_itinerary_summary(summary().origin, summary().moment, false); }

// The place of a row in the column (its rules count too).
std::optional<size_t> place_of(tk::ElementId row) {
  const std::vector<tk::ElementId> rows = tk::children(summary().p.box);
  auto it = std::find(rows.begin(), rows.end(), row);
  return it == rows.end() ? std::nullopt : std::optional<size_t>(size_t(it - rows.begin()));
}

// Redrawn with the keyboard on what stands at the row's place then.
void redraw_from(tk::ElementId row) {
  summary().focus_at = place_of(row);
  redraw();
}

bool plain_return(const tk::KeyEvent& k) { return k.key == tk::Key::Return && !k.alt && !k.ctrl && !k.shift; }

// The element takes the keyboard: Space and Return do what a click does (Return would
// otherwise answer the whole summary).
void acts_from_the_keyboard(tk::ElementId e) {
  tk::set_focusable(e, true);
  tk::on_element_key(e, [e](const tk::KeyEvent& k) { return plain_return(k) && tk::activate(e); });
}

tk::ElementId column_label(tk::ElementId row, const std::string& text, const std::string& colour, int width,
                           tk::Justify justify, int pad_before) {
  tk::ElementId l = tk::add_label(row, text);
  tk::set_font(l, ITINERARY_BRIEF_FONT);
  tk::set_text_colour(l, colour);
  tk::set_justify(l, justify);
  if (width > 0) tk::set_size(l, width, -1);
  tk::pack(l, {.side = tk::Side::Left, .padx = {pad_before, 0}});
  return l;
}

tk::ElementId add_row(tk::ElementId box) {
  tk::ElementId row = tk::add_frame(box);
  tk::set_fill(row, BG_COLOR);
  tk::pack(row, {.fill = tk::Fill::X});
  return row;
}

// A short vertical rule joining the rows above and below, under the gap between
// the time and the name.
void itinerary_link_row(tk::ElementId box) {
  const int time_width = column_width(ITINERARY_BRIEF_TIME_WIDTH);
  tk::ElementId c = tk::add_canvas(box, time_width + ITINERARY_BRIEF_NAME_GAP, ITINERARY_LINK_HEIGHT);
  tk::set_fill(c, BG_COLOR);
  const float x = float(time_width + (ITINERARY_BRIEF_NAME_GAP - ITINERARY_LINK_WIDTH) / 2);
  tk::canvas_rectangle(c, x, 0, x + ITINERARY_LINK_WIDTH, ITINERARY_LINK_HEIGHT, {.fill = MUTED_TEXT_COLOR});
  tk::pack(c, {.anchor = tk::Anchor::W});
}

void itinerary_gap_row(tk::ElementId box, Span span) {
  tk::ElementId row = add_row(box);
  tk::set_cursor(row, tk::Cursor::Hand);
  column_label(row, clock_text(span.from), MUTED_TEXT_COLOR, column_width(ITINERARY_BRIEF_TIME_WIDTH),
               tk::Justify::Right, 0);
  tk::ElementId name = column_label(row, itinerary_gap_text(span.from, span.to), MUTED_TEXT_COLOR, 0,
                                    tk::Justify::Left, ITINERARY_BRIEF_NAME_GAP);
  tk::on_enter(row, [name] { tk::set_text_colour(name, TEXT_COLOR); });
  tk::on_leave(row, [name] {
    if (tk::exists(name)) tk::set_text_colour(name, MUTED_TEXT_COLOR);
  });
  tk::on_click(row, [row, span] {
    summary().planning = span;
    summary().editing.reset();
    redraw_from(row);
  });
  acts_from_the_keyboard(row);
}

void paint_itinerary_row(tk::ElementId name, const Block& block, int64_t now) {
  RowLook look = itinerary_row_state(block, now);
  tk::set_text(name, ellipsize(block.intention, ITINERARY_BRIEF_NAME_WIDTH) + look.suffix);
  tk::set_text_colour(name, look.colour);
}

// A click on the row switches the block off (or on again) for today; nothing is
// saved until the summary is answered.
void make_itinerary_row_a_switch(tk::ElementId row, tk::ElementId name, const Block& block, int64_t now) {
  tk::set_cursor(row, tk::Cursor::Hand);
  tk::set_hover_fill(row, ENTRY_BG);
  tk::on_click(row, [name, block, now] {
    std::set<FireKey>& off = itinerary().itinerary_summary_pending_off;
    FireKey key = fire_key(block, now);
    if (!off.erase(key)) off.insert(key);
    paint_itinerary_row(name, block, now);
  });
  acts_from_the_keyboard(row);
}

// The edit mark shows while the pointer or the keyboard is on its row, in the accent
// while on the mark itself.
void itinerary_edit_control(tk::ElementId row, const Block& block, int64_t now) {
  tk::ElementId mark = tk::add_label(row, icon(ICON_EDIT));
  tk::set_font(mark, icon_font(12));
  tk::set_hover_text_colour(mark, ACCENT_COLOR);
  tk::set_cursor(mark, tk::Cursor::Hand);
  tk::set_accessible_name(mark, "Edit " + block.intention);
  tk::pack(mark, {.side = tk::Side::Left, .padx = {ITINERARY_BRIEF_NAME_GAP, 0}});
  auto show = [row, mark](bool) {
    if (!tk::exists(mark)) return;
    tk::set_text_colour(mark, tk::focused_element(tk::window_of(mark)) == mark ? ACCENT_COLOR
                              : tk::pointer_inside(row) || tk::focus_within(row) ? MUTED_TEXT_COLOR
                                                                                 : BG_COLOR);
  };
  show(false);
  tk::on_enter(row, [show] { show(true); });
  tk::on_leave(row, [show] { show(false); });
  tk::on_focus_change(row, show);
  tk::on_focus_change(mark, show);
  FireKey key = fire_key(block, now);
  tk::on_click(mark, [row, key] {
    summary().editing = key;
    summary().planning.reset();
    redraw_from(row);
  });
  acts_from_the_keyboard(mark);
}

void itinerary_block_row(tk::ElementId box, const Block& block, int64_t now) {
  tk::ElementId row = add_row(box);
  column_label(row, block.start, MUTED_TEXT_COLOR, column_width(ITINERARY_BRIEF_TIME_WIDTH), tk::Justify::Right, 0);
  tk::ElementId name = column_label(row, "", TEXT_COLOR, 0, tk::Justify::Left, ITINERARY_BRIEF_NAME_GAP);
  paint_itinerary_row(name, block, now);
  if (!itinerary_row_state(block, now).editable) return;
  make_itinerary_row_a_switch(row, name, block, now);
  itinerary_edit_control(row, block, now);
}

// The text is put in once the field has its size (a native field given its text
// while still narrow keeps it scrolled to the end).
tk::ElementId form_entry(tk::ElementId parent, const std::string& fill) {
  tk::ElementId e = tk::add_entry(parent);
  tk::set_font(e, ITINERARY_BRIEF_FONT);
  tk::set_fill(e, fill);
  tk::set_text_colour(e, TEXT_COLOR);
  return e;
}

tk::ElementId muted_word(tk::ElementId parent, const std::string& text) {
  tk::ElementId l = tk::add_label(parent, text);
  tk::set_font(l, ITINERARY_BRIEF_FONT);
  tk::set_text_colour(l, MUTED_TEXT_COLOR);
  tk::set_fill(l, ENTRY_BG);
  tk::set_inner_padding(l, ITINERARY_FORM_TEXT_PAD, 0);
  return l;
}

tk::ElementId chevron_button(tk::ElementId parent, std::function<void()> command) {
  tk::ElementId b = tk::add_button(parent, icon(ICON_CHEVRON_DOWN), std::move(command));
  tk::set_font(b, icon_font(20));
  tk::set_size(b, ARROW_BUTTON_WIDTH, ARROW_BUTTON_HEIGHT);
  tk::set_radius(b, pill_radius(ARROW_BUTTON_HEIGHT));
  tk::set_fill(b, ACCENT_COLOR);
  tk::set_hover_fill(b, ACCENT_ACTIVE);
  tk::set_text_colour(b, WHITE);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

// One line laid out like the opening screen's entry: the time, the pill with the
// intention, "for {length} min" and the submit button. Return in any field submits.
void itinerary_form_fields(tk::ElementId box, const std::string& time_text, const std::string& intention_text,
                           long long minutes, std::function<void()> on_submit) {
  ItineraryPanel& p = summary().p;
  p.form_row = add_row(box);
  tk::ElementId row = tk::add_frame(p.form_row);
  tk::set_fill(row, BG_COLOR);
  tk::pack(row, {.side = tk::Side::Top, .fill = tk::Fill::X});
  p.time_field = form_entry(row, BG_COLOR);
  tk::set_justify(p.time_field, tk::Justify::Centre);
  tk::set_size(p.time_field, ITINERARY_FORM_TIME_WIDTH, ENTRY_HEIGHT);
  tk::set_radius(p.time_field, ENTRY_RADIUS);
  give_control_edge(p.time_field);
  tk::pack(p.time_field, {.side = tk::Side::Left});

  tk::ElementId pill = tk::add_frame(row);
  tk::set_size(pill, ITINERARY_FORM_WIDTH, ENTRY_HEIGHT);
  tk::pack(pill, {.side = tk::Side::Left, .padx = {ITINERARY_FORM_GAP, 0}});
  tk::ElementId shape = tk::add_canvas(pill, ITINERARY_FORM_WIDTH, ENTRY_HEIGHT);
  tk::set_fill(shape, BG_COLOR);
  tk::place(shape, {});
  draw_rounded_rect(shape, 0, 0, ITINERARY_FORM_WIDTH, ENTRY_HEIGHT, ENTRY_RADIUS, {.fill = ENTRY_BG});
  draw_rounded_edge(shape, 0, 0, ITINERARY_FORM_WIDTH, ENTRY_HEIGHT, ENTRY_RADIUS, CONTROL_EDGE);

  p.submit = chevron_button(pill, on_submit);
  tk::place(p.submit, {.x = -ARROW_BUTTON_MARGIN, .relx = 1, .rely = 0.5, .anchor = tk::Anchor::E});

  tk::ElementId for_word = muted_word(pill, "for");
  p.length_field = form_entry(pill, ENTRY_BG);
  tk::set_justify(p.length_field, tk::Justify::Centre);
  tk::ElementId min_word = muted_word(pill, "min");
  const int for_width = tk::requested_size(for_word).first, min_width = tk::requested_size(min_word).first;
  const int tail = for_width + ITINERARY_FORM_LENGTH_WIDTH + 2 * ITINERARY_FORM_TEXT_PAD + min_width;
  int x = ITINERARY_FORM_WIDTH - ARROW_BUTTON_MARGIN - ARROW_BUTTON_WIDTH - ITINERARY_FORM_GAP - tail;
  tk::place(for_word, {.x = x, .rely = 0.5, .anchor = tk::Anchor::W});
  x += for_width + ITINERARY_FORM_TEXT_PAD;
  // The fields keep clear of the pill's edge (2 px above and below).
  tk::place(p.length_field, {.x = x, .rely = 0.5, .anchor = tk::Anchor::W, .width = ITINERARY_FORM_LENGTH_WIDTH,
                             .height = ENTRY_HEIGHT - 4});
  x += ITINERARY_FORM_LENGTH_WIDTH + ITINERARY_FORM_TEXT_PAD;
  tk::place(min_word, {.x = x, .rely = 0.5, .anchor = tk::Anchor::W});

  const int intention_width =
      std::max(60, ITINERARY_FORM_WIDTH - FIELD_INSET -
                       (ARROW_BUTTON_MARGIN + ARROW_BUTTON_WIDTH + ITINERARY_FORM_GAP + tail + ITINERARY_FORM_GAP));
  p.intention_field = form_entry(pill, ENTRY_BG);
  tk::set_placeholder(p.intention_field, "what will you do?");
  tk::place(p.intention_field, {.x = FIELD_INSET, .y = 2, .width = intention_width, .height = ENTRY_HEIGHT - 4});
  tk::update_layout(tk::window_of(row));
  tk::set_text(p.time_field, time_text);
  tk::set_text(p.intention_field, intention_text);
  tk::set_text(p.length_field, std::to_string(minutes));

  // Return anywhere in the form submits (and does nothing else on the opening screen);
  // Escape leaves it unsaved, with the keyboard on the row it came from.
  tk::on_element_key(p.form_row, [on_submit](const tk::KeyEvent& k) {
    if (plain_return(k)) return on_submit(), true;
    if (k.key != tk::Key::Escape) return false;
    Summary& s = summary();
    s.planning.reset();
    s.editing.reset();
    redraw_from(s.p.form_row);
    return true;
  });
}

void fit_the_itinerary_panel();

// A start inside a locked block would be chosen over it when both come due: it is
// refused, and the form stays open saying why.
bool refuse_a_start_in_a_locked_block(long long minute, int64_t now, const std::optional<FireKey>& editing = {}) {
  std::optional<Block> locked = locked_block_at(minute, now, editing);
  if (!locked) return false;
  ItineraryPanel& p = summary().p;
  if (!tk::exists(p.form_row)) return true;
  if (!tk::exists(p.form_message)) {
    // Under the form's pill, in the form's own row (a press on it keeps the form open).
    p.form_message = tk::add_label(p.form_row, "");
    tk::set_font(p.form_message, FONT_CAPTION);
    tk::set_text_colour(p.form_message, CROSS_POINTED);
    tk::set_fill(p.form_message, BG_COLOR);
    tk::pack(p.form_message, {.side = tk::Side::Top, .anchor = tk::Anchor::W,
                              .padx = {ITINERARY_FORM_TIME_WIDTH + ITINERARY_FORM_GAP + FIELD_INSET, 0}});
  }
  tk::set_text(p.form_message, clock_text(minute) + " is within the locked block '" + locked->intention + "', " +
                                   locked->start + "\xE2\x80\x93" +
                                   clock_text(minutes_of(locked->start).value_or(0) + locked->minutes) + ".");
  fit_the_itinerary_panel();
  return true;
}

// The time field read, kept within [from, to). Left as it was offered, a start at the
// minute the summary opened follows the clock to the minute of submitting, so that a
// block planned for "now" still comes due.
long long start_in_span(const std::string& text, const std::string& offered, long long from, long long to,
                        bool follows_the_clock) {
  long long at = from;
  if (utf8::trim(text) != offered) {
    at = time_from_field(text, from);
  } else if (follows_the_clock) {
    LocalTime t = local_fields(local_now_us());
    if (iso_date(local_now_us()) == iso_date(summary().moment)) at = std::max<long long>(from, t.hour * 60 + t.minute);
  }
  return std::clamp<long long>(at, from, std::max(from, to - 1));
}

std::string field_text(tk::ElementId field) { return tk::exists(field) ? tk::text(field) : std::string(); }

void itinerary_add_row(tk::ElementId box, Span span, int64_t now) {
  const long long offered = std::min<long long>(ITINERARY_ADD_MINUTES, span.to - span.from);
  itinerary_form_fields(box, clock_text(span.from), "", offered, [span, offered, now] {
    const ItineraryPanel& p = summary().p;
    std::string intention = tidy_intention(field_text(p.intention_field));
    if (intention.empty()) return;
    const std::string typed = field_text(p.time_field);
    if (refuse_a_start_in_a_locked_block(time_from_field(typed, span.from), now)) return;
    const LocalTime shown = local_fields(now);
    const long long at = start_in_span(typed, clock_text(span.from), span.from, span.to,
                                       span.from == shown.hour * 60 + shown.minute);
    long long minutes = minutes_from_field(field_text(p.length_field), offered);
    // A block planned into a gap never runs past the gap's end.
    minutes = std::max<long long>(1, std::min<long long>(minutes, span.to - at));
    add_block_for_today(intention, at, minutes, now);
    summary().planning.reset();
    redraw_from(p.form_row);
  });
}

void itinerary_edit_row(tk::ElementId box, const Block& block, int64_t now) {
  itinerary_form_fields(box, block.start, block.intention, block.minutes, [block, now] {
    const ItineraryPanel& p = summary().p;
    std::string intention = tidy_intention(field_text(p.intention_field));
    if (intention.empty()) return;
    const long long start = minutes_of(block.start).value_or(0);
    const std::string typed = field_text(p.time_field);
    if (refuse_a_start_in_a_locked_block(time_from_field(typed, start), now, fire_key(block, now))) return;
    // The block's own span: from its start to the next block's.
    const long long end = start + room_for_block(block, now);
    const long long at = start_in_span(typed, block.start, start, end, false);
    long long minutes = minutes_from_field(field_text(p.length_field), block.minutes);
    minutes = std::max<long long>(1, std::min(minutes, end - at));
    replace_block_today(block, intention, at, minutes, now);
    summary().editing.reset();
    redraw_from(p.form_row);
  });
}

bool inside(tk::ElementId e, tk::ElementId ancestor) {
  for (; e; e = tk::parent(e))
    if (e == ancestor) return true;
  return false;
}

// A press anywhere on the opening screen outside the open form closes it unsaved.
void watch_presses(tk::ElementId root) {
  Summary& s = summary();
  if (s.watched_root == root) return;
  s.watched_root = root;
  tk::on_press(root, [root](const tk::PointerEvent& ev) {
    Summary& s = summary();
    if (s.watched_root != root || !s.p.form_row || !tk::exists(s.p.form_row)) return;
    if (inside(ev.target, s.p.form_row)) return;
    if (!s.planning && !s.editing) return;
    s.planning.reset();
    s.editing.reset();
    redraw();
  });
}

void place_the_panel() {
  const QuestionScreen& q = question_screen();
  ItineraryPanel& p = summary().p;
  tk::ElementId root = tk::root(q.window);
  p.frame = tk::add_frame(root);
  tk::set_fill(p.frame, BG_COLOR);
  tk::pack(p.frame);
  // The button row packs after the panel, 10 px below it.
  tk::lift(q.button_row);
  tk::pack(q.button_row, {.pady = {PANEL_ABOVE_BUTTONS, 20}});
  p.area = tk::add_scroll_area(p.frame);
  tk::set_fill(p.area, BG_COLOR);
  tk::set_size(p.area, ITINERARY_PANEL_WIDTH, ITINERARY_PANEL_MIN_HEIGHT);
  tk::pack(p.area);
  quiet_scrollbar(p.area, BG_COLOR);
  p.box = tk::scroll_content(p.area);
  tk::set_fill(p.box, BG_COLOR);
  watch_presses(root);
}

void fit_the_itinerary_panel() {
  const ItineraryPanel& p = summary().p;
  int rows = 0;
  for (tk::ElementId row : tk::children(p.box)) rows += tk::requested_size(row).second;
  const int height = std::clamp(rows + FIT_EXTRA, ITINERARY_PANEL_MIN_HEIGHT,
                                std::max(ITINERARY_PANEL_MIN_HEIGHT, itinerary_panel_height()));
  tk::set_size(p.area, ITINERARY_PANEL_WIDTH, height);
}

}  // namespace

int itinerary_panel_height() { return tk::screen_size().second * 45 / 100; }

std::string itinerary_gap_text(int, int end) {
  return end >= DAY_MINUTES ? "free for " + GAP_TO_MIDNIGHT : "free until " + clock_text(end);
}

RowLook itinerary_row_state(const Block& block, int64_t now) {
  if (block.lock) return {"  \u00b7  locked", TEXT_COLOR, false};
  const std::string state = state_of(block, now);
  if (itinerary().itinerary_summary_pending_off.count(fire_key(block, now)))
    return {"  \u00b7  switched off", MUTED_TEXT_COLOR, state != "past"};
  if (state == "running") return {"  \u00b7  now", TEXT_COLOR, true};
  if (state == "past") return {"  \u00b7  earlier", MUTED_TEXT_COLOR, false};
  return {"", TEXT_COLOR, true};
}

long long time_from_field(const std::string& text, long long fallback) {
  std::optional<long long> m = minutes_of(utf8::trim(text));
  return m ? std::clamp<long long>(*m, 0, DAY_MINUTES - 1) : fallback;
}

std::optional<Block> locked_block_at(long long minute, int64_t now, const std::optional<FireKey>& except) {
  for (const Block& b : itinerary_blocks_today(now)) {
    const long long from = minutes_of(b.start).value_or(0);
    if (b.lock && from <= minute && minute < from + b.minutes && fire_key(b, now) != except) return b;
  }
  return std::nullopt;
}

long long minutes_from_field(const std::string& text, long long fallback) {
  std::optional<long long> m = parse_plain_duration(text);
  return std::max<long long>(1, m && *m != 0 ? *m : fallback);
}

bool show_itinerary_summary(const std::string& origin, int64_t now, bool fresh) {
  const QuestionScreen& q = question_screen();
  if (!q.window) return false;
  std::vector<Block> blocks = itinerary_blocks_today(now);
  std::vector<Span> spans = gaps(blocks, now);
  if (blocks.empty() && spans.empty()) return false;
  Summary& s = summary();
  if (fresh) {
    s.planning.reset();
    s.editing.reset();
    s.moment = now;
    itinerary().itinerary_summary_pending_off = skipped_keys(itinerary_day_state(now));
  }
  s.origin = origin;
  itinerary().itinerary_briefing_shown_on = iso_date(now);
  dialogue().entry_stage = "itinerary_brief";
  set_question("Here's your day:");
  // Choice mode takes any panel away; the panel is drawn anew after it.
  show_single_choice("Carry on");
  dialogue().entry_stage = "itinerary_brief";
  place_the_panel();

  struct Item {
    long long minute;
    bool span;
    size_t index;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < blocks.size(); ++i) items.push_back({minutes_of(blocks[i].start).value_or(0), false, i});
  for (size_t i = 0; i < spans.size(); ++i) items.push_back({spans[i].from, true, i});
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return std::tie(a.minute, a.span) < std::tie(b.minute, b.span); });
  tk::ElementId box = s.p.box;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) itinerary_link_row(box);
    const Item& it = items[i];
    if (it.span) {
      if (s.planning == spans[it.index])
        itinerary_add_row(box, spans[it.index], now);
      else
        itinerary_gap_row(box, spans[it.index]);
    } else {
      const Block& b = blocks[it.index];
      if (s.editing == fire_key(b, now))
        itinerary_edit_row(box, b, now);
      else
        itinerary_block_row(box, b, now);
    }
  }
  fit_the_itinerary_panel();
  raise_question_window();
  const std::optional<size_t> focus_at = std::exchange(s.focus_at, std::nullopt);
  if (s.p.intention_field) {
    tk::focus_element(s.p.intention_field);
  } else if (focus_at) {
    // The first row at or after the place that takes the keyboard.
    const std::vector<tk::ElementId> rows = tk::children(box);
    for (size_t i = std::min(*focus_at, rows.size()); i < rows.size(); ++i)
      if (tk::is_focusable(rows[i])) {
        tk::focus_element(rows[i]);
        break;
      }
  }
  return true;
}

void hide_itinerary_panel() {
  ItineraryPanel& p = summary().p;
  if (tk::exists(p.frame)) {
    tk::destroy_element(p.frame);
    const QuestionScreen& q = question_screen();
    if (tk::exists(q.button_row)) tk::pack(q.button_row, {.pady = {20, 20}});
  }
  p = ItineraryPanel{};
}

void forget_itinerary_forms() {
  summary().planning.reset();
  summary().editing.reset();
}

std::optional<int64_t> itinerary_summary_moment() {
  return summary().moment ? std::optional<int64_t>(summary().moment) : std::nullopt;
}

const ItineraryPanel& itinerary_panel() { return summary().p; }
void reset_itinerary_panel() { summary() = Summary{}; }

}  // namespace hushden
