/*
 * Builds the General settings page and turns what the person typed back into configuration values.
 * build_general_page reads each value from the settings, falling back to DEFAULT_CONFIG when a key
 * is missing or of the wrong kind, and lays the rows out in an everyday column and a hidden
 * further-options column. On saving, read_numbers checks the number fields first, and its
 * NumberReading is what write_general_page writes, so a failed reading writes no numbers.
 * show_and_focus takes the caller to the faulty field, and door_guard_refusal can block a change
 * that would leave the door unguarded. The page is owned by a shared_ptr, and its callbacks hold
 * only a weak_ptr, so they do nothing once the page is gone.
 */
#include "settingswindow/general.h"

#include <algorithm>
#include <map>

#include "base/log.h"
#include "common/text.h"
#include "common/outside_text.h"
#include "common/utf8.h"
#include "controls/appgrid.h"
#include "controls/look.h"
#include "install/login.h"
#include "session/prompts.h"
#include "settings/passwords.h"
#include "settingswindow/forget.h"
#include "settingswindow/pages.h"

namespace hushden {

namespace {

// The defaults of the values the page edits (also what a value of the wrong kind shows).
const Json& defaults() { return DEFAULT_CONFIG(); }

// Takes the stored value when whole_number can read it, otherwise the default; for example, a
// stored "abc" shows the default number.
int number_value(const Json& settings, const std::string& key) {
  if (auto it = settings.find(key); it != settings.end())
    if (auto n = whole_number(*it)) return *n;
  return defaults()[key].get<int>();
}

// Only a JSON boolean counts, so a stored string "true" falls back to the default.
bool flag_value(const Json& settings, const std::string& key) {
  if (auto it = settings.find(key); it != settings.end() && it->is_boolean()) return it->get<bool>();
  return defaults()[key].get<bool>();
}

// A missing or non-object "quick_menu", or a non-boolean entry in it, gives the default from the
// defaults' own "quick_menu" object.
bool quick_menu_value(const Json& settings, const std::string& key) {
  auto menu = settings.find("quick_menu");
  if (menu != settings.end() && menu->is_object())
    if (auto it = menu->find(key); it != menu->end() && it->is_boolean()) return it->get<bool>();
  return defaults()["quick_menu"][key].get<bool>();
}

// Maps the stored key to its display text; an unknown key or a value that is not a string shows
// the first choice.
std::string start_at_login_shown(const Json& settings) {
  auto it = settings.find("start_at_login");
  if (it != settings.end() && it->is_string())
    for (const auto& [key, text] : START_AT_LOGIN_CHOICES)
      if (*it == key) return text;
  return START_AT_LOGIN_CHOICES.front().second;
}

// An empty string stands for "no method recorded", both when the key is absent and when it is not
// a string.
std::string stored_method(const Json& settings) {
  auto it = settings.find("start_at_login_method");
  return it != settings.end() && it->is_string() ? it->get<std::string>() : "";
}

// The first heading of a column gets no top gap; every later one gets 12 pixels to separate it
// from the section above.
tk::ElementId heading(tk::ElementId parent, const std::string& text, bool first) {
  tk::ElementId h = tk::add_label(parent, text);
  tk::set_font(h, FONT_SECTION);
  tk::set_text_colour(h, TEXT_COLOR);
  tk::set_justify(h, tk::Justify::Left);
  tk::pack(h, {.anchor = tk::Anchor::W, .pady = {first ? 0 : 12, 2}});
  return h;
}

tk::ElementId check_box(tk::ElementId row, bool checked, std::function<void(bool)> on_toggle = nullptr) {
  tk::ElementId box = tk::add_check_box(row, "", std::move(on_toggle));
  tk::set_size(box, 24, 24);
  tk::set_fill(box, ACCENT_COLOR);
  tk::set_hover_fill(box, ACCENT_ACTIVE);
  tk::set_border(box, CONTROL_EDGE);
  tk::set_cursor(box, tk::Cursor::Hand);
  tk::set_checked(box, checked);
  tk::pack(box, {.side = tk::Side::Left});
  return box;
}

tk::ElementId field(tk::ElementId parent, int width, const std::string& text) {
  tk::ElementId f = tk::add_entry(parent);
  tk::set_size(f, width, 32);
  tk::set_radius(f, CORNER_RADIUS);
  tk::set_fill(f, ENTRY_BG);
  tk::set_text_colour(f, TEXT_COLOR);
  tk::set_font(f, FONT_BODY);
  tk::set_inner_padding(f, 8, 0);
  give_control_edge(f);
  tk::set_text(f, text);
  return f;
}

tk::ElementId secondary_button(tk::ElementId parent, const std::string& text, int width, int height,
                               std::function<void()> on_click) {
  tk::ElementId b = tk::add_button(parent, text, std::move(on_click));
  tk::set_font(b, FONT_BODY);
  tk::set_size(b, width, height);
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_fill(b, SECONDARY_BG);
  tk::set_hover_fill(b, SECONDARY_ACTIVE);
  give_control_edge(b);
  tk::set_text_colour(b, TEXT_COLOR);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

// A password row: the label line over the masked field and its "Show"/"Hide" toggle.
struct PasswordRow {
  tk::ElementId frame = 0, label = 0, field = 0;
};
PasswordRow password_row(tk::ElementId parent, const std::string& label_text, const std::string& text) {
  PasswordRow r;
  r.frame = tk::add_frame(parent);
  tk::pack(r.frame, {.anchor = tk::Anchor::W});
  r.label = tk::add_label(r.frame, label_text);
  tk::set_font(r.label, FONT_BODY);
  tk::set_text_colour(r.label, TEXT_COLOR);
  tk::set_justify(r.label, tk::Justify::Left);
  tk::pack(r.label, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {3, 2}});
  tk::ElementId line = tk::add_frame(r.frame);
  tk::pack(line, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}});
  r.field = field(line, PASSWORD_FIELD_WIDTH, text);
  tk::set_masked(r.field, true);
  tk::pack(r.field, {.side = tk::Side::Left});
  tk::ElementId toggle = secondary_button(line, "Show", PASSWORD_TOGGLE_WIDTH, 28, nullptr);
  // The field's masking at the moment of the click decides the new state: a masked field is
  // revealed and the button then reads "Hide".
  tk::on_click(toggle, [f = r.field, toggle] {
    const bool reveal = tk::is_masked(f);
    tk::set_masked(f, !reveal);
    tk::set_text(toggle, reveal ? "Hide" : "Show");
    tk::focus_element(f);  // the typing goes on in the field
  });
  tk::pack(toggle, {.side = tk::Side::Left, .padx = {PASSWORD_TOGGLE_GAP, 0}});
  return r;
}

