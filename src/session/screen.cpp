/*
 * Builds and drives the full-screen question window: a question label, a rounded entry field with
 * a start arrow, example balloons, a two-button answer row, a close chip and a list of earlier
 * intentions under the field. All of it is held in one function-local Screen, filled by
 * build_question_screen; most functions return early while its ids are still zero. Typing runs
 * on_field_change, which updates the arrow, balloons and list; Return or the arrow runs on_start,
 * which moves dialogue().entry_stage from "intention" to "duration" or hands over to
 * handle_duration. The answer buttons dispatch on that same stage, and show_text_mode and
 * show_choice_mode switch between the field and the button row.
 */
#include "session/screen.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "common/text.h"
#include "base/frame.h"
#include "settings/working.h"
#include "common/utf8.h"
#include "history/history.h"
#include "itinerary/summary.h"
#include "itinerary/today.h"
#include "install/login.h"
#include "session/autocomplete.h"
#include "session/lifecycle.h"
#include "session/parsing.h"
#include "session/prompts.h"
#include "session/state.h"
#include "session/tailored.h"
#include "settings/appconfig.h"
#include "settings/wording.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "strip/room.h"
#include "toolkit/canvas_parts.h"
#include "toolkit/keyboard.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// The field runs from x 24 to 24 + 338 = 362, and the 52 px arrow placed 6 px in from the 420 px
// edge starts at 420 − 6 − 52 = 362, so the two meet without overlapping.
constexpr int ENTRY_AREA_WIDTH = 420, ENTRY_AREA_HEIGHT = 48, ENTRY_RADIUS = 24;
constexpr int FIELD_X = 24, FIELD_WIDTH = 338;
constexpr int ARROW_WIDTH = 52, ARROW_HEIGHT = 36;
constexpr int CHOICE_WIDTH = 140, CHOICE_HEIGHT = 48, CHOICE_TEXT_PAD = 20;
// ROW_TEXT_LIMIT is the length at which a row's text is ellipsized; LIST_BOTTOM is the padding
// under the last row.
constexpr int ROW_HEIGHT = 36, LIST_BOTTOM = 8, ROW_TEXT_LIMIT = 40;
const tk::Font LIST_FONT{"Segoe UI", 15};
const std::string LIST_HIGHLIGHT = "#1E1E1E";
const std::string INTENTION_EXAMPLE = "E.g. 'chrome for 10m' or 'write for 1h'";
const std::string DURATION_EXAMPLE = "E.g. '25m' or '1h30m'";

// Zero ids mean not built yet; reset_question_screen replaces the whole value.
struct Screen {
  QuestionScreen elements;
  BinaryChoice choice;
  tk::ElementId entry_shape = 0;  // the entry area's rounded background
  tk::ElementId close_chip = 0;
  tk::ElementId intention_balloon = 0, duration_balloon = 0;
  // True until the user has seen the intro hint; starts from the saved intro_hint_seen flag.
  bool intro_hint_active = true;
  // The autocompletion list: its canvas, rows and highlighted row (-1: none), and
  // the intentions of the history, grouped once per question.
  tk::ElementId list = 0;
  std::vector<std::string> rows;
  int highlighted = -1;
  std::optional<std::vector<WordingGroup>> history;
};
Screen& screen() {
  static Screen s;
  return s;
}

// Each mode counts only when its element exists and is visible; hidden or unbuilt both answer
// false.
bool choice_mode() { return screen().elements.button_row && tk::is_visible(screen().elements.button_row); }
bool text_mode() { return screen().elements.entry_area && tk::is_visible(screen().elements.entry_area); }
std::string field_text() { return screen().elements.entry ? tk::text(screen().elements.entry) : std::string(); }
bool field_blank() { return utf8::trim(field_text()).empty(); }

// ---- the entry area ---------------------------------------------------------------------

