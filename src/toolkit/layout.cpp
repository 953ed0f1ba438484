// Layout: requested sizes bottom-up, then packing, placing and grids top-down.
// Packing follows the classic cavity packer: each child, in packing order, takes a
// parcel off the remaining space on its side.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "toolkit/elements.h"

namespace hushden::tk {

namespace {

using core::Element;
using core::Manager;

// Width kept for a scroll area's bar on its right; both the requested size and arranging reserve
// it.
constexpr int SCROLLBAR_WIDTH = 10;
constexpr int CHECK_BOX_SIZE = 18;
constexpr int IMAGE_GAP = 6;

bool horizontal(Side s) { return s == Side::Left || s == Side::Right; }

// Visible children under manager m, in the parent's child order, which is the packing order; ids
// with no element are skipped.
std::vector<Element*> managed(const Element& parent, Manager m) {
  std::vector<Element*> out;
  for (ElementId c : parent.children) {
    Element* el = core::element(c);
    if (el && el->visible && el->manager == m) out.push_back(el);
  }
  return out;
}

// Text wrapped at e.wrap: the widest line by the number of lines times the line height. Empty text
// is 0x0.
std::pair<int, int> text_block(const Element& e) {
  if (e.text.empty()) return {0, 0};
  int w = 0;
  auto lines = wrap_text(e.font, e.text, e.wrap);
  for (auto& l : lines) w = std::max(w, text_width(e.font, l));
  return {w, int(lines.size()) * line_height(e.font)};
}

struct Columns {
  std::vector<int> widths, heights;  // per column, per row
};

// Each column is as wide as its widest child plus horizontal padding, and each row as tall as its
// tallest child. Indices grow the vectors, so a column nobody uses is 0 wide, and column_minimum
// raises only columns that already exist.
Columns grid_sizes(const Element& parent) {
  Columns g;
  for (Element* c : managed(parent, Manager::Grid)) {
    const auto& o = c->grid;
    if (int(g.widths.size()) <= o.column) g.widths.resize(o.column + 1, 0);
    if (int(g.heights.size()) <= o.row) g.heights.resize(o.row + 1, 0);
    g.widths[o.column] = std::max(g.widths[o.column], c->req_w + o.padx.before + o.padx.after);
    g.heights[o.row] = std::max(g.heights[o.row], c->req_h + o.pady.before + o.pady.after);
  }
  for (auto& [col, min] : parent.column_minimum)
    if (col < int(g.widths.size())) g.widths[col] = std::max(g.widths[col], min);
  return g;
}

// Post-order: children's requested sizes must be known before a frame sums them. want_width or
// want_height (>= 0) overrides what the content asks.
void compute_requested(Element& e) {
  for (ElementId c : e.children)
    if (Element* el = core::element(c)) compute_requested(*el);
  int w = 0, h = 0;
  switch (e.role) {
    case Role::Label:
    case Role::Button: {
      auto [tw, th] = text_block(e);
      if (e.image) {
        // Image, gap, then text side by side: a 16-wide image with 40 of text gives 62 before
        // ipadx.
        w = e.image->width + (tw ? IMAGE_GAP + tw : 0);
        h = std::max(e.image->height, th);
      } else {
        w = tw;
        // With no text, a label or button is still one line high.
        h = th ? th : line_height(e.font);
      }
      w += 2 * e.ipadx;
      h += 2 * e.ipady;
      break;
    }
    case Role::Entry:
      w = 160;
      h = line_height(e.font) + 2 * e.ipady;
      break;
    case Role::CheckBox: {
      auto [tw, th] = text_block(e);
      w = CHECK_BOX_SIZE + (tw ? IMAGE_GAP + tw : 0) + 2 * e.ipadx;
      h = std::max(CHECK_BOX_SIZE, th) + 2 * e.ipady;
      break;
    }
    case Role::Image:
      if (e.image) w = e.image->width, h = e.image->height;
      break;
    case Role::ScrollArea:
      // A scroll area asks for its content's size plus room for the bar.
      if (Element* c = core::element(e.content)) w = c->req_w + SCROLLBAR_WIDTH, h = c->req_h;
      break;
    case Role::Canvas:
      break;
    case Role::Root:
    case Role::Frame: {
      // Packed children, as the packer computes its wanted size.
      int max_w = 0, max_h = 0, cw = 0, ch = 0;
      // Top and bottom children stack heights in ch, left and right ones add widths in cw, and
      // each maximum counts what the other axis has already taken. A 50x20 Top child, then a 30x40
      // Left child: ch 20, max_w 50, then max_h 40+20 = 60, cw 30, so 50x60.
      for (Element* c : managed(e, Manager::Pack)) {
        const auto& o = c->pack;
        int px = o.padx.before + o.padx.after, py = o.pady.before + o.pady.after;
        if (!horizontal(o.side)) {
          max_w = std::max(max_w, c->req_w + px + cw);
          ch += c->req_h + py;
        } else {
          max_h = std::max(max_h, c->req_h + py + ch);
          cw += c->req_w + px;
        }
      }
      w = std::max(max_w, cw);
      h = std::max(max_h, ch);
      // A frame may hold packed and gridded children together; it asks at least the grid's totals.
      Columns g = grid_sizes(e);
      int gw = 0, gh = 0;
      for (int x : g.widths) gw += x;
      for (int y : g.heights) gh += y;
      w = std::max(w, gw);
      h = std::max(h, gh);
      break;
    }
  }
  e.req_w = e.want_width >= 0 ? e.want_width : w;
  e.req_h = e.want_height >= 0 ? e.want_height : h;
}

// set_rect and arrange call each other, so arranging goes down the whole subtree.
void arrange(Element& e);

// Negative sizes clamp to 0, and the child's own children are arranged at once inside the new
// rect.
void set_rect(Element& c, int x, int y, int w, int h) {
  c.rect = {x, y, std::max(0, w), std::max(0, h)};
  arrange(c);
}

// Where a box of (w, h) sits in a parcel, by anchor.
std::pair<int, int> anchored(Anchor a, int px, int py, int pw, int ph, int w, int h) {
  // Centred by default; west/east and north/south anchors pin an axis to an edge. Integer division
  // rounds an odd slack down.
  int x = px + (pw - w) / 2, y = py + (ph - h) / 2;
  if (a == Anchor::NW || a == Anchor::W || a == Anchor::SW) x = px;
  if (a == Anchor::NE || a == Anchor::E || a == Anchor::SE) x = px + pw - w;
  if (a == Anchor::NW || a == Anchor::N || a == Anchor::NE) y = py;
  if (a == Anchor::SW || a == Anchor::S || a == Anchor::SE) y = py + ph - h;
  return {x, y};
}

// How much an expanding child may grow along one axis: the leftover space shared
// among the expanding children still to come on that axis, no more than what
// children across the axis leave.
int expansion(const std::vector<Element*>& rest, size_t from, int cavity, bool along_x) {
  // From `from` on, children along this axis take their size out of the cavity and the expanding
  // ones are counted; a child across the axis caps the share at what it leaves, split over the
  // count so far. Cavity 100 with two expanding Top children of 20 each leaves 60, 30 each. Never
  // negative.
  int min_expand = cavity, count = 0;
  for (size_t i = from; i < rest.size(); ++i) {
    Element* c = rest[i];
    int child = along_x ? c->req_w + c->pack.padx.before + c->pack.padx.after
                        : c->req_h + c->pack.pady.before + c->pack.pady.after;
    if (horizontal(c->pack.side) != along_x) {
      if (count) min_expand = std::min(min_expand, (cavity - child) / count);
    } else {
      cavity -= child;
      if (c->pack.expand) ++count;
    }
  }
  if (count) min_expand = std::min(min_expand, cavity / count);
  return std::max(0, min_expand);
}

// The cavity starts as e's rect. Each child in turn takes a full-width parcel off its top or
// bottom, or a full-height one off its left or right, and the cavity shrinks by it.
void arrange_pack(Element& e) {
  auto kids = managed(e, Manager::Pack);
  int cx = e.rect.x, cy = e.rect.y, cw = e.rect.width, ch = e.rect.height;
  for (size_t i = 0; i < kids.size(); ++i) {
    Element* c = kids[i];
    const auto& o = c->pack;
    int px = o.padx.before + o.padx.after, py = o.pady.before + o.pady.after;
    int fx, fy, fw, fh;
    if (!horizontal(o.side)) {
      fw = cw;
      fh = c->req_h + py;
      if (o.expand) fh += expansion(kids, i, ch, false);
      ch -= fh;
      // When the cavity runs out the parcel is cut to what remains: 30 left for a parcel of 40
      // gives a parcel of 30 and a cavity of 0, so later children get 0.
      if (ch < 0) fh += ch, ch = 0;
      fx = cx;
      if (o.side == Side::Top) {
        fy = cy;
        cy += fh;
      } else {
        // Bottom parcels sit at the cavity's lower end; cy stays because the cavity shrinks from
        // below.
        fy = cy + ch;
      }
    } else {
      fh = ch;
      fw = c->req_w + px;
      if (o.expand) fw += expansion(kids, i, cw, true);
      cw -= fw;
      if (cw < 0) fw += cw, cw = 0;
      fy = cy;
      if (o.side == Side::Left) {
        fx = cx;
        cx += fw;
      } else {
        fx = cx + cw;
      }
    }
    int w = c->req_w, h = c->req_h;
    // Fill stretches the child to the parcel less its padding; a child bigger than that is shrunk
    // to it too.
    if (o.fill == Fill::X || o.fill == Fill::Both || w > fw - px) w = fw - px;
    if (o.fill == Fill::Y || o.fill == Fill::Both || h > fh - py) h = fh - py;
    auto [x, y] = anchored(o.anchor, fx + o.padx.before, fy + o.pady.before, fw - px, fh - py, w, h);
    set_rect(*c, x, y, w, h);
  }
}

// Spare width goes to weighted columns as extra*weight/weights, rounded down, so a few pixels may
// stay unused: 10 spare over weights 1 and 2 gives 3 and 6. Rows never grow past their tallest
// child.
void arrange_grid(Element& e) {
  auto kids = managed(e, Manager::Grid);
  if (kids.empty()) return;
  Columns g = grid_sizes(e);
  int total = 0, weights = 0;
  for (size_t i = 0; i < g.widths.size(); ++i) {
    total += g.widths[i];
    auto it = e.column_weight.find(int(i));
    if (it != e.column_weight.end()) weights += it->second;
  }
  int extra = e.rect.width - total;
  if (extra > 0 && weights > 0) {
    int given = 0;
    for (size_t i = 0; i < g.widths.size(); ++i) {
      auto it = e.column_weight.find(int(i));
      if (it == e.column_weight.end() || it->second <= 0) continue;
      int share = extra * it->second / weights;
      g.widths[i] += share;
      given += share;
    }
    (void)given;
  }
  // Running offsets: column i spans xs[i] to xs[i+1], row j spans ys[j] to ys[j+1].
  std::vector<int> xs(g.widths.size() + 1, e.rect.x), ys(g.heights.size() + 1, e.rect.y);
  for (size_t i = 0; i < g.widths.size(); ++i) xs[i + 1] = xs[i] + g.widths[i];
  for (size_t i = 0; i < g.heights.size(); ++i) ys[i + 1] = ys[i] + g.heights[i];
  for (Element* c : kids) {
    const auto& o = c->grid;
    int cell_x = xs[o.column] + o.padx.before, cell_y = ys[o.row] + o.pady.before;
    int cell_w = g.widths[o.column] - o.padx.before - o.padx.after;
    int cell_h = g.heights[o.row] - o.pady.before - o.pady.after;
    // Sticky letters: both sides of an axis stretch the child over the cell, one side pins it to
    // that side, and neither centres it.
    bool n = o.sticky.find('n') != std::string::npos, s = o.sticky.find('s') != std::string::npos;
    bool w_ = o.sticky.find('w') != std::string::npos, e_ = o.sticky.find('e') != std::string::npos;
    int w = (w_ && e_) ? cell_w : std::min(c->req_w, cell_w);
    int h = (n && s) ? cell_h : std::min(c->req_h, cell_h);
    int x = w_ ? cell_x : (e_ ? cell_x + cell_w - w : cell_x + (cell_w - w) / 2);
    int y = n ? cell_y : (s ? cell_y + cell_h - h : cell_y + (cell_h - h) / 2);
    set_rect(*c, x, y, w, h);
  }
}

// The anchor point is the parent's origin plus the fixed offset plus the fraction of the parent's
// size: relx 0.5 in a 200-wide parent at 0 with x 0 gives ax 100. Width and height (>= 0) replace
// the requested size.
void arrange_place(Element& e) {
  for (Element* c : managed(e, Manager::Place)) {
    const auto& o = c->place;
    int w = o.width >= 0 ? o.width : c->req_w;
    int h = o.height >= 0 ? o.height : c->req_h;
    int ax = e.rect.x + o.x + int(std::lround(o.relx * e.rect.width));
    int ay = e.rect.y + o.y + int(std::lround(o.rely * e.rect.height));
    // The anchor point of the child sits at (ax, ay).
    auto [x, y] = anchored(o.anchor, ax, ay, 0, 0, w, h);
    // For N, Centre and S the child's middle column sits at ax; for W, Centre and E its middle row
    // sits at ay.
    if (o.anchor == Anchor::N || o.anchor == Anchor::Centre || o.anchor == Anchor::S) x = ax - w / 2;
    if (o.anchor == Anchor::W || o.anchor == Anchor::Centre || o.anchor == Anchor::E) y = ay - h / 2;
    set_rect(*c, x, y, w, h);
  }
}

// Scroll areas lay out only their content; any other element runs all three managers over its full
// rect, so one parent may mix them.
void arrange(Element& e) {
  if (e.role == Role::ScrollArea) {
    Element* c = core::element(e.content);
    if (!c) return;
    int extent = c->req_h;
    // Scroll stays within 0 to content height minus view height: content of 500 in an area 200
    // high allows 0..300. The content is at least the area's height and is shifted up by the
    // scroll.
    int most = std::max(0, extent - e.rect.height);
    e.scroll = std::clamp(e.scroll, 0, most);
    set_rect(*c, e.rect.x, e.rect.y - e.scroll, e.rect.width - SCROLLBAR_WIDTH, std::max(extent, e.rect.height));
    return;
  }
  arrange_pack(e);
  arrange_grid(e);
  arrange_place(e);
}

}  // namespace

namespace core {

// Recomputes a childless element's requested size, puts back the old values and answers whether
// they matched, leaving the element's fields as they were. An element with children answers false
// without measuring.
bool keeps_its_size(Element& e) {
  if (!e.children.empty()) return false;
  const int w = e.req_w, h = e.req_h;
  compute_requested(e);
  const bool same = e.req_w == w && e.req_h == h;
  e.req_w = w;
  e.req_h = h;
  return same;
}

// Runs only when marked dirty. Requested sizes are computed bottom-up; a window that fits its
// content and differs in size is resized to it (at least 1x1) through the backend; the root then
// gets the whole client area and is arranged top-down. Native entries move to their new rects and
// the whole window is marked for repainting.
void ensure_layout(WindowState& w) {
  if (!w.layout_dirty) return;
  w.layout_dirty = false;
  Element* r = element(w.root);
  if (!r) return;
  compute_requested(*r);
  if (w.options.fit_content && (w.options.width != r->req_w || w.options.height != r->req_h)) {
    w.options.width = std::max(1, r->req_w);
    w.options.height = std::max(1, r->req_h);
    backend::apply_geometry(w);
  }
  w.layout_dirty = false;
  r->rect = {0, 0, w.options.width, w.options.height};
  arrange(*r);
  sync_native_entries(w);
  backend::invalidate(w, {0, 0, w.options.width, w.options.height});
}

// Scrolls without a full relayout; refused while a layout is pending or when the element is not a
// scroll area. Negative y becomes 0 here and arrange clamps the top end. moved is positive when
// the content goes down, and no movement repaints nothing.
bool scroll_in_place(Element& area, int y) {
  WindowState* w = find(area.window);
  if (!w || w->layout_dirty || area.role != Role::ScrollArea) return false;
  const int before = area.scroll;
  area.scroll = std::max(0, y);
  arrange(area);
  const int moved = before - area.scroll;
  if (moved == 0) return true;
  // Entries inside are windows of their own that the moved pixels would leave behind.
  const Rect& r = area.rect;
  // With native entries under the content, the whole area is repainted; otherwise the backend
  // shifts the drawn pixels and only the bar strip is repainted.
  if (sync_native_entries_below(*w, area.content)) {
    backend::invalidate(*w, r);
    return true;
  }
  const int view_width = std::max(0, r.width - SCROLLBAR_WIDTH);
  backend::scroll(*w, {r.x, r.y, view_width, r.height}, moved);
  backend::invalidate(*w, {r.x + view_width, r.y, r.width - view_width, r.height});
  return true;
}

// Depth first from `from`, syncing each element that has a native entry. Answers false at once
// when the backend has no native entries, else whether any was found.
bool sync_native_entries_below(WindowState& w, ElementId from) {
  if (!backend::native_entries()) return false;
  bool any = false;
  std::function<void(ElementId)> walk = [&](ElementId id) {
    Element* x = element(id);
    if (!x) return;
    if (x->native) {
      backend::entry_sync(w, *x);
      any = true;
    }
    for (ElementId c : x->children) walk(c);
  };
  walk(from);
  return any;
}

void sync_native_entries(WindowState& w) { sync_native_entries_below(w, w.root); }

}  // namespace core

// Setting a manager replaces any earlier one for the element; the options are stored in the
// element and a relayout is requested. place and grid below work the same way.
void pack(ElementId e, const PackOptions& options) {
  if (core::Element* el = core::element(e)) {
    el->manager = Manager::Pack;
    el->pack = options;
    core::relayout(e);
  }
}

void place(ElementId e, const PlaceOptions& options) {
  if (core::Element* el = core::element(e)) {
    el->manager = Manager::Place;
    el->place = options;
    core::relayout(e);
  }
}

void grid(ElementId e, const GridOptions& options) {
  if (core::Element* el = core::element(e)) {
    el->manager = Manager::Grid;
    el->grid = options;
    core::relayout(e);
  }
}

// Weights take effect only when the grid is wider than its columns need.
void grid_column_weight(ElementId parent, int column, int weight) {
  if (core::Element* el = core::element(parent)) {
    el->column_weight[column] = weight;
    core::relayout(parent);
  }
}

// Applies only to columns that some gridded child occupies.
void grid_column_minimum(ElementId parent, int column, int width) {
  if (core::Element* el = core::element(parent)) {
    el->column_minimum[column] = width;
    core::relayout(parent);
  }
}

// The element keeps its stored options, but managed() no longer picks it up for any manager.
void forget_layout(ElementId e) {
  if (core::Element* el = core::element(e)) {
    el->manager = Manager::None;
    core::relayout(e);
  }
}

// ---- fonts and text ---------------------------------------------------------------

float font_pixels(const Font& f) { return f.size > 0 ? f.size * 96.0f / 72.0f : float(-f.size); }

std::vector<std::string> font_families() { return backend::font_families(); }

// Searches the backend's whole list on every call.
bool has_font_family(const std::string& family) {
  for (auto& f : backend::font_families())
    if (f == family) return true;
  return false;
}

namespace {
// Measuring text is the costly part of layout and painting: each (font, text) is
// measured once. The cache is dropped whole when it grows large.
struct Measures {
  // Keyed by font family, size, weight and the text itself.
  std::unordered_map<std::string, int> widths;
  // Line heights are keyed by family, size and bold.
  std::map<std::tuple<std::string, int, bool>, int> heights;
};
// Created on first use and shared by every caller.
Measures& measures() {
  static Measures m;
  return m;
}
std::string measure_key(const Font& f, const std::string& t) {
  return f.family + '\x1f' + std::to_string(f.size) + (f.bold ? "b" : "r") + '\x1f' + t;
}
}  // namespace

namespace core {
// Replaces both caches with empty ones.
void forget_measures() { measures() = Measures{}; }
}  // namespace core

int text_width(const Font& f, const std::string& t) {
  if (t.empty()) return 0;
  auto& cache = measures().widths;
  std::string key = measure_key(f, t);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() > 8192) cache.clear();
  int w = int(std::ceil(backend::text_width(f, t) - 0.01f));
  cache.emplace(std::move(key), w);
  return w;
}

// Rounded as widths are; this cache is emptied only by forget_measures.
int line_height(const Font& f) {
  auto key = std::make_tuple(f.family, f.size, f.bold);
  auto& cache = measures().heights;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  int h = int(std::ceil(backend::line_height(f) - 0.01f));
  cache.emplace(key, h);
  return h;
}

// Splits at every newline, then breaks each paragraph greedily at spaces, a line growing while its
// width stays within width. A word wider than width gets a line of its own and is not broken. A
// width of 0 or less keeps paragraphs whole. Empty text gives one empty line; a trailing newline
// gives an empty last line.
std::vector<std::string> wrap_text(const Font& f, const std::string& t, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = t.find('\n', start);
    std::string para = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (width <= 0) {
      lines.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      bool any = false;
      // <= lets an empty paragraph still yield one empty line; two spaces in a row give an empty
      // word, which joins with a space.
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        if (!any) {
          line = word;
          any = true;
        } else if (text_width(f, line + " " + word) <= width) {
          line += " " + word;
        } else {
          lines.push_back(line);
          line = word;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace hushden::tk
