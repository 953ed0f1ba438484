/*
 * The rooms page of the settings window edits a working copy of the standard rooms, the tailored
 * rooms, the essentials sets and the lists of removed rooms, demoted words and hidden files, all
 * held in the one RoomsPage that state() returns. build_rooms_page resets that copy, fills it from
 * config(), lays out a list column and a detail column around an app grid, and returns
 * commit_rooms_page, which writes the copy into a settings object. The selection (kind "room",
 * "suite" or "essentials" plus a key) decides which list or set the grid's tiles toggle.
 * refresh_page rebuilds both lists and the detail, while refresh_detail rebuilds only the detail.
 * A tailored room's files are gathered on a worker, and the answer is dropped if the page or
 * history round has changed since; deleting a tailored room acts at once after a prompt, unlike
 * every other edit here.
 */
#include "settingswindow/rooms_page.h"

#include <algorithm>

#include "base/log.h"
#include "base/worker.h"
#include "catalogue/choosable.h"
#include "collection/panel.h"
#include "common/text.h"
#include "common/utf8.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "session/changes.h"
#include "session/parsing.h"
#include "session/prompts.h"
#include "settings/working.h"
#include "settingswindow/pages.h"
#include "toolkit/keyboard.h"

namespace hushden {

namespace {

// The confirmation text for remove_suite, with the intention put in exactly as given.
std::string remove_suite_question(const std::string& intention) {
  return "Remove '" + intention + "'? This permanently deletes every session logged under this wording (whatever the capitals, "
    "and with or without a trailing 'for'), including its apps and files -- nothing about it is kept anywhere, "
    "including in the database itself. If you're removing this for privacy, that's a real guarantee, not just a "
    "tidier list. This can't be undone.";
}
// The note under the essentials chips; style_chips swaps it with QUICK_NOTE to match the view
// chosen.
const std::string ALL_NOTE = "Always allowed, whether or not a room asks for them.";
const std::string QUICK_NOTE = "The quick menu's Essentials row offers these.";

// A function-local static, so every function here shares one page state; reset_rooms_page
// overwrites it with a fresh value rather than replacing the object.
RoomsPage& state() {
  static RoomsPage p;
  return p;
}

// Callbacks that can run after the window is gone (worker answers, history changes, prompt
// answers) check this before touching any element.
bool page_exists() { return tk::exists(state().page); }

// The texts of a stored list; a single text counts as a list of one.
std::vector<std::string> texts_or_one(const Json* value) {
  if (!value) return {};
  if (value->is_string()) return {value->get<std::string>()};
  return texts_in(*value);
}

// Splits a stored room into its words, its apps and every other key, which are kept untouched in
// rest so stored_room can write them back. A value that is not an object after migration gives a
// room with no words, which commit_rooms_page refuses until a word is added.
PendingRoom pending_from(const std::string& id, const Json& stored) {
  PendingRoom r;
  Json value = migrate_room(id, stored);
  if (!value.is_object()) {
    log_info("The room " + quoted(id) + " is not a record; the rooms page shows it without words or apps");
    return r;
  }
  auto words = value.find("trigger_words");
  auto apps = value.find("apps");
  // A missing key gives a null pointer, and so an empty list.
  r.words = texts_or_one(words == value.end() ? nullptr : &*words);
  r.apps = texts_or_one(apps == value.end() ? nullptr : &*apps);
  for (auto& [k, v] : value.items())
    if (k != "trigger_words" && k != "apps") r.rest[k] = v;
  return r;
}

// rest is copied first and the two edited lists are written over it, so trigger_words and apps
// always come from the page's lists.
Json stored_room(const PendingRoom& r) {
  Json out = r.rest;
  out["trigger_words"] = r.words;
  out["apps"] = r.apps;
  return out;
}

// Built from a set, so the result is sorted and has no duplicates.
std::vector<std::string> sorted(const std::set<std::string>& s) { return {s.begin(), s.end()}; }

// Matches the exact intention, not its suite key, and returns the first match. The pointer points
// into p.tailored, so it must not be kept across an insert into or an erase from that vector.
TailoredSuite* suite_named(const std::string& intention) {
  for (TailoredSuite& s : state().tailored)
    if (s.intention == intention) return &s;
  return nullptr;
}

// Appends only when absent, keeping the list's order and leaving it free of duplicates.
void add_absent(std::vector<std::string>& list, const std::string& app) {
  if (std::find(list.begin(), list.end(), app) == list.end()) list.push_back(app);
}

// ---- the working copy --------------------------------------------------------------

void take_working_copy() {
  // Called once right after the reset. Each config entry that is missing or of the wrong type is
  // skipped, leaving its part of the copy empty.
  RoomsPage& p = state();
  const Json& cfg = config();
  auto rooms = cfg.find("rooms");
  if (rooms != cfg.end() && rooms->is_object())
    for (auto& [id, value] : rooms->items()) p.rooms[id] = pending_from(id, value);
  p.tailored = get_tailored_suites();
  p.essentials = app().BASE_ALLOWLIST;
  auto quick = cfg.find("quick_menu_essentials");
  if (quick != cfg.end())
    for (const std::string& a : texts_in(*quick)) p.quick_essentials.insert(a);
  // Suites already marked edited in storage keep their key here, so commit writes their apps
  // again.
  for (const TailoredSuite& s : p.tailored)
    if (s.edited) p.edited_keys.insert(suite_key(s.intention));
  auto removed = cfg.find("rooms_removed");
  if (removed != cfg.end())
    for (const std::string& id : texts_in(*removed)) p.removed_rooms.insert(id);
  auto demoted = cfg.find("demoted_room_words");
  if (demoted != cfg.end() && demoted->is_object())
    for (auto& [key, words] : demoted->items()) p.demoted_words[key] = texts_or_one(&words);
  // Hidden files are taken only for the tailored rooms known now. commit_rooms_page rewrites
  // hidden_suite_files from this copy alone.
  auto hidden = cfg.find("hidden_suite_files");
  if (hidden != cfg.end() && hidden->is_object())
    for (const TailoredSuite& s : p.tailored) {
      auto files = hidden->find(suite_key(s.intention));
      if (files == hidden->end()) continue;
      // texts_or_one lets a single stored file name count as a list of one.
      for (const std::string& f : texts_or_one(&*files)) p.hidden_files[suite_key(s.intention)].insert(f);
    }
}

void refresh_page(bool from_fold_button);

// After the history was deleted: what the working copy took from it is taken anew.
// The tailored rooms are those still stored, with the changes made on this page kept
// (a stored room's edited apps, a room demoted here); rooms known only from the
// history go, and so do the hidden files whose stored entry went and the files found.
void take_history_anew() {
  // Runs through when_history_changes while the page is alive. Fresh suites are read again, and
  // the working copy's edits are laid back over them.
  RoomsPage& p = state();
  std::vector<TailoredSuite> now = get_tailored_suites();
  std::set<std::string> edited;
  // A suite still stored takes back the apps edited on this page, but only when the old copy was
  // edited and its key is still in edited_keys. The new edited set holds just the fresh suites
  // that carry their own edited flag.
  for (TailoredSuite& s : now) {
    const std::string key = suite_key(s.intention);
    for (const TailoredSuite& old : p.tailored)
      if (old.edited && suite_key(old.intention) == key && p.edited_keys.count(key)) s.apps = old.apps;
    if (s.edited) edited.insert(key);
  }
  // A suite made on this page has no session id (demote_room creates one that way). When it was
  // edited and no edited fresh suite shares its key, it is put back at the front, so a demotion
  // made here survives the deletion.
  for (const TailoredSuite& old : p.tailored) {
    const std::string key = suite_key(old.intention);
    if (!old.session_id && p.edited_keys.count(key) && !edited.count(key)) {
      now.insert(now.begin(), old);
      edited.insert(key);
    }
  }
  p.tailored = std::move(now);
  p.edited_keys = std::move(edited);
  const Json& cfg = config();
  auto hidden = cfg.find("hidden_suite_files");
  // Hidden-file entries stay only for keys that still have a stored hidden_suite_files entry. If
  // that setting is missing or not an object, every entry goes.
  std::erase_if(p.hidden_files, [&](const auto& entry) {
    return hidden == cfg.end() || !hidden->is_object() || !hidden->contains(entry.first);
  });
  // Clearing both maps makes the next look at any tailored room gather its files again.
  p.collections.clear();
  p.collections_asked.clear();
  ++p.collections_round;  // a gathering still under way answers for the history before
  // A selected suite that no longer exists is dropped, and refresh_page then picks a new
  // selection.
  if (p.selection.kind == "suite" && !suite_named(p.selection.key)) p.selection = {};
  if (page_exists()) refresh_page(false);
}


void refresh_detail();

// A tailored room's files come from its collection, gathered on a worker the first
// time the room is asked about (with a long history that takes a while); the room's
// Files box shows once they have come. Nothing until then.
const std::vector<std::string>* collection_names(const TailoredSuite& s) {
  // Returns the cached names when gathered. It returns null while a gathering is pending, and it
  // also returns null on the first call, which starts the worker. The worker's answer fills the
  // cache and redraws the detail only if that suite is still selected.
  RoomsPage& p = state();
  const std::string key = suite_key(s.intention);
  auto found = p.collections.find(key);
  if (found != p.collections.end()) return &found->second;
  // insert reports false when the key was already asked about: a worker for it is still running.
  if (!p.collections_asked.insert(key).second) return nullptr;
  // The allowed set is the base allowlist plus this room's apps in lower case.
  std::set<std::string> allowed = app().BASE_ALLOWLIST;
  for (const std::string& a : s.apps) allowed.insert(utf8::lower(a));
  CollectionInputs in = collection_inputs(s.intention, allowed);
  in.dismissed.clear();  // the page hides its own pending set
  // The page id and round are copied so the answer can tell a rebuilt page or a deleted history
  // from the one it was asked for.
  const tk::ElementId page = p.page;
  const int round = p.collections_round;
  using Names = std::vector<std::string>;
  const bool started = start_worker(
      "Gathering a tailored room's files",
      [in = std::move(in)] {
        Names names;
        for (const CollectionItem& item : collection_for_room(in, std::nullopt).items) names.push_back(item.name);
        return names;
      },
      std::function<void(std::optional<Names>)>([key, page, round](std::optional<Names> names) {
        RoomsPage& p = state();
        if (p.page != page || !page_exists()) return;  // a page since closed
        if (p.collections_round != round) return;     // gathered before the history was deleted
        // An empty result is stored as an empty list, so the room is not asked about again.
        p.collections[key] = names.value_or(Names{});
        TailoredSuite* selected = p.selection.kind == "suite" ? suite_named(p.selection.key) : nullptr;
        // Only the selected room is redrawn. For any other room, select_in_rooms_page reads the
        // cached names when it is next chosen.
        if (!selected || suite_key(selected->intention) != key) return;
        const Names& all = p.collections[key];
        const std::set<std::string>& hidden = p.hidden_files[key];
        // The Files box is shown only when at least one gathered file is not hidden.
        p.selection.files_shown = std::any_of(all.begin(), all.end(), [&](const std::string& f) { return !hidden.count(f); });
        refresh_detail();
      }));
  // If no worker started, an empty list is cached, so the room shows no files and no retry follows
  // until the history changes.
  if (!started) p.collections[key] = {};
  return nullptr;
}

// Empty both while the names are still being gathered and when every file is hidden, so callers
// treat both as no Files box. The first call also starts the gathering.
std::vector<std::string> visible_files(const TailoredSuite& s) {
  const std::set<std::string>& hidden = state().hidden_files[suite_key(s.intention)];
  std::vector<std::string> out;
  const std::vector<std::string>* names = collection_names(s);
  if (!names) return out;
  for (const std::string& f : *names)
    if (!hidden.count(f)) out.push_back(f);
  return out;
}

// The key in edited_keys is what makes commit_rooms_page write this suite's apps into
// suite_allowlists.
void mark_edited(TailoredSuite& s) {
  s.edited = true;
  state().edited_keys.insert(suite_key(s.intention));
}

// The default argument is given on this declaration, so only calls below it may leave the argument
// out; take_history_anew above passes false.
void refresh_page(bool from_fold_button = false);
void refresh_detail();

// ---- list column -----------------------------------------------------------------------

int tailored_fits() { return std::max(1, rooms_group_cap() / LIST_ROW_PITCH); }

// Only a default room's id is kept in removed_rooms, which commit stores as rooms_removed. Any
// other room is simply dropped.
void remove_room(const std::string& id) {
  RoomsPage& p = state();
  p.rooms.erase(id);
  if (DEFAULT_ROOMS().contains(id)) p.removed_rooms.insert(id);
  if (p.selection.kind == "room" && p.selection.key == id) p.selection = {};
  refresh_page();
}

// Turns a standard room into a tailored room. Its words are kept in demoted_words under the suite
// key so promote_suite can give them back. The new suite has no session id, is marked edited and
// goes to the front, and the selection moves to it.
void demote_room(const std::string& id) {
  RoomsPage& p = state();
  auto found = p.rooms.find(id);
  if (found == p.rooms.end()) return;
  PendingRoom room = found->second;
  p.rooms.erase(found);
  p.demoted_words[suite_key(id)] = room.words;
  if (DEFAULT_ROOMS().contains(id)) p.removed_rooms.insert(id);
  p.tailored.insert(p.tailored.begin(), TailoredSuite{id, std::nullopt, room.apps, true});
  p.edited_keys.insert(suite_key(id));
  p.selection = {"suite", id, false};
  p.synonyms_shown = false;
  if (p.grid) p.grid->collapse();
  refresh_page();
}

// Turns a tailored room into a standard room without removing the suite. The id is the longest
// unrecognised word, or the lowered intention, and is numbered when taken. For example, if
// "reading" and "reading (2)" both exist, n=2 finds "reading (2)" taken and n=3 gives "reading
// (3)".
void promote_suite(const std::string& intention) {
  RoomsPage& p = state();
  TailoredSuite* s = suite_named(intention);
  if (!s) return;
  const std::string base = longest_unrecognized_word(intention).value_or(utf8::lower(intention));
  std::string id = base;
  for (int n = 2; p.rooms.count(id); ++n) id = base + " (" + std::to_string(n) + ")";
  PendingRoom room;
  const std::string key = suite_key(intention);
  auto demoted = p.demoted_words.find(key);
  // Words kept from an earlier demotion come back and are used up. Otherwise the room's single
  // word is the base, not the numbered id.
  if (demoted != p.demoted_words.end() && !demoted->second.empty()) {
    room.words = demoted->second;
    p.demoted_words.erase(demoted);
  } else {
    room.words = {base};
  }
  room.apps = s->apps;
  // The id leaves removed_rooms so a default room added back is not also stored as removed.
  p.removed_rooms.erase(id);
  p.rooms[id] = std::move(room);
  p.selection = {"room", id, false};
  p.synonyms_shown = false;
  if (p.grid) p.grid->collapse();
  refresh_page();
}

// Nothing changes unless the prompt is answered yes. Then the sessions are deleted straight away
// rather than at commit, and the suite and its hidden files leave the working copy.
void remove_suite(const std::string& intention) {
  prompt_yes_no(
      remove_suite_question(intention),
      [intention] {
        delete_sessions_for_intention(intention);
        RoomsPage& p = state();
        p.hidden_files.erase(suite_key(intention));
        auto it = std::find_if(p.tailored.begin(), p.tailored.end(),
                               [&](const TailoredSuite& s) { return s.intention == intention; });
        if (it != p.tailored.end()) p.tailored.erase(it);
        if (p.selection.kind == "suite" && p.selection.key == intention) p.selection = {};
        // The prompt can be answered after the window has closed, so only the state is changed
        // then.
        if (page_exists()) refresh_page();
      },
      nullptr, "no");
}

tk::ElementId group_heading(tk::ElementId parent, const std::string& text) {
  tk::ElementId h = tk::add_label(parent, text);
  tk::set_font(h, FONT_SECTION);
  tk::set_text_colour(h, TEXT_COLOR);
  tk::pack(h, {.anchor = tk::Anchor::W, .padx = {6, 0}, .pady = {8, 2}});
  return h;
}

// The area's height is set later by fill_rooms_list or fill_tailored_list through
// rooms_group_height.
tk::ElementId group_area(tk::ElementId parent) {
  tk::ElementId area = tk::add_scroll_area(parent);
  tk::set_fill(area, BG_COLOR);
  tk::set_fill(tk::scroll_content(area), BG_COLOR);
  tk::set_scrollbar_colours(area, BG_COLOR, ACCENT_COLOR);
  tk::pack(area, {.fill = tk::Fill::X});
  return area;
}

// Rows are rebuilt in id order (the map's order). Each callback holds its id by value, so the rows
// stay valid across later edits to p.rooms.
void fill_rooms_list() {
  RoomsPage& p = state();
  tk::ElementId list = tk::scroll_content(p.rooms_area);
  tk::destroy_children(list);
  p.room_rows.clear();
  for (const auto& [id, room] : p.rooms) {
    ListRowOptions o;
    o.on_select = [id] { select_in_rooms_page("room", id); };
    o.on_demote = [id] { demote_room(id); };
    o.on_remove = [id] { remove_room(id); };
    o.remove_tip = "Remove this standard suite";
    bool selected = p.selection.kind == "room" && p.selection.key == id;
    p.room_rows.emplace(id, render_list_row(list, id, selected, o));
  }
  render_add_row(list, "New standard suite\xE2\x80\xA6", add_standard_room, BG_COLOR, INDENT);
  // The height counts the add row as well as one row per room, clamped by rooms_group_height.
  tk::set_size(p.rooms_area, -1, rooms_group_height(int(p.rooms.size()), true));
}

// When there are more suites than fit, fits-1 rows are shown and the fold button takes the last
// slot. For example, with fits 5 and count 8, four rows and a "4 more" button are shown.
void fill_tailored_list(bool from_fold_button) {
  RoomsPage& p = state();
  tk::ElementId list = tk::scroll_content(p.tailored_area);
  tk::destroy_children(list);
  p.tailored_rows.clear();
  p.fold_button = 0;
  const int fits = tailored_fits();
  const int count = int(p.tailored.size());
  const bool foldable = count > fits;
  // A selected suite that would be folded away (index at or past fits-1) unfolds the list. This is
  // skipped when the fold button itself asked for the rebuild, so folding stays folded even with a
  // hidden suite selected.
  if (foldable && !from_fold_button && p.selection.kind == "suite") {
    for (int i = 0; i < count; ++i)
      if (p.tailored[size_t(i)].intention == p.selection.key) {
        if (i >= fits - 1) p.tailored_unfolded = true;
        break;
      }
  }
  // With nothing to fold, or when unfolded, every suite is shown.
  const int shown = !foldable || p.tailored_unfolded ? count : fits - 1;
  for (int i = 0; i < shown; ++i) {
    const std::string intention = p.tailored[size_t(i)].intention;
    ListRowOptions o;
    o.on_select = [intention] { select_in_rooms_page("suite", intention); };
    o.on_promote = [intention] { promote_suite(intention); };
    o.on_remove = [intention] { remove_suite(intention); };
    o.remove_tip = "Remove this tailored room and its history";
    bool selected = p.selection.kind == "suite" && p.selection.key == intention;
    p.tailored_rows.emplace_back(intention, render_list_row(list, intention, selected, o));
  }
  if (foldable) {
    p.fold_button = tk::add_button(list, "\xE2\x8B\xAF", [] {
      state().tailored_unfolded = !state().tailored_unfolded;
      refresh_page(true);
    });
    tk::set_font(p.fold_button, FONT_SECTION);
    tk::set_text_colour(p.fold_button, SOFT_TEXT_COLOR);
    tk::set_size(p.fold_button, 56, LIST_ROW_HEIGHT);
    tk::set_radius(p.fold_button, ROW_CORNER_RADIUS);
    tk::set_fill(p.fold_button, "");
    tk::set_hover_fill(p.fold_button, SECONDARY_BG);
    tk::set_cursor(p.fold_button, tk::Cursor::Hand);
    tk::pack(p.fold_button, {.anchor = tk::Anchor::W, .padx = {12, 0}, .pady = {LIST_ROW_GAP, LIST_ROW_GAP}});
    const std::string tip = p.tailored_unfolded ? "Show fewer" : std::to_string(count - shown) + " more";
    attach_hover_popup(p.fold_button, tip, true);
    tk::set_accessible_name(p.fold_button, tip);
  }
  // The fold button counts as one more row in the height.
  tk::set_size(p.tailored_area, -1, rooms_group_height(shown + (foldable ? 1 : 0), false));
}

// ---- detail column ------------------------------------------------------------------------

PendingRoom* selected_room() {
  // Non-null only while a standard room is selected and still present.
  RoomsPage& p = state();
  if (p.selection.kind != "room") return nullptr;
  auto it = p.rooms.find(p.selection.key);
  return it == p.rooms.end() ? nullptr : &it->second;
}

// The word is trimmed and lowered; an empty or repeated word is ignored. The rebuild replaces the
// entry, so focus goes to the new one held in word_entry.
void add_word(const std::string& typed) {
  PendingRoom* room = selected_room();
  std::string word = utf8::lower(utf8::trim(typed));
  if (!room || word.empty()) return;
  if (std::find(room->words.begin(), room->words.end(), word) != room->words.end()) return;
  room->words.push_back(word);
  refresh_detail();
  if (tk::exists(state().word_entry)) tk::focus_element(state().word_entry);
}

void remove_word(const std::string& word) {
  PendingRoom* room = selected_room();
  // The last word cannot be removed, which keeps the rule commit_rooms_page checks.
  if (!room || room->words.size() <= 1) return;
  std::erase(room->words, word);
  refresh_detail();
}

void fill_name_line() {
  RoomsPage& p = state();
  // The whole line is rebuilt on each refresh. The toggle and entry ids are zeroed first so they
  // are never stale when no standard room is selected.
  tk::destroy_children(p.name_line);
  p.word_pills.clear();
  p.synonyms_toggle = p.word_entry = 0;
  std::string name = p.selection.kind == "essentials" ? "Essentials" : p.selection.key;
  p.name_label = tk::add_label(p.name_line, name);
  tk::set_font(p.name_label, FONT_SECTION);
  tk::set_text_colour(p.name_label, TEXT_COLOR);
  tk::set_wrap_width(p.name_label, 700);
  tk::set_justify(p.name_label, tk::Justify::Left);
  tk::pack(p.name_label, {.side = tk::Side::Left});
  PendingRoom* room = selected_room();
  // Only a standard room gets the synonyms toggle, pills and word entry.
  if (!room) return;
  p.synonyms_toggle = tk::add_button(p.name_line, icon(p.synonyms_shown ? ICON_CHEVRON_LEFT : ICON_CHEVRON_RIGHT),
                                     [] {
                                       state().synonyms_shown = !state().synonyms_shown;
                                       refresh_detail();
                                     });
  tk::set_font(p.synonyms_toggle, icon_font(12));
  tk::set_size(p.synonyms_toggle, LIST_CONTROL_WIDTH, LIST_CONTROL_WIDTH);
  tk::set_radius(p.synonyms_toggle, ROW_CORNER_RADIUS);
  tk::set_fill(p.synonyms_toggle, "");
  tk::set_hover_fill(p.synonyms_toggle, SECONDARY_BG);
  tk::set_text_colour(p.synonyms_toggle, MUTED_TEXT_COLOR);
  tk::set_cursor(p.synonyms_toggle, tk::Cursor::Hand);
  attach_hover_popup(p.synonyms_toggle, "Synonyms", true);
  tk::set_accessible_name(p.synonyms_toggle, "Synonyms");
  tk::set_accessible_expanded(p.synonyms_toggle, p.synonyms_shown);
  tk::pack(p.synonyms_toggle, {.side = tk::Side::Left, .padx = {8, 0}});
  if (!p.synonyms_shown) return;
  tk::ElementId tag = tk::add_label(p.name_line, icon(ICON_TAG));
  tk::set_font(tag, icon_font(12));
  tk::set_text_colour(tag, MUTED_TEXT_COLOR);
  tk::pack(tag, {.side = tk::Side::Left, .padx = {0, 8}});
  for (const std::string& word : room->words) {
    tk::ElementId pill = tk::add_frame(p.name_line);
    tk::set_fill(pill, SECONDARY_BG);
    tk::set_radius(pill, CORNER_RADIUS);
    tk::pack(pill, {.side = tk::Side::Left, .padx = {0, 3}});
    tk::ElementId text = tk::add_label(pill, word);
    tk::set_font(text, FONT_SMALL);
    tk::set_text_colour(text, TEXT_COLOR);
    tk::pack(text, {.side = tk::Side::Left, .padx = {10, 2}, .pady = {4, 4}});
    tk::ElementId cross = tk::add_button(pill, icon(ICON_CLOSE), [word] { remove_word(word); });
    tk::set_accessible_name(cross, "Remove " + word);
    tk::set_font(cross, icon_font(11));
    tk::set_size(cross, 18, 18);
    tk::set_radius(cross, 6);
    tk::set_fill(cross, "");
    tk::set_hover_fill(cross, SECONDARY_ACTIVE);
    tk::set_text_colour(cross, MUTED_TEXT_COLOR);
    tk::set_hover_text_colour(cross, CROSS_POINTED);
    tk::set_cursor(cross, tk::Cursor::Hand);
    tk::pack(cross, {.side = tk::Side::Left, .padx = {0, 4}});
    // Pill buttons are kept by word, so a word appears once even if typed twice.
    p.word_pills[word] = cross;
  }
  p.word_entry = tk::add_entry(p.name_line);
  tk::set_size(p.word_entry, 140, 26);
  tk::set_radius(p.word_entry, CORNER_RADIUS);
  tk::set_fill(p.word_entry, ENTRY_BG);
  give_control_edge(p.word_entry);
  tk::set_text_colour(p.word_entry, TEXT_COLOR);
  tk::set_placeholder(p.word_entry, "add a word\xE2\x80\xA6");
  tk::pack(p.word_entry, {.side = tk::Side::Left, .padx = {5, 0}});
  tk::ElementId entry = p.word_entry;
  // Only Return adds the typed word; every other key is passed on by returning false.
  tk::on_element_key(entry, [entry](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Return) return false;
    add_word(tk::text(entry));
    return true;
  });
}

// The chosen chip is filled and marked selected, and the note matches the view.
void style_chips() {
  RoomsPage& p = state();
  bool all = p.essentials_view == "all";
  for (auto [chip, chosen] : {std::pair{p.all_chip, all}, std::pair{p.quick_chip, !all}}) {
    tk::set_fill(chip, chosen ? SECONDARY_ACTIVE : SECONDARY_BG);
    tk::set_hover_fill(chip, SECONDARY_ACTIVE);
    tk::set_text_colour(chip, chosen ? TEXT_COLOR : MUTED_TEXT_COLOR);
    tk::set_accessible_selected(chip, chosen);
  }
  tk::set_text(p.chips_note, all ? ALL_NOTE : QUICK_NOTE);
}

void choose_essentials_view(const std::string& view) {
  state().essentials_view = view;
  style_chips();
  // The grid is switched to the set that belongs to the newly chosen view.
  if (state().grid) state().grid->show(rooms_selection_apps());
}

// A file's remove button adds it to that suite's hidden set, which commit stores. The list is
// redrawn at once, and once the last file is hidden it shows NO_FILES_LEFT instead.
void fill_files() {
  RoomsPage& p = state();
  tk::destroy_children(p.files_list);
  p.file_rows.clear();
  TailoredSuite* s = p.selection.kind == "suite" ? suite_named(p.selection.key) : nullptr;
  if (!s) return;
  std::vector<std::string> files = visible_files(*s);
  if (files.empty()) {
    tk::ElementId none = tk::add_label(p.files_list, NO_FILES_LEFT);
    tk::set_font(none, FONT_SMALL);
    tk::set_text_colour(none, MUTED_TEXT_COLOR);
    tk::pack(none, {.pady = {20, 20}});
    return;
  }
  const std::string key = suite_key(s->intention);
  for (const std::string& f : files)
    p.file_rows[f] = render_removable_row(p.files_list, f, [key, f] {
      state().hidden_files[key].insert(f);
      fill_files();
    });
}

// Rebuilds only the detail column, leaving the list rows alone. The Files box shows only for a
// suite whose files_shown is set.
void refresh_detail() {
  RoomsPage& p = state();
  if (!page_exists()) return;
  p.essentials_row.set_selected(p.selection.kind == "essentials");
  fill_name_line();
  bool essentials = p.selection.kind == "essentials";
  tk::set_visible(p.chips, essentials);
  if (essentials) style_chips();
  tk::set_visible(p.files_box, p.selection.kind == "suite" && p.selection.files_shown);
  if (p.selection.kind == "suite" && p.selection.files_shown) fill_files();
  if (p.grid) p.grid->show(rooms_selection_apps());
}

void fill_lists(bool from_fold_button) {
  fill_rooms_list();
  fill_tailored_list(from_fold_button);
}

// An empty selection is replaced by the first room in id order, then by the first tailored room,
// then by the essentials. A first tailored room's files_shown may start false while its files are
// gathered; the worker's answer sets it.
void refresh_page(bool from_fold_button) {
  RoomsPage& p = state();
  if (!page_exists()) return;
  if (p.selection.kind.empty()) {
    if (!p.rooms.empty()) {
      p.selection = {"room", p.rooms.begin()->first, false};
    } else if (!p.tailored.empty()) {
      p.selection = {"suite", p.tailored.front().intention, !visible_files(p.tailored.front()).empty()};
    } else {
      p.selection = {"essentials", "", false};
    }
    if (p.grid) p.grid->collapse();
  }
  fill_lists(from_fold_button);
  refresh_detail();
}

// ---- apps ------------------------------------------------------------------------------------

// Where the selection's apps live: a room's or tailored room's list, or an essentials set.
struct Target {
  // list is set for a room or tailored room and set for the essentials. All stay null when the
  // selection names something no longer present.
  std::vector<std::string>* list = nullptr;
  std::set<std::string>* set = nullptr;
  // Set only for a tailored room, so a change to its apps can mark it edited.
  TailoredSuite* suite = nullptr;
  bool quick = false, all = false;
};
Target target_of(const RoomsSelection& sel) {
  RoomsPage& p = state();
  Target t;
  if (sel.kind == "room") {
    auto it = p.rooms.find(sel.key);
    if (it != p.rooms.end()) t.list = &it->second.apps;
  } else if (sel.kind == "suite") {
    t.suite = suite_named(sel.key);
    if (t.suite) t.list = &t.suite->apps;
  } else if (sel.kind == "essentials") {
    // The essentials view chooses between the quick-menu set and the full set.
    t.quick = p.essentials_view == "quick";
    t.all = !t.quick;
    t.set = t.quick ? &p.quick_essentials : &p.essentials;
  }
  return t;
}

// Adds the whole process group of the app, not just the named one. In the quick view each name
// also joins the full essentials, since commit keeps only quick entries that are essentials.
void include_app(const std::string& app_name) {
  RoomsPage& p = state();
  Target t = target_of(p.selection);
  if (!t.list && !t.set) return;
  for (const std::string& name : app_process_group(app_name)) {
    if (t.list) add_absent(*t.list, name);
    if (t.set) t.set->insert(name);
    if (t.quick) p.essentials.insert(name);
    if (p.grid) p.grid->set_selected(name, true);
  }
  if (t.suite) mark_edited(*t.suite);
}

// sel and view are the ones at the click. If the essentials view changed before a deferred removal
// runs, nothing is removed, and tiles are cleared only if that selection is still current.
void remove_app_from(const RoomsSelection& sel, const std::string& view, const std::string& app_name) {
  RoomsPage& p = state();
  if (sel.kind == "essentials" && p.essentials_view != view) return;
  Target t = target_of(sel);
  if (!t.list && !t.set) return;
  for (const std::string& name : app_process_group(app_name)) {
    if (t.list) std::erase(*t.list, name);
    if (t.set) t.set->erase(name);
    if (p.grid && p.selection == sel) p.grid->set_selected(name, false);
  }
  if (t.suite) mark_edited(*t.suite);
}

}  // namespace