void draw_entry_shape(bool square_bottom) {
  // With d = 48, w = 420 and h = 48, the two quarter pies round the top corners, the first
  // rectangle fills between them down to y 24, and the second fills the whole lower half square,
  // so the list can join the bottom edge.
  tk::ElementId c = screen().entry_shape;
  tk::canvas_clear(c);
  const tk::ItemStyle style{.fill = ENTRY_BG};
  if (square_bottom) {
    // Rounded at the top only, so that field and list form one shape.
    const float d = 2 * ENTRY_RADIUS, w = ENTRY_AREA_WIDTH, h = ENTRY_AREA_HEIGHT;
    tk::canvas_pie(c, 0, 0, d, d, 90, 90, style);
    tk::canvas_pie(c, w - d, 0, w, d, 0, 90, style);
    tk::canvas_rectangle(c, ENTRY_RADIUS, 0, w - ENTRY_RADIUS, ENTRY_RADIUS, style);
    tk::canvas_rectangle(c, 0, ENTRY_RADIUS, w, h, style);
    draw_rounded_edge(c, 0, 0, w, h, ENTRY_RADIUS, CONTROL_EDGE, EdgeEnd::Rounded, EdgeEnd::Open);
  } else {
    draw_rounded_rect(c, 0, 0, ENTRY_AREA_WIDTH, ENTRY_AREA_HEIGHT, ENTRY_RADIUS, style);
    draw_rounded_edge(c, 0, 0, ENTRY_AREA_WIDTH, ENTRY_AREA_HEIGHT, ENTRY_RADIUS, CONTROL_EDGE);
  }
}

// The arrow shows only while the field holds non-space text.
void update_arrow() { tk::set_visible(screen().elements.arrow, !field_blank()); }

// ---- the example balloons ----------------------------------------------------------------

void update_entry_hint_visibility() {
  Screen& s = screen();
  if (!s.intention_balloon) return;
  // A balloon shows only while the hint is still active, the field is blank and the field is on
  // screen; the stage picks which of the two.
  bool show = s.intro_hint_active && field_blank() && text_mode();
  const std::string& stage = dialogue().entry_stage;
  tk::set_visible(s.intention_balloon, show && stage == "intention");
  tk::set_visible(s.duration_balloon, show && stage == "duration");
}

// ---- the autocompletion list ---------------------------------------------------------------

void take_row(int row);

void draw_list() {
  Screen& s = screen();
  tk::ElementId c = s.list;
  tk::canvas_clear(c);
  // Three rows give 3 × 36 + 8 = 116 px, matching the canvas size set in show_list.
  const float height = float(s.rows.size() * ROW_HEIGHT + LIST_BOTTOM);
  draw_bottom_rounded_rect(c, 0, 0, ENTRY_AREA_WIDTH, height, ENTRY_RADIUS, {.fill = ENTRY_BG});
  draw_rounded_edge(c, 0, 0, ENTRY_AREA_WIDTH, height, ENTRY_RADIUS, CONTROL_EDGE, EdgeEnd::Open);
  const float text_x = float(FIELD_X + 2);
  std::vector<tk::AccessiblePart> parts;
  for (size_t i = 0; i < s.rows.size(); ++i) {
    const float top = float(i * ROW_HEIGHT);
    bool lit = int(i) == s.highlighted;
    if (lit) draw_list_highlight(c, ENTRY_AREA_WIDTH, height, ENTRY_RADIUS, top, top + ROW_HEIGHT, LIST_HIGHLIGHT);
    // Text sits 2 px right of the field's left edge and is centred on the row, 18 px below its
    // top.
    tk::canvas_text(c, text_x, top + ROW_HEIGHT / 2.0f, ellipsize(s.rows[i], ROW_TEXT_LIMIT), LIST_FONT,
                    lit ? TEXT_COLOR : SOFT_TEXT_COLOR, tk::Anchor::W);
    // A reader hears the whole intention, and takes the row it chose even when the
    // list has changed since.
    parts.push_back({.name = s.rows[i],
                     .box = {0, int(top), ENTRY_AREA_WIDTH, ROW_HEIGHT},
                     .selected = lit,
                     .focused = lit,
                     .action = [text = s.rows[i]] {
                       // The row is looked up by its text at the time of the action, not by the
                       // index captured when drawing.
                       const auto& rows = screen().rows;
                       auto at = std::find(rows.begin(), rows.end(), text);
                       if (at != rows.end()) take_row(int(at - rows.begin()));
                     }});
  }
  tk::set_accessible_parts(c, std::move(parts));
}