// The one-password rule on the password area: one field without its label, or all three.
void show_password_rows(GeneralPage& page, bool one_password) {
  // Only the Options row stays visible with one password, and its label is hidden, so the single
  // field sits under the singular heading.
  tk::set_text(page.password_heading, one_password ? "Password" : "Passwords");
  tk::set_visible(page.options_password_label, !one_password);
  for (tk::ElementId row : page.other_password_rows) tk::set_visible(row, !one_password);
}

// forget_everything runs only in the confirming branch; the number reported is the count of
// history rows it removed.
void delete_history() {
  prompt_yes_no(
      DELETE_HISTORY_QUESTION,
      [] {
        const long long removed = forget_everything();
        prompt_notice("Deleted. " + std::to_string(removed) + " recorded things are gone.", "Right you are");
      },
      nullptr, "no", "Delete it all", "Keep it");
}

// A text the person typed, as the banner names it: cut short, with control and
// direction-changing characters shown as "?" so that it cannot disturb the banner.
std::string shown_text(const std::string& typed) {
  // Works on decoded code points so that a multi-byte character is replaced whole. The ranges are
  // the Unicode left-to-right and right-to-left marks, embeddings, overrides and isolates. Quotes
  // are added after ellipsizing to 20.
  std::u32string points = utf8::decode(typed);
  for (char32_t& c : points)
    if (is_control_character(c) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069))
      c = U'?';
  return "'" + ellipsize(utf8::encode(points), 20) + "'";
}