RoomsPage& rooms_page() { return state(); }
void reset_rooms_page() { state() = RoomsPage{}; }

// Half the screen height left after the reserved height, never below 120.
int rooms_group_cap() { return std::max(120, (tk::screen_size().second - LIST_GROUPS_RESERVED_HEIGHT) / 2); }

int rooms_group_height(int rows, bool add_row) {
  // Computed in long long, then clamped between the group minimum and the cap.
  long long h = (long long)rows * LIST_ROW_PITCH + (add_row ? LIST_ADD_ROW_HEIGHT : 0);
  return int(std::clamp<long long>(h, LIST_GROUP_MIN_HEIGHT, rooms_group_cap()));
}

// A copy; duplicates in a list collapse into the set.
std::set<std::string> rooms_selection_apps() {
  Target t = target_of(state().selection);
  if (t.set) return *t.set;
  if (t.list) return {t.list->begin(), t.list->end()};
  return {};
}

// The id is trimmed and lowered; an empty or existing id is ignored. The new room's single word is
// its id, and it leaves removed_rooms so an added-back default is not also stored as removed.
void add_standard_room(const std::string& typed) {
  RoomsPage& p = state();
  std::string id = utf8::lower(utf8::trim(typed));
  if (id.empty() || p.rooms.count(id)) return;
  PendingRoom room;
  room.words = {id};
  p.rooms[id] = std::move(room);
  p.removed_rooms.erase(id);
  if (p.grid) p.grid->collapse();
  p.selection = {"room", id, false};
  p.essentials_view = "all";
  refresh_page();
}