// Clearing rows and highlight together keeps list_shown false; the entry shape goes back to fully
// rounded.
void hide_list() {
  Screen& s = screen();
  s.rows.clear();
  s.highlighted = -1;
  if (s.list) tk::set_visible(s.list, false);
  if (s.entry_shape) draw_entry_shape(false);
}

bool list_shown() { return screen().list && tk::is_visible(screen().list) && !screen().rows.empty(); }

void highlight(int row) {
  Screen& s = screen();
  // Pointer motion repeats the same row often, so a redraw happens only on a change.
  if (row == s.highlighted) return;
  s.highlighted = row;
  draw_list();
}

void show_list(std::vector<std::string> rows) {
  Screen& s = screen();
  s.rows = std::move(rows);
  s.highlighted = -1;
  tk::WindowId w = s.elements.window;
  // The layout is settled first so element_rect gives the entry area's current position, and the
  // list lands flush below it.
  tk::update_layout(w);
  tk::Rect area = tk::element_rect(s.elements.entry_area);
  tk::set_size(s.list, ENTRY_AREA_WIDTH, int(s.rows.size()) * ROW_HEIGHT + LIST_BOTTOM);
  tk::place(s.list, {.x = area.x, .y = area.y + area.height});
  tk::set_visible(s.list, true);
  // The list is placed over the elements packed below the entry area, so it is lifted above them.
  tk::lift(s.list);
  draw_entry_shape(true);
  draw_list();
}

const std::vector<WordingGroup>& remembered_intentions() {
  Screen& s = screen();
  // The empty list is put in place before the read, so if the read does not finish the cache still
  // holds something and is not read again on every keystroke; it is read again only after a reset.
  if (!s.history) {
    s.history.emplace();
    attempt("Reading earlier intentions", [&s] { s.history = sessions_by_wording(); });
  }
  return *s.history;
}

void refresh_list() {
  if (dialogue().entry_stage != "intention" || !text_mode()) {
    hide_list();
    return;
  }
  std::string typed = utf8::trim(field_text());
  std::vector<std::string> matches;
  // Too short or already holding a duration: no match can come of it, so the history
  // is not read at all.
  if (utf8::length(typed) >= size_t(AUTOCOMPLETE_MIN_CHARS) && !parse_duration(typed).minutes)
    matches = autocomplete_matches(typed, remembered_intentions());
  if (matches.empty())
    hide_list();
  else
    show_list(std::move(matches));
}

void take_row(int row) {
  Screen& s = screen();
  if (row < 0 || row >= int(s.rows.size())) return;
  // The trailing space lets the user go straight on typing a duration after the chosen intention.
  std::string text = s.rows[row] + " ";
  tk::set_text(s.elements.entry, text);  // the change shows the list again,
  hide_list();                           // so it is hidden after
  tk::focus_element(s.elements.entry);
}

// With the list top at y 100, a pointer at y 180 is 80 px in, so row 80 / 36 = 2; points above the
// list or past the last row, including the bottom padding, give −1.
int row_at(int window_y) {
  int y = window_y - tk::element_rect(screen().list).y;
  int row = y < 0 ? -1 : y / ROW_HEIGHT;
  return row < int(screen().rows.size()) ? row : -1;
}

bool list_key(const tk::KeyEvent& k) {
  Screen& s = screen();
  if (!list_shown()) return false;
  const int n = int(s.rows.size());
  switch (k.key) {
    // Both directions wrap, and with nothing highlighted Down goes to the first row and Up to the
    // last; with 3 rows, Up from −1 highlights row 2.
    case tk::Key::Down: highlight(s.highlighted < 0 || s.highlighted >= n - 1 ? 0 : s.highlighted + 1); return true;
    case tk::Key::Up: highlight(s.highlighted <= 0 ? n - 1 : s.highlighted - 1); return true;
    case tk::Key::Escape: hide_list(); return true;
    case tk::Key::Return:
      // Unhandled, so on_screen_key treats Return as a normal start.
      if (s.highlighted < 0) return false;
      take_row(s.highlighted);
      return true;
    default: return false;
  }
}