// A whole number with an optional sign, digits of any script; absent otherwise.
// Beyond the range of int counts as not readable.
struct Parsed {
  bool ok = false, negative = false, too_large = false;
  long long value = 0;
};
// An empty text or a lone sign leaves ok false. The running value is capped at 2^40, so a long
// digit string cannot overflow long long. For example, "99999999999999" ends at 1099511627776 with
// ok and too_large both true.
Parsed parse_whole(const std::string& typed) {
  std::u32string points = utf8::decode(utf8::trim(typed));
  Parsed p;
  size_t i = 0;
  if (!points.empty() && (points[0] == U'-' || points[0] == U'+')) p.negative = points[i++] == U'-';
  if (i == points.size()) return p;
  for (; i < points.size(); ++i) {
    if (!utf8::is_digit(points[i])) return p;
    p.value = std::min<long long>(p.value * 10 + utf8::digit_value(points[i]), 1LL << 40);
  }
  p.ok = true;
  p.too_large = p.value > 2147483647LL;
  return p;
}

// Labels side by side with their controls, all as wide as the widest of their texts
// needs in this system's font (at least `least`, at most SETTING_LABEL_MAX_WIDTH), the
// text wrapping SETTING_LABEL_GAP short of the control; a word wider than that widens
// its column.
void fit_labels(const std::vector<tk::ElementId>& labels, int least) {
  // The first pass sizes the column from whole texts, capped at SETTING_LABEL_MAX_WIDTH. The
  // second pass lets a single unbreakable word go past that cap. With a gap of 10 and a cap of
  // 250, a text 300 wide gives 250, and a word 260 wide then raises the width to 270, with
  // wrapping at 260.
  int width = least;
  for (tk::ElementId label : labels)
    width = std::max(width, std::min(tk::text_width(FONT_BODY, tk::text(label)) + SETTING_LABEL_GAP,
                                     SETTING_LABEL_MAX_WIDTH));
  for (tk::ElementId label : labels)
    for (const std::string& word : utf8::split(tk::text(label)))
      width = std::max(width, tk::text_width(FONT_BODY, word) + SETTING_LABEL_GAP);
  for (tk::ElementId label : labels) {
    tk::set_wrap_width(label, width - SETTING_LABEL_GAP);
    tk::set_size(label, width, -1);
  }
}

}  // namespace

// Fits its single label on its own; build_general_page refits each column's labels together after
// every row exists.
tk::ElementId labeled_row(tk::ElementId parent, const std::string& label_text) {
  tk::ElementId row = tk::add_frame(parent);
  tk::pack(row, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {3, 3}});
  tk::ElementId label = tk::add_label(row, label_text);
  tk::set_font(label, FONT_BODY);
  tk::set_text_colour(label, TEXT_COLOR);
  tk::set_justify(label, tk::Justify::Left);
  fit_labels({label}, SETTING_LABEL_WIDTH);
  tk::pack(label, {.side = tk::Side::Left});
  return row;
}

