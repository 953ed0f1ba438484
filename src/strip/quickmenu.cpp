/*
 * Builds and runs the quick menu that opens above a strip chip. A single MenuState tracks the open
 * menu, a hidden window reused between openings, the header label, two timers and the anchor chip.
 * open_quick_menu closes any open menu, empties the kept window, adds a header showing the
 * session's remaining time refreshed each second, then adds collect_rows' rows in four groups with
 * separators. It places the menu above the anchor and slides it up. Rows act through
 * QuickMenuLinks hooks that other code fills in and may leave empty; closing cancels both timers
 * and hides the window.
 */
#include "strip/quickmenu.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "base/log.h"
#include "settings/working.h"
#include "session/focus.h"
#include "session/lifecycle.h"
#include "session/prompts.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/timetext.h"
#include "settings/wording.h"
#include "controls/look.h"
#include "strip/menu_row.h"
#include "strip/status.h"
#include "toolkit/keyboard.h"
#include "toolkit/native.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int HEADER_REFRESH_MS = 1000;
// Joins "for" to the time, so a wrapping header never leaves "for" alone at the end of a line.
constexpr const char* NO_BREAK_SPACE = "\xC2\xA0";

struct MenuState {
  tk::WindowId menu = 0;  // the open menu's window
  // The menu's window, kept hidden between openings: making a window costs more than
  // all that is drawn in it.
  tk::WindowId kept = 0;
  tk::ElementId header = 0;
  // Both timer ids are 0 when nothing is pending; code that fires or cancels a timer sets its id
  // back to 0.
  tk::TimerId pending_header = 0;
  tk::TimerId pending_slide = 0;
  tk::ElementId anchor = 0;  // the chip it opened from
};
MenuState& menu_state() {
  static MenuState s;
  return s;
}

// The group picks the menu section. A row that is not enabled is shown as a label, with its reason
// in brackets when the reason is not empty.
struct Row {
  const char* group;
  std::string text;
  std::function<void()> action;
  bool enabled = true;
  std::string reason = "";
};

// On unless switched off. A missing "quick_menu", one that is not an object, a missing key and a
// non-boolean value all count as on; only an explicit false turns a row off.
bool menu_switch(const char* name) {
  const Json& cfg = config();
  auto qm = cfg.find("quick_menu");
  if (qm == cfg.end() || !qm->is_object()) return true;
  auto it = qm->find(name);
  return it == qm->end() || !it->is_boolean() || it->get<bool>();
}

// The opposite default: only an explicit true is on.
bool setting_on(const char* name) {
  const Json& cfg = config();
  auto it = cfg.find(name);
  return it != cfg.end() && it->is_boolean() && it->get<bool>();
}

// An empty hook counts as false, and an empty set provider below as an empty set.
bool answers(const std::function<bool()>& f) { return f && f(); }

std::set<std::string> set_from(const std::function<std::set<std::string>()>& f) {
  return f ? f() : std::set<std::string>{};
}

// The session's featured apps minus those on its denylist.
std::set<std::string> featured_not_dismissed() {
  const SessionState& s = session();
  std::set<std::string> out;
  for (const auto& name : s.current_session_featured_apps)
    if (!s.current_session_denylist.count(name)) out.insert(name);
  return out;
}

// A hook's press, empty while its unit is not there.
std::function<void()> hook(const std::function<void()>& f) {
  // The function is captured by value; pressing the row while it is empty does nothing.
  return [f] {
    if (f) f();
  };
}

void ask_to_lock_the_door() {
  // A linked prompt takes over completely. Otherwise a yes/no prompt sets
  // session_flexible_disabled only on yes.
  if (const auto& own = quick_menu_links().prompt_disable_flexibility) {
    own();
    return;
  }
  prompt_yes_no(
      "This locks you into your current room. Are you sure?", [] { session().session_flexible_disabled = true; },
      nullptr, "no");
}