// ---- keys --------------------------------------------------------------------------------

bool on_screen_key(const tk::KeyEvent& k) {
  // The list gets first claim on keys, so while it shows, Escape closes only the list and Up and
  // Down move its highlight.
  if (list_key(k)) return true;
  switch (k.key) {
    case tk::Key::Return:
      if (choice_mode())
        screen().choice.activate_selected();
      else
        on_start();
      return true;
    case tk::Key::Left:
      if (!choice_mode()) return false;
      screen().choice.select_left();
      return true;
    case tk::Key::Right:
      if (!choice_mode()) return false;
      screen().choice.select_right();
      return true;
    // Escape with no list shown withdraws the whole screen.
    case tk::Key::Escape: hide_idle_screen(); return true;
    default: return false;
  }
}

// The arrow and balloons depend only on the field text; the list also depends on the stage and
// reads the history.
void on_field_change() {
  update_arrow();
  update_entry_hint_visibility();
  refresh_list();
}

// ---- building ----------------------------------------------------------------------------

tk::ElementId choice_button(tk::ElementId row, std::function<void()> action) {
  tk::ElementId b = tk::add_button(row, "", std::move(action));
  tk::set_size(b, CHOICE_WIDTH, CHOICE_HEIGHT);
  tk::set_font(b, segoe(18));
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

void update_close_chip() {
  const Json& cfg = config();
  // The chip shows unless quick_menu.end_session_enabled is present as a boolean false; missing or
  // non-boolean values keep it shown.
  bool enabled = true;
  if (cfg.contains("quick_menu") && cfg["quick_menu"].is_object()) {
    const Json& qm = cfg["quick_menu"];
    if (qm.contains("end_session_enabled") && qm["end_session_enabled"].is_boolean())
      enabled = qm["end_session_enabled"].get<bool>();
  }
  if (screen().close_chip) tk::set_visible(screen().close_chip, enabled);
}

void build_entry_area(tk::ElementId root) {
  QuestionScreen& e = screen().elements;
  e.entry_area = tk::add_frame(root);
  tk::set_size(e.entry_area, ENTRY_AREA_WIDTH, ENTRY_AREA_HEIGHT);
  tk::pack(e.entry_area, {.pady = {10, 10}});
  screen().entry_shape = tk::add_canvas(e.entry_area, ENTRY_AREA_WIDTH, ENTRY_AREA_HEIGHT);
  tk::set_fill(screen().entry_shape, BG_COLOR);
  tk::place(screen().entry_shape, {});
  draw_entry_shape(false);

  e.entry = tk::add_entry(e.entry_area);
  tk::set_font(e.entry, segoe(18));
  tk::set_fill(e.entry, ENTRY_BG);
  tk::set_text_colour(e.entry, TEXT_COLOR);
  // Clear of the shape's edge, 2 px above and below.
  tk::place(e.entry, {.x = FIELD_X, .y = 2, .width = FIELD_WIDTH, .height = ENTRY_AREA_HEIGHT - 4});
  tk::on_change(e.entry, [](const std::string&) { on_field_change(); });

  e.arrow = tk::add_button(e.entry_area, icon(ICON_CHEVRON_RIGHT), on_start);
  tk::set_font(e.arrow, icon_font(20));
  tk::set_size(e.arrow, ARROW_WIDTH, ARROW_HEIGHT);
  tk::set_radius(e.arrow, pill_radius(ARROW_HEIGHT));
  tk::set_fill(e.arrow, ACCENT_COLOR);
  tk::set_hover_fill(e.arrow, ACCENT_ACTIVE);
  tk::set_text_colour(e.arrow, WHITE);
  tk::set_cursor(e.arrow, tk::Cursor::Hand);
  // Anchored at its right edge, 6 px in from the right and centred vertically.
  tk::place(e.arrow, {.x = -6, .relx = 1, .rely = 0.5, .anchor = tk::Anchor::E});
  tk::set_accessible_name(e.arrow, "Start");
  tk::set_visible(e.arrow, false);
  // Return in the field does what the arrow does: the keyboard stays in the field, and
  // a click on the arrow leaves it there too.
  tk::set_focusable(e.arrow, false);
}

void build_list(tk::ElementId root) {
  // Starts one row tall and hidden; show_list resizes it for the actual rows.
  tk::ElementId c = tk::add_canvas(root, ENTRY_AREA_WIDTH, ROW_HEIGHT + LIST_BOTTOM);
  tk::set_fill(c, BG_COLOR);
  tk::set_cursor(c, tk::Cursor::Hand);
  tk::on_motion(c, [](const tk::PointerEvent& ev) { highlight(row_at(ev.y)); });
  tk::on_leave(c, [] {
    // Leaving an already hidden list changes nothing.
    if (list_shown()) highlight(-1);
  });
  // A press outside any row gives −1, which take_row ignores.
  tk::on_press(c, [](const tk::PointerEvent& ev) { take_row(row_at(ev.y)); });
  tk::place(c, {});
  tk::set_visible(c, false);
  tk::set_accessible_role(c, tk::AccessRole::List);
  tk::set_accessible_name(c, "Earlier intentions");
  screen().list = c;
}

}  // namespace