// Choosing the selected kind and key again does nothing, since files_shown is left out of the
// comparison. Only the old and new rows are restyled; the lists are not rebuilt.
void select_in_rooms_page(const std::string& kind, const std::string& key) {
  RoomsPage& p = state();
  RoomsSelection next{kind, key, false};
  if (kind == "suite")
    if (TailoredSuite* s = suite_named(key)) next.files_shown = !visible_files(*s).empty();
  if (next.kind == p.selection.kind && next.key == p.selection.key) return;
  if (p.grid) p.grid->collapse();
  auto row_of = [&p](const RoomsSelection& sel) -> ListRow* {
    if (sel.kind == "room") {
      auto it = p.room_rows.find(sel.key);
      return it == p.room_rows.end() ? nullptr : &it->second;
    }
    if (sel.kind == "suite")
      for (auto& [intention, row] : p.tailored_rows)
        if (intention == sel.key) return &row;
    return nullptr;
  };
  if (ListRow* old = row_of(p.selection); old && tk::exists(old->frame)) old->set_selected(false);
  p.selection = next;
  // Leaving the essentials resets their view to all, and leaving a standard room hides the
  // synonyms.
  if (kind != "essentials") p.essentials_view = "all";
  if (kind != "room") p.synonyms_shown = false;
  if (ListRow* now = row_of(p.selection); now && tk::exists(now->frame)) now->set_selected(true);
  refresh_detail();
}

