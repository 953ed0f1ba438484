/*
 * Changes the running session's room from inside it: it works out which apps are on the taskbar,
 * which essentials can be opened and which apps can be admitted, and changes these for the session
 * or stores the change in the configuration for good. Changes for good go through
 * where_permanent_goes, which picks a standard room, an existing tailored room or a new one from
 * the session intention. change_room_for_good then writes and saves the configuration and mirrors
 * the change in the session's room definition. Pickers share one window slot in ChangesState, so
 * opening a picker closes the one before it. The door prompts set or clear
 * session_flexible_disabled, and link_room_changes_to_quick_menu hands all of this to the quick
 * menu.
 */
#include "session/changes.h"

#include <algorithm>
#include <memory>

#include "base/log.h"
#include "settings/working.h"
#include "catalogue/apps.h"
#include "catalogue/choosable.h"
#include "common/text.h"
#include "common/utf8.h"
#include "controls/lists.h"
#include "catalogue/appsets.h"
#include "icons/icons.h"
#include "session/parsing.h"
#include "session/prompts.h"
#include "session/rooms.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/passwords.h"
#include "settings/wording.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "strip/menu_row.h"
#include "strip/quickmenu.h"
#include "strip/room.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int PICKER_ROW_WIDTH = 220, PICKER_ROW_HEIGHT = 32, PICKER_CONTROL_SIZE = 26;

// Shared by every picker and activation: picker holds the one open picker window (0 when none),
// and activator is whatever set_app_activator last stored; reset_room_changes puts both back to
// empty.
struct ChangesState {
  tk::WindowId picker = 0;
  AppActivator activator;
};
ChangesState& changes() {
  static ChangesState s;
  return s;
}

bool in_base(const std::string& name) { return app().BASE_ALLOWLIST.count(name) > 0; }

// Lower-cases every text in the list so it compares with the lower-case process names used
// throughout; entries that differ only in case collapse into one.
std::set<std::string> names_in(const Json& list) {
  std::set<std::string> out;
  for (const auto& n : texts_in(list)) out.insert(utf8::lower(n));
  return out;
}

// A std::set iterates in ascending order, so the vector comes out sorted, which keeps stored lists
// in a stable order.
std::vector<std::string> sorted(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

}  // namespace

Json& suite_allowlists_to_write() {
  Json& cfg = config();
  if (!cfg.contains("suite_allowlists")) {
    cfg["suite_allowlists"] = Json::object();
  } else if (!cfg["suite_allowlists"].is_object()) {
    log_info("suite_allowlists was not a map of intentions to apps; starting it again.");
    cfg["suite_allowlists"] = Json::object();
  }
  return cfg["suite_allowlists"];
}

namespace {

// Writes the configuration to disk, then passes the same configuration to take_working_values so
// running code follows what was saved.
void save_settings() {
  save_config(config());
  take_working_values(config());
}

// Absent when the name is not a launchable app; admit_essential then passes an empty command to
// the activator.
std::optional<std::string> command_for(const std::string& name) {
  AppPaths apps = launchable_apps();
  auto it = apps.find(name);
  if (it == apps.end()) return std::nullopt;
  return it->second;
}

// Without the strip's own way: a running app's windows come back to the front.
void restore_running_app(const std::string& name) {
  for (const ProcessEntry& p : list_processes())
    if (utf8::lower(p.name) == name)
      for (const WindowEntry& w : windows_for_process(name)) focus_window(w.window);
}

// The slot is cleared before the window is destroyed, so the focus-loss handler, which closes only
// while picker still equals its window, finds nothing to close; window_exists skips a window
// already gone.
void close_picker() {
  tk::WindowId w = changes().picker;
  changes().picker = 0;
  if (w && tk::window_exists(w)) tk::destroy(w);
}

std::string display_of(const std::string& name) { return app_display_name(name); }

// Sorts by lower-cased display name, and since the pairs compare their second member on a tie,
// equal display names fall back to process-name order. For example, display names "beta" and
// "Alpha" come out with Alpha first, whatever their case.
void sort_by_display_name(std::vector<std::string>& apps) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& a : apps) keyed.push_back({utf8::lower(display_of(a)), a});
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) apps[i] = keyed[i].second;
}

