/*
 * Runs the interface's status chips and its single hover popup. Each chip frame is registered in
 * one process-wide map with its glyph label, detail text and hover colour. Pointer and focus
 * handlers look the chip up by frame each time, so a destroyed chip's entry is dropped and its
 * handlers do nothing. The popup state is shared too. Showing the popup builds a window whose text
 * comes from a function, read again every second, and empty text hides it. Leaving a chip or the
 * popup schedules a delayed hide, which entering either one cancels.
 */
#include "controls/chip.h"

#include <algorithm>
#include <map>

#include "base/log.h"
#include "toolkit/keyboard.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

struct ChipInfo {
  tk::ElementId label = 0;
  std::string detail;
  bool show_popup = true;
  std::string hover_colour;
};

struct ChipState {
  std::map<tk::ElementId, ChipInfo> chips;
  // the hover popup
  tk::WindowId popup = 0;
  tk::ElementId popup_label = 0;
  tk::ElementId anchor = 0;
  std::function<std::string()> text_function;
  // Timer ids are 0 when nothing is pending.
  tk::TimerId pending_hide = 0;
  tk::TimerId pending_refresh = 0;
};

ChipState& chips() {
  static ChipState s;
  return s;
}

// Drops the entry when the element no longer exists, so the map clears itself on lookup.
ChipInfo* info_of(tk::ElementId chip) {
  auto it = chips().chips.find(chip);
  if (it == chips().chips.end()) return nullptr;
  if (!tk::exists(chip)) {
    chips().chips.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Below the pointer the popup is offset 12 right and 20 down; otherwise it sits 8 pixels above the
// anchor. x then stays 8 pixels inside the right edge: on a 1920 screen a 300 wide popup at 1700
// moves to 1612. Both coordinates stay at least 8.
void place_popup(bool below_pointer) {
  ChipState& s = chips();
  auto [pw, ph] = tk::window_requested_size(s.popup);
  int x, y;
  if (below_pointer) {
    auto [px, py] = tk::pointer_position();
    x = px + POINTER_POPUP_OFFSET_X;
    y = py + POINTER_POPUP_OFFSET_Y;
  } else {
    auto [ax, ay] = tk::screen_position(s.anchor);
    x = std::max(8, ax);
    y = ay - ph - 8;
  }
  x = std::min(x, tk::screen_size().first - pw - 8);
  tk::move(s.popup, std::max(8, x), std::max(8, y));
}

// Fills the text now and again every second while the popup lives.
void refresh_popup_text() {
  ChipState& s = chips();
  // The timer that called this has already fired, so its id is cleared first.
  s.pending_refresh = 0;
  if (!s.popup || !tk::window_exists(s.popup) || !s.text_function) return;
  std::string text = s.text_function();
  // Empty text ends the popup; show_hover_popup checks for this after its first fill.
  if (text.empty()) {
    hide_status_popup();
    return;
  }
  tk::set_text(s.popup_label, text);
  s.pending_refresh = tk::after(HOVER_POPUP_REFRESH_MS, refresh_popup_text);
}

}  // namespace

tk::Font chip_font() { return icon_family() ? icon_font(14) : STATUS_CHIP_FONT; }

tk::ElementId create_status_chip(tk::ElementId parent, std::function<void()> on_click, const std::string& bg,
                                 bool show_popup, const std::string& hover_colour) {
  tk::ElementId frame = tk::add_frame(parent);
  tk::set_fill(frame, bg);
  tk::set_cursor(frame, tk::Cursor::Hand);
  tk::ElementId label = tk::add_label(frame);
  tk::set_font(label, chip_font());
  tk::set_text_colour(label, TEXT_COLOR);
  tk::pack(label, {.padx = {STATUS_CHIP_PAD, STATUS_CHIP_PAD}, .pady = {2, 2}});
  // Registered before the handlers are attached; they capture only the frame id and look it up
  // again.
  chips().chips[frame] = ChipInfo{label, "", show_popup, hover_colour};
  tk::on_enter(frame, [frame] {
    ChipInfo* info = info_of(frame);
    if (!info) return;
    tk::set_text_colour(info->label, info->hover_colour);
    // The text function reads the detail at each refresh, so a later set_status_chip shows within
    // a second.
    if (info->show_popup) show_hover_popup(frame, [frame] {
        ChipInfo* i = info_of(frame);
        return i ? i->detail : std::string();
      }, false);
  });
  tk::on_leave(frame, [frame] {
    if (ChipInfo* info = info_of(frame)) tk::set_text_colour(info->label, TEXT_COLOR);
    schedule_status_popup_hide();
  });
  // Pointer press and keyboard activation run the same action.
  auto action = on_click ? std::move(on_click) : std::function<void()>(open_quick_settings);
  tk::on_press(frame, [action](const tk::PointerEvent&) { action(); });
  // From the keyboard: Space or Return acts, and the focus shows what the pointer would.
  tk::set_focusable(frame, true);
  tk::on_activate(frame, action);
  tk::on_focus_change(frame, [frame](bool focused) {
    ChipInfo* info = info_of(frame);
    if (!info) return;
    tk::set_text_colour(info->label, focused ? info->hover_colour : TEXT_COLOR);
    if (!info->show_popup) return;
    // Losing focus hides the popup at once, unlike leaving with the pointer, which waits.
    if (focused)
      show_hover_popup(frame, [frame] {
        ChipInfo* i = info_of(frame);
        return i ? i->detail : std::string();
      }, false);
    else
      hide_status_popup();
  });
  return frame;
}

void set_status_chip(tk::ElementId chip, const std::string& detail_text, const std::string& glyph,
                     tk::ImageRef picture) {
  ChipInfo* info = info_of(chip);
  if (!info) return;
  info->detail = detail_text;
  // An empty detail keeps the previous accessible name.
  if (!detail_text.empty()) tk::set_accessible_name(chip, detail_text);
  if (picture) {
    tk::set_text(info->label, "");
    tk::set_image(info->label, std::move(picture));
  } else {
    tk::set_image(info->label, nullptr);
    tk::set_text(info->label, glyph);
  }
}

std::string chip_detail(tk::ElementId chip) {
  ChipInfo* info = info_of(chip);
  return info ? info->detail : std::string();
}

tk::ElementId chip_glyph_label(tk::ElementId chip) {
  ChipInfo* info = info_of(chip);
  return info ? info->label : 0;
}

// Windows' Quick Settings panel, through the shell.
void open_quick_settings() {
  std::string error;
  if (!shell_open("ms-controlcenter:", &error)) log_info("Could not open Quick Settings: " + error);
}

void show_hover_popup(tk::ElementId anchor, std::function<std::string()> text_function, bool below_pointer) {
  ChipState& s = chips();
  cancel_status_popup_hide();
  // Cancelling the hide first means going back to the same anchor keeps the popup, with its window
  // and text function. Any other anchor replaces them.
  if (s.popup && tk::window_exists(s.popup)) {
    if (s.anchor == anchor) return;
    hide_status_popup();
  }
  tk::WindowOptions o;
  o.title = "Hushden tip";
  o.background = SECONDARY_BG;
  o.topmost = true;
  o.fit_content = true;
  // no_activate leaves the keyboard focus where it was.
  o.no_activate = true;
  o.taskbar_button = false;
  s.popup = tk::create_window(o);
  s.anchor = anchor;
  s.text_function = std::move(text_function);
  tk::ElementId root = tk::root(s.popup);
  s.popup_label = tk::add_label(root);
  tk::set_font(s.popup_label, FONT_SMALL);
  tk::set_text_colour(s.popup_label, TEXT_COLOR);
  tk::set_justify(s.popup_label, tk::Justify::Left);
  tk::pack(s.popup_label, {.anchor = tk::Anchor::W, .padx = {14, 14}, .pady = {10, 10}});
  // Pointing at the popup itself keeps it open.
  tk::on_enter(root, [] { cancel_status_popup_hide(); });
  tk::on_leave(root, [] { schedule_status_popup_hide(); });
  // The text is filled before placing, so the requested size fits it.
  refresh_popup_text();
  if (!s.popup) return;  // the text function gave nothing
  place_popup(below_pointer);
  round_prompt_corners(s.popup);
  tk::show(s.popup);
  tk::raise(s.popup);
}

void attach_hover_popup(tk::ElementId widget, const std::string& text, bool below_pointer) {
  tk::on_enter(widget, [widget, text, below_pointer] { show_hover_popup(widget, [text] { return text; }, below_pointer); });
  tk::on_leave(widget, [] { schedule_status_popup_hide(); });
  tk::on_press(widget, [](const tk::PointerEvent&) { hide_status_popup(); });
}

void schedule_status_popup_hide() {
  // Only one hide timer is pending at a time.
  cancel_status_popup_hide();
  chips().pending_hide = tk::after(WINDOW_LIST_HIDE_DELAY, [] {
    chips().pending_hide = 0;
    hide_status_popup();
  });
}

void cancel_status_popup_hide() {
  ChipState& s = chips();
  if (s.pending_hide) tk::cancel(s.pending_hide);
  s.pending_hide = 0;
}

// Clears the state before destroying the window; with no popup it only cancels timers.
void hide_status_popup() {
  ChipState& s = chips();
  cancel_status_popup_hide();
  if (s.pending_refresh) tk::cancel(s.pending_refresh);
  s.pending_refresh = 0;
  tk::WindowId popup = s.popup;
  s.popup = 0;
  s.popup_label = 0;
  s.anchor = 0;
  s.text_function = nullptr;
  if (popup) tk::destroy(popup);
}

// Gives 0 when the stored window no longer exists.
tk::WindowId hover_popup_window() { return tk::window_exists(chips().popup) ? chips().popup : 0; }

tk::ElementId hover_popup_anchor() { return hover_popup_window() ? chips().anchor : 0; }

void reset_chips() { chips() = ChipState{}; }

}  // namespace hushden