std::shared_ptr<GeneralPage> build_general_page(tk::ElementId parent, const Json& settings,
                                                const std::string& known_settings_password) {
  // Callbacks capture `weak` instead of the shared_ptr, so they do not keep the page alive and do
  // nothing once it is released.
  auto page = std::make_shared<GeneralPage>();
  GeneralPage& p = *page;
  p.area = tk::add_scroll_area(parent);
  tk::set_fill(p.area, BG_COLOR);
  tk::pack(p.area, {.fill = tk::Fill::Both, .expand = true, .padx = {page_left_margin(), 60},
                    .pady = {0, 4}});
  p.content = tk::scroll_content(p.area);
  tk::grid_column_minimum(p.content, 0, LIST_COLUMN_WIDTH);
  tk::grid_column_weight(p.content, 1, 1);
  tk::ElementId everyday = tk::add_frame(p.content);
  tk::grid(everyday, {.row = 0, .column = 0, .sticky = "nw"});
  p.further_column = tk::add_frame(p.content);
  tk::grid(p.further_column, {.row = 0, .column = 1, .padx = {26, 0}, .sticky = "nw"});
  // The further column starts hidden; the "Further options" button and show_and_focus reveal it.
  tk::set_visible(p.further_column, false);

  std::weak_ptr<GeneralPage> weak = page;
  // The labels of each column's rows, made as wide as the column's texts need once built.
  std::map<tk::ElementId, std::vector<tk::ElementId>> row_labels;
  // The label is the row's first child, because labeled_row adds it before any control; labels are
  // collected per column for fitting at the end.
  auto row_in = [&row_labels](tk::ElementId column, const std::string& label) {
    tk::ElementId row = labeled_row(column, label);
    row_labels[column].push_back(tk::children(row).front());
    return row;
  };
  auto number_row = [&p, &row_in](tk::ElementId column, const std::string& label, const std::string& key,
                                  const Json& values) {
    tk::ElementId row = row_in(column, label);
    // The text first shown is kept in the NumberField so that read_numbers can tell an untouched
    // field from an edited one.
    const std::string shown = std::to_string(number_value(values, key));
    tk::ElementId f = field(row, SETTING_NUMBER_WIDTH, shown);
    tk::pack(f, {.side = tk::Side::Left});
    p.numbers.push_back({key, label, f, row, shown});
    return row;
  };
  auto flag_row = [&p, &row_in](tk::ElementId column, const std::string& label, const std::string& key,
                                const Json& values, std::function<void(bool)> on_toggle = nullptr) {
    tk::ElementId row = row_in(column, label);
    p.flags.emplace_back(key, check_box(row, flag_value(values, key), std::move(on_toggle)));
    return row;
  };

  // The everyday column.
  heading(everyday, "At login", true);
  // The dropdown shares this string and updates it as choices change; write_general_page maps the
  // text back to its key.
  p.start_at_login_text = std::make_shared<std::string>(start_at_login_shown(settings));
  std::vector<std::string> choices;
  for (const auto& choice : START_AT_LOGIN_CHOICES) choices.push_back(choice.second);
  p.start_at_login = build_dropdown(everyday, choices, p.start_at_login_text, START_AT_LOGIN_MENU_WIDTH);
  tk::pack(p.start_at_login.box, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {3, 3}});
  p.method_line = tk::add_label(everyday, start_at_login_method_text(stored_method(settings)));
  tk::set_font(p.method_line, FONT_SMALL);
  tk::set_text_colour(p.method_line, MUTED_TEXT_COLOR);
  tk::set_justify(p.method_line, tk::Justify::Left);
  tk::set_wrap_width(p.method_line, 260);
  tk::pack(p.method_line, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {0, 2}});
  confirm_start_at_login_method(p.method_line);
  flag_row(everyday, "Show itinerary", "open_with_itinerary", settings);

  heading(everyday, "Quick menu", false);
  const std::pair<const char*, const char*> menu_rows[] = {{"End Session", "end_session_enabled"},
                                                           {"Start something new", "finished_new_task_enabled"},
                                                           {"Quick check", "quick_check_enabled"},
                                                           {"Admit app", "allow_app_enabled"}};
  for (const auto& [label, key] : menu_rows)
    p.quick_menu.emplace_back(key, check_box(row_in(everyday, label), quick_menu_value(settings, key)));
  number_row(everyday, "Daily quick-check budget", "daily_check_budget", settings);
  number_row(everyday, "Max extra checks (with password)", "max_extra_checks", settings);

  const bool one_password = flag_value(settings, "one_password");
  p.password_heading = heading(everyday, "Password", false);
  const std::pair<const char*, const char*> password_rows[] = {
      {"Options", "settings_password_hash"}, {"Quick check", "quick_check_password"}, {"Door unlock", "unlock_password"}};
  for (const auto& [label, key] : password_rows) {
    // Only the Options field is prefilled, with the known settings password. The others start
    // empty, and write_general_page leaves a stored value alone when its field is empty.
    const bool options = std::string(key) == "settings_password_hash";
    PasswordRow row = password_row(everyday, label, options ? known_settings_password : "");
    p.passwords.emplace_back(key, row.field);
    if (options)
      p.options_password_label = row.label;
    else
      p.other_password_rows.push_back(row.frame);
  }
  show_password_rows(p, one_password);

  // Showing or hiding the column changes the content height, so the scrollbar is re-evaluated each
  // time.
  p.show_further = [weak](bool show) {
    auto page = weak.lock();
    if (!page) return;
    tk::set_visible(page->further_column, show);
    tk::set_text(page->further_button, show ? "Hide further options" : "Further options");
    page->update_scrollbar();
  };
  p.further_button = secondary_button(everyday, "Further options", ADVANCED_BUTTON_WIDTH, 32, [weak] {
    if (auto page = weak.lock()) page->show_further(!tk::is_visible(page->further_column));
  });
  tk::pack(p.further_button, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {14, 2}});

  // The further-options column.
  tk::ElementId further = p.further_column;
  heading(further, "Passwords", true);
  // Toggling the box reshapes the password area at once, before anything is saved.
  flag_row(further, "One password for everything", "one_password", settings, [weak](bool one) {
    if (auto page = weak.lock()) show_password_rows(*page, one);
  });
  flag_row(further, "Unlock the door", "door_can_be_unlocked", settings);
  heading(further, "Taskbar options", false);
  flag_row(further, "Countdown always visible", "countdown_always_visible", settings, [weak](bool always) {
    auto page = weak.lock();
    if (!page) return;
    tk::set_visible(page->countdown_row, !always);
    page->update_scrollbar();
  });
  p.countdown_row = number_row(further, "Countdown shows N minutes before end", "countdown_warning_minutes", settings);
  // A row hidden by "always visible" cannot be edited, so read_numbers keeps its shown value
  // instead of reporting an error.
  tk::set_visible(p.countdown_row, !flag_value(settings, "countdown_always_visible"));
  flag_row(further, "Greyscale taskbar icons", "greyscale_icons", settings);
  heading(further, "Thresholds", false);
  number_row(further, "Confirm threshold (minutes)", "confirm_threshold_minutes", settings);
  number_row(further, "Max session duration (minutes)", "max_duration_minutes", settings);
  number_row(further, "Battery low threshold (%)", "battery_low_percent", settings);
  heading(further, "Varia", false);
  flag_row(further, "Check for updates", "check_for_updates", settings);
  flag_row(further, "Fold webpages away in a room's collection", "fold_webpages", settings);
  p.delete_history = secondary_button(further, "Delete my history", START_AT_LOGIN_MENU_WIDTH, 32, delete_history);
  tk::pack(p.delete_history, {.anchor = tk::Anchor::W, .padx = {INDENT, 0}, .pady = {10, 0}});
  // Labels are fitted per column, so each column gets its own label width.
  for (const auto& [column, labels] : row_labels) fit_labels(labels, SETTING_LABEL_WIDTH);

  // The bar shows only when the content does not fit.
  p.update_scrollbar = [weak] {
    auto page = weak.lock();
    if (!page || !tk::exists(page->area)) return;
    tk::update_layout(tk::window_of(page->area));
    page->scrollbar_shown = tk::scroll_extent(page->area) > tk::element_rect(page->area).height;
    if (page->scrollbar_shown)
      tk::set_scrollbar_colours(page->area, MUTED_TEXT_COLOR, ACCENT_COLOR);
    else
      tk::set_scrollbar_colours(page->area, "", ""), tk::scroll_to(page->area, 0);
  };
  return page;
}