tk::ElementId picker_row(tk::ElementId column, const std::string& name, const PickerOptions& options) {
  tk::ElementId row = tk::add_frame(column);
  tk::set_size(row, PICKER_ROW_WIDTH, PICKER_ROW_HEIGHT);
  tk::set_radius(row, 8);
  tk::set_fill(row, SECONDARY_BG);
  tk::pack(row, {.padx = {6, 6}, .pady = {3, 3}});
  // The picker is closed before on_choose runs, so a choice that opens another window finds the
  // picker slot already empty.
  auto choose = [name, on_choose = options.on_choose] {
    close_picker();
    if (on_choose) on_choose(name);
  };
  tk::ElementId text = tk::add_button(row, display_of(name), choose);
  // The app's 16-pixel colour list icon before its name: at once when known, else
  // once a worker has taken it out of the app.
  auto show_icon = [text](tk::ImageRef icon) {
    if (icon && tk::exists(text)) tk::set_image(text, std::move(icon));
  };
  // The same lambda serves both ways: it is applied to an icon that is already known and passed on
  // for a worker to call later. The exists check covers a picker closed before the icon arrives.
  show_icon(process_icon(name, LIST_ICON_SIZE, false, show_icon));
  tk::set_font(text, FONT_SMALL);
  tk::set_justify(text, tk::Justify::Left);
  tk::set_inner_padding(text, 8, 0);
  tk::set_fill(text, "");
  tk::set_text_colour(text, TEXT_COLOR);
  tk::set_radius(text, 8);
  tk::set_cursor(text, tk::Cursor::Hand);
  // A row carries the permanent control only when the picker has one and permanent_for is empty or
  // accepts the name; the dismiss picker uses this to limit it to apps in the room definition.
  bool carries = options.permanent && (!options.permanent_for || options.permanent_for(name));
  if (carries) {
    const PermanentControl& p = *options.permanent;
    tk::ElementId control = tk::add_button(row, p.glyph, [name, action = p.action] {
      close_picker();
      if (action) action(name);
    });
    tk::set_font(control, icon_font(12));
    tk::set_size(control, PICKER_CONTROL_SIZE, PICKER_CONTROL_SIZE);
    tk::set_radius(control, 8);
    tk::set_fill(control, "");
    tk::set_text_colour(control, SECONDARY_BG);
    tk::set_cursor(control, tk::Cursor::Hand);
    tk::pack(control, {.side = tk::Side::Right, .padx = {2, 2}});
    attach_hover_popup(control, p.tip, true);
    bind_row_hover(row, {{control, fixed_colour(p.pointed_colour)}}, fixed_colour(SECONDARY_ACTIVE),
                   fixed_colour(SECONDARY_BG), fixed_colour(SECONDARY_BG));
  } else {
    // Rows without a control only need a plain hover fill.
    tk::set_hover_fill(row, SECONDARY_ACTIVE);
  }
  tk::pack(text, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true});
  return row;
}

}  // namespace

// ---- the app sets ------------------------------------------------------------------------

std::set<std::string> apps_on_the_taskbar() {
  // Featured apps minus those denied this session, those that are not apps and those that cannot
  // be launched.
  const SessionState& s = session();
  AppPaths launchable = launchable_apps();
  std::set<std::string> out;
  for (const auto& name : s.current_session_featured_apps)
    if (!s.current_session_denylist.count(name) && !NOT_AN_APP().count(name) && launchable.count(name))
      out.insert(name);
  return out;
}

