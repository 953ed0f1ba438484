// The shared look of the whole interface: the palette, the fonts, the icon glyphs
// with their plain fallbacks, colour mixing, rounded shapes and centring windows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace hushden {

// ---- palette ------------------------------------------------------------------------
inline const std::string BG_COLOR = "#000000";
inline const std::string SECONDARY_BG = "#1A1A1A";
inline const std::string ENTRY_BG = "#141414";
inline const std::string SECONDARY_ACTIVE = "#262626";
inline const std::string TEXT_COLOR = "#F2EDE4";
inline const std::string MUTED_TEXT_COLOR = "#858585";
inline const std::string ACCENT_COLOR = "#2B70D6";
inline const std::string SOFT_TEXT_COLOR = "#8F8F8F";
inline const std::string ACCENT_ACTIVE = "#2563C0";
inline const std::string CROSS_POINTED = "#E5484D";  // a close cross under the pointer
inline const std::string ERROR_COLOR = "#EB5E62";    // error lines and banners
inline const std::string WHITE = "#FFFFFF";
// The edge of a control that shows its state by its shape (an unticked check box).
inline const std::string CONTROL_EDGE = "#6B6B6B";
// The ring round the control that has the keyboard focus.
inline const std::string FOCUS_RING = "#FFFFFF";
inline constexpr int CORNER_RADIUS = 12;
inline constexpr int FONT_ICON_SIZE = 14;

// ---- fonts -------------------------------------------------------------------------
inline const tk::Font FONT_PAGE_TITLE{"Segoe UI", 26};
inline const tk::Font FONT_SECTION{"Segoe UI", 16};
inline const tk::Font FONT_BODY{"Segoe UI", 14};
inline const tk::Font FONT_SMALL{"Segoe UI", 12};
inline const tk::Font FONT_CAPTION{"Segoe UI", 11};
inline tk::Font segoe(int size, bool bold = false) { return tk::Font{"Segoe UI", size, bold}; }

// ---- icon glyphs ----------------------------------------------------------------------
struct Glyph {
  const char* glyph;     // in the icon font
  const char* fallback;  // plain text when no icon font is installed
};
inline constexpr Glyph ICON_CLOSE{"\xEE\x9C\x91", "\xC3\x97"};               // U+E711, ×
inline constexpr Glyph ICON_CHEVRON_UP{"\xEE\x9C\x8E", "\xCB\x84"};          // U+E70E, ˄
inline constexpr Glyph ICON_CHEVRON_DOWN{"\xEE\x9C\x8D", "\xCB\x85"};        // U+E70D, ˅
inline constexpr Glyph ICON_CHEVRON_RIGHT{"\xEE\x9D\xAC", ">"};              // U+E76C
inline constexpr Glyph ICON_CHEVRON_LEFT{"\xEE\x9D\xAB", "<"};               // U+E76B
inline constexpr Glyph ICON_TAG{"\xEE\xA3\xAC", "#"};                        // U+E8EC
inline constexpr Glyph ICON_ACCEPT{"\xEE\xA3\xBB", "\xE2\x9C\x93"};          // U+E8FB, ✓
inline constexpr Glyph ICON_EDIT{"\xEE\x9C\x8F", "~"};                       // U+E70F
inline const std::vector<std::string> ICON_FONT_CANDIDATES{"Segoe Fluent Icons", "Segoe MDL2 Assets"};

// The first installed icon font, looked up once and kept; absent when neither is.
std::optional<std::string> icon_family();
// That family (or "Segoe UI" without one) at the size.
tk::Font icon_font(int size = FONT_ICON_SIZE);
// The glyph when an icon family exists, else its fallback.
std::string icon(const Glyph& glyph);
// Forgets the looked-up icon family (tests).
void reset_look();

// ---- colours ---------------------------------------------------------------------------
// Per channel colour × amount + background × (1 − amount), rounded to the nearest
// integer with halves to the even neighbour: "#RRGGBB" in capitals.
std::string mix_colours(const std::string& colour, const std::string& background, double amount);
// The same in small letters; colours may come without "#".
std::string blend(const std::string& colour, const std::string& backdrop, double alpha);

// ---- contrast -----------------------------------------------------------------------------
// How a colour is used on its background, and the contrast it needs: text 4.5:1, text
// of 18 points and more (14 bold) 3:1, the edges of controls, icons and the focus
// ring 3:1.
enum class ColourUse { Text, LargeText, Edge };
struct ColourPair {
  std::string what, colour, background;
  ColourUse use = ColourUse::Text;
};
// Every pair of colours the interface draws with, in each state of its controls.
std::vector<ColourPair> colour_pairs();
// The contrast ratio of two colours ("#RRGGBB"): from 1 (the same) to 21 (black and
// white), after their relative luminance.
double contrast_ratio(const std::string& a, const std::string& b);
double needed_contrast(ColourUse use);

// ---- shapes ------------------------------------------------------------------------------
// Four quarter-circle pie slices in the corners and two rectangles, all with the same
// style: a filled rounded rectangle on a canvas. Answers the items drawn.
std::vector<tk::ItemId> draw_rounded_rect(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                                          const tk::ItemStyle& style);
// A box's shape with square top corners and bottom corners rounded with r.
std::vector<tk::ItemId> draw_bottom_rounded_rect(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                                                 const tk::ItemStyle& style);
// A band over the full width of a box (width × height, bottom corners rounded with
// radius) from top to bottom, whose ends follow the rounded corners where it reaches them.
tk::ItemId draw_list_highlight(tk::ElementId canvas, float width, float height, float radius, float top, float bottom,
                               const std::string& colour);
// The edge of a rounded rectangle drawn on a canvas, 1 px wide inside its box; an open
// end has neither corners nor a line (the shape goes on into another below or above).
enum class EdgeEnd { Rounded, Open };
void draw_rounded_edge(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                       const std::string& colour, EdgeEnd top = EdgeEnd::Rounded, EdgeEnd bottom = EdgeEnd::Rounded);
// A text field or a secondary button wears CONTROL_EDGE round its shape, so that the
// shape stands out from the page, a box or a prompt whatever its fill.
void give_control_edge(tk::ElementId e);
// height ÷ 2, rounded down: the radius that makes a control a pill.
int pill_radius(int height);

// ---- windows on the screen ------------------------------------------------------------------
std::pair<int, int> screen_centre(tk::WindowId window);
// Lays the window out and moves it so that its middle is the screen's.
void centre_on_screen(tk::WindowId window);

// Where prompts meet the Windows layer: rounded corners and the foreground.
void round_prompt_corners(tk::WindowId window);
bool give_window_the_foreground(tk::WindowId window);

}  // namespace hushden