// Rows are pushed in any order; open_quick_menu sorts them into groups. When the door is locked,
// End Session, Start something new and Admit app are left out, while the quick check row can still
// appear.
std::vector<Row> collect_rows() {
  const SessionState& s = session();
  const QuickMenuLinks& links = quick_menu_links();
  const bool locked = s.session_flexible_disabled;
  std::vector<Row> rows;
  if (answers(links.collection_has_items)) rows.push_back({"view", "This room's collection", hook(links.show_collection)});
  if (answers(links.itinerary_blocks_ahead))
    rows.push_back({"view", "View your itinerary", hook(links.show_itinerary)});
  bool switched_row_shown = false;
  if (menu_switch("end_session_enabled") && !locked) {
    rows.push_back({"out", "End Session", [] { end_session("manual_release"); }});
    switched_row_shown = true;
  }
  if (menu_switch("finished_new_task_enabled") && !locked) {
    rows.push_back({"out", "Start something new", [] { end_session("manual_finished"); }});
    switched_row_shown = true;
  }
  rows.push_back({"always", "Extend timer", [] { prompt_extend_timer(); }});
  if (!set_from(links.essentials_to_open).empty())
    rows.push_back({"always", "Essentials", hook(links.prompt_open_essential)});
  // Uses the linked list of taskbar apps when it exists, else the featured apps that were not
  // dismissed. Dismiss app is disabled, showing "nothing running", when the list is empty.
  std::set<std::string> on_strip = links.apps_on_the_taskbar ? links.apps_on_the_taskbar() : featured_not_dismissed();
  rows.push_back({"always", "Dismiss app", hook(links.prompt_disallow_app), !on_strip.empty(), "nothing running"});
  if (menu_switch("allow_app_enabled") && !locked) {
    rows.push_back({"out", "Admit app", hook(links.prompt_allow_app), !set_from(links.allowable_apps).empty(),
                    "everything's allowed"});
    switched_row_shown = true;
  }
  if (std::optional<QuickCheckRow> check = quick_check_row()) {
    switched_row_shown = true;
    // A disabled quick check row gets no action and no reason.
    rows.push_back({"out", check->text, check->enabled ? std::function<void()>(choose_quick_check_row) : nullptr,
                    check->enabled});
  }
  if (locked) {
    rows.push_back({"lock", "The door to this room is locked", nullptr, false});
    if (setting_on("door_can_be_unlocked"))
      rows.push_back({"lock", "Unlock the door", hook(links.prompt_unlock_the_door)});
  } else if (switched_row_shown) {
    rows.push_back({"lock", "Lock the door", ask_to_lock_the_door});
  }
  rows.push_back({"always", "Options", hook(links.open_settings)});
  return rows;
}

// Reschedules itself every 1000 ms. It stops rescheduling once the header is gone or the session
// lacks an end time or intention. The id is cleared first, so close_quick_menu never cancels a
// timer that has already fired.
void refresh_header() {
  MenuState& m = menu_state();
  m.pending_header = 0;
  const SessionState& s = session();
  if (!tk::exists(m.header) || !s.session_ends_at || !s.current_session_intention) return;
  // The end time and now are in microseconds, so dividing by 1e6 gives seconds.
  double remaining = double(*s.session_ends_at - local_now_us()) / 1e6;
  int height_before = tk::window_requested_size(m.menu).second;
  tk::set_text(m.header, room_lead_in(*s.current_session_intention) + " for" + NO_BREAK_SPACE +
                             format_remaining_words(remaining));
  // A header that wraps onto another line grows the menu upwards, off the strip.
  int grown = tk::window_requested_size(m.menu).second - height_before;
  // During a slide the menu is not moved here, because the slide's next step sets its position
  // anyway.
  if (grown && !m.pending_slide) {
    tk::Rect g = tk::geometry(m.menu);
    tk::move(m.menu, g.x, g.y - grown);
  }
  m.pending_header = tk::after(HEADER_REFRESH_MS, refresh_header);
}

void add_separator(tk::ElementId parent) {
  tk::ElementId line = tk::add_frame(parent);
  tk::set_fill(line, SECONDARY_ACTIVE);
  // A width of -1 leaves the width to the packing; the line is one pixel high and fills the menu
  // across.
  tk::set_size(line, -1, 1);
  tk::pack(line, {.fill = tk::Fill::X, .padx = {14, 14}, .pady = {QUICK_MENU_GROUP_GAP, QUICK_MENU_GROUP_GAP}});
}

void cancel_slide() {
  MenuState& m = menu_state();
  if (m.pending_slide) tk::cancel(m.pending_slide);
  m.pending_slide = 0;
}

