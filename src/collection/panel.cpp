// The collection's panel: one row per app and one per item under it, ticks at a
// session's start, a plain list from the quick menu.
#include "collection/panel.h"

#include <algorithm>

#include "settings/working.h"
#include "catalogue/apps.h"
#include "collection/panel_state.h"
#include "collection/retrieval.h"
#include "common/utf8.h"
#include "controls/lists.h"
#include "icons/icons.h"
#include "catalogue/appsets.h"
#include "session/changes.h"
#include "session/prompts.h"
#include "session/state.h"
#include "common/text.h"
#include "strip/appbuttons.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "toolkit/keyboard.h"

namespace hushden {

namespace {

// The icon and the gap between it and the text on an app row's button.
constexpr int ROW_ICON_WIDTH = 16;
constexpr int ROW_TEXT_INSET = 8;
constexpr int ROW_FIT_SLACK = 8;
// The toolkit's space between a button's image and its text.
constexpr int ROW_IMAGE_GAP = 6;
constexpr int CHEVRON_SIZE = 20;
constexpr int CHEVRON_GAP = 6;
constexpr int CROSS_SIZE = 26;

CollectionState& st() { return collection_state(); }

bool panel_open() { return st().panel && tk::window_exists(st().panel); }

bool ticked(const CollectionState::Row& r) {
  return r.item ? st().retrieval_chosen.count(*r.item) > 0 : st().retrieval_apps_chosen.count(r.process) > 0;
}

// A browser's chevron stands 6 px right of its app row's text.
void place_chevron(const CollectionState::Row& r, bool with_icon) {
  auto it = st().chevrons.find(r.process);
  if (it == st().chevrons.end() || !tk::exists(it->second)) return;
  const int tick = r.tick ? RETRIEVAL_TICK_WIDTH : 0;
  const int text_left = tick + ROW_TEXT_INSET + (with_icon ? ROW_ICON_WIDTH + ROW_IMAGE_GAP : 0);
  const int x = text_left + tk::text_width(tk::font(r.button), tk::text(r.button)) + CHEVRON_GAP;
  tk::place(it->second, {.x = x, .rely = 0.5, .anchor = tk::Anchor::W});
  tk::lift(it->second);  // over the row's button, which it sits on
}

void paint_rows() {
  for (const CollectionState::Row& r : st().rows) {
    if (!tk::exists(r.button)) continue;
    const bool on = ticked(r);
    tk::set_text_colour(r.button, on ? TEXT_COLOR : SOFT_TEXT_COLOR);
    if (!r.item) {
      // An icon not extracted yet comes from a worker: the panel shows at once without
      // it. An answer for a tick since changed is left to the request made then.
      request_icon(r.process, LIST_ICON_SIZE, !on, [r, on](tk::ImageRef picture) {
        if (!tk::exists(r.button) || ticked(r) != on) return;
        tk::set_image(r.button, picture);
        place_chevron(r, picture != nullptr);
      });
    }
    if (r.tick && tk::exists(r.tick)) {
      tk::set_text(r.tick, on ? icon(ICON_ACCEPT) : "");
      tk::set_checked(r.tick, on);
    }
  }
}

std::vector<std::string> items_of(const std::string& process) {
  std::vector<std::string> names;
  for (const CollectionItem& i : st().retrieval_collection)
    if (i.process == process) names.push_back(i.name);
  return names;
}

void recentre() {
  if (!panel_open()) return;
  centre_on_screen(st().panel);
}

// Destroys the rows the test picks and forgets them; no row left hides the panel.
void take_rows_out(const std::function<bool(const CollectionState::Row&)>& which) {
  auto& rows = st().rows;
  for (const CollectionState::Row& r : rows)
    if (which(r) && tk::exists(r.frame)) tk::destroy_element(r.frame);
  std::erase_if(rows, which);
  auto& groups = st().groups;
  for (auto it = groups.begin(); it != groups.end();) {
    const bool empty = std::none_of(rows.begin(), rows.end(),
                                    [&](const CollectionState::Row& r) { return r.process == it->first; });
    if (!empty) {
      ++it;
      continue;
    }
    if (tk::exists(it->second)) tk::destroy_element(it->second);
    it = groups.erase(it);
  }
  if (rows.empty())
    hide_retrieval_panel();
  else
    recentre();
}

void dismiss_item(const std::string& name) {
  hide_from_collection(name);
  take_rows_out([&](const CollectionState::Row& r) { return r.item == name; });
}

void dismiss_app(const std::string& process) {
  CollectionState& c = st();
  take_rows_out([&](const CollectionState::Row& r) { return r.process == process; });
  c.apps_dismissed.insert(process);
  c.retrieval_apps_chosen.erase(process);
  for (const std::string& name : items_of(process)) c.retrieval_chosen.erase(name);
  // Unless a question comes first, the panel keeps itself while the strip changes.
  const bool asks_first = ESCAPE_HATCH_APPS().count(process) && !app().BASE_ALLOWLIST.count(process);
  if (!asks_first && panel_open()) {
    c.holding = true;
    tk::WindowId w = c.panel;
    tk::after(RETRIEVAL_HOLD_REFOCUS_MS, [w] {
      if (st().panel != w || !tk::window_exists(w)) return;
      give_window_the_foreground(w);
      tk::focus(w);
      tk::after(RETRIEVAL_HOLD_RELEASE_MS, [w] {
        if (st().panel == w) st().holding = false;
      });
    });
  }
  dismiss_for_good(process);
}

void style_row_button(tk::ElementId button, bool app_row) {
  tk::set_font(button, segoe(app_row ? 14 : 12));
  tk::set_size(button, RETRIEVAL_ROW_WIDTH, RETRIEVAL_ROW_HEIGHT);
  tk::set_radius(button, 8);
  tk::set_fill(button, SECONDARY_BG);
  tk::set_hover_fill(button, SECONDARY_ACTIVE);
  tk::set_text_colour(button, TEXT_COLOR);
  tk::set_justify(button, tk::Justify::Left);
  tk::set_inner_padding(button, ROW_TEXT_INSET, 0);
  tk::set_cursor(button, tk::Cursor::Hand);
}

tk::ElementId add_cross(tk::ElementId frame, const std::string& tip, const std::string& what,
                        std::function<void()> action) {
  tk::ElementId cross = tk::add_button(frame, icon(ICON_CLOSE), std::move(action));
  tk::set_accessible_name(cross, tip + ": " + what);
  tk::set_font(cross, icon_font(11));
  tk::set_size(cross, CROSS_SIZE, CROSS_SIZE);
  tk::set_radius(cross, 8);
  tk::set_fill(cross, "");
  tk::set_text_colour(cross, SECONDARY_BG);
  tk::set_cursor(cross, tk::Cursor::Hand);
  tk::pack(cross, {.side = tk::Side::Right, .padx = {2, 2}});
  attach_hover_popup(cross, tip, true);
  bind_row_hover(frame, {{cross, fixed_colour(CROSS_POINTED)}}, fixed_colour(SECONDARY_BG), fixed_colour(SECONDARY_BG),
                 fixed_colour(SECONDARY_BG));
  // With the keyboard on it the cross shows as under the pointer.
  tk::on_focus_change(cross, [cross, frame](bool focused) {
    tk::set_text_colour(cross, focused ? CROSS_POINTED : tk::pointer_inside(frame) ? REMOVE_HOVER : SECONDARY_BG);
  });
  return cross;
}

void toggle_row(const CollectionState::Row& r) {
  CollectionState& c = st();
  if (r.item) {
    if (c.retrieval_chosen.erase(*r.item) == 0) {
      c.retrieval_chosen.insert(*r.item);
      c.retrieval_apps_chosen.insert(r.process);
    }
  } else if (c.retrieval_apps_chosen.erase(r.process)) {
    for (const std::string& name : items_of(r.process)) c.retrieval_chosen.erase(name);
  } else {
    c.retrieval_apps_chosen.insert(r.process);
    for (const std::string& name : items_of(r.process)) c.retrieval_chosen.insert(name);
  }
  paint_rows();
}

void toggle_by(const std::function<bool(const CollectionState::Row&)>& which) {
  for (const CollectionState::Row& r : st().rows)
    if (which(r)) {
      toggle_row(CollectionState::Row(r));
      return;
    }
}

// One row: a tick at a session's start, the button, and the controls at its end.
CollectionState::Row add_row(tk::ElementId parent, const std::string& text, const std::string& process,
                             std::optional<std::string> item, int gap_above) {
  CollectionState& c = st();
  const bool app_row = !item;
  const int indent = app_row ? 0 : RETRIEVAL_FILE_INDENT;
  CollectionState::Row r;
  r.process = process;
  r.item = item;
  r.frame = tk::add_frame(parent);
  tk::set_fill(r.frame, SECONDARY_BG);
  tk::pack(r.frame, {.anchor = tk::Anchor::W, .padx = {6, 6}, .pady = {gap_above, 0}});

  std::function<void()> action;
  if (!c.from_menu) {
    action = [process, item] {
      toggle_by([&](const CollectionState::Row& x) { return x.process == process && x.item == item; });
    };
    r.tick = tk::add_button(r.frame, "", action);
    tk::set_font(r.tick, icon_font(app_row ? 14 : 11));
    tk::set_size(r.tick, RETRIEVAL_TICK_WIDTH, RETRIEVAL_ROW_HEIGHT);
    tk::set_fill(r.tick, "");
    tk::set_text_colour(r.tick, SOFT_TEXT_COLOR);
    tk::set_hover_text_colour(r.tick, ACCENT_COLOR);
    tk::set_cursor(r.tick, tk::Cursor::Hand);
    tk::set_focusable(r.tick, false);  // the row's button does the same from the keyboard
    tk::pack(r.tick, {.side = tk::Side::Left, .padx = {indent, 0}});
    tk::set_accessible_role(r.tick, tk::AccessRole::CheckBox);
    tk::set_accessible_name(r.tick, text);
  } else if (item) {
    action = [name = *item] { open_one_document(name); };
  } else if (apps_on_the_taskbar().count(process)) {
    action = [process] { open_one_app(process); };
  }
  const std::string shown = ellipsize(text, RETRIEVAL_NAME_LIMIT);
  r.button = tk::add_button(r.frame, shown, action);
  style_row_button(r.button, app_row);
  if (!action) tk::set_cursor(r.button, tk::Cursor::Arrow), tk::set_focusable(r.button, false);
  if (shown != text) attach_hover_popup(r.button, text, true);
  if (item) {
    add_cross(r.frame, PERMANENT_DISMISS_TIP, text, [name = *item] { dismiss_item(name); });
  } else if (session().current_session_room_definition.count(process)) {
    if (auto control = permanent_control("dismiss"))
      add_cross(r.frame, control->tip, text, [process] { dismiss_app(process); });
  }
  tk::pack(r.button, {.side = tk::Side::Left, .padx = {c.from_menu ? indent : 0, 0}});
  return r;
}

void show_pages(const std::string& browser, bool shown) {
  for (const CollectionState::Row& r : st().rows)
    if (r.item && r.process == browser && tk::exists(r.frame)) tk::set_visible(r.frame, shown);
}

void paint_chevron(const std::string& browser) {
  auto it = st().chevrons.find(browser);
  if (it == st().chevrons.end() || !tk::exists(it->second)) return;
  tk::set_text(it->second, icon(st().folded[browser] ? ICON_CHEVRON_UP : ICON_CHEVRON_DOWN));
  tk::set_accessible_expanded(it->second, !st().folded[browser]);
}

void add_fold_chevron(const CollectionState::Row& app_row, const std::string& browser) {
  tk::ElementId chevron = tk::add_button(app_row.frame, "", [browser] {
    bool& folded = st().folded[browser];
    folded = !folded;
    show_pages(browser, !folded);
    paint_chevron(browser);
    recentre();
  });
  tk::set_font(chevron, icon_font(11));
  tk::set_fill(chevron, "");
  tk::set_text_colour(chevron, SOFT_TEXT_COLOR);
  tk::set_hover_text_colour(chevron, ACCENT_COLOR);
  tk::set_radius(chevron, 6);
  tk::set_cursor(chevron, tk::Cursor::Hand);
  tk::set_size(chevron, CHEVRON_SIZE, CHEVRON_SIZE);
  tk::set_accessible_name(chevron, "Pages in " + tk::text(app_row.button));
  st().chevrons[browser] = chevron;
  paint_chevron(browser);
  const tk::ElementId button = app_row.button;
  tk::on_enter(button, [chevron] {
    if (tk::exists(chevron)) tk::set_fill(chevron, SECONDARY_ACTIVE);
  });
  tk::on_leave(button, [button, chevron] {
    tk::after(RETRIEVAL_CHEVRON_RESET_MS, [button, chevron] {
      if (tk::exists(chevron) && !tk::pointer_inside(button) && !tk::pointer_inside(chevron)) tk::set_fill(chevron, "");
    });
  });
}

// Every row button as wide as the widest text needs, within the limits.
void fit_width() {
  int widest = 0;
  for (const CollectionState::Row& r : st().rows) {
    const std::string text = tk::text(r.button);
    const int w = tk::text_width(tk::font(r.button), text);
    if (w <= 0 && !text.empty()) return;  // cannot measure: they stay as wide as they are
    widest = std::max(widest, w);
  }
  const int width =
      std::clamp(widest + ROW_ICON_WIDTH + 2 * ROW_TEXT_INSET + ROW_FIT_SLACK, RETRIEVAL_ROW_MIN_WIDTH, RETRIEVAL_ROW_WIDTH);
  for (const CollectionState::Row& r : st().rows) tk::set_size(r.button, width, RETRIEVAL_ROW_HEIGHT);
}

bool dismissed_name(const std::string& name) {
  const std::string low = utf8::lower(name);
  for (const std::string& d : dismissed_from_collection())
    if (utf8::lower(d) == low) return true;
  return false;
}

// An app's group: its app row, with a browser's fold chevron, then its items.
void add_group(const std::string& process, const std::vector<std::string>& items) {
  CollectionState& c = st();
  tk::ElementId group = tk::add_frame(c.body);
  tk::set_fill(group, SECONDARY_BG);
  tk::pack(group, {.anchor = tk::Anchor::W, .pady = {c.groups.empty() ? 0 : RETRIEVAL_GROUP_GAP, 0}});
  c.groups[process] = group;
  CollectionState::Row app_row = add_row(group, app_display_name(process), process, std::nullopt, 0);
  c.rows.push_back(app_row);
  const bool browser = is_browser(process) && !items.empty();
  if (browser) {
    if (!c.folded.count(process)) c.folded[process] = config().value("fold_webpages", false) == true;
    add_fold_chevron(app_row, process);
  }
  for (const std::string& item : items) {
    CollectionState::Row r = add_row(group, item, process, item, RETRIEVAL_TIGHT_GAP);
    if (browser && c.folded[process]) tk::set_visible(r.frame, false);
    c.rows.push_back(r);
  }
}

// A panel that grew keeps its place, so that the rows under the pointer stay put;
// only when it would run off the screen's foot does it move up.
void keep_on_screen() {
  if (!panel_open()) return;
  tk::WindowId w = st().panel;
  tk::update_layout(w);
  const tk::Rect g = tk::geometry(w);
  const int screen_height = tk::screen_size().second;
  if (g.y + g.height > screen_height) tk::move(w, g.x, std::max(0, screen_height - g.height));
}

}  // namespace

void show_retrieval_panel(bool from_menu) {
  CollectionState& c = st();
  const std::set<std::string> offered_set = apps_the_room_offers();
  if (c.retrieval_collection.empty() && offered_set.empty()) return;
  if (panel_open()) {
    tk::raise(c.panel);
    give_window_the_foreground(c.panel);
    tk::focus(c.panel);
    return;
  }
  std::vector<std::string> offered(offered_set.begin(), offered_set.end());
  std::stable_sort(offered.begin(), offered.end(), [](const std::string& a, const std::string& b) {
    return utf8::lower(app_display_name(a)) < utf8::lower(app_display_name(b));
  });

  c.from_menu = from_menu;
  // The first panel of a session ticks everything; later ones (from the quick menu)
  // keep what was unticked or dismissed since, so that opening from them puts
  // nothing back on the strip that the person took off it.
  if (!c.ticks_set) {
    c.retrieval_chosen.clear();
    c.retrieval_apps_chosen.clear();
    for (const CollectionItem& i : c.retrieval_collection) {
      c.retrieval_chosen.insert(i.name);
      c.retrieval_apps_chosen.insert(i.process);
    }
    c.ticks_set = true;
  }
  const std::set<std::string> on_strip = apps_on_the_taskbar();
  for (const std::string& name : offered)
    if (on_strip.count(name)) c.retrieval_apps_chosen.insert(name);
  c.retrieval_apps_offered = offered_set;

  tk::WindowId w = prompt_window(RETRIEVAL_PANEL_TITLE);
  c.panel = w;
  c.rows.clear();
  c.groups.clear();
  c.chevrons.clear();
  c.holding = false;
  tk::ElementId root = tk::root(w);
  tk::ElementId heading = tk::add_label(root, RETRIEVAL_PANEL_TITLE);
  tk::set_font(heading, segoe(13, true));
  tk::set_text_colour(heading, TEXT_COLOR);
  tk::set_justify(heading, tk::Justify::Left);
  tk::pack(heading, {.anchor = tk::Anchor::W, .padx = {12, 12}, .pady = {10, 6}});
  c.body = tk::add_frame(root);
  tk::set_fill(c.body, SECONDARY_BG);
  tk::pack(c.body, {.fill = tk::Fill::X});
  tk::set_focus_group(c.body, tk::Arrows::UpDown);

  // One group per app: those of the items in the order first met, then the offered
  // apps that have no items. Apps dismissed from the panel stay out this session.
  std::vector<std::string> groups;
  for (const CollectionItem& i : c.retrieval_collection)
    if (!dismissed_name(i.process) && std::find(groups.begin(), groups.end(), i.process) == groups.end())
      groups.push_back(i.process);
  for (const std::string& name : offered)
    if (std::find(groups.begin(), groups.end(), name) == groups.end()) groups.push_back(name);
  std::erase_if(groups, [&](const std::string& process) { return c.apps_dismissed.count(process) > 0; });

  c.folded.clear();
  for (const std::string& process : groups) add_group(process, items_of(process));
  paint_rows();
  fit_width();
  if (!from_menu) {
    tk::ElementId enter = tk::add_button(root, RETRIEVAL_ENTER, [] { open_chosen_documents(); });
    tk::set_font(enter, segoe(14));
    tk::set_size(enter, 90, 28);
    tk::set_radius(enter, 12);
    tk::set_fill(enter, SECONDARY_BG);
    tk::set_hover_fill(enter, SECONDARY_ACTIVE);
    give_control_edge(enter);
    tk::set_text_colour(enter, TEXT_COLOR);
    tk::set_cursor(enter, tk::Cursor::Hand);
    tk::pack(enter, {.pady = {8, 10}});
  }
  tk::on_key(w, [from_menu](const tk::KeyEvent& k) {
    if (k.key == tk::Key::Escape) {
      hide_retrieval_panel();
      return true;
    }
    // The key the open button is named after does what the button does.
    if (k.key == tk::Key::Return && !from_menu) {
      open_chosen_documents();
      return true;
    }
    return false;
  });
  tk::on_window_focus(w, [w](bool focused) {
    if (focused) return;
    tk::after(0, [w] {
      if (st().panel == w && !st().holding && !tk::has_focus(w)) hide_retrieval_panel();
    });
  });
  centre_on_screen(w);
  round_prompt_corners(w);
  tk::show(w);
  give_window_the_foreground(w);
  tk::focus(w);
  // The keyboard starts on the first row.
  for (const CollectionState::Row& r : c.rows)
    if (tk::is_focusable(r.button)) {
      tk::focus_element(r.button);
      break;
    }
}

void hide_retrieval_panel() {
  CollectionState& c = st();
  tk::WindowId w = c.panel;
  c.panel = 0;
  c.rows.clear();
  c.groups.clear();
  c.body = 0;
  c.chevrons.clear();
  c.holding = false;
  if (w && tk::window_exists(w)) tk::destroy(w);
}

void offer_late_emails(const std::vector<CollectionItem>& emails) {
  CollectionState& c = st();
  std::vector<CollectionItem> offered;
  for (const CollectionItem& e : emails) {
    if (c.apps_dismissed.count(e.process)) continue;  // dismissed from the panel this session
    c.retrieval_chosen.insert(e.name);
    c.retrieval_apps_chosen.insert(e.process);
    offered.push_back(e);
  }
  if (!panel_open()) return;
  // Their rows join the open panel where they belong, under their app's row (a new
  // group at the foot); nothing else moves.
  for (const CollectionItem& e : offered) {
    auto group = c.groups.find(e.process);
    if (group == c.groups.end() || !tk::exists(group->second)) {
      add_group(e.process, {e.name});
      continue;
    }
    CollectionState::Row r = add_row(group->second, e.name, e.process, e.name, RETRIEVAL_TIGHT_GAP);
    auto folded = c.folded.find(e.process);
    if (folded != c.folded.end() && folded->second) tk::set_visible(r.frame, false);
    c.rows.push_back(r);
  }
  paint_rows();
  fit_width();
  keep_on_screen();
}

tk::WindowId retrieval_panel() { return panel_open() ? st().panel : 0; }

void open_one_app(const std::string& process_name) {
  feature_what_the_collection_opens(process_name);
  AppPaths launchable = launchable_apps();
  auto it = launchable.find(process_name);
  activate_app(process_name, it == launchable.end() ? std::nullopt : std::optional<std::string>(it->second));
}

}  // namespace hushden
