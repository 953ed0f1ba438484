/*
 * Builds and drives the strip's app buttons, one for each featured app that is launchable and not
 * denied. It also runs the popup listing an app's open windows with live thumbnails. Shared state
 * lives in the static AppButtonsState: buttons by process name, the app in front, the open list
 * with its rows and thumbnails, the pending hide timer, and the sticky notes' first lines. A
 * button shows the app's name until both its grey and colour icons arrive. It then shows the
 * colour icon while hovered or while its app is in front, and the grey one otherwise. Hovering or
 * focusing a button opens its window list, and leaving schedules a delayed hide that entering the
 * list cancels. For sticky notes, a worker runs a PowerShell script to read each note's first
 * line, and pairs minimised frames with detached note windows by size.
 */
#include "strip/appbuttons.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/outside_text.h"
#include "common/text.h"
#include "base/frame.h"
#include "base/log.h"
#include "settings/working.h"
#include "base/worker.h"
#include "catalogue/apps.h"
#include "catalogue/launch.h"
#include "common/utf8.h"
#include "icons/icons.h"
#include "session/focus.h"
#include "session/state.h"
#include "settings/wording.h"
#include "controls/look.h"
#include "strip/room.h"
#include "toolkit/native.h"

namespace hushden {

namespace {

// The note reader's script: window handles come in through HUSHDEN_NOTE_WINDOWS,
// one line per note goes out (handle, a tab, its first non-blank line).
const char* const NOTE_SCRIPT = R"ps(
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
Add-Type -AssemblyName UIAutomationClient
Add-Type -AssemblyName UIAutomationTypes
$condition = New-Object System.Windows.Automation.OrCondition(
  (New-Object System.Windows.Automation.PropertyCondition([System.Windows.Automation.AutomationElement]::ControlTypeProperty, [System.Windows.Automation.ControlType]::Document)),
  (New-Object System.Windows.Automation.PropertyCondition([System.Windows.Automation.AutomationElement]::ControlTypeProperty, [System.Windows.Automation.ControlType]::Edit)))
foreach ($h in ($env:HUSHDEN_NOTE_WINDOWS -split ',')) {
  try {
    $root = [System.Windows.Automation.AutomationElement]::FromHandle([IntPtr][Int64]$h)
    $doc = $root.FindFirst([System.Windows.Automation.TreeScope]::Descendants, $condition)
    if ($doc -eq $null) { continue }
    $pattern = $doc.GetCurrentPattern([System.Windows.Automation.TextPattern]::Pattern)
    $text = $pattern.DocumentRange.GetText(2000)
    $line = ($text -split '[\r\n]+' | Where-Object { $_.Trim() -ne '' } | Select-Object -First 1)
    if ($line) { Write-Output ($h + "`t" + $line.Trim()) }
  } catch { }
}
)ps";

const tk::Font TITLE_FONT{"Segoe UI", -WINDOW_PREVIEW_TITLE_PX};

void set_button_image(tk::ElementId button, tk::ImageRef image) {
  // A button can be destroyed before its icon is ready, so the image is set only while the button
  // still exists.
  if (tk::exists(button)) tk::set_image(button, image);
}

// An icon button: the icon alone, transparent, lit under the pointer.
void make_icon_button(tk::ElementId button) {
  tk::set_text(button, "");
  tk::set_size(button, STRIP_BUTTON_ICON_WIDTH, STRIP_BUTTON_HEIGHT);
  tk::set_fill(button, "");
  tk::set_hover_fill(button, SECONDARY_BG);
}

// Gives a button its icons once both are known.
void give_icons(const std::string& process_name) {
  auto it = app_buttons().buttons.find(process_name);
  if (it == app_buttons().buttons.end()) return;
  AppButton& b = it->second;
  // Nothing happens until both images are in, or when the button has been destroyed.
  if (!b.grey || !b.colour || !tk::exists(b.button)) return;
  make_icon_button(b.button);
  bind_icon_hover(b.button, b.grey, b.colour, process_name);
  // Paints grey or colour straight away, according to hover and front state.
  paint_strip_icon(process_name);
}

std::vector<std::string> strip_apps() {
  std::vector<std::string> names;
  const SessionState& s = session();
  AppPaths launchable = launchable_apps();
  // Apps that are denied, or that have no launch path, get no button.
  for (const auto& name : s.current_session_featured_apps)  // a set: alphabetical
    if (!s.current_session_denylist.count(name) && launchable.count(name)) names.push_back(name);
  return names;
}

bool window_list_key(const std::string& name, const tk::KeyEvent& k);

// The tile of the open window list the keyboard lights (-1: the keyboard is on the
// app's button).
int& keyboard_row() {
  // One shared value, since only one list is open at a time. hide_window_list puts it back to -1.
  static int row = -1;
  return row;
}

void add_button(tk::ElementId row, const std::string& name, const std::string& command) {
  AppButton b;
  b.command = command;
  b.holder = tk::add_frame(row);
  tk::set_fill(b.holder, SECONDARY_BG);
  tk::pack(b.holder, {.side = tk::Side::Left, .padx = {4, 4}});
  // The command is looked up by name at click time; if the entry has gone, nullopt is passed.
  b.button = tk::add_button(b.holder, app_display_name(name), [name] {
    auto it = app_buttons().buttons.find(name);
    click_strip_button(name, it == app_buttons().buttons.end() ? std::nullopt : it->second.command);
  });
  tk::set_font(b.button, FONT_SMALL);
  tk::set_fill(b.button, ENTRY_BG);
  tk::set_hover_fill(b.button, SECONDARY_ACTIVE);
  tk::set_text_colour(b.button, TEXT_COLOR);
  tk::set_radius(b.button, CORNER_RADIUS);
  tk::set_cursor(b.button, tk::Cursor::Hand);
  tk::set_size(b.button, STRIP_TEXT_BUTTON_WIDTH, STRIP_BUTTON_HEIGHT);
  // Once its icon shows, the button has no text left: its name stays the app's.
  tk::set_accessible_name(b.button, app_display_name(name));
  tk::pack(b.button, {.side = tk::Side::Top});
  tk::ElementId button = b.button;
  tk::on_enter(button, [button, name] { show_window_list(button, name); });
  tk::on_leave(button, [] { schedule_window_list_hide(); });
  // From the keyboard the list opens while the button has the focus, as under the
  // pointer; Up goes into it.
  tk::on_focus_change(button, [button, name](bool focused) {
    if (focused)
      show_window_list(button, name);
    else
      schedule_window_list_hide();
  });
  // Keys the list does not use return false and go on to other handlers.
  tk::on_element_key(button, [name](const tk::KeyEvent& k) { return window_list_key(name, k); });
  add_running_indicator(b.holder, name);
  // A second button for the same name replaces the first entry.
  app_buttons().buttons[name] = b;

  // The icons come from the cache, or from a worker when the cache lacks them; the
  // button shows the app's name until both are there.
  const bool grey_rests = app().GREYSCALE_ICONS;
  auto arrived = [name, button](bool grey, tk::ImageRef image) {
    auto it = app_buttons().buttons.find(name);
    // Compares element ids, so an icon arriving for a button that has since been rebuilt is
    // dropped.
    if (it == app_buttons().buttons.end() || it->second.button != button) return;  // rebuilt meanwhile
    (grey ? it->second.grey : it->second.colour) = image;
    // A null image is stored but changes nothing on screen, so the button keeps its text.
    if (!image) return;
    give_icons(name);
  };
  request_icon(name, ICON_SIZE, false, [arrived, grey_rests](tk::ImageRef image) {
    arrived(false, image);
    if (!grey_rests) arrived(true, image);
  });
  if (grey_rests) request_icon(name, ICON_SIZE, true, [arrived](tk::ImageRef image) { arrived(true, image); });
}

bool pointer_on(tk::ElementId e) { return tk::exists(e) && tk::pointer_inside(e); }

std::vector<WindowHandle> handles_of(const std::vector<WindowEntry>& entries) {
  std::vector<WindowHandle> out;
  for (const auto& e : entries) out.push_back(e.window);
  return out;
}

// The thumbnails, once the popup shows its boxes.
void start_thumbnails(tk::WindowId popup, std::vector<std::pair<WindowHandle, tk::ElementId>> boxes, int tries) {
  AppButtonsState& st = app_buttons();
  // Stops when the list has closed or another has replaced it.
  if (st.window_list != popup || !tk::window_exists(popup)) return;
  // Waits up to PREVIEW_WAIT_TRIES times, PREVIEW_WAIT_MS apart, for the last box to be viewable
  // and wider than 1 px. After that it places the thumbnails anyway.
  if (tries < PREVIEW_WAIT_TRIES && !boxes.empty() &&
      (!tk::is_viewable(boxes.back().second) || tk::element_rect(boxes.back().second).width <= 1)) {
    tk::after(PREVIEW_WAIT_MS, [popup, boxes, tries] { start_thumbnails(popup, boxes, tries + 1); });
    return;
  }
  // Thumbnails are drawn into the popup's native window, so box positions are taken relative to
  // the popup's root.
  WindowHandle destination = window_handle(popup);
  auto [px, py] = tk::screen_position(tk::root(popup));
  for (const auto& [window, box] : boxes) {
    std::optional<Preview> preview = start_preview(destination, window);
    // A window whose preview cannot start keeps an empty box.
    if (!preview) continue;
    st.thumbnails.push_back(preview->thumbnail);
    tk::Rect r = tk::element_rect(box);
    auto [bx, by] = tk::screen_position(box);
    double sw = std::max(1, preview->width), sh = std::max(1, preview->height);
    // Fits the preview inside the box, keeping its shape, and centres it. For example, a box of
    // 200x120 and a window of 1600x900 give scale min(0.125, 0.133) = 0.125. That makes a 200x113
    // thumbnail, offset 0 across and 3 down.
    double scale = std::min(r.width / sw, r.height / sh);
    int w = int(std::lround(sw * scale)), h = int(std::lround(sh * scale));
    int left = bx - px + (r.width - w) / 2, top = by - py + (r.height - h) / 2;
    place_preview(preview->thumbnail, left, top, left + w, top + h);
  }
}

void paint_tile(tk::ElementId tile, tk::ElementId box, tk::ElementId cross, bool lit) {
  const std::string& fill = lit ? SECONDARY_ACTIVE : SECONDARY_BG;
  if (!tk::exists(tile)) return;
  tk::set_fill(tile, fill);
  for (tk::ElementId part : tk::children(tile)) {
    // The box keeps its own fill behind the thumbnail.
    if (part == box) continue;
    tk::set_fill(part, fill);
    // Two levels deep covers the heading and the title label inside it.
    for (tk::ElementId inner : tk::children(part)) tk::set_fill(inner, fill);
  }
  // Unlit, the cross takes the tile's fill colour and so cannot be seen.
  if (tk::exists(cross)) tk::set_text_colour(cross, lit ? MUTED_TEXT_COLOR : fill);
}

// A tile's parts: its heading holds the cross first; the box comes after the heading.
void paint_tile(tk::ElementId tile, bool lit) {
  const std::vector<tk::ElementId> parts = tk::children(tile);
  // A tile without both a heading and a box is left as it is.
  if (parts.size() < 2) return;
  const std::vector<tk::ElementId> heading = tk::children(parts[0]);
  // The cross is the heading's first child because show_window_list packs it first.
  paint_tile(tile, parts[1], heading.empty() ? 0 : heading[0], lit);
}

// Keys on an app button while its window list is open: Up lights the first tile,
// Left and Right move along the tiles, Return or Space chooses the lit window, Delete
// closes it, Down or Escape goes back to the button.
bool window_list_key(const std::string& name, const tk::KeyEvent& k) {
  AppButtonsState& st = app_buttons();
  // Only for the app whose list is open and has tiles.
  if (st.window_list_app != name || !tk::window_exists(st.window_list) || st.rows.empty()) return false;
  const int n = int(st.rows.size());
  int& row = keyboard_row();
  auto light = [&](int to) {
    for (int i = 0; i < n; ++i) paint_tile(st.rows[size_t(i)].second, i == to);
    row = to;
  };
  // Space comes in as a text key rather than its own key.
  const bool space = k.key == tk::Key::Text && k.text == " ";
  if (row < 0) {
    if (k.key != tk::Key::Up) return false;
    // Stops a hide that leaving the button with the pointer may have scheduled.
    cancel_window_list_hide();
    light(0);
    return true;
  }
  switch (k.key) {
    // Moves are clamped, with no wrap; with 3 tiles, Right on the last tile stays there.
    case tk::Key::Left: light(std::max(0, row - 1)); return true;
    case tk::Key::Right: light(std::min(n - 1, row + 1)); return true;
    case tk::Key::Up: return true;
    case tk::Key::Down:
    // Unlights every tile and hands the keyboard back to the button; the list stays open.
    case tk::Key::Escape: light(-1); return true;
    case tk::Key::Return: choose_window(st.rows[size_t(row)].first); return true;
    case tk::Key::Delete: close_previewed_window(st.rows[size_t(row)].first); return true;
    default:
      if (!space) return false;
      choose_window(st.rows[size_t(row)].first);
      return true;
  }
}

void light_tile_under_pointer(tk::ElementId tile, tk::ElementId box, tk::ElementId cross) {
  tk::on_enter(tile, [tile, box, cross] { paint_tile(tile, box, cross, true); });
  tk::on_leave(tile, [tile, box, cross] {
    // Leave also fires when the pointer moves onto a child, so the tile is unlit only once the
    // pointer is really outside it.
    if (!pointer_on(tile)) paint_tile(tile, box, cross, false);
  });
}

// The names listed together with this one under one friendly name.
std::set<std::string> process_group(const std::string& process_name) {
  // Gathers every friendly-name list that holds the name, compared in lower case. For example, a
  // list ["A.exe", "b.exe"] and the name "b.exe" give {"a.exe", "b.exe"}.
  std::set<std::string> group;
  const Json& names = app().FRIENDLY_APP_NAMES;
  if (!names.is_object()) return group;
  for (const auto& [friendly, list] : names.items()) {
    if (!list.is_array()) continue;
    std::set<std::string> members;
    for (const auto& n : list)
      if (n.is_string()) members.insert(utf8::lower(n.get<std::string>()));
    if (members.count(process_name)) group.insert(members.begin(), members.end());
  }
  return group;
}

}  // namespace