NumberReading read_numbers(const GeneralPage& page) {
  NumberReading r;
  for (const NumberField& n : page.numbers) {
    const std::string typed = tk::text(n.field);
    const Parsed p = parse_whole(typed);
    // A zero value is never negative, so "-0" is accepted as 0.
    const bool negative = p.ok && p.negative && p.value != 0;
    if (p.ok && !negative && !p.too_large) {
      r.values.emplace_back(n.key, static_cast<int>(p.value));
      continue;
    }
    // A value stored out of range, shown as it is and left alone: corrected.
    if (typed == n.shown && negative) {
      r.values.emplace_back(n.key, 0);
      continue;
    }
    // A row its switch hides cannot be put right by the person: the value shown when
    // the page was built stays (a stored negative corrected).
    if (!tk::is_visible(n.row)) {
      // Reparses the text shown at build time; a negative shown value is written as 0.
      const Parsed was = parse_whole(n.shown);
      r.values.emplace_back(n.key, was.negative ? 0 : static_cast<int>(was.value));
      continue;
    }
    // Stops at the first faulty field in build order; `field` lets the caller focus it, and the
    // values are cleared so nothing partial is written.
    if (negative)
      r.error = n.label + " can't be negative";
    else if (utf8::trim(typed).empty())
      r.error = n.label + " is empty";
    else
      r.error = n.label + " holds " + shown_text(typed) + (p.too_large ? ", which is too large" : "");
    r.field = n.field;
    r.values.clear();
    return r;
  }
  return r;
}

