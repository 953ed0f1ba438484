/*
 * Runs the one full-screen Options window: building it, switching its tabs, building the other
 * pages later, and saving or cancelling. All of its state sits in the static SettingsWindowState,
 * whose optional `open` holds the window's elements, the pages already built and each page's
 * commit callback. Entry points and delayed callbacks reach it through open_window or current,
 * which only return it while the recorded window still exists. Save runs its checks in a fixed
 * order against a copy of the settings. Only when every check passes does it replace the settings,
 * apply and store them, rebuild the strip and close the window.
 */
#include "settingswindow/window.h"

#include <algorithm>
#include <utility>

#include "base/frame.h"
#include "base/log.h"
#include "controls/appgrid.h"
#include "controls/look.h"
#include "session/rooms.h"
#include "session/state.h"
#include "settings/passwords.h"
#include "settings/working.h"
#include "strip/placement.h"
#include "strip/room.h"
#include "toolkit/keyboard.h"
#include "toolkit/native.h"
#include "tray/door.h"
#include "winlayer/winlayer.h"

namespace hushden {

SettingsWindowState& settings_window_state() {
  static SettingsWindowState s;
  return s;
}

namespace {

// The open window when it is still the one given.
OpenSettings* open_window(tk::WindowId w) {
  // Null when no window is recorded, when a different window id is given, or when the toolkit no
  // longer has the window. Delayed callbacks that hold an old id therefore do nothing once the
  // window is closed or replaced.
  auto& open = settings_window_state().open;
  return open && open->window == w && tk::window_exists(w) ? &*open : nullptr;
}

OpenSettings* current() {
  auto& open = settings_window_state().open;
  return open ? open_window(open->window) : nullptr;
}

void set_banner(OpenSettings& o, const std::string& text) { tk::set_text(o.banner, text); }

// The keyboard is in a text field (or in something inside one).
bool typing_in_a_field(tk::WindowId w) {
  // Walks up from the focused element through its parents, so focus on a part inside an entry
  // still counts as typing.
  for (tk::ElementId e = tk::focused_element(w); e; e = tk::parent(e))
    if (tk::role(e) == tk::Role::Entry) return true;
  return false;
}

void build_page(OpenSettings& o, const std::string& name) {
  // Each page is built at most once, and names that are not pages are ignored. The name goes into
  // `built` before the builder runs, so a builder that fails is not run again.
  if (o.built.count(name) || !o.pages.count(name)) return;
  o.built.insert(name);
  const PageBuilders& builders = page_builders();
  // Any name other than "Rooms" or "Itinerary" gets the focus builder. "General" never reaches
  // this line because build_settings_window already marks it built.
  const auto& builder = name == "Rooms" ? builders.rooms : name == "Itinerary" ? builders.itinerary : builders.focus;
  if (!builder) return;
  tk::ElementId parent = o.pages[name];
  // Only a commit that attempt hands back is stored, under the page's name, for save_settings to
  // run.
  if (auto commit = attempt("Building the " + name + " page", [&] { return builder(parent); }))
    o.commits[name] = std::move(*commit);
}

// A page built ahead of being shown, unless this window has gone or been replaced.
void prebuild(tk::WindowId w, const std::string& name) {
  OpenSettings* o = open_window(w);
  if (!o || o->built.count(name)) return;
  build_page(*o, name);
  // Building may lay the new page over the others; lifting the shown page again keeps what the
  // user sees on top.
  if (o->pages.count(o->shown)) tk::lift(o->pages[o->shown]);
}

void start_background_builds(tk::WindowId w) {
  OpenSettings* o = open_window(w);
  // The flag makes the chain run once, although both the first paint and the fallback timer call
  // this.
  if (!o || o->prebuild_started) return;
  o->prebuild_started = true;
  // Each wait sits behind a zero-delay hop. "Rooms" is built about 300 ms (TAB_PREBUILD_DELAY_MS)
  // in and "Itinerary" a further 150 ms (TAB_PREBUILD_GAP_MS) later. "Focus" is only built when
  // its tab is shown.
  tk::after(0, [w] {
    tk::after(TAB_PREBUILD_DELAY_MS, [w] {
      prebuild(w, "Rooms");
      tk::after(0, [w] { tk::after(TAB_PREBUILD_GAP_MS, [w] { prebuild(w, "Itinerary"); }); });
    });
  });
}

tk::ElementId footer_button(tk::ElementId parent, const std::string& text, std::function<void()> on_click) {
  tk::ElementId b = tk::add_button(parent, text, std::move(on_click));
  tk::set_font(b, FONT_BODY);
  tk::set_size(b, 140, 44);
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

// Both inputs are sorted sets, so std::set_difference applies; for example, {a, b, c} minus {b}
// gives {a, c}.
std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

// Hides, destroys and forgets the window (the strip stays as it is).
void forget_window() {
  // The history listeners are dropped even when no window is open.
  forget_history_listeners();
  auto& open = settings_window_state().open;
  if (!open) return;
  const tk::WindowId w = open->window;
  // The state is cleared before the window is destroyed, so the on_destroyed handler and anything
  // else run during destruction find no open window.
  open.reset();
  if (tk::window_exists(w)) {
    tk::withdraw(w);
    tk::destroy(w);
  }
}

}  // namespace

bool settings_window_open() { return current() != nullptr; }

tk::WindowId settings_window() {
  OpenSettings* o = current();
  return o ? o->window : 0;
}

void open_settings(const std::string& open_tab) {
  // With an options password set, the window is built only from the prompt's callback. The typed
  // text becomes the known password that fills the General page's field.
  if (password_is_set("options")) {
    prompt_for_password(
        "Options password:", [open_tab](const std::string& typed) { build_settings_window(typed, open_tab); },
        nullptr, "settings");
    return;
  }
  build_settings_window("", open_tab);
}

void build_settings_window(const std::string& known_settings_password, const std::string& open_tab) {
  // Any earlier window is dropped first, so only one exists at a time.
  forget_window();
  if (tk::window_exists(app().strip_window) && tk::is_shown(app().strip_window)) hide_strip(false);

  tk::WindowOptions options;
  options.title = "Options";
  options.background = BG_COLOR;
  options.topmost = true;
  options.fullscreen = true;
  auto [width, height] = tk::screen_size();
  options.width = width;
  options.height = height;
  const tk::WindowId w = tk::create_window(options);
  OpenSettings& o = settings_window_state().open.emplace();
  o.window = w;
  tk::ElementId root = tk::root(w);

  // The tabs across the top.
  tk::ElementId header = tk::add_frame(root);
  tk::pack(header, {.fill = tk::Fill::X, .padx = {page_left_margin(), 60}, .pady = {22, 10}});
  tk::set_accessible_role(header, tk::AccessRole::TabList);
  for (const std::string& name : SETTINGS_TABS) {
    tk::ElementId tab = tk::add_button(header, name, [name] { show_tab(name); });
    tk::set_font(tab, FONT_PAGE_TITLE);
    tk::set_size(tab, -1, 40);
    tk::set_fill(tab, "");
    tk::set_hover_fill(tab, "");
    tk::set_cursor(tab, tk::Cursor::Hand);
    tk::set_accessible_role(tab, tk::AccessRole::Tab);
    // A 28 px gap follows every tab except the last.
    tk::pack(tab, {.side = tk::Side::Left, .padx = {0, name == SETTINGS_TABS.back() ? 0 : 28}});
    o.tabs[name] = tab;
  }
  // Left and Right go along the tabs and show each one's page; Tab passes the row.
  tk::set_tab_row(header);

  // "Save" and "Cancel" at the foot, the banner above them.
  tk::ElementId footer = tk::add_frame(root);
  tk::set_size(footer, -1, FOOTER_AREA_HEIGHT);
  tk::pack(footer, {.side = tk::Side::Bottom, .fill = tk::Fill::X});
  o.save = footer_button(footer, "Save", [] { save_settings(); });
  o.cancel = footer_button(footer, "Cancel", [] { close_settings(); });
  // Save's right edge sits 10 px left of the page centre and Cancel's left edge 10 px right of it,
  // leaving a 20 px gap across the centre.
  tk::place(o.save, {.x = page_box_centre() - 10, .y = 6, .anchor = tk::Anchor::NE});
  tk::place(o.cancel, {.x = page_box_centre() + 10, .y = 6, .anchor = tk::Anchor::NW});
  o.choice = make_binary_choice_navigable(o.save, o.cancel);
  tk::ElementId banner_strip = tk::add_frame(root);
  tk::set_size(banner_strip, -1, ERROR_BANNER_HEIGHT);
  tk::pack(banner_strip, {.side = tk::Side::Bottom, .fill = tk::Fill::X});
  o.banner = tk::add_label(banner_strip, "");
  tk::set_font(o.banner, FONT_BODY);
  tk::set_text_colour(o.banner, ERROR_COLOR);
  tk::place(o.banner, {.x = page_box_centre(), .rely = 1, .anchor = tk::Anchor::S});

  // The pages, one shown at a time.
  tk::ElementId pages = tk::add_frame(root);
  // Packed after the footer and the banner strip, which take the bottom, so the pages fill what is
  // left below the tabs.
  tk::pack(pages, {.fill = tk::Fill::Both, .expand = true});
  for (const std::string& name : SETTINGS_TABS) {
    tk::ElementId page = tk::add_frame(pages);
    tk::set_fill(page, BG_COLOR);
    tk::pack(page, {.fill = tk::Fill::Both, .expand = true});
    tk::set_visible(page, false);
    o.pages[name] = page;
  }
  // General is built at once because save_settings always reads its numbers. Marking it built
  // keeps build_page from building it again.
  o.general = build_general_page(o.pages["General"], config(), known_settings_password);
  o.built.insert("General");

  // Keys: the choice between Save and Cancel only outside text fields, whatever has the
  // focus there (a check box, a button, a tab); Escape anywhere, once a control open
  // inside the page (a dropdown's list) has had it.
  tk::on_key(w, [w](const tk::KeyEvent& k) {
    OpenSettings* o = open_window(w);
    if (!o) return false;
    // Escape always closes without saving, even inside a text field.
    if (k.key == tk::Key::Escape) return close_settings(), true;
    // Inside a text field, the arrow keys and Return stay with the field.
    if (typing_in_a_field(w)) return false;
    switch (k.key) {
      case tk::Key::Left: o->choice.select_left(); return true;
      case tk::Key::Right: o->choice.select_right(); return true;
      case tk::Key::Return: o->choice.activate_selected(); return true;
      default: return false;
    }
  });
  tk::on_close_request(w, [] { close_settings(); });
  // A window destroyed by other means is forgotten, but only while it is still the recorded one,
  // so a newer window's state survives.
  tk::on_destroyed(w, [w] {
    auto& open = settings_window_state().open;
    if (open && open->window == w) open.reset();
  });

  // An unknown tab name falls back to "General".
  show_tab(std::find(SETTINGS_TABS.begin(), SETTINGS_TABS.end(), open_tab) != SETTINGS_TABS.end() ? open_tab
                                                                                                  : "General");
  give_window_the_foreground(w);
  log_info("Options shown: " + window_state(window_handle(w)));
  update_tray_icon_state();

  // Background builds start on the first paint, or after TAB_PREBUILD_FALLBACK_MS (1500 ms) if
  // that comes first.
  tk::on_first_paint(w, [w] { start_background_builds(w); });
  tk::after(TAB_PREBUILD_FALLBACK_MS, [w] { start_background_builds(w); });
}

void show_tab(const std::string& name) {
  OpenSettings* o = current();
  if (!o || !o->pages.count(name)) return;
  build_page(*o, name);
  o->shown = name;
  for (const auto& [tab_name, tab] : o->tabs) {
    const std::string& colour = tab_name == name ? TEXT_COLOR : MUTED_TEXT_COLOR;
    tk::set_text_colour(tab, colour);
    tk::set_hover_text_colour(tab, colour);
    tk::set_accessible_selected(tab, tab_name == name);
  }
  // Exactly one page is visible, and it is raised above the rest.
  for (const auto& [page_name, page] : o->pages) tk::set_visible(page, page_name == name);
  tk::lift(o->pages[name]);
  set_banner(*o, "");
  if (name == "General" && o->general) o->general->update_scrollbar();
  if (name == "Focus" && page_builders().focus_shown) page_builders().focus_shown();
}

void close_settings() {
  if (!settings_window_state().open) return;
  forget_window();
  // The strip is restored only during an active session and while its window still exists.
  if (session().active() && tk::window_exists(app().strip_window)) {
    register_strip_appbar();
    bring_the_strip_back();
  }
  update_tray_icon_state();
}

bool save_settings() {
  OpenSettings* o = current();
  if (!o) return false;
  // The id is kept because a page's commit may close or replace the window; `o` is fetched again
  // after each commit.
  const tk::WindowId w = o->window;
  // 1. Whole numbers.
  NumberReading numbers = read_numbers(*o->general);
  auto refuse_on_general = [&](const std::string& message, tk::ElementId field) {
    show_tab("General");
    show_and_focus(*o->general, field);
    set_banner(*o, message);
    return false;
  };
  // A bad number stops the save before any page's commit runs, with General shown and the field
  // focused.
  if (!numbers.error.empty()) return refuse_on_general("Please enter whole numbers (" + numbers.error + ")", numbers.field);
  // 2.-4. Into a copy: a page that refuses leaves the settings as they were.
  Json next = config();
  auto refused_by = [&](const std::string& page) {
    auto it = o->commits.find(page);
    // A page that was never built, or has no commit, counts as accepted, so its settings go
    // through unchanged.
    if (it == o->commits.end() || !it->second) return false;
    std::optional<std::string> refusal = it->second(next);
    // If the commit closed the window, the save stops as refused, without touching a banner.
    if (!(o = open_window(w))) return true;
    if (!refusal) return false;
    show_tab(page);
    set_banner(*o, *refusal);
    return true;
  };
  // The order is: the Rooms commit, then General's values written into the copy, then the door
  // guard comparing the old settings with the copy, then the Itinerary commit. Any refusal returns
  // false with the settings untouched.
  if (refused_by("Rooms")) return false;
  write_general_page(*o->general, numbers, next);
  if (auto refusal = door_guard_refusal(*o->general, config(), next))
    return refuse_on_general(refusal->message, refusal->field);
  if (refused_by("Itinerary")) return false;
  // 5.-8.
  config() = std::move(next);
  apply_config();
  save_config(config());
  build_strip();
  close_settings();
  return true;
}

void apply_config() {
  AppState& a = app();
  take_working_values(config());
  SessionState& s = session();
  if (!s.active()) return;
  if (s.current_session_block_mode != "off" && s.current_session_intention && !s.current_session_intention->empty()) {
    // A room that no longer resolves gives an empty set, so every app of the old definition counts
    // as removed.
    const std::set<std::string> now = room_apps_for(*s.current_session_intention).value_or(std::set<std::string>{});
    // For example, definition {a, b} and now {b, c} give added {c} and removed {a}. Featured and
    // room apps lose a and gain c, and c leaves the denylist.
    const std::set<std::string> added = minus(now, s.current_session_room_definition);
    const std::set<std::string> removed = minus(s.current_session_room_definition, now);
    if (!added.empty() || !removed.empty()) {
      s.current_session_featured_apps = minus(s.current_session_featured_apps, removed);
      s.current_session_featured_apps.insert(added.begin(), added.end());
      s.current_session_room_apps = minus(s.current_session_room_apps, removed);
      s.current_session_room_apps.insert(added.begin(), added.end());
      for (const std::string& name : added) s.current_session_denylist.erase(name);
      log_info("The room changed in Options: " + std::to_string(added.size()) + " app(s) added, " +
               std::to_string(removed.size()) + " taken out");
    }
    // The definition is updated even when nothing changed.
    s.current_session_room_definition = now;
  }
  // During a session the allowlist is rebuilt on every call from the base list plus the featured
  // apps.
  s.current_session_allowlist = a.BASE_ALLOWLIST;
  s.current_session_allowlist.insert(s.current_session_featured_apps.begin(), s.current_session_featured_apps.end());
}

void reset_settings_window() { forget_window(); }

}  // namespace hushden