AppButtonsState& app_buttons() {
  static AppButtonsState s;
  return s;
}

void forget_app_buttons() {
  app_buttons().buttons.clear();
  // Leaves the window list and the note lines alone; reset_app_buttons clears everything.
  app_buttons().front_app.reset();
}

void reset_app_buttons() { app_buttons() = AppButtonsState{}; }

void add_app_buttons(tk::ElementId centre_row) {
  forget_app_buttons();
  // With no featured apps, the catalogue query in launchable_apps is skipped.
  if (session().current_session_featured_apps.empty()) return;  // no need to ask the catalogue
  AppPaths launchable = launchable_apps();
  for (const auto& name : strip_apps()) add_button(centre_row, name, launchable[name]);
}

// ---- clicks and the app in front ------------------------------------------------------

void click_strip_button(const std::string& process_name, const std::optional<std::string>& command) {
  activate_app(process_name, command);
  // The front icon is checked again STRIP_FRONT_RECHECK_MS after the click.
  tk::after(STRIP_FRONT_RECHECK_MS, [] { attempt("The app in front", [] { update_front_icon(); }); });
}

std::optional<std::string> app_that_was_in_front() {
  // Falls back to the last foreground that focus_state recorded when none is known now.
  if (auto front = get_foreground()) return front->process_name;
  return focus_state().last_real_foreground;
}