void show_and_focus(GeneralPage& page, tk::ElementId field) {
  // Walks up the parents; a field inside the hidden further column is revealed first so that it
  // can be laid out and focused.
  for (tk::ElementId e = field; e; e = tk::parent(e))
    if (e == page.further_column && !tk::is_visible(e)) page.show_further(true);
  tk::update_layout(tk::window_of(page.area));
  // Scrolled so that the field shows, with a little room above it.
  const int top = tk::element_rect(field).y - tk::element_rect(page.content).y;
  const int visible = tk::element_rect(page.area).height, height = tk::element_rect(field).height;
  const int offset = tk::scroll_offset(page.area);
  if (top < offset || top + height > offset + visible) tk::scroll_to(page.area, std::max(0, top - 12));
  tk::focus_element(field);
}

std::optional<GeneralRefusal> door_guard_refusal(const GeneralPage& page, const Json& before, const Json& next) {
  // With one password for everything, an empty "Options" field removes every guard
  // on purpose; only separate passwords can lose the door's by leaving its field empty.
  auto one = next.find("one_password");
  // Only an explicit boolean false counts as separate passwords; a missing or malformed key is
  // treated as one password.
  const bool separate = one != next.end() && one->is_boolean() && !one->get<bool>();
  // Refuses only when the door had a password before and would have none after.
  if (!separate || password_for("unlock", before).empty() || !password_for("unlock", next).empty())
    return std::nullopt;
  for (const auto& [key, f] : page.passwords)
    if (key == "unlock_password")
      return GeneralRefusal{"With separate passwords the door needs its own: please fill in \"Door unlock\"", f};
  return std::nullopt;
}

void write_general_page(const GeneralPage& page, const NumberReading& numbers, Json& settings) {
  // After a failed reading `values` is empty, so no number keys are touched.
  for (const auto& [key, value] : numbers.values) settings[key] = value;
  for (const auto& [key, box] : page.flags) settings[key] = tk::is_checked(box);
  // An unmatched or missing dropdown text falls back to the first choice's key.
  std::string start = START_AT_LOGIN_CHOICES.front().first;
  for (const auto& [key, text] : START_AT_LOGIN_CHOICES)
    if (page.start_at_login_text && *page.start_at_login_text == text) start = key;
  settings["start_at_login"] = start;
  // A missing or non-object "quick_menu" is replaced by an empty object before its entries are
  // set, so the indexing below writes into an object.
  if (!settings.contains("quick_menu") || !settings["quick_menu"].is_object()) settings["quick_menu"] = Json::object();
  for (const auto& [key, box] : page.quick_menu) settings["quick_menu"][key] = tk::is_checked(box);
  for (const auto& [key, f] : page.passwords) {
    const std::string typed = tk::text(f);
    if (typed.empty()) {
      // No text removes the settings password; the other two keep what they hold.
      if (key == "settings_password_hash") settings[key] = nullptr;
      continue;
    }
    // Any non-empty text is hashed again, including the prefilled settings password. When hashing
    // yields nothing, the stored digest is kept.
    const std::string digest = hash_password(typed);
    if (digest.empty()) {
      log_warning("Could not make a digest of the new " + key + ", so the stored one stays.");
      continue;
    }
    settings[key] = digest;
  }
}

}  // namespace hushden