// A tile click toggles the app in the selection. Adding happens at once; removal is deferred where
// noted.
void on_program_tile(const std::string& app_name) {
  RoomsPage& p = state();
  if (p.selection.kind.empty()) return;
  if (!rooms_selection_apps().count(app_name)) {
    include_app(app_name);
    return;
  }
  const RoomsSelection sel = p.selection;
  const std::string view = p.essentials_view;
  auto remove = [sel, view, app_name] { remove_app_from(sel, view, app_name); };
  // Removal is immediate from the quick menu, or from a room whose app is an essential anyway.
  // Every other removal waits on warn_before_closing_way_out, which is handed the removal.
  if (sel.kind == "essentials" && view == "quick")
    remove();
  else if (sel.kind != "essentials" && p.essentials.count(app_name))
    remove();
  else
    warn_before_closing_way_out(app_name, remove);
}

// A room with no words returns an error before anything is written, leaving settings as it was.
std::optional<std::string> commit_rooms_page(Json& settings) {
  const RoomsPage& p = state();
  for (const auto& [id, room] : p.rooms)
    if (room.words.empty()) return "'" + id + "' needs at least one word";
  ObjectBuilder rooms;
  rooms.reserve(p.rooms.size());
  for (const auto& [id, room] : p.rooms) rooms.set(id, stored_room(room));
  settings["rooms"] = rooms.take();
  settings["rooms_removed"] = sorted(p.removed_rooms);
  Json demoted = Json::object();
  for (const auto& [key, words] : p.demoted_words) demoted[key] = words;
  settings["demoted_room_words"] = std::move(demoted);
  Json hidden = Json::object();
  for (const auto& [key, files] : p.hidden_files)
    if (!files.empty()) hidden[key] = sorted(files);
  settings["hidden_suite_files"] = std::move(hidden);
  Json suites = Json::object();
  for (const TailoredSuite& s : p.tailored) {
    const std::string key = suite_key(s.intention);
    // Only edited suites are written, and when two intentions share a key the first in the list
    // wins. Apps are sorted.
    if (!p.edited_keys.count(key) || suites.contains(key)) continue;
    std::vector<std::string> apps = s.apps;
    std::sort(apps.begin(), apps.end());
    suites[key] = apps;
  }
  settings["suite_allowlists"] = std::move(suites);
  settings["base_allowlist"] = sorted(p.essentials);
  std::set<std::string> quick;
  // Quick-menu entries that are not essentials are dropped.
  for (const std::string& a : p.quick_essentials)
    if (p.essentials.count(a)) quick.insert(a);
  settings["quick_menu_essentials"] = sorted(quick);
  std::set<std::string> removed;
  // Defaults missing from the essentials are stored as removed.
  for (const std::string& a : texts_in(DEFAULT_BASE_ALLOWLIST()))
    if (!p.essentials.count(a)) removed.insert(a);
  settings["essentials_removed"] = sorted(removed);
  return std::nullopt;
}