void activate_app(const std::string& process_name, const std::optional<std::string>& command) {
  std::vector<WindowEntry> windows = windows_for_process(process_name);
  if (!windows.empty()) {
    WindowHandle first = windows.front().window;
    // Clicking the app already in front minimises its first window and clears the recorded
    // foreground.
    if (app_that_was_in_front() == process_name) {
      minimise_window(first);
      focus_state().last_real_foreground.reset();
      log_info("Put " + process_name + " away again");
      return;
    }
    if (focus_window(first)) {
      focus_state().last_real_foreground = process_name;
      log_info("Focused " + process_name);
      return;
    }
    // When focusing is refused, the app is started instead.
    log_info("Windows refused focus for " + process_name + " \xE2\x80\x94 launching instead");
  }
  start_app(process_name, command);
}

std::optional<std::string> strip_button_for(const std::string& process_name) {
  const auto& buttons = app_buttons().buttons;
  // An exact button wins; otherwise the first button met whose friendly group holds the name.
  if (buttons.count(process_name)) return process_name;
  for (const auto& [name, b] : buttons)
    if (process_group(name).count(process_name)) return name;
  return std::nullopt;
}

std::optional<std::string> app_in_front_on_the_strip() { return app_in_front_on_the_strip(get_foreground()); }

std::optional<std::string> app_in_front_on_the_strip(const std::optional<ForegroundApp>& front) {
  // With no foreground known, the current front app stays while any of its windows is not
  // minimised.
  if (!front) {
    const auto& current = app_buttons().front_app;
    if (!current) return std::nullopt;
    for (const auto& w : windows_for_process(*current))
      if (!is_minimised(w.window)) return current;
    return std::nullopt;
  }
  if (front->process_name == FILE_BROWSER_PROCESS) {
    // Only the file browser's own windows, not the desktop or the taskbar.
    if (!is_file_browser_class(window_class(foreground_window()))) return std::nullopt;
  }
  return strip_button_for(front->process_name);
}