// An essential is a base-allowlist app named in the configuration's quick_menu_essentials
// (compared in lower case). It must also not be featured, denied, not an app or a helper, and it
// must be launchable. With no quick_menu_essentials key, the set is empty.
std::set<std::string> essentials_to_open() {
  const SessionState& s = session();
  std::set<std::string> listed;
  auto it = config().find("quick_menu_essentials");
  if (it != config().end()) listed = names_in(*it);
  AppPaths launchable = launchable_apps();
  std::set<std::string> helpers = helper_processes();
  std::set<std::string> out;
  for (const auto& name : app().BASE_ALLOWLIST)
    if (listed.count(name) && !s.current_session_featured_apps.count(name) &&
        !s.current_session_denylist.count(name) && !NOT_AN_APP().count(name) && !helpers.count(name) &&
        launchable.count(name))
      out.insert(name);
  return out;
}

// The start set is the app grid's candidates when prioritised, otherwise every launchable app, and
// the essentials are added in both cases. The result keeps only installed apps that are not always
// available, not non-apps and not already on the taskbar.
std::set<std::string> allowable_apps(bool prioritised) {
  std::set<std::string> start;
  if (prioritised) {
    start = app_grid_candidates();
  } else {
    for (const auto& [name, command] : launchable_apps()) start.insert(name);
  }
  for (const auto& name : essentials_to_open()) start.insert(name);
  AppPaths installed = installed_app_paths();
  std::set<std::string> on_taskbar = apps_on_the_taskbar();
  std::set<std::string> out;
  for (const auto& name : start)
    if (!NOT_AN_APP().count(name) && !ALWAYS_AVAILABLE().count(name) && installed.count(name) &&
        !on_taskbar.count(name))
      out.insert(name);
  return out;
}

// ---- changes for the session -------------------------------------------------------------

void disallow_app_for_session(const std::string& process_name) {
  SessionState& s = session();
  s.current_session_featured_apps.erase(process_name);
  // Base-allowlist apps only leave the taskbar; every other app is also denied, and each running
  // process of that name has its windows minimised.
  if (!in_base(process_name)) s.current_session_denylist.insert(process_name);
  for (const ProcessEntry& p : list_processes())
    if (utf8::lower(p.name) == process_name) minimise_process_windows(p.pid);
  show_strip();
}

void allow_app_for_session(const std::string& process_name) {
  SessionState& s = session();
  // Blocking checks the denylist before the allowlist, so the name must leave the denylist for the
  // allowlist entry to take effect.
  s.current_session_denylist.erase(process_name);
  s.current_session_allowlist.insert(process_name);
  s.current_session_featured_apps.insert(process_name);
  log_info("Allowed for the rest of this session: " + process_name);
  show_strip();
}

void admit_essential(const std::string& process_name) {
  session().current_session_featured_apps.insert(process_name);
  log_info("Admitted the essential " + process_name + " for this session.");
  show_strip();
  // An empty command is passed when the app is not launchable; without an activator, a running app
  // only has its windows brought forward and nothing is started.
  if (changes().activator)
    changes().activator(process_name, command_for(process_name).value_or(""));
  else
    restore_running_app(process_name);
}

// ---- changes for good ----------------------------------------------------------------------

std::optional<PermanentTarget> where_permanent_goes() {
  const SessionState& s = session();
  // Absent outside an active session, without an intention, or when the block mode is off; in
  // these cases pickers show no permanent control.
  if (!s.active() || !s.current_session_intention || s.current_session_block_mode == "off") return std::nullopt;
  const std::string& intention = *s.current_session_intention;
  // A remembered allowlist for the intention takes precedence: the change goes to that tailored
  // room under its suite key.
  if (get_remembered_allowlist(intention)) return PermanentTarget{PermanentTarget::TailoredRoom, suite_key(intention)};
  std::optional<std::string> single = only_app_word(intention);
  if (!single) single = bare_app_name(intention);
  if (single) {
    auto it = app().FRIENDLY_APP_NAMES.find(*single);
    // An intention that names a single app with friendly names has nowhere permanent to go.
    if (it != app().FRIENDLY_APP_NAMES.end() && !texts_in(*it).empty()) return std::nullopt;
  }
  const std::string key = intention_key(intention);
  // Only a trigger word equal to the whole intention key chooses a standard room; a room matched
  // in any other way falls through to a new tailored room.
  for (const std::string& id : matching_rooms(intention)) {
    const Json& room = app().ROOMS[id];
    if (!room.is_object() || !room.contains("trigger_words")) continue;
    for (const auto& word : texts_in(room["trigger_words"]))
      if (utf8::lower(word) == key) return PermanentTarget{PermanentTarget::StandardRoom, id};
  }
  return PermanentTarget{PermanentTarget::NewTailoredRoom, suite_key(intention)};
}

