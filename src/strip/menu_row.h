// The look of a row button in the program's small menus (the quick menu, the app
// pickers): left-aligned small text on the secondary fill, lit under the pointer.
#pragma once

#include <string>

#include "controls/look.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline void style_menu_row_button(tk::ElementId button, int width, int height, const std::string& text_colour) {
  tk::set_font(button, FONT_SMALL);
  tk::set_justify(button, tk::Justify::Left);
  tk::set_inner_padding(button, 8, 0);
  tk::set_size(button, width, height);
  tk::set_radius(button, 8);
  tk::set_fill(button, SECONDARY_BG);
  tk::set_hover_fill(button, SECONDARY_ACTIVE);
  tk::set_text_colour(button, text_colour);
  tk::set_cursor(button, tk::Cursor::Hand);
}

}  // namespace hushden