void update_front_icon() {
  if (!app_buttons().buttons.empty()) update_front_icon(get_foreground());
}

void update_front_icon(const std::optional<ForegroundApp>& front) {
  AppButtonsState& st = app_buttons();
  if (st.buttons.empty()) return;
  std::optional<std::string> now = app_in_front_on_the_strip(front);
  // Only on a change are the old and new buttons repainted.
  if (now == st.front_app) return;
  std::optional<std::string> old = st.front_app;
  st.front_app = now;
  if (old) paint_strip_icon(*old);
  if (now) paint_strip_icon(*now);
}

void paint_strip_icon(const std::string& process_name) {
  auto& buttons = app_buttons().buttons;
  auto it = buttons.find(process_name);
  if (it == buttons.end()) return;
  AppButton& b = it->second;
  if (!tk::exists(b.button)) {
    // A destroyed button's entry is erased here.
    buttons.erase(it);
    return;
  }
  if (!b.grey || !b.colour) return;  // a text button
  // Lit when hovered or when its app is in front.
  bool lit = b.hovered || app_buttons().front_app == process_name;
  set_button_image(b.button, lit ? b.colour : b.grey);
}

void bind_icon_hover(tk::ElementId button, tk::ImageRef grey, tk::ImageRef colour, const std::string& process_name) {
  tk::on_enter(button, [button, colour, process_name] {
    auto it = app_buttons().buttons.find(process_name);
    // Hover is recorded only while the entry still names this button.
    if (it != app_buttons().buttons.end() && it->second.button == button) it->second.hovered = true;
    set_button_image(button, colour);
  });
  tk::on_leave(button, [button, grey, process_name] {
    // A leave onto a child of the button is ignored.
    if (pointer_on(button)) return;
    auto it = app_buttons().buttons.find(process_name);
    if (it != app_buttons().buttons.end() && it->second.button == button) {
      it->second.hovered = false;
      paint_strip_icon(process_name);
    } else {
      // A button no longer in the map is simply painted grey.
      set_button_image(button, grey);
    }
  });
}

