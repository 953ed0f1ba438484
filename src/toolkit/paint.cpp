// Painting the element tree through the backend's stateless drawing calls.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "toolkit/elements.h"

namespace hushden::tk::core {

namespace {

// Paints a window's element tree onto a backend surface, depth first, skipping elements that are
// not displayed, have no area or lie outside the clip rectangle. paint lays out the window, fills
// the clip with the root's colour, then passes each child to paint_element, which draws the
// element's fill, border and role-specific content before recursing through paint_children. An
// opaque colour known to lie under an element is passed down, so a square fill of that same colour
// is skipped; paint_children drops that colour for a child outside its parent's box or overlapping
// an earlier sibling. Scroll areas clip their children and draw their thumb afterwards, and the
// focus ring is drawn last.
constexpr int SCROLLBAR_WIDTH = 10;
constexpr int CHECK_BOX_SIZE = 18;
constexpr int IMAGE_GAP = 6;
const Colour WHITE{255, 255, 255};

RectF to_f(const Rect& r) { return {float(r.x), float(r.y), float(r.width), float(r.height)}; }

// Rectangles that only touch at an edge do not meet, and a rectangle of zero width or height meets
// nothing: {0,0,10,10} and {10,0,5,5} fail on 10 < 10.
bool meets(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// What two rectangles share (empty when nothing).
Rect overlap(const Rect& a, const Rect& b) {
  // Width and height clamp at 0 when the rectangles are apart. For example, {0,0,10,10} and
  // {5,5,10,10} give {5,5,5,5}.
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void draw_lines(backend::Surface& s, const Element& e, const Rect& box, const std::vector<std::string>& lines,
                Colour c) {
  const int lh = line_height(e.font);
  // The block of lines is centred vertically: box height 40, line height 16 and two lines start at
  // box.y + 4. Positions stay in float until rounding, so text lands on whole pixels.
  float y = box.y + (box.height - lh * float(lines.size())) / 2.0f;
  for (auto& line : lines) {
    int w = text_width(e.font, line);
    float x = float(box.x);
    if (e.justify == Justify::Centre) x = box.x + (box.width - w) / 2.0f;
    if (e.justify == Justify::Right) x = float(box.x + box.width - w);
    backend::text(s, std::round(x), std::round(y), line, e.font, c);
    y += lh;
  }
}

void paint_text_and_image(backend::Surface& s, const Element& e) {
  // The content box is the element's rectangle minus the inner padding on each side.
  Rect box{e.rect.x + e.ipadx, e.rect.y + e.ipady, e.rect.width - 2 * e.ipadx, e.rect.height - 2 * e.ipady};
  Colour fg = text_colour_now(e.id);
  auto lines = e.text.empty() ? std::vector<std::string>{} : wrap_text(e.font, e.text, e.wrap);
  if (e.image) {
    int tw = 0;
    for (auto& l : lines) tw = std::max(tw, text_width(e.font, l));
    // Image, gap and widest line are placed as one group. Image 16 and text 50 make 72, which is
    // centred in a 100-wide box at box.x + 14. Without text, the image is placed alone.
    int total = e.image->width + (tw ? IMAGE_GAP + tw : 0);
    int x = box.x;
    if (e.justify == Justify::Centre) x = box.x + (box.width - total) / 2;
    if (e.justify == Justify::Right) x = box.x + box.width - total;
    int iy = box.y + (box.height - e.image->height) / 2;
    backend::image(s, {float(x), float(iy), float(e.image->width), float(e.image->height)}, e.image);
    if (tw) {
      // The group is already positioned, so the text is drawn left-justified just right of the
      // image, whatever the element's own justify is.
      Element copy = e;
      copy.justify = Justify::Left;
      int tx = x + e.image->width + IMAGE_GAP;
      draw_lines(s, copy, {tx, box.y, box.x + box.width - tx, box.height}, lines, fg);
    }
    return;
  }
  if (!lines.empty()) draw_lines(s, e, box, lines, fg);
}

void paint_check_box(backend::Surface& s, const Element& e) {
  const bool hover = elements::hovered(e) && e.enabled;
  // The box sits at the left inner padding and is centred vertically in the element.
  float x = float(e.rect.x + e.ipadx), y = e.rect.y + (e.rect.height - CHECK_BOX_SIZE) / 2.0f;
  RectF box{x, y, float(CHECK_BOX_SIZE), float(CHECK_BOX_SIZE)};
  if (e.checked) {
    // The hover fill applies only when one is set; a disabled box is filled with a fixed grey
    // instead.
    Colour fill = hover && !e.hover_fill.transparent() ? e.hover_fill : e.fill;
    backend::fill_rounded_rect(s, box, 4, e.enabled ? fill : Colour{0x6B, 0x6B, 0x6B});
    // The tick's points are offsets from the box's top-left corner, sized for the 18-pixel box.
    backend::polyline(s, {{x + 4, y + 9}, {x + 7.5f, y + 12.5f}, {x + 14, y + 5.5f}}, WHITE, 2, false);
  } else {
    // An unchecked box draws only an outline, in the hover fill colour while hovered, at least 1
    // pixel wide.
    Colour border = hover && !e.hover_fill.transparent() ? e.hover_fill : e.border;
    if (!border.transparent()) backend::outline_rounded_rect(s, box, 4, border, float(std::max(1, e.border_width)));
  }
  if (!e.text.empty()) {
    Element copy = e;
    copy.justify = Justify::Left;
    int tx = int(x) + CHECK_BOX_SIZE + IMAGE_GAP;
    draw_lines(s, copy, {tx, e.rect.y, e.rect.x + e.rect.width - tx, e.rect.height},
               wrap_text(e.font, e.text, e.wrap), text_colour_now(e.id));
  }
}

// Whether a shape drawn over these points (a line of this width round them) can
// show anything inside the clip.
bool may_show(const std::vector<std::pair<float, float>>& points, float ox, float oy, float width, const Rect& clip) {
  // The points must not be empty; paint_items skips empty items before calling this. Their
  // bounding box is padded by the line width plus 2, and 1 more pixel covers rounding.
  float x0 = points[0].first, x1 = x0, y0 = points[0].second, y1 = y0;
  for (auto& [x, y] : points) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  const float pad = width + 2;
  Rect r{int(std::floor(ox + x0 - pad)), int(std::floor(oy + y0 - pad)), int(std::ceil(x1 - x0 + 2 * pad)) + 1,
         int(std::ceil(y1 - y0 + 2 * pad)) + 1};
  return meets(r, clip);
}

// The items of a canvas that can show in its box inside the area painted, in their order.
void paint_items(backend::Surface& s, const Element& e, const Rect& area) {
  // This is the canvas origin in window coordinates, moved up by the canvas's scroll offset.
  const float ox = float(e.rect.x), oy = float(e.rect.y - e.scroll);
  // Items are tested against the part of the painted area inside the canvas's own box.
  const Rect clip = overlap(area, e.rect);
  for (const CanvasItem& it : e.items) {
    if (it.points.empty()) continue;
    if (it.kind == ItemKind::Text || it.kind == ItemKind::Image) {
      Rect b = canvas_item_box(e.id, it.id);
      // Text and image items are tested by their measured box, grown by a pixel for rounding.
      if (!meets({int(ox) + b.x, int(oy) + b.y, b.width + 1, b.height + 1}, clip)) continue;
    } else if (!may_show(it.points, ox, oy, it.width, clip)) {
      continue;
    }
    // The first two points are normalised into a box, so corners may come in either order; a
    // single point gives a box of zero size.
    auto box = [&] {
      auto [x0, y0] = it.points[0];
      auto [x1, y1] = it.points.size() > 1 ? it.points[1] : it.points[0];
      return RectF{ox + std::min(x0, x1), oy + std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    };
    auto path = [&] {
      std::vector<PointF> pts;
      for (auto& [x, y] : it.points) pts.push_back({ox + x, oy + y});
      return pts;
    };
    switch (it.kind) {
      case ItemKind::Rectangle:
        if (!it.fill.transparent()) backend::fill_rect(s, box(), it.fill);
        if (!it.outline.transparent()) backend::outline_rounded_rect(s, box(), 0, it.outline, it.width);
        break;
      case ItemKind::Oval:
        if (!it.fill.transparent()) backend::fill_ellipse(s, box(), it.fill);
        if (!it.outline.transparent()) backend::outline_ellipse(s, box(), it.outline, it.width);
        break;
      case ItemKind::Pie:
        if (!it.fill.transparent()) backend::fill_pie(s, box(), it.start, it.extent, it.fill);
        if (!it.outline.transparent()) backend::outline_arc(s, box(), it.start, it.extent, it.outline, it.width);
        break;
      case ItemKind::Arc:
        if (!it.outline.transparent()) backend::outline_arc(s, box(), it.start, it.extent, it.outline, it.width);
        break;
      case ItemKind::Polygon:
        if (!it.fill.transparent()) backend::fill_polygon(s, path(), it.fill);
        if (!it.outline.transparent()) backend::polyline(s, path(), it.outline, it.width, true);
        break;
      case ItemKind::Line:
        if (!it.fill.transparent()) backend::polyline(s, path(), it.fill, it.width, false);
        break;
      case ItemKind::Text: {
        if (it.fill.transparent()) break;
        Rect b = canvas_item_box(e.id, it.id);
        float y = oy + b.y;
        // Canvas text breaks only at line feeds (width 0), and lines stack down from the top of
        // the item's box.
        for (auto& line : wrap_text(it.font, it.text, 0)) {
          backend::text(s, ox + b.x, y, line, it.font, it.fill);
          y += line_height(it.font);
        }
        break;
      }
      case ItemKind::Image: {
        if (!it.image) break;
        Rect b = canvas_item_box(e.id, it.id);
        backend::image(s, {ox + b.x, oy + b.y, float(b.width), float(b.height)}, it.image);
        break;
      }
    }
  }
}

void paint_scrollbar(backend::Surface& s, const Element& e) {
  const Element* c = element(e.content);
  if (!c || c->req_h <= e.rect.height || e.rect.height <= 0) return;
  Colour colour = elements::hovered(e) ? e.bar_pointed : e.bar_rest;
  if (colour.transparent()) return;
  float track = float(e.rect.height);
  // The thumb's length is proportional to the visible fraction, with a minimum of 20. Track 200
  // and content 800 give a thumb of 50; a scroll of 300 out of 600 puts it at rect.y + 300·150/600
  // = rect.y + 75.
  float thumb = std::max(20.0f, track * track / float(c->req_h));
  float y = e.rect.y + e.scroll * (track - thumb) / float(c->req_h - e.rect.height);
  // The thumb is 6 pixels wide, inset 2 from the right edge, and rounded with radius 3 so its ends
  // are semicircles.
  RectF r{float(e.rect.x + e.rect.width - SCROLLBAR_WIDTH + 2), y, float(SCROLLBAR_WIDTH - 4), thumb};
  backend::fill_rounded_rect(s, r, (SCROLLBAR_WIDTH - 4) / 2.0f, colour);
}

bool inside(const Rect& a, const Rect& b) {
  return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

void paint_element(backend::Surface& s, const Element& e, const Rect& clip, Colour beneath);

// A child is known to lie on `under` only inside its parent's box (a scroll area
// shows no more of it than that) and clear of the siblings drawn before it.
void paint_children(backend::Surface& s, const Element& parent, const Rect& clip, Colour under) {
  // These are the rectangles of displayed, non-empty siblings already handed to paint_element.
  // They are collected only while the colour underneath is still known.
  std::vector<Rect> drawn;
  for (ElementId c : parent.children) {
    const Element* ce = element(c);
    if (!ce) continue;
    Colour on = under;
    if (!on.transparent()) {
      // Children of a scroll area are clipped to it, so leaving its box does not matter. Other
      // children may draw outside their parent, where the colour beneath is unknown.
      if (parent.role != Role::ScrollArea && !inside(ce->rect, parent.rect)) on = NO_COLOUR;
      for (size_t i = 0; i < drawn.size() && !on.transparent(); ++i)
        if (meets(drawn[i], ce->rect)) on = NO_COLOUR;
      if (elements::displayed(*ce) && ce->rect.width > 0 && ce->rect.height > 0) drawn.push_back(ce->rect);
    }
    paint_element(s, *ce, clip, on);
  }
}

// `beneath` is the opaque colour already under the whole of the element's rectangle,
// or NO_COLOUR when that is not known: a fill of that same colour changes nothing and
// is left out (a grid of tiles on the window's own background costs nothing to fill).
void paint_element(backend::Surface& s, const Element& e, const Rect& clip, Colour beneath) {
  if (!elements::displayed(e) || e.rect.width <= 0 || e.rect.height <= 0) return;
  if (!meets(e.rect, clip)) return;
  backend::begin_element(s, e.id);
  Colour fill = fill_now(e.id);
  // Check boxes draw their own box instead of a fill, and the root's colour is painted by paint
  // over the whole clip.
  const bool fills = e.role != Role::CheckBox && e.role != Role::Root && !fill.transparent();
  // A fill is skipped only when it is fully opaque and equals the colour already beneath.
  if (fills && !(fill == beneath && fill.a == 255)) {
    if (e.radius > 0)
      backend::fill_rounded_rect(s, to_f(e.rect), float(e.radius), fill);
    else
      backend::fill_rect(s, to_f(e.rect), fill);
  }
  if (e.role != Role::CheckBox && e.border_width > 0 && !e.border.transparent())
    backend::outline_rounded_rect(s, to_f(e.rect), float(e.radius), e.border, float(e.border_width));
  switch (e.role) {
    case Role::Label:
    case Role::Button:
    case Role::Image:
      paint_text_and_image(s, e);
      break;
    case Role::CheckBox:
      paint_check_box(s, e);
      break;
    case Role::Entry:
      // When backend::native_entries() is false, the text, or the placeholder in grey, is drawn
      // here, clipped to the entry.
      if (!backend::native_entries()) {
        Element copy = e;
        copy.justify = Justify::Left;
        Rect box{e.rect.x + e.ipadx, e.rect.y, e.rect.width - 2 * e.ipadx, e.rect.height};
        backend::push_clip(s, to_f(e.rect));
        if (!e.text.empty())
          draw_lines(s, copy, box, {shown_entry_text(e)}, e.fg);
        else if (!e.placeholder.empty())
          draw_lines(s, copy, box, {e.placeholder}, Colour{0x6B, 0x6B, 0x6B});
        backend::pop_clip(s);
      }
      break;
    case Role::Canvas:
      backend::push_clip(s, to_f(e.rect));
      paint_items(s, e, clip);
      backend::pop_clip(s);
      break;
    default:
      break;
  }
  if (e.children.empty()) return;
  // What the children are drawn over: this element's square opaque fill, or what was
  // under it when it draws nothing of its own over its whole box.
  Colour under = beneath;
  // A rounded or partly transparent fill leaves its corners or backdrop showing, so the colour
  // under the children is unknown.
  if (fills) under = e.radius <= 0 && fill.a == 255 ? fill : NO_COLOUR;
  // Labels, buttons, canvases and other content-drawing roles, and bordered frames or scroll
  // areas, draw over their own box, so children cannot assume one colour under them.
  const bool draws_inside = (e.role != Role::Frame && e.role != Role::ScrollArea) ||
                            (e.border_width > 0 && !e.border.transparent());
  if (draws_inside) under = NO_COLOUR;
  const bool clips = e.role == Role::ScrollArea;
  Rect inner = clip;
  // Narrowing the clip lets paint_element skip children scrolled out of the area.
  if (clips) {
    backend::push_clip(s, to_f(e.rect));
    inner = overlap(clip, e.rect);
  }
  paint_children(s, e, inner, under);
  if (clips) {
    backend::pop_clip(s);
    // The scrollbar is drawn after the clip is popped, on top of the children, under the scroll
    // area's own element.
    backend::begin_element(s, e.id);
    paint_scrollbar(s, e);
  }
}

}  // namespace

void paint(WindowState& w, backend::Surface& s, const Rect& clip) {
  ensure_layout(w);
  const Element* r = element(w.root);
  if (!r) return;
  backend::begin_element(s, r->id);
  // A transparent root fill becomes the default Colour, which is opaque black, so the clip is
  // always filled.
  const Colour fill = r->fill.transparent() ? Colour{} : r->fill;
  backend::fill_rect(s, to_f(clip), fill);
  paint_children(s, *r, clip, fill.a == 255 ? fill : NO_COLOUR);
  // The focus ring last, over whatever its neighbours drew, inside the scroll areas
  // around the focused element.
  if (auto place = focus_ring_place(w); place && meets(place->ring, clip)) {
    const Element* f = element(w.focus);
    backend::begin_element(s, f->id);
    // The ring is clipped to both the focus place's clip and the area being painted.
    backend::push_clip(s, to_f(overlap(place->clip, clip)));
    const float out = float(FOCUS_RING_GAP + FOCUS_RING_WIDTH);
    // The ring's corner radius follows the element's radius grown by the gap and ring width, never
    // below 4.
    backend::outline_rounded_rect(s, to_f(place->ring), std::max(4.0f, float(f->radius) + out), FOCUS_RING_COLOUR,
                                  float(FOCUS_RING_WIDTH));
    backend::pop_clip(s);
  }
  // On the first paint only, the handlers are moved out with std::exchange, leaving the list
  // empty. Each is queued with after(0), so it runs later on the loop, not inside paint.
  if (!w.painted) {
    w.painted = true;
    for (auto& fn : std::exchange(w.after_first_paint, {})) after(0, std::move(fn));
  }
}

}  // namespace hushden::tk::core