// Builds a speech-bubble canvas sized to its text: wrapped to max_width minus the 44 px side
// padding when max_width is positive, otherwise kept on one line. One 200 px line of height 20
// gives a width of 244, a body of 12 + 20 + 12 = 44 and a height of 52 with the tail. tail_up puts
// the tail above the body and shifts the body down by the tail's 8 px; otherwise the tail hangs
// below.
tk::ElementId make_hint_balloon(tk::ElementId parent, const std::string& text, bool tail_up, int max_width) {
  const tk::Font font = FONT_BODY;
  constexpr int SIDE = 22, ABOVE = 12, BELOW = 12, TAIL_WIDTH = 16, TAIL_HEIGHT = 8;
  std::vector<std::string> lines =
      max_width > 0 ? tk::wrap_text(font, text, max_width - 2 * SIDE) : std::vector<std::string>{text};
  int text_width = 0;
  for (const auto& l : lines) text_width = std::max(text_width, tk::text_width(font, l));
  const int line = tk::line_height(font);
  const int body_height = ABOVE + int(lines.size()) * line + BELOW;
  const int width = text_width + 2 * SIDE, height = body_height + TAIL_HEIGHT;
  tk::ElementId c = tk::add_canvas(parent, width, height);
  tk::set_fill(c, BG_COLOR);
  const std::string fill = blend(ACCENT_COLOR, BG_COLOR, 0.8);
  const float top = tail_up ? TAIL_HEIGHT : 0, mid = width / 2.0f;
  draw_rounded_rect(c, 0, top, float(width), top + body_height, CORNER_RADIUS, {.fill = fill});
  if (tail_up)
    tk::canvas_polygon(c, {{mid - TAIL_WIDTH / 2.0f, top}, {mid, 0}, {mid + TAIL_WIDTH / 2.0f, top}}, {.fill = fill});
  else
    tk::canvas_polygon(c,
                       {{mid - TAIL_WIDTH / 2.0f, float(body_height)}, {mid, float(height)},
                        {mid + TAIL_WIDTH / 2.0f, float(body_height)}},
                       {.fill = fill});
  for (size_t i = 0; i < lines.size(); ++i)
    tk::canvas_text(c, mid, top + ABOVE + float(i * line), lines[i], font, WHITE, tk::Anchor::N);
  return c;
}

const QuestionScreen& question_screen() { return screen().elements; }
void reset_question_screen() { screen() = Screen{}; }