// ---- the window list ------------------------------------------------------------------------

std::string fit_text(const std::string& text, const tk::Font& font, int width) {
  if (tk::text_width(font, text) <= width) return text;
  // Works on code points, so the cut never splits a UTF-8 sequence. Characters are dropped from
  // the end until the text plus the ellipsis fits, then trailing spaces go. If nothing fits, only
  // the ellipsis is left.
  std::u32string chars = utf8::decode(text);
  const std::string ellipsis = "\xE2\x80\xA6";
  while (!chars.empty() && tk::text_width(font, utf8::encode(chars) + ellipsis) > width) chars.pop_back();
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  return utf8::encode(chars) + ellipsis;
}

std::pair<int, int> preview_box_size(WindowHandle window, const std::string& title, const tk::Font& font,
                                     int largest_width) {
  // Keeps the preview's aspect ratio of WINDOW_PREVIEW_HEIGHT to WINDOW_PREVIEW_WIDTH.
  const int largest_height = int(std::lround(largest_width * double(WINDOW_PREVIEW_HEIGHT) / WINDOW_PREVIEW_WIDTH));
  // Minimised windows are measured at their restored size.
  auto [w, h] = is_minimised(window) ? restored_size(window) : current_size(window);
  int bw = largest_width, bh = largest_height;
  // An unknown size keeps the full largest box.
  if (w > 0 && h > 0) {
    // Wider windows fill the width and taller ones the height. For example, a 240x135 largest box
    // and an 800x800 window give bw = round(135 * 800 / 800) = 135, so the box is 135x135.
    if (double(w) / h >= double(largest_width) / largest_height) {
      bh = std::max(1, int(std::lround(double(largest_width) * h / w)));
    } else {
      bw = std::max(1, int(std::lround(double(largest_height) * w / h)));
    }
  }
  // Wide enough for the title's first two words and the cross.
  std::string two_words;
  size_t first = title.find(' ');
  // Cuts before the second space; a title of one or two words is kept whole, since substr with
  // npos takes everything.
  size_t second = first == std::string::npos ? std::string::npos : title.find(' ', first + 1);
  two_words = title.substr(0, second);
  int wanted = tk::text_width(font, two_words) + tk::text_width(font, icon(ICON_CLOSE)) + 12;
  // Widened to fit the words, but never past the largest width.
  bw = std::min(largest_width, std::max(bw, wanted));
  return {bw, bh};
}

void cancel_window_list_hide() {
  if (auto& pending = app_buttons().pending_hide) {
    tk::cancel(*pending);
    pending.reset();
  }
}

void schedule_window_list_hide() {
  cancel_window_list_hide();
  // After WINDOW_LIST_HIDE_DELAY the list closes unless the pointer is over it.
  app_buttons().pending_hide = tk::after(WINDOW_LIST_HIDE_DELAY, [] {
    app_buttons().pending_hide.reset();
    // A quick move reaches the list before its button hears the pointer go: the
    // list's own leave schedules the hide again.
    const tk::WindowId list = app_buttons().window_list;
    if (tk::window_exists(list) && pointer_on(tk::root(list))) return;
    hide_window_list();
  });
}

void hide_window_list() {
  AppButtonsState& st = app_buttons();
  cancel_window_list_hide();
  st.window_list_app.reset();
  // Each thumbnail is stopped before its popup is destroyed.
  for (intptr_t t : st.thumbnails) stop_preview(t);
  st.thumbnails.clear();
  st.rows.clear();
  keyboard_row() = -1;
  if (tk::window_exists(st.window_list)) tk::destroy(st.window_list);
  st.window_list = 0;
}

void choose_window(WindowHandle window) {
  hide_window_list();
  focus_window(window);
}

