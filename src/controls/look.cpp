#include "controls/look.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/native.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

struct LookState {
  bool looked_up = false;
  std::optional<std::string> family;
};

LookState& look() {
  static LookState s;
  return s;
}

int mixed_channel(int c, int b, double amount) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  double v = std::nearbyint(c * amount + b * (1 - amount));
  return std::clamp(int(v), 0, 255);
}

std::string mixed(const std::string& colour, const std::string& background, double amount, const char* format) {
  auto with_hash = [](const std::string& c) { return !c.empty() && c[0] == '#' ? c : "#" + c; };
  tk::Colour a = tk::parse_colour(with_hash(colour)), b = tk::parse_colour(with_hash(background));
  char buf[8];
  std::snprintf(buf, sizeof buf, format, mixed_channel(a.r, b.r, amount), mixed_channel(a.g, b.g, amount),
                mixed_channel(a.b, b.b, amount));
  return buf;
}

}  // namespace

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

tk::Font icon_font(int size) { return tk::Font{icon_family().value_or("Segoe UI"), size}; }

std::string icon(const Glyph& glyph) { return icon_family() ? glyph.glyph : glyph.fallback; }

void reset_look() { look() = LookState{}; }

std::string mix_colours(const std::string& colour, const std::string& background, double amount) {
  return mixed(colour, background, amount, "#%02X%02X%02X");
}

std::string blend(const std::string& colour, const std::string& backdrop, double alpha) {
  return mixed(colour, backdrop, alpha, "#%02x%02x%02x");
}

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
  if (bottom <= corner_top || radius <= 0) return tk::canvas_rectangle(canvas, 0, top, width, bottom, style);
  // How far in the rounded corner's edge lies at a height.
  auto inset = [&](float y) {
    float dy = std::clamp(y - corner_top, 0.0f, radius);
    return radius - std::sqrt(radius * radius - dy * dy);
  };
  std::vector<std::pair<float, float>> left, right;
  const int steps = 8;
  const float from = std::max(top, corner_top);
  if (top < corner_top) {
    left.emplace_back(0, top);
    right.emplace_back(width, top);
  }
  for (int i = 0; i <= steps; ++i) {
    float y = from + (bottom - from) * i / steps;
    left.emplace_back(inset(y), y);
    right.emplace_back(width - inset(y), y);
  }
  std::vector<std::pair<float, float>> points(left.begin(), left.end());
  points.insert(points.end(), right.rbegin(), right.rend());
  return tk::canvas_polygon(canvas, points, style);
}

int pill_radius(int height) { return height / 2; }

std::pair<int, int> screen_centre(tk::WindowId) {
  auto [w, h] = tk::screen_size();
  return {w / 2, h / 2};
}

void centre_on_screen(tk::WindowId window) {
  tk::update_layout(window);
  tk::Rect g = tk::geometry(window);
  int w = g.width, h = g.height;
  if (w <= 1 || h <= 1) std::tie(w, h) = tk::window_requested_size(window);
  auto [cx, cy] = screen_centre(window);
  tk::move(window, std::max(0, cx - w / 2), std::max(0, cy - h / 2));
}

void round_prompt_corners(tk::WindowId window) { round_window_corners(window); }

bool give_window_the_foreground(tk::WindowId window) {
  tk::show(window);
  tk::raise(window);
  bool in_front = focus_window(window_handle(window));
  tk::focus(window);
  return in_front;
}

}  // namespace hushden
