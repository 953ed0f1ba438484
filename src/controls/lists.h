// List controls shared by the settings pages and the session's pickers: rows whose
// controls show only under the pointer (one lit row at a time in the whole program),
// removable rows, add rows, a dropdown drawn over what lies below it, and scroll bars
// that show only under the pointer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/look.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int DROPDOWN_ROW_HEIGHT = 30;
inline constexpr int DROPDOWN_BOTTOM_PAD = 6;
inline constexpr int LIST_ROW_HEIGHT = 30;
inline constexpr int LIST_ROW_GAP = 1;
inline constexpr int LIST_CONTROL_WIDTH = 28;
inline constexpr int ROW_CORNER_RADIUS = 8;
inline constexpr int LIST_BUTTON_TEXT_INSET = 8;
inline constexpr int LIST_LABEL_LIMIT = 26;
inline constexpr int INDENT = 20;
inline constexpr int ROW_HOVER_RESET_MS = 40;
inline const std::string REMOVE_HOVER = "#6B6B6B";
inline const std::string CONTROL_ARMED = "#FFFFFF";
inline const std::string LIST_HIGHLIGHT = "#1E1E1E";

// A colour now: either fixed or worked out each time it is used.
using ColourFn = std::function<std::string()>;
inline ColourFn fixed_colour(std::string c) {
  return [c = std::move(c)] { return c; };
}

// Hover for a row with controls: entering the row (or anything in it) lights it,
// first putting out any other lit row; entering a control gives its glyph its own
// colour; leaving puts the row out 40 ms later unless the pointer came back.
// Answers the reveal operation.
struct RowControl {
  tk::ElementId button;
  ColourFn pointed;
};
std::function<void()> bind_row_hover(tk::ElementId row, std::vector<RowControl> controls, ColourFn hover_bg,
                                     ColourFn idle_colour, ColourFn rest_bg,
                                     ColourFn revealed_colour = fixed_colour(REMOVE_HOVER));
// The row that is lit now (0 when none).
tk::ElementId lit_row();

struct ListRowOptions {
  std::function<void()> on_select{}, on_remove{}, on_promote{}, on_demote{};
  std::string remove_tip = "Remove";
};
struct ListRow {
  tk::ElementId frame = 0, label = 0;
  std::function<void(bool)> set_selected;
  // The controls in their order (empty until made at the first hover or selection).
  std::function<std::vector<tk::ElementId>()> controls;
};
ListRow render_list_row(tk::ElementId parent, const std::string& label, bool selected, const ListRowOptions& options);

tk::ElementId render_removable_row(tk::ElementId parent, const std::string& label, std::function<void()> on_remove);

// Return in the field or "+" hands the trimmed text to on_add when it is not empty.
tk::ElementId render_add_row(tk::ElementId parent, const std::string& placeholder,
                             std::function<void(const std::string&)> on_add, const std::string& bg = BG_COLOR,
                             int indent = 0);

// The handle rests in rest_colour and turns "#6B6B6B" while the pointer is over the area.
void quiet_scrollbar(tk::ElementId area, const std::string& rest_colour);

struct Dropdown {
  tk::ElementId box = 0, label = 0, chevron = 0, list = 0;
  std::function<void()> open, close;
  std::function<void(const std::string&)> choose;
  std::function<bool()> is_open;
  std::vector<std::string> values;
};
// The chosen value and the chevron sit this far in from the box's edges, at least this
// far apart.
inline constexpr int DROPDOWN_TEXT_X = 10, DROPDOWN_GAP = 8;
// The chevron's square: down while the list is closed, up while open.
inline constexpr int DROPDOWN_CHEVRON_SIZE = 12;
// The variable is the chosen value, read when the list opens and written on a choice.
// The box is as wide as asked, or wider when its longest value needs it.
Dropdown build_dropdown(tk::ElementId parent, const std::vector<std::string>& values,
                        std::shared_ptr<std::string> variable, int width);

// Forgets the lit row (tests).
void reset_list_controls();

}  // namespace hushden