// Puts the menu at step i of 8 between from_y and to_y, then waits for the next step.
void slide_step(int x, int from_y, int to_y, int i, std::function<void()> then) {
  MenuState& m = menu_state();
  m.pending_slide = 0;
  if (!tk::window_exists(m.menu)) return;
  int y = int(std::lround(from_y + double(to_y - from_y) * i / QUICK_MENU_SLIDE_STEPS));
  tk::move(m.menu, x, y);
  if (i >= QUICK_MENU_SLIDE_STEPS) {
    if (then) then();
    return;
  }
  m.pending_slide = tk::after(QUICK_MENU_SLIDE_STEP_MS, [x, from_y, to_y, i, then = std::move(then)] {
    slide_step(x, from_y, to_y, i + 1, then);
  });
}

void animate_quick_menu_slide(int x, int from_y, int to_y, std::function<void()> then = nullptr) {
  // A running slide is cancelled first, so only one chain of steps owns pending_slide.
  cancel_slide();
  slide_step(x, from_y, to_y, 0, std::move(then));
}

}  // namespace

// Starts with every hook empty; each hook stays empty until other code sets it.
QuickMenuLinks& quick_menu_links() {
  static QuickMenuLinks links;
  return links;
}

tk::ElementId create_quick_menu_row(tk::ElementId parent, const std::string& text, std::function<void()> command,
                                    bool enabled, const std::string& disabled_reason) {
  // A disabled row is a muted label with no command, so a press does nothing.
  if (!enabled) {
    tk::ElementId label = tk::add_label(parent, disabled_reason.empty() ? text : text + "  (" + disabled_reason + ")");
    tk::set_font(label, FONT_SMALL);
    tk::set_text_colour(label, MUTED_TEXT_COLOR);
    tk::set_fill(label, SECONDARY_BG);
    tk::set_justify(label, tk::Justify::Left);
    tk::set_size(label, -1, QUICK_MENU_ROW_HEIGHT);
    tk::pack(label, {.anchor = tk::Anchor::W, .padx = {14, 6}, .pady = {QUICK_MENU_ROW_GAP, QUICK_MENU_ROW_GAP}});
    return label;
  }
  // The menu is hidden before the command runs, so any prompt or menu the command opens appears
  // with this one already closed.
  tk::ElementId button = tk::add_button(parent, text, [command = std::move(command)] {
    close_quick_menu();
    if (command) command();
  });
  style_menu_row_button(button, QUICK_MENU_WIDTH, QUICK_MENU_ROW_HEIGHT, TEXT_COLOR);
  tk::set_accessible_role(button, tk::AccessRole::MenuItem);
  tk::pack(button, {.padx = {6, 6}, .pady = {QUICK_MENU_ROW_GAP, QUICK_MENU_ROW_GAP}});
  return button;
}

// The hidden window the menu opens in, emptied.
tk::WindowId menu_window() {
  MenuState& m = menu_state();
  // A kept window is emptied and reused instead of being made again.
  if (tk::window_exists(m.kept)) {
    tk::destroy_children(tk::root(m.kept));
    return m.kept;
  }
  tk::WindowOptions o;
  o.title = "Hushden menu";
  o.background = SECONDARY_BG;
  o.topmost = true;
  o.fit_content = true;
  o.taskbar_button = false;
  m.kept = tk::create_window(o);
  tk::set_accessible_role(tk::root(m.kept), tk::AccessRole::Menu);
  round_prompt_corners(m.kept);
  tk::on_window_focus(m.kept, [menu = m.kept](bool focused) {
    // Closes only when the window losing focus is still the open menu; after close_quick_menu the
    // menu id is 0, so a late focus loss does nothing.
    if (!focused && menu_state().menu == menu) animate_quick_menu_close();
  });
  // Up and Down go from row to row; Escape closes the menu and gives the keyboard back
  // to the chip it opened from.
  tk::set_focus_group(tk::root(m.kept), tk::Arrows::UpDown);
  tk::on_key(m.kept, [](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Escape) return false;
    // The anchor is read before close_quick_menu, which clears it from MenuState.
    const tk::ElementId anchor = menu_state().anchor;
    close_quick_menu();
    if (tk::exists(anchor)) {
      give_window_the_foreground(tk::window_of(anchor));
      tk::focus_element(anchor);
    }
    return true;
  });
  return m.kept;
}