// The reset and the fresh working copy come first, so nothing from an earlier opening carries
// over. The returned commit function writes the page's edits into settings.
PageCommit build_rooms_page(tk::ElementId parent) {
  reset_rooms_page();
  RoomsPage& p = state();
  take_working_copy();

  // The lists.
  const PageColumns columns = page_with_list_column(parent);
  p.page = columns.page;
  // take_history_anew is tied to this page element.
  when_history_changes(p.page, take_history_anew);
  const tk::ElementId lists = columns.left;
  group_heading(lists, "Standard suites");
  p.rooms_area = group_area(lists);
  group_heading(lists, "Tailored rooms");
  p.tailored_area = group_area(lists);
  group_heading(lists, "Essentials");
  tk::ElementId essentials_frame = tk::add_frame(lists);
  tk::pack(essentials_frame, {.fill = tk::Fill::X});
  ListRowOptions essentials_options;
  essentials_options.on_select = [] { select_in_rooms_page("essentials", ""); };
  p.essentials_row = render_list_row(essentials_frame, "Always allowed", false, essentials_options);

  // The detail.
  tk::ElementId detail = tk::add_frame(p.page);
  tk::set_fill(detail, BG_COLOR);
  tk::pack(detail, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true, .padx = {PAGE_COLUMN_GAP, 0}});
  p.name_line = tk::add_frame(detail);
  tk::set_fill(p.name_line, BG_COLOR);
  tk::pack(p.name_line, {.fill = tk::Fill::X, .pady = {12, 2}});

  auto box = [](tk::ElementId parent, const std::string& title) {
    tk::ElementId b = tk::add_frame(parent);
    tk::set_fill(b, SECONDARY_BG);
    tk::set_radius(b, CORNER_RADIUS);
    tk::ElementId line = tk::add_frame(b);
    tk::set_fill(line, SECONDARY_BG);
    tk::pack(line, {.fill = tk::Fill::X, .padx = {12, 12}, .pady = {10, 4}});
    tk::ElementId t = tk::add_label(line, title);
    tk::set_font(t, segoe(14, true));
    tk::set_text_colour(t, TEXT_COLOR);
    tk::pack(t, {.side = tk::Side::Left});
    return std::pair{b, line};
  };
  auto [files_box, files_title] = box(detail, "Files");
  (void)files_title;
  p.files_box = files_box;
  tk::set_size(p.files_box, APPS_BOX_WIDTH, FILES_BOX_HEIGHT);
  // Packed on the bottom side and hidden until refresh_detail finds files to show.
  tk::pack(p.files_box, {.side = tk::Side::Bottom, .anchor = tk::Anchor::W, .pady = {12, 0}});
  tk::ElementId files_area = tk::add_scroll_area(p.files_box);
  tk::set_fill(files_area, SECONDARY_BG);
  tk::set_fill(tk::scroll_content(files_area), SECONDARY_BG);
  quiet_scrollbar(files_area, SECONDARY_BG);
  tk::pack(files_area, {.fill = tk::Fill::Both, .expand = true, .padx = {8, 8}, .pady = {0, 10}});
  p.files_list = tk::scroll_content(files_area);
  tk::set_visible(p.files_box, false);

  auto [apps_box, apps_title] = box(detail, "Apps");
  p.apps_box = apps_box;
  tk::set_size(p.apps_box, APPS_BOX_WIDTH, -1);
  tk::pack(p.apps_box, {.fill = tk::Fill::Y, .expand = true, .anchor = tk::Anchor::W});
  p.toggle_parent = tk::add_frame(apps_title);
  tk::set_fill(p.toggle_parent, SECONDARY_BG);
  tk::pack(p.toggle_parent, {.side = tk::Side::Left});
  p.chips = tk::add_frame(p.apps_box);
  tk::set_fill(p.chips, SECONDARY_BG);
  tk::pack(p.chips, {.side = tk::Side::Bottom, .fill = tk::Fill::X, .padx = {12, 12}, .pady = {4, 10}});
  // Each chip chooses its view; after is the space to its right.
  auto chip = [&p](const std::string& text, const std::string& view, int after) {
    tk::ElementId c = tk::add_button(p.chips, text, [view] { choose_essentials_view(view); });
    tk::set_font(c, FONT_SMALL);
    tk::set_size(c, ESSENTIALS_CHIP_WIDTH, ESSENTIALS_CHIP_HEIGHT);
    tk::set_radius(c, pill_radius(ESSENTIALS_CHIP_HEIGHT));
    tk::set_cursor(c, tk::Cursor::Hand);
    tk::set_accessible_role(c, tk::AccessRole::Tab);
    tk::pack(c, {.side = tk::Side::Left, .padx = {0, after}});
    return c;
  };
  // The two views are a row of tabs: Left and Right choose, Tab passes them.
  tk::set_tab_row(p.chips);
  tk::set_accessible_role(p.chips, tk::AccessRole::TabList);
  p.all_chip = chip("All essentials", "all", 8);
  p.quick_chip = chip("In the quick menu", "quick", 0);
  p.chips_note = tk::add_label(p.chips, ALL_NOTE);
  tk::set_font(p.chips_note, FONT_SMALL);
  tk::set_text_colour(p.chips_note, MUTED_TEXT_COLOR);
  tk::pack(p.chips_note, {.side = tk::Side::Left, .padx = {6, 0}});
  tk::set_visible(p.chips, false);
  p.apps_area = tk::add_scroll_area(p.apps_box);
  tk::set_fill(p.apps_area, SECONDARY_BG);
  tk::set_fill(tk::scroll_content(p.apps_area), SECONDARY_BG);
  quiet_scrollbar(p.apps_area, SECONDARY_BG);
  tk::pack(p.apps_area, {.fill = tk::Fill::Both, .expand = true, .padx = {8, 8}, .pady = {0, 10}});

  AppGridOptions o;
  o.bg = SECONDARY_BG;
  o.hover = SECONDARY_ACTIVE;
  o.on_click = on_program_tile;
  o.more_apps = apps_behind_the_more_menu;
  tk::ElementId area = p.apps_area;
  // Reports zero once the area no longer exists.
  o.available_width = [area] { return tk::exists(area) ? tk::element_rect(area).width : 0; };
  o.max_columns = APP_GRID_MAX_COLUMNS;
  o.centred = true;
  o.toggle_parent = p.toggle_parent;
  o.include = include_app;
  // Other functions check p.grid before use, since it is null before this line.
  p.grid = std::make_shared<AppGrid>(build_app_grid(tk::scroll_content(p.apps_area), app_grid_sources(), o));

  // Picks the first selection and fills both columns.
  refresh_page();
  return commit_rooms_page;
}

}  // namespace hushden
