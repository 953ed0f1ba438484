// The status chip (the interface's small icon button) and the hover popup (its
// tooltip): at most one hover popup is shown at a time in the whole interface.
#pragma once

#include <functional>
#include <string>

#include "controls/look.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int STATUS_CHIP_PAD = 4;
inline const tk::Font STATUS_CHIP_FONT{"Segoe UI", 12};
inline constexpr int WINDOW_LIST_HIDE_DELAY = 250;
inline constexpr int POINTER_POPUP_OFFSET_X = 12;
inline constexpr int POINTER_POPUP_OFFSET_Y = 20;
inline constexpr int HOVER_POPUP_REFRESH_MS = 1000;

// A frame in bg with a hand cursor holding one glyph label. Pointing at it turns the
// glyph to hover_colour and, with show_popup, shows the chip's detail text in the
// hover popup; a press runs on_click (without one, open_quick_settings).
tk::ElementId create_status_chip(tk::ElementId parent, std::function<void()> on_click = nullptr,
                                 const std::string& bg = SECONDARY_BG, bool show_popup = true,
                                 const std::string& hover_colour = ACCENT_COLOR);
// Shows a picture (no text) when one is given, else the glyph; keeps the detail text.
void set_status_chip(tk::ElementId chip, const std::string& detail_text, const std::string& glyph,
                     tk::ImageRef picture = nullptr);
std::string chip_detail(tk::ElementId chip);
tk::ElementId chip_glyph_label(tk::ElementId chip);
// The chips' glyph font: the icon font at 14, or STATUS_CHIP_FONT without one.
tk::Font chip_font();

// The default press of a chip: Windows' Quick Settings panel.
void open_quick_settings();

// Shows the popup for the anchor with the text the function gives (refreshed every
// second; nothing hides it), below the pointer or above the anchor.
void show_hover_popup(tk::ElementId anchor, std::function<std::string()> text_function, bool below_pointer);
// A fixed tip: pointer entry shows it, leaving schedules the hide, a press hides it.
void attach_hover_popup(tk::ElementId widget, const std::string& text, bool below_pointer = false);
void schedule_status_popup_hide();
void cancel_status_popup_hide();
void hide_status_popup();
// The popup's window and the anchor it is shown for (0 when none).
tk::WindowId hover_popup_window();
tk::ElementId hover_popup_anchor();

// Forgets every chip and the popup (tests).
void reset_chips();

}  // namespace hushden