void open_quick_menu(tk::ElementId anchor) {
  close_quick_menu();
  MenuState& m = menu_state();
  m.menu = menu_window();
  m.anchor = anchor;
  tk::ElementId root = tk::root(m.menu);

  const SessionState& s = session();
  // The header exists only while the session has both an end time and an intention; refresh_header
  // fills it in straight away.
  if (s.session_ends_at && s.current_session_intention) {
    m.header = tk::add_label(root);
    tk::set_font(m.header, segoe(12, true));
    tk::set_text_colour(m.header, TEXT_COLOR);
    tk::set_justify(m.header, tk::Justify::Left);
    tk::set_size(m.header, QUICK_MENU_WIDTH, -1);
    tk::set_wrap_width(m.header, 210);
    tk::pack(m.header, {.anchor = tk::Anchor::W, .padx = {14, 6}, .pady = {8, 8}});
    refresh_header();
  }

  std::vector<Row> rows = collect_rows();
  bool first_group = true;
  for (const char* group : {"view", "out", "always", "lock"}) {
    std::vector<const Row*> members;
    for (const Row& r : rows)
      if (std::string_view(r.group) == group) members.push_back(&r);
    if (members.empty()) continue;
    if (!first_group) add_separator(root);
    first_group = false;
    for (const Row* r : members) create_quick_menu_row(root, r->text, r->action, r->enabled, r->reason);
  }

  // Lays out the window so the requested size below includes every row.
  tk::update_layout(m.menu);
  log_info("Quick menu shown: " + window_state(window_handle(m.menu)));

  auto [width, height] = tk::window_requested_size(m.menu);
  (void)width;
  // Without an anchor chip, the menu is placed from the bottom-left corner of the toolkit's
  // screen.
  auto [ax, ay] = tk::exists(anchor) ? tk::screen_position(anchor) : std::pair{0, tk::screen_size().second};
  // The menu's left edge is kept at least QUICK_MENU_SCREEN_MARGIN from the screen's left, and its
  // bottom sits that margin above the anchor. It starts QUICK_MENU_SLIDE_DISTANCE lower and slides
  // up to y.
  int x = std::max(QUICK_MENU_SCREEN_MARGIN, ax);
  int y = ay - height - QUICK_MENU_SCREEN_MARGIN;
  tk::move(m.menu, x, y + QUICK_MENU_SLIDE_DISTANCE);
  give_window_the_foreground(m.menu);
  // The keyboard starts on the first row that acts.
  for (tk::ElementId row : tk::children(root))
    if (tk::is_focusable(row)) {
      tk::focus_element(row);
      break;
    }
  animate_quick_menu_slide(x, y + QUICK_MENU_SLIDE_DISTANCE, y);
}

// An open menu is closed with the slide; a closed one is opened at the anchor.
void toggle_quick_menu(tk::ElementId anchor) {
  if (quick_menu_window())
    animate_quick_menu_close();
  else
    open_quick_menu(anchor);
}

void close_quick_menu() {
  MenuState& m = menu_state();
  if (m.pending_header) tk::cancel(m.pending_header);
  cancel_slide();
  tk::WindowId menu = m.menu;
  // Resets everything but the kept window, so the header, anchor and timer ids all read as empty
  // afterwards.
  m = MenuState{.kept = m.kept};
  // Hidden, not emptied: a row's press closes the menu from inside its own handler.
  if (menu && tk::window_exists(menu)) tk::withdraw(menu);
}

// Slides the menu down by QUICK_MENU_SLIDE_DISTANCE from where it stands, then closes it; does
// nothing when no menu is open.
void animate_quick_menu_close() {
  MenuState& m = menu_state();
  if (!tk::window_exists(m.menu)) return;
  tk::Rect g = tk::geometry(m.menu);
  animate_quick_menu_slide(g.x, g.y, g.y + QUICK_MENU_SLIDE_DISTANCE, close_quick_menu);
}

// 0 when no menu is open, or when its window no longer exists.
tk::WindowId quick_menu_window() { return tk::window_exists(menu_state().menu) ? menu_state().menu : 0; }

// Unlike close_quick_menu, this destroys the kept window and empties every hook.
void reset_quick_menu() {
  close_quick_menu();
  if (tk::window_exists(menu_state().kept)) tk::destroy(menu_state().kept);
  menu_state() = MenuState{};
  quick_menu_links() = QuickMenuLinks{};
}

}  // namespace hushden