void build_question_screen(tk::WindowId window) {
  Screen& s = screen();
  QuestionScreen& e = s.elements;
  e.window = window;
  tk::ElementId root = tk::root(window);
  auto [screen_width, screen_height] = tk::screen_size();
  const Json& cfg = config();
  // The hint stays active unless intro_hint_seen is stored as a boolean true.
  s.intro_hint_active = !(cfg.contains("intro_hint_seen") && cfg["intro_hint_seen"].is_boolean() &&
                          cfg["intro_hint_seen"].get<bool>());

  e.question = tk::add_label(root, DEFAULT_QUESTION);
  tk::set_font(e.question, segoe(30));
  tk::set_text_colour(e.question, TEXT_COLOR);
  // The question wraps at 80 % of the screen width, so a 1920 px screen wraps it at 1536 px.
  tk::set_wrap_width(e.question, screen_width * 8 / 10);
  tk::set_justify(e.question, tk::Justify::Centre);
  tk::pack(e.question, {.pady = {200, 30}});

  build_entry_area(root);
  s.intention_balloon = make_hint_balloon(root, INTENTION_EXAMPLE);
  s.duration_balloon = make_hint_balloon(root, DURATION_EXAMPLE);
  tk::pack(s.intention_balloon);
  tk::pack(s.duration_balloon);

  e.button_row = tk::add_frame(root);
  tk::pack(e.button_row, {.pady = {20, 20}});
  e.yes = choice_button(e.button_row, on_yes);
  e.no = choice_button(e.button_row, on_no);
  tk::pack(e.yes, {.side = tk::Side::Left});
  tk::pack(e.no, {.side = tk::Side::Left, .padx = {10, 0}});
  // The buttons are wired for keyboard selection and the row is hidden, so the screen opens in
  // text mode.
  s.choice = make_binary_choice_navigable(e.yes, e.no);
  tk::set_visible(e.button_row, false);

  s.close_chip = create_status_chip(root, hide_idle_screen, BG_COLOR, false, CROSS_POINTED);
  set_status_chip(s.close_chip, "", icon(ICON_CLOSE));
  tk::set_accessible_name(s.close_chip, "Close");
  tk::place(s.close_chip, {.x = -20, .y = -20, .relx = 1, .rely = 1, .anchor = tk::Anchor::SE});
  update_close_chip();

  build_list(root);
  tk::on_key(window, on_screen_key);
  update_entry_hint_visibility();
  tk::focus_element(e.entry);
}

void set_question(const std::string& text) {
  if (screen().elements.question) tk::set_text(screen().elements.question, text);
}

std::string current_question() {
  return screen().elements.question ? tk::text(screen().elements.question) : std::string();
}

void clear_entry() {
  if (screen().elements.entry) tk::set_text(screen().elements.entry, "");
}

void show_text_mode() {
  const QuestionScreen& e = screen().elements;
  if (!e.window) return;
  tk::set_visible(e.button_row, false);
  hide_tailored_panel();
  hide_itinerary_panel();
  tk::set_visible(e.entry_area, true);
  update_arrow();
  tk::focus_element(e.entry);
  update_entry_hint_visibility();
}

void show_choice_mode(const std::string& yes_text, const std::string& no_text, const std::string& default_answer) {
  const QuestionScreen& e = screen().elements;
  if (!e.window) return;
  tk::set_visible(e.entry_area, false);
  hide_tailored_panel();
  hide_itinerary_panel();
  update_entry_hint_visibility();
  hide_list();
  // A longer answer ("Something new", "Just the essentials") widens its button rather
  // than running over its edges.
  for (auto [button, text] : {std::pair{e.yes, &yes_text}, std::pair{e.no, &no_text}}) {
    tk::set_text(button, *text);
    tk::set_size(button, std::max(CHOICE_WIDTH, tk::text_width(tk::font(button), *text) + 2 * CHOICE_TEXT_PAD),
                 CHOICE_HEIGHT);
  }
  // Shown again because show_single_choice hides it after this runs.
  tk::set_visible(e.no, true);
  // Only "no" selects the right button; any other value selects the left.
  if (default_answer == "no")
    screen().choice.select_right();
  else
    screen().choice.select_left();
  tk::set_visible(e.button_row, true);
}