// Returns false, saving nothing, when there is no target or the stored list would not change. The
// session's room definition is updated only after a save.
bool change_room_for_good(const std::string& process_name, bool admit) {
  std::optional<PermanentTarget> target = where_permanent_goes();
  if (!target) return false;
  SessionState& s = session();
  std::string where;
  if (target->kind == PermanentTarget::StandardRoom) {
    Json& room = config()["rooms"][target->key];
    std::vector<std::string> apps;
    if (room.contains("apps"))
      for (const auto& n : texts_in(room["apps"])) apps.push_back(utf8::lower(n));
    std::vector<std::string> changed = apps;
    if (admit) {
      // Admitting appends the name at the end only when absent; dismissing erases every
      // occurrence. Names already in the room are lower-cased first so the comparison holds.
      if (std::find(changed.begin(), changed.end(), process_name) == changed.end()) changed.push_back(process_name);
    } else {
      std::erase(changed, process_name);
    }
    // For example, admitting an app the standard room already lists leaves changed equal to apps,
    // so nothing is written.
    if (changed == apps) return false;
    room["apps"] = changed;
    where = "this standard room";
  } else {
    std::set<std::string> names;
    if (target->kind == PermanentTarget::TailoredRoom) {
      names = get_remembered_allowlist(*s.current_session_intention).value_or(std::set<std::string>{});
    } else {
      // A new tailored room starts from the room as the session has it, so it stores that room
      // plus this change.
      names = s.current_session_room_definition;
    }
    std::set<std::string> before = names;
    if (admit)
      names.insert(process_name);
    else
      names.erase(process_name);
    // Only an existing tailored room can be unchanged; a new one is written even when the names
    // match, because writing it is what creates it.
    if (target->kind == PermanentTarget::TailoredRoom && names == before) return false;
    suite_allowlists_to_write()[target->key] = sorted(names);
    where = target->kind == PermanentTarget::TailoredRoom ? "this tailored room" : "a new tailored room";
  }
  save_settings();
  // Mirrors the saved change in the session's room definition, which the dismiss picker's
  // permanent_for reads.
  if (admit)
    s.current_session_room_definition.insert(process_name);
  else
    s.current_session_room_definition.erase(process_name);
  log_info(std::string(admit ? "Admitted " : "Dismissed ") + process_name + " for good (" + where + ")");
  return true;
}

void admit_for_good(const std::string& process_name) {
  // The session change below happens even when nothing is stored for good.
  change_room_for_good(process_name, true);
  if (in_base(process_name))
    admit_essential(process_name);
  else
    allow_app_for_session(process_name);
}

void dismiss_for_good(const std::string& process_name) {
  auto removal = [process_name] {
    change_room_for_good(process_name, false);
    disallow_app_for_session(process_name);
  };
  // Only escape-hatch apps outside the base allowlist ask first; the removal then waits for the
  // answer.
  if (ESCAPE_HATCH_APPS().count(process_name) && !in_base(process_name))
    warn_before_closing_way_out(process_name, removal);
  else
    removal();
}