void close_previewed_window(WindowHandle window) {
  close_window(window);
  hide_window_list();
}

void show_window_list(tk::ElementId button, const std::string& process_name) {
  AppButtonsState& st = app_buttons();
  cancel_window_list_hide();
  // The same app's open list is kept; only the pending hide is cancelled.
  if (st.window_list_app == process_name && tk::window_exists(st.window_list)) return;
  hide_window_list();
  std::vector<WindowEntry> windows = windows_for_process(process_name);
  // Fewer than WINDOW_LIST_MIN windows means no list; any earlier list is already gone.
  if (int(windows.size()) < WINDOW_LIST_MIN) return;
  // The read runs in the background, so this list shows lines from an earlier read.
  if (process_name == STICKY_NOTES) maybe_read_note_titles(steady_now_ms());
  const int screen_width = tk::screen_size().first;
  const int available = screen_width - 16 - 2 * WINDOW_PREVIEW_MARGIN;
  // As many tiles as fit at their least width; the rest are counted on a line below.
  const int least_tile = WINDOW_PREVIEW_MIN_WIDTH + WINDOW_PREVIEW_GAP + 2 * WINDOW_PREVIEW_INSET;
  // At least one tile is shown. For example, available 1000 and least_tile 250 give fit 4; with 6
  // windows, 2 are counted as not shown.
  const size_t fit = size_t(std::max(1, available / least_tile));
  const size_t not_shown = windows.size() > fit ? windows.size() - fit : 0;
  windows.resize(windows.size() - not_shown);
  // Each tile gets an even share of the width less its gap and insets, kept between
  // WINDOW_PREVIEW_MIN_WIDTH and WINDOW_PREVIEW_WIDTH.
  const int largest = std::max(WINDOW_PREVIEW_MIN_WIDTH,
                               std::min(WINDOW_PREVIEW_WIDTH, available / int(windows.size()) - WINDOW_PREVIEW_GAP -
                                                                  2 * WINDOW_PREVIEW_INSET));

  // no_activate leaves the keyboard focus where it was.
  tk::WindowId popup = tk::create_window({.title = "Hushden window list",
                                          .background = SECONDARY_BG,
                                          .borderless = true,
                                          .topmost = true,
                                          .fit_content = true,
                                          .no_activate = true,
                                          .taskbar_button = false});
  st.window_list = popup;
  st.window_list_app = process_name;
  tk::ElementId root = tk::root(popup);
  tk::set_fill(root, SECONDARY_BG);
  tk::ElementId row = tk::add_frame(root);
  tk::set_fill(row, SECONDARY_BG);
  tk::pack(row, {.padx = {WINDOW_PREVIEW_MARGIN, WINDOW_PREVIEW_MARGIN},
                 .pady = {WINDOW_PREVIEW_MARGIN, WINDOW_PREVIEW_MARGIN}});
  const bool icon_glyphs = icon_family().has_value();
  const tk::Font cross_font = icon_glyphs ? icon_font(9) : segoe(10);
  std::vector<std::pair<WindowHandle, tk::ElementId>> boxes;
  for (size_t i = 0; i < windows.size(); ++i) {
    const WindowHandle window = windows[i].window;
    const std::string title = title_for_people(process_name, window, windows[i].title);
    auto [bw, bh] = preview_box_size(window, title, TITLE_FONT, largest);
    tk::ElementId tile = tk::add_frame(row);
    tk::set_fill(tile, SECONDARY_BG);
    tk::set_cursor(tile, tk::Cursor::Hand);
    // A gap comes before each tile but the first. Anchored at the bottom, so tiles of different
    // heights line up there.
    tk::pack(tile, {.side = tk::Side::Left, .anchor = tk::Anchor::S, .padx = {i ? WINDOW_PREVIEW_GAP : 0, 0}});
    tk::ElementId heading = tk::add_frame(tile);
    tk::set_fill(heading, SECONDARY_BG);
    tk::pack(heading, {.fill = tk::Fill::X, .padx = {WINDOW_PREVIEW_INSET, WINDOW_PREVIEW_INSET},
                       .pady = {WINDOW_PREVIEW_INSET, WINDOW_PREVIEW_INSET}});
    // Packed first so that it is the heading's first child, which paint_tile relies on.
    tk::ElementId cross = tk::add_label(heading, icon(ICON_CLOSE));
    tk::set_font(cross, cross_font);
    tk::set_text_colour(cross, SECONDARY_BG);
    tk::pack(cross, {.side = tk::Side::Right});
    // The title gets the box width less the cross and 8 px.
    const int title_room = bw - tk::text_width(TITLE_FONT, icon(ICON_CLOSE)) - 8;
    tk::ElementId label = tk::add_label(heading, fit_text(title, TITLE_FONT, title_room));
    tk::set_font(label, TITLE_FONT);
    tk::set_text_colour(label, TEXT_COLOR);
    tk::set_justify(label, tk::Justify::Left);
    tk::pack(label, {.side = tk::Side::Left});
    tk::ElementId box = tk::add_frame(tile);
    tk::set_fill(box, ENTRY_BG);
    tk::set_size(box, bw, bh);
    tk::pack(box, {.padx = {WINDOW_PREVIEW_INSET, WINDOW_PREVIEW_INSET}, .pady = {0, WINDOW_PREVIEW_INSET}});
    // A click anywhere on the tile except the cross chooses the window.
    for (tk::ElementId part : {tile, heading, label, box}) tk::on_click(part, [window] { choose_window(window); });
    tk::set_accessible_name(tile, title);
    tk::set_accessible_name(cross, "Close " + title);
    tk::on_click(cross, [window] { close_previewed_window(window); });
    light_tile_under_pointer(tile, box, cross);
    tk::on_enter(cross, [cross] { tk::set_text_colour(cross, CROSS_POINTED); });
    tk::on_leave(cross, [cross] { tk::set_text_colour(cross, MUTED_TEXT_COLOR); });
    boxes.push_back({window, box});
    // Rows keep tile order, which the keyboard moves along.
    st.rows.push_back({window, tile});
  }
  if (not_shown) {
    tk::ElementId more = tk::add_label(root, std::to_string(not_shown) + " more " +
                                                 (not_shown == 1 ? "window" : "windows"));
    tk::set_font(more, TITLE_FONT);
    tk::set_text_colour(more, MUTED_TEXT_COLOR);
    tk::set_justify(more, tk::Justify::Left);
    tk::pack(more, {.anchor = tk::Anchor::W, .padx = {WINDOW_PREVIEW_MARGIN + WINDOW_PREVIEW_INSET, 0},
                    .pady = {0, WINDOW_PREVIEW_MARGIN}});
  }
  tk::on_enter(root, [] { cancel_window_list_hide(); });
  tk::on_leave(root, [] { schedule_window_list_hide(); });

  // Layout runs first so the popup's size is known before it is placed.
  tk::update_layout(popup);
  auto [pw, ph] = tk::window_requested_size(popup);
  auto [bx, by] = tk::screen_position(button);
  // The list starts at the button's left edge, kept 8 px inside the screen, with its bottom 8 px
  // above the button.
  int x = std::max(8, std::min(bx, screen_width - 8 - pw));
  tk::move_resize(popup, x, by - 8 - ph, pw, ph);
  tk::show(popup);
  round_window_corners(popup);
  // Starts after show, since the thumbnails wait for the boxes to be viewable.
  start_thumbnails(popup, boxes, 0);
}

