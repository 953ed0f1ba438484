/*
 * Look helpers: finds an installed icon font once and caches the answer, mixes hex colours channel
 * by channel, computes contrast ratios from relative luminance and lists the colour pairs the
 * interface uses with the contrast each needs, draws rounded shapes on canvases from pies,
 * rectangles, arcs and polygons, and places windows and brings them to the front. The icon-font
 * lookup is kept in a static LookState until reset_look clears it, so icon, icon_font and
 * icon_family agree.
 */
#include "controls/look.h"

#include "controls/lists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/native.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// looked_up tells "not searched yet" apart from "searched and none found", which leaves family
// empty.
struct LookState {
  bool looked_up = false;
  std::optional<std::string> family;
};

LookState& look() {
  static LookState s;
  return s;
}

// An amount of 1 answers c and 0 answers b; c = 255, b = 0 and an amount of 0.5 give 127.5, which
// rounds to 128.
int mixed_channel(int c, int b, double amount) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  double v = std::nearbyint(c * amount + b * (1 - amount));
  return std::clamp(int(v), 0, 255);
}

// A colour given without its leading '#' gets one; the format must write seven characters so that
// it fits buf with its terminating NUL.
std::string mixed(const std::string& colour, const std::string& background, double amount, const char* format) {
  auto with_hash = [](const std::string& c) { return !c.empty() && c[0] == '#' ? c : "#" + c; };
  tk::Colour a = tk::parse_colour(with_hash(colour)), b = tk::parse_colour(with_hash(background));
  char buf[8];
  std::snprintf(buf, sizeof buf, format, mixed_channel(a.r, b.r, amount), mixed_channel(a.g, b.g, amount),
                mixed_channel(a.b, b.b, amount));
  return buf;
}

}  // namespace

// Takes the first entry of ICON_FONT_CANDIDATES, in that order, that is installed; the search runs
// only once.
std::optional<std::string> icon_family() {
  LookState& s = look();
  if (!s.looked_up) {
    s.looked_up = true;
    auto installed = tk::font_families();
    for (const auto& candidate : ICON_FONT_CANDIDATES)
      if (std::find(installed.begin(), installed.end(), candidate) != installed.end()) {
        s.family = candidate;
        break;
      }
  }
  return s.family;
}

// Falls back to "Segoe UI" when no icon font was found.
tk::Font icon_font(int size) { return tk::Font{icon_family().value_or("Segoe UI"), size}; }

// The glyph needs the icon font, so without one the fallback text is used.
std::string icon(const Glyph& glyph) { return icon_family() ? glyph.glyph : glyph.fallback; }

void reset_look() { look() = LookState{}; }

std::string mix_colours(const std::string& colour, const std::string& background, double amount) {
  return mixed(colour, background, amount, "#%02X%02X%02X");
}

// The same mixing as mix_colours, written in lowercase hex.
std::string blend(const std::string& colour, const std::string& backdrop, double alpha) {
  return mixed(colour, backdrop, alpha, "#%02x%02x%02x");
}