void warn_before_closing_way_out(const std::string& process_name, std::function<void()> do_remove) {
  // Checks the escape hatch again, so a direct caller's removal runs at once for other apps.
  if (!ESCAPE_HATCH_APPS().count(process_name)) {
    if (do_remove) do_remove();
    return;
  }
  std::string display = process_name;
  auto it = app().APP_DISPLAY_NAMES.find(process_name);
  // Uses the configured display name when it is a string, otherwise the process name.
  if (it != app().APP_DISPLAY_NAMES.end() && it->is_string()) display = it->get<std::string>();
  prompt_yes_no("Remove " + display +
                    "? It's one of the few things you'd use to get out of a session that misbehaves. Task Manager "
                    "and the terminals are how you close this app or undo a setting from outside it. Sessions will "
                    "minimise it like anything else unless a room includes it. That's a fine way to make sessions "
                    "harder to escape on purpose; just worth knowing it's the way out you're closing.",
                std::move(do_remove), nullptr, "yes");
}

std::optional<PermanentControl> permanent_control(const std::string& kind) {
  if (!where_permanent_goes()) return std::nullopt;
  // Any kind other than "admit" gets the dismiss control. The control is decided when the picker
  // opens and is not recomputed while it stays open.
  if (kind == "admit") return PermanentControl{icon(ICON_ACCEPT), ACCENT_COLOR, PERMANENT_ADMIT_TIP, admit_for_good};
  return PermanentControl{icon(ICON_CLOSE), CROSS_POINTED, PERMANENT_DISMISS_TIP, dismiss_for_good};
}

// ---- the pickers ----------------------------------------------------------------------------

std::pair<std::vector<std::vector<std::string>>, int> picker_columns(const std::vector<std::string>& primary,
                                                                     const std::vector<std::string>& extra,
                                                                     int per_column) {
  // The extra apps, sorted by display name, are cut into chunks of per_column. Chunks alternate
  // right then left, and the left side is reversed, so the alphabetical run moves outward from the
  // primary column. For example, with 25 extras and 11 per column, the chunks are c0(11), c1(11)
  // and c2(3), giving columns [c1, primary, c0, c2] with the middle at 1.
  std::vector<std::string> rest = extra;
  sort_by_display_name(rest);
  std::vector<std::vector<std::string>> left, right;
  // A per_column of zero or less is treated as 1, since a step of zero would never advance start.
  size_t step = size_t(std::max(1, per_column));
  for (size_t start = 0, index = 0; start < rest.size(); start += step, ++index) {
    std::vector<std::string> chunk(rest.begin() + long(start), rest.begin() + long(std::min(rest.size(), start + step)));
    (index % 2 == 0 ? right : left).push_back(std::move(chunk));
  }
  std::vector<std::vector<std::string>> columns(left.rbegin(), left.rend());
  columns.push_back(primary);
  columns.insert(columns.end(), right.begin(), right.end());
  return {columns, int(left.size())};
}

tk::WindowId prompt_app_picker(const std::string& title, const std::vector<std::string>& apps,
                               const PickerOptions& options) {
  // Only one picker exists at a time; an open one is closed first.
  close_picker();
  tk::WindowId w = prompt_window("Hushden picker");
  changes().picker = w;
  tk::ElementId root = tk::root(w);
  tk::ElementId heading = tk::add_label(root, title);
  tk::set_font(heading, segoe(13, true));
  tk::set_text_colour(heading, TEXT_COLOR);
  tk::set_justify(heading, tk::Justify::Left);
  tk::pack(heading, {.anchor = tk::Anchor::W, .padx = {6, 6}, .pady = {8, 4}});

  tk::ElementId body = tk::add_frame(root);
  tk::pack(body, {.anchor = tk::Anchor::W});
  std::vector<std::vector<std::string>> columns = options.columns;
  // Without preset columns, apps forms the single column; each column is sorted by display name in
  // this local copy.
  if (columns.empty()) columns.push_back(apps);
  std::vector<tk::ElementId> column_frames;
  for (auto& names : columns) {
    tk::ElementId column = tk::add_frame(body);
    tk::pack(column, {.side = tk::Side::Left, .anchor = tk::Anchor::N});
    column_frames.push_back(column);
    sort_by_display_name(names);
    for (const auto& name : names) picker_row(column, name, options);
  }
  if (options.on_more) {
    // Closes before calling on_more, so the spread picker it opens takes the slot.
    tk::ElementId more = tk::add_button(root, "\xE2\x8B\xAF   More apps", [on_more = options.on_more] {
      close_picker();
      on_more();
    });
    style_menu_row_button(more, PICKER_ROW_WIDTH, PICKER_ROW_HEIGHT, SOFT_TEXT_COLOR);
    tk::pack(more, {.anchor = tk::Anchor::W, .padx = {6, 6}, .pady = {3, 3}});
  }
  // The layout must be computed before element_rect can report where the columns sit.
  tk::update_layout(w);
  // In the spread view the title stands over the middle column.
  if (options.middle > 0 && size_t(options.middle) < column_frames.size()) {
    int offset = tk::element_rect(body).x + tk::element_rect(column_frames[size_t(options.middle)]).x;
    if (offset > 0) tk::pack(heading, {.anchor = tk::Anchor::W, .padx = {offset + 6, 6}, .pady = {8, 4}});
  }
  centre_on_screen(w);
  round_prompt_corners(w);
  tk::show(w);
  give_window_the_foreground(w);
  tk::on_key(w, [](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Escape) return false;
    close_picker();
    return true;
  });
  // Any click elsewhere takes the focus away and closes the picker without a choice.
  tk::on_window_focus(w, [w](bool focused) {
    // Deferred and checked again, so a picker closed or replaced in the meantime, which has a
    // different window id, is not closed a second time.
    if (!focused && changes().picker == w) tk::after(0, [w] {
        if (changes().picker == w) close_picker();
      });
  });
  return w;
}