// ---- sticky notes ---------------------------------------------------------------------------

// A window's title, or a note's first line, as the window list shows it: another
// program's text, so its control characters are blanked.
std::string title_for_people(const std::string& process_name, WindowHandle window, const std::string& title) {
  // Other apps show their window title. Sticky notes show the line read earlier, when there is
  // one.
  if (process_name != STICKY_NOTES) return blank_controls(title);
  auto it = app_buttons().note_lines.find(window);
  return blank_controls(it == app_buttons().note_lines.end() ? title : it->second);
}

std::map<WindowHandle, std::string> read_note_first_lines(const std::vector<WindowHandle>& handles) {
  std::map<WindowHandle, std::string> lines;
  std::string joined;
  // A comma-joined list, which the script splits.
  for (WindowHandle h : handles) joined += (joined.empty() ? "" : ",") + std::to_string(h);
  std::string error;
  std::optional<std::string> output =
      run_hidden_process(system_program(POWERSHELL),
                         {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", NOTE_SCRIPT},
                         {{"HUSHDEN_NOTE_WINDOWS", joined}}, NOTE_READ_TIMEOUT_SECONDS * 1000, &error);
  // On failure the error is logged and no lines come back.
  if (!output) {
    log_info("Could not read the notes' first lines: " + error);
    return lines;
  }
  size_t start = 0;
  while (start < output->size()) {
    size_t end = output->find('\n', start);
    if (end == std::string::npos) end = output->size();
    std::string line = output->substr(start, end - start);
    start = end + 1;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string handle = utf8::trim(line.substr(0, tab)), text = utf8::trim(line.substr(tab + 1));
    // A line is skipped when it has no tab, has an empty part, or has a handle that is not all
    // digits or is longer than 18 characters. Eighteen digits always fit in a long long.
    if (handle.empty() || text.empty() || !std::all_of(handle.begin(), handle.end(), ::isdigit) || handle.size() > 18)
      continue;
    lines[WindowHandle(std::stoll(handle))] = ellipsize(text, NOTE_LINE_LIMIT);
  }
  return lines;
}

std::map<WindowHandle, WindowHandle> pair_notes_with_frames(
    const std::vector<std::pair<WindowHandle, std::pair<int, int>>>& parked_frames,
    const std::vector<std::pair<WindowHandle, std::pair<int, int>>>& detached_notes) {
  // A frame matches only if it is at least as large as the note, and larger by at most
  // NOTE_FRAME_SLACK in each direction. The score is the total difference: a frame of 300x320 and
  // a note of 290x300 score 30, given slack of 20 or more.
  auto score = [](std::pair<int, int> frame, std::pair<int, int> note) -> std::optional<int> {
    int dw = frame.first - note.first, dh = frame.second - note.second;
    if (dw < 0 || dh < 0 || dw > NOTE_FRAME_SLACK || dh > NOTE_FRAME_SLACK) return std::nullopt;
    return dw + dh;
  };
  // The closest on the other side: all with the lowest score.
  auto closest = [&](const auto& one, const auto& others, bool one_is_frame) {
    std::vector<WindowHandle> best;
    std::optional<int> lowest;
    for (const auto& o : others) {
      auto s = one_is_frame ? score(one.second, o.second) : score(o.second, one.second);
      if (!s) continue;
      if (!lowest || *s < *lowest) {
        lowest = s;
        best = {o.first};
      } else if (*s == *lowest) {
        best.push_back(o.first);
      }
    }
    return best;
  };
  std::map<WindowHandle, WindowHandle> pairs;
  for (const auto& note : detached_notes) {
    auto frames = closest(note, parked_frames, false);
    // No candidate, or a tie, leaves the note unpaired.
    if (frames.size() != 1) continue;
    for (const auto& frame : parked_frames) {
      if (frame.first != frames[0]) continue;
      auto notes = closest(frame, detached_notes, true);
      // Pairs only mutual matches: the note's single closest frame must have this note as its
      // single closest note.
      if (notes.size() == 1 && notes[0] == note.first) pairs[frame.first] = note.first;
    }
  }
  return pairs;
}

void maybe_read_note_titles(int64_t now_ms) {
  AppButtonsState& st = app_buttons();
  // Skips while a read is running, or within NOTE_REREAD_SECONDS of the last start.
  if (st.note_reading_busy ||
      (st.note_reading_started_ms && now_ms - *st.note_reading_started_ms < NOTE_REREAD_SECONDS * 1000))
    return;
  std::vector<WindowHandle> frames = handles_of(windows_for_process(STICKY_NOTES));
  if (frames.empty()) return;
  // A note app that Windows has put to sleep would not answer the reader.
  const std::set<ProcessId> pids = pids_for_process(STICKY_NOTES);
  // Also skips when no process id is found, since all_of holds on an empty set.
  if (std::all_of(pids.begin(), pids.end(), [](ProcessId pid) { return process_suspended(pid); })) return;
  std::vector<std::pair<WindowHandle, std::pair<int, int>>> detached, parked;
  // Detached notes are measured at their current size, and minimised frames at their restored
  // size, so the two can be compared.
  for (WindowHandle w : detached_content_windows(STICKY_NOTES)) detached.push_back({w, current_size(w)});
  for (WindowHandle f : frames)
    if (is_minimised(f)) parked.push_back({f, restored_size(f)});
  st.note_reading_busy = true;
  st.note_reading_started_ms = now_ms;
  std::vector<WindowHandle> all = frames;
  for (const auto& d : detached) all.push_back(d.first);
  bool started = start_worker(
      "Reading the sticky notes' first lines",
      [all, frames, parked, detached] {
        std::map<WindowHandle, std::string> read = read_note_first_lines(all);
        std::map<WindowHandle, std::string> found;
        for (WindowHandle f : frames)
          if (read.count(f)) found[f] = read[f];
        std::vector<std::pair<WindowHandle, std::pair<int, int>>> speaking;
        for (const auto& d : detached)
          if (read.count(d.first)) speaking.push_back(d);
        // A paired note's line replaces any line read from the frame itself.
        for (const auto& [frame, note] : pair_notes_with_frames(parked, speaking)) found[frame] = read[note];
        log_info("Read the first line of " + std::to_string(found.size()) + " sticky note(s)");
        return found;
      },
      std::function<void(std::optional<std::map<WindowHandle, std::string>>)>(
          [](std::optional<std::map<WindowHandle, std::string>> found) {
            AppButtonsState& s = app_buttons();
            if (found)
              for (auto& [w, line] : *found) s.note_lines[w] = line;
            s.note_reading_busy = false;
          }));
  // When the worker cannot start, busy is cleared but the start time stays, so the next try waits
  // out the reread interval.
  if (!started) st.note_reading_busy = false;
}

}  // namespace hushden