void show_single_choice(const std::string& text) {
  const QuestionScreen& e = screen().elements;
  if (!e.window) return;
  // Reuses choice mode with an empty right label, then hides that button; the left stays selected,
  // so Return activates it.
  show_choice_mode(text, "", "yes");
  tk::set_visible(e.no, false);
}

void reset_entry_screen(const std::string& question) {
  // The dialogue returns to its default state and the cached history is dropped, so the next
  // typing reads intentions that sessions added since.
  dialogue() = DialogueState{};
  screen().history.reset();
  set_question(question);
  clear_entry();
  hide_list();
  show_text_mode();
  update_close_chip();
}

void forget_remembered_intentions() { screen().history.reset(); }

void retire_intro_hint() {
  Screen& s = screen();
  // Saves the configuration at most once, on the first call while the hint is active.
  if (!s.intro_hint_active) return;
  s.intro_hint_active = false;
  config()["intro_hint_seen"] = true;
  save_config(config());
  update_entry_hint_visibility();
}

void hide_autocomplete_list() { hide_list(); }

// In the intention stage a line that carries its own duration, such as "write for 1h", goes
// straight to handle_duration; otherwise the tidied intention is kept and the stage moves to
// "duration". In the duration stage an unreadable answer rewrites the question and clears the
// field while the stage stays. Other stages do nothing here.
void on_start() {
  const QuestionScreen& e = screen().elements;
  if (!e.entry) return;
  std::string text = utf8::trim(tk::text(e.entry));
  DialogueState& d = dialogue();
  if (d.entry_stage == "intention") {
    if (text.empty()) return;
    ParsedLine line = parse_duration(text);
    if (line.minutes) {
      handle_duration(line.intention, *line.minutes);
      return;
    }
    d.pending_intention = tidy_intention(text);
    d.entry_stage = "duration";
    set_question("For how much time?");
    clear_entry();
  } else if (d.entry_stage == "duration") {
    std::optional<long long> minutes = parse_plain_duration(text);
    if (!minutes) {
      set_question("Didn't understand that. Try something like 25m or 1h.");
      clear_entry();
      return;
    }
    // Passes the pending intention, or an empty one when none was kept, together with
    // pending_continued_from.
    handle_duration(d.pending_intention.value_or(""), *minutes, d.pending_continued_from);
  }
}

void on_yes() {
  // Each stage has its own handler; in a stage not listed, the button does nothing.
  const std::string& stage = dialogue().entry_stage;
  if (stage == "confirm") handle_confirm_answer(true);
  else if (stage == "tailored") handle_tailored_choice(true);
  else if (stage == "session_end_choice") handle_session_end_choice(true);
  else if (stage == "itinerary_brief") handle_itinerary_summary(true, local_now_us());
  else if (stage == "itinerary_announce") open_announced_block();
  else if (stage == "startup_question") handle_startup_answer(true);
  else if (stage == "desktop_question") handle_desktop_answer(true);
}

void on_no() {
  const std::string& stage = dialogue().entry_stage;
  if (stage == "confirm") handle_confirm_answer(false);
  else if (stage == "tailored") handle_tailored_choice(false);
  else if (stage == "session_end_choice") handle_session_end_choice(false);
  else if (stage == "itinerary_brief") handle_itinerary_summary(false, local_now_us());
  else if (stage == "startup_question") handle_startup_answer(false);
  else if (stage == "desktop_question") handle_desktop_answer(false);
}

void hide_idle_screen() {
  if (screen().elements.window) tk::withdraw(screen().elements.window);
  // The room is reopened only when it is closed and no session is running; the tray is updated
  // afterwards.
  if (session().room_is_closed && !session().active()) open_the_room_up();
  update_tray_icon_state();
  show_tray_hint_once();
}

}  // namespace hushden