namespace {

// The admit picker: the prioritised allowable apps with a "More apps" button when
// others exist, or spread, with the others in columns around them.
tk::WindowId admit_picker(bool spread) {
  std::set<std::string> prioritised = allowable_apps(true);
  std::set<std::string> rest = allowable_apps(false);
  // rest holds every allowable app that is not prioritised, which fills the side columns or
  // decides whether "More apps" appears.
  for (const auto& name : prioritised) rest.erase(name);
  PickerOptions o;
  o.on_choose = allow_app_for_session;
  o.permanent = permanent_control("admit");
  if (spread)
    std::tie(o.columns, o.middle) = picker_columns(sorted(prioritised), sorted(rest));
  else if (!rest.empty())
    o.on_more = [] { admit_picker(true); };
  // The spread view passes no apps, because its columns already hold every name.
  return prompt_app_picker("Admit which app?", spread ? std::vector<std::string>{} : sorted(prioritised), o);
}

}  // namespace

tk::WindowId prompt_allow_app() { return admit_picker(false); }

tk::WindowId prompt_allow_app_spread() { return admit_picker(true); }

tk::WindowId prompt_open_essential() {
  PickerOptions o;
  o.on_choose = admit_essential;
  o.permanent = permanent_control("admit");
  return prompt_app_picker("Admit an essential", sorted(essentials_to_open()), o);
}

tk::WindowId prompt_disallow_app() {
  PickerOptions o;
  o.on_choose = disallow_app_for_session;
  o.permanent = permanent_control("dismiss");
  // Only apps in the session's room definition offer dismissal for good.
  o.permanent_for = [](const std::string& name) { return session().current_session_room_definition.count(name) > 0; };
  return prompt_app_picker("Dismiss which app?", sorted(apps_on_the_taskbar()), o);
}

// Also 0 when the stored window no longer exists.
tk::WindowId picker_window() { return tk::window_exists(changes().picker) ? changes().picker : 0; }

// ---- the door ---------------------------------------------------------------------------------

void disable_flexibility_for_session() { session().session_flexible_disabled = true; }

tk::WindowId prompt_disable_flexibility() {
  return prompt_yes_no(LOCK_QUESTION, disable_flexibility_for_session, nullptr, "no");
}

// Empty text is refused without consulting the password store.
bool unlock_the_door(const std::string& typed) { return !typed.empty() && check_password("unlock", typed); }

namespace {

void door_unlocked() {
  session().session_flexible_disabled = false;
  log_info("The door was unlocked from inside the session.");
  // The strip is rebuilt, not only shown, since its controls depend on the flexibility flag.
  build_strip();
}

}  // namespace