namespace {

// Turns an 8-bit channel into linear light with the sRGB curve: linear below 0.04045, a 2.4 power
// above it.
double channel_light(uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Weighted sum of the linear channels, from 0 for black to 1 for white.
double luminance(const std::string& colour) {
  const tk::Colour c = tk::parse_colour(colour);
  return 0.2126 * channel_light(c.r) + 0.7152 * channel_light(c.g) + 0.0722 * channel_light(c.b);
}

}  // namespace

// Symmetric in its arguments; from 1 for equal colours up to (1 + 0.05) / (0 + 0.05) = 21 for
// white against black.
double contrast_ratio(const std::string& a, const std::string& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text needs 4.5; LargeText and Edge both need 3.0.
double needed_contrast(ColourUse use) { return use == ColourUse::Text ? 4.5 : 3.0; }

std::vector<ColourPair> colour_pairs() {
  using enum ColourUse;
  // The hint balloon's fill is the accent blended at 0.8 over the page background, worked out here
  // the same way it is drawn.
  const std::string balloon = blend(ACCENT_COLOR, BG_COLOR, 0.8);
  std::vector<ColourPair> pairs = {
      {"text on a page", TEXT_COLOR, BG_COLOR, Text},
      {"text on a prompt, a menu or a secondary button", TEXT_COLOR, SECONDARY_BG, Text},
      {"text on a pointed secondary button or row", TEXT_COLOR, SECONDARY_ACTIVE, Text},
      {"text in a field or a dropdown", TEXT_COLOR, ENTRY_BG, Text},
      {"a highlighted list row", TEXT_COLOR, LIST_HIGHLIGHT, Text},
      {"an accent button", WHITE, ACCENT_COLOR, Text},
      {"a pointed accent button", WHITE, ACCENT_ACTIVE, Text},
      {"a selected list row", WHITE, ACCENT_COLOR, Text},
      {"a hint balloon", WHITE, balloon, Text},
      {"muted text on a page", MUTED_TEXT_COLOR, BG_COLOR, Text},
      {"a greyed menu row", MUTED_TEXT_COLOR, SECONDARY_BG, Text},
      {"a tab not on show", MUTED_TEXT_COLOR, BG_COLOR, LargeText},
      {"soft text in a field's list", SOFT_TEXT_COLOR, ENTRY_BG, Text},
      {"an unticked row", SOFT_TEXT_COLOR, SECONDARY_BG, Text},
      {"a pointed unticked row", SOFT_TEXT_COLOR, SECONDARY_ACTIVE, Text},
      {"an error banner", ERROR_COLOR, BG_COLOR, Text},
      {"a prompt's error line", ERROR_COLOR, SECONDARY_BG, Text},
      {"a ticked check box", ACCENT_COLOR, BG_COLOR, Edge},
      {"a pointed check box", ACCENT_ACTIVE, BG_COLOR, Edge},
      {"an unticked check box's edge", CONTROL_EDGE, BG_COLOR, Edge},
      {"a check box's tick", WHITE, ACCENT_COLOR, Edge},
      {"a chip's glyph", TEXT_COLOR, SECONDARY_BG, Edge},
      {"a pointed chip's glyph", ACCENT_COLOR, SECONDARY_BG, Edge},
      {"a pointed cross on a row", CROSS_POINTED, SECONDARY_BG, Edge},
      {"a pointed cross on a page", CROSS_POINTED, BG_COLOR, Edge},
      {"a row's revealed controls", REMOVE_HOVER, SECONDARY_BG, Edge},
      {"an armed row control", CONTROL_ARMED, SECONDARY_BG, Edge},
      {"a dropdown's chevron", MUTED_TEXT_COLOR, ENTRY_BG, Edge},
      {"a field's or a secondary button's edge on a page", CONTROL_EDGE, BG_COLOR, Edge},
      {"a field's or a secondary button's edge on a box or a prompt", CONTROL_EDGE, SECONDARY_BG, Edge},
  };
  // The focus ring against everything a focused control sits on or is filled with.
  for (const std::string& behind : {BG_COLOR, SECONDARY_BG, SECONDARY_ACTIVE, ENTRY_BG, ACCENT_COLOR, ACCENT_ACTIVE})
    pairs.push_back({"the focus ring on " + behind, FOCUS_RING, behind, Edge});
  return pairs;
}

// Four quarter pies at the corners plus two overlapping rectangles, one full height and one full
// width, fill the rounded box; answers the six item ids.
std::vector<tk::ItemId> draw_rounded_rect(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                                          const tk::ItemStyle& style) {
  const float d = 2 * r;
  return {
      tk::canvas_pie(canvas, x0, y0, x0 + d, y0 + d, 90, 90, style),
      tk::canvas_pie(canvas, x1 - d, y0, x1, y0 + d, 0, 90, style),
      tk::canvas_pie(canvas, x0, y1 - d, x0 + d, y1, 180, 90, style),
      tk::canvas_pie(canvas, x1 - d, y1 - d, x1, y1, 270, 90, style),
      tk::canvas_rectangle(canvas, x0 + r, y0, x1 - r, y1, style),
      tk::canvas_rectangle(canvas, x0, y0 + r, x1, y1 - r, style),
  };
}

// Square top corners: one rectangle down to r above the bottom, a middle strip between the lower
// corners, and two quarter pies; answers four items.
std::vector<tk::ItemId> draw_bottom_rounded_rect(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                                                 const tk::ItemStyle& style) {
  const float d = 2 * r;
  return {
      tk::canvas_rectangle(canvas, x0, y0, x1, y1 - r, style),
      tk::canvas_rectangle(canvas, x0 + r, y1 - r, x1 - r, y1, style),
      tk::canvas_pie(canvas, x0, y1 - d, x0 + d, y1, 180, 90, style),
      tk::canvas_pie(canvas, x1 - d, y1 - d, x1, y1, 270, 90, style),
  };
}

tk::ItemId draw_list_highlight(tk::ElementId canvas, float width, float height, float radius, float top, float bottom,
                               const std::string& colour) {
  const tk::ItemStyle style{.fill = colour};
  const float corner_top = height - radius;
  // A row that ends above the rounded corner region, or a zero radius, needs only a plain
  // rectangle.
  if (bottom <= corner_top || radius <= 0) return tk::canvas_rectangle(canvas, 0, top, width, bottom, style);
  // How far in the rounded corner's edge lies at a height.
  auto inset = [&](float y) {
    float dy = std::clamp(y - corner_top, 0.0f, radius);
    return radius - std::sqrt(radius * radius - dy * dy);
  };
  std::vector<std::pair<float, float>> left, right;
  const int steps = 8;
  // The curved part starts at the row's top or the corner's top, whichever is lower; a row that
  // starts higher gets a square top corner added first.
  const float from = std::max(top, corner_top);
  if (top < corner_top) {
    left.emplace_back(0, top);
    right.emplace_back(width, top);
  }
  // Nine points per side, evenly spaced in height from there down to the row's bottom.
  for (int i = 0; i <= steps; ++i) {
    float y = from + (bottom - from) * i / steps;
    left.emplace_back(inset(y), y);
    right.emplace_back(width - inset(y), y);
  }
  // The left side downward followed by the right side upward, so the points go round the shape
  // once.
  std::vector<std::pair<float, float>> points(left.begin(), left.end());
  points.insert(points.end(), right.rbegin(), right.rend());
  return tk::canvas_polygon(canvas, points, style);
}

// Each end is either rounded, with two arcs and a straight line between them, or left open with
// the sides running to the corner.
void draw_rounded_edge(tk::ElementId canvas, float x0, float y0, float x1, float y1, float r,
                       const std::string& colour, EdgeEnd top, EdgeEnd bottom) {
  // On the pixels just inside the box.
  x0 += 0.5f, y0 += 0.5f, x1 -= 0.5f, y1 -= 0.5f;
  const float d = 2 * r;
  const tk::ItemStyle arc{.outline = colour, .width = 1}, line{.fill = colour, .width = 1};
  float side_from = y0, side_to = y1;
  if (top == EdgeEnd::Rounded) {
    tk::canvas_arc(canvas, x0, y0, x0 + d, y0 + d, 90, 90, arc);
    tk::canvas_arc(canvas, x1 - d, y0, x1, y0 + d, 0, 90, arc);
    tk::canvas_line(canvas, {{x0 + r, y0}, {x1 - r, y0}}, line);
    side_from = y0 + r;
  }
  if (bottom == EdgeEnd::Rounded) {
    tk::canvas_arc(canvas, x0, y1 - d, x0 + d, y1, 180, 90, arc);
    tk::canvas_arc(canvas, x1 - d, y1 - d, x1, y1, 270, 90, arc);
    tk::canvas_line(canvas, {{x0 + r, y1}, {x1 - r, y1}}, line);
    side_to = y1 - r;
  }
  // The sides are drawn only when some length is left between the rounded ends.
  if (side_to > side_from) {
    tk::canvas_line(canvas, {{x0, side_from}, {x0, side_to}}, line);
    tk::canvas_line(canvas, {{x1, side_from}, {x1, side_to}}, line);
  }
}

void give_control_edge(tk::ElementId e) { tk::set_border(e, CONTROL_EDGE, 1); }

// Integer half of the height: 31 gives 15.
int pill_radius(int height) { return height / 2; }

// The window is not used; answers the middle of the whole screen.
std::pair<int, int> screen_centre(tk::WindowId) {
  auto [w, h] = tk::screen_size();
  return {w / 2, h / 2};
}

void centre_on_screen(tk::WindowId window) {
  tk::update_layout(window);
  tk::Rect g = tk::geometry(window);
  int w = g.width, h = g.height;
  // A size of 1 or less is taken as not laid out yet and replaced by the size the window asks for.
  if (w <= 1 || h <= 1) std::tie(w, h) = tk::window_requested_size(window);
  auto [cx, cy] = screen_centre(window);
  // Clamped at 0, so a window larger than the screen keeps its top left corner on screen.
  tk::move(window, std::max(0, cx - w / 2), std::max(0, cy - h / 2));
}

void round_prompt_corners(tk::WindowId window) { round_window_corners(window); }

// Answers whether the native call brought the window to the front; the toolkit focus is set either
// way.
bool give_window_the_foreground(tk::WindowId window) {
  tk::show(window);
  tk::raise(window);
  bool in_front = focus_window(window_handle(window));
  tk::focus(window);
  return in_front;
}

}  // namespace hushden