tk::WindowId prompt_unlock_the_door() {
  // With no unlock password set, the door opens at once and no window is made (0 is returned).
  if (!password_is_set("unlock")) {
    door_unlocked();
    return 0;
  }
  tk::WindowId w = prompt_window("Hushden");
  tk::ElementId root = tk::root(w);
  tk::ElementId text = tk::add_label(root, UNLOCK_PROMPT);
  tk::set_font(text, FONT_BODY);
  tk::set_text_colour(text, TEXT_COLOR);
  tk::pack(text, {.padx = {20, 20}, .pady = {18, 8}});
  tk::ElementId error = tk::add_label(root, "");
  tk::set_font(error, FONT_CAPTION);
  tk::set_text_colour(error, CROSS_POINTED);
  tk::pack(error);
  tk::ElementId field = tk::add_entry(root);
  tk::set_size(field, 260, 32);
  tk::set_radius(field, 16);
  tk::set_inner_padding(field, 12, 0);
  tk::set_fill(field, ENTRY_BG);
  give_control_edge(field);
  tk::set_text_colour(field, TEXT_COLOR);
  tk::set_font(field, FONT_BODY);
  tk::set_masked(field, true);
  tk::pack(field);
  tk::ElementId row = tk::add_frame(root);
  tk::pack(row, {.pady = {8, 18}});
  // A wrong password leaves the window open with the error shown and the field focused again. On
  // success the window is destroyed before the strip is rebuilt.
  auto unlock = [w, field, error] {
    if (!tk::window_exists(w)) return;
    if (!unlock_the_door(tk::text(field))) {
      tk::set_text(error, WRONG_UNLOCK_PASSWORD);
      tk::focus_element(field);
      return;
    }
    tk::destroy(w);
    door_unlocked();
  };
  auto cancel = [w] {
    if (tk::window_exists(w)) tk::destroy(w);
  };
  tk::ElementId ok = tk::add_button(row, "Unlock", unlock);
  tk::ElementId no = tk::add_button(row, "Cancel", cancel);
  style_prompt_button(ok, true, 100, 32);
  style_prompt_button(no, false, 100, 32);
  tk::pack(ok, {.side = tk::Side::Left});
  tk::pack(no, {.side = tk::Side::Left, .padx = {6, 0}});
  tk::on_key(w, [unlock, cancel](const tk::KeyEvent& k) {
    // The comma operator runs the action and then reports the key as handled; other keys return
    // false.
    if (k.key == tk::Key::Return) return unlock(), true;
    if (k.key == tk::Key::Escape) return cancel(), true;
    return false;
  });
  // Closing the window from its frame behaves like Cancel.
  tk::on_close_request(w, cancel);
  centre_on_screen(w);
  round_prompt_corners(w);
  tk::set_modal(w, true);
  tk::show(w);
  give_window_the_foreground(w);
  tk::focus_element(field);
  return w;
}

void set_app_activator(AppActivator activator) { changes().activator = std::move(activator); }

void link_room_changes_to_quick_menu() {
  QuickMenuLinks& l = quick_menu_links();
  l.essentials_to_open = [] { return essentials_to_open(); };
  l.prompt_open_essential = [] { prompt_open_essential(); };
  l.apps_on_the_taskbar = [] { return apps_on_the_taskbar(); };
  l.prompt_disallow_app = [] { prompt_disallow_app(); };
  // Uses the default, the prioritised set.
  l.allowable_apps = [] { return allowable_apps(); };
  l.prompt_allow_app = [] { prompt_allow_app(); };
  l.prompt_unlock_the_door = [] { prompt_unlock_the_door(); };
  l.prompt_disable_flexibility = [] { prompt_disable_flexibility(); };
}

void reset_room_changes() {
  // The picker is closed before the slot is reset, so its window is not left open without an
  // owner.
  close_picker();
  changes() = ChangesState{};
}

}  // namespace hushden
