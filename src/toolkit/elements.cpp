// The element tree: creation, look, visibility, focus, events and canvas items.
#include "toolkit/elements.h"

#include <algorithm>
#include <cmath>

#include "toolkit/accessible.h"

namespace hushden::tk {

namespace {

// Every element of every window lives here, owned by its id. Ids come from one counter that starts
// at 1 and is never wound back (reset clears only the map), so 0 never names an element and an id
// is not handed out twice in a run.
struct Registry {
  std::map<ElementId, std::unique_ptr<core::Element>> all;
  ElementId next = 1;
};

// A function-local static: one registry for the whole process, built on first use.
Registry& reg() {
  static Registry r;
  return r;
}

// The new element takes its parent's window and goes last in the parent's children. An unknown
// parent gives null, which the add_ functions turn into 0. Justify starts at Centre here rather
// than the struct's Left; entries and check boxes set Left back.
core::Element* make(ElementId parent_id, Role role) {
  core::Element* parent = core::element(parent_id);
  if (!parent) return nullptr;
  auto el = std::make_unique<core::Element>();
  el->id = reg().next++;
  el->window = parent->window;
  el->parent = parent_id;
  el->role = role;
  el->justify = Justify::Centre;
  // The raw pointer is taken before the move empties el. It stays good after the insert because
  // the map holds the element through a unique_ptr.
  core::Element* raw = el.get();
  reg().all[el->id] = std::move(el);
  parent->children.push_back(raw->id);
  return raw;
}

// Removes the subtree depth first, children before the element. It also clears the window's hover,
// focus, pressed and press_target where they name the element, so no stale id lingers. It leaves
// the parent's children list alone; destroy_element unlinks the top element itself.
void forget_one(ElementId id, bool release_native) {
  core::Element* el = core::element(id);
  if (!el) return;
  for (ElementId c : std::vector<ElementId>(el->children)) forget_one(c, release_native);
  // Only destroy_element asks for the native control to be released here. Window teardown uses
  // release_natives and then forget_window instead.
  if (release_native && el->native) backend::entry_destroyed(*el);
  if (core::WindowState* ws = core::find(el->window)) {
    std::erase(ws->hover, id);
    if (ws->focus == id) ws->focus = 0;
    if (ws->pressed == id) ws->pressed = 0;
    if (ws->press_target == id) ws->press_target = 0;
  }
  reg().all.erase(id);
}

// A linear search by item id. The pointer it returns is good only until the canvas's items vector
// next grows or shrinks.
core::CanvasItem* item_of(ElementId c, ItemId item) {
  core::Element* el = core::element(c);
  if (!el) return nullptr;
  for (auto& it : el->items)
    if (it.id == item) return &it;
  return nullptr;
}

// Only canvases take items; anything else, or an unknown id, gives 0. Real item ids start at 1
// from next_item, so 0 always means failure.
ItemId add_item(ElementId c, core::CanvasItem item) {
  core::Element* el = core::element(c);
  if (!el || el->role != Role::Canvas) return 0;
  item.id = el->next_item++;
  el->items.push_back(std::move(item));
  core::invalidate(c);
  return el->items.back().id;
}

// Parses the shared style into an item. start, extent, text, font, anchor and image keep their
// defaults, which the arc, text and image adders set themselves.
core::CanvasItem styled(ItemKind kind, std::vector<std::pair<float, float>> points, const ItemStyle& s) {
  core::CanvasItem it;
  it.kind = kind;
  it.points = std::move(points);
  it.fill = parse_colour(s.fill);
  it.outline = parse_colour(s.outline);
  it.width = s.width;
  it.tag = s.tag;
  return it;
}

// Which way a change goes: one that can change sizes lays the window out again.
template <class F>
void change(ElementId e, bool layout, F f) {
  // An unknown element skips f entirely. A layout change marks the whole window stale; a look-only
  // change repaints just the element's rectangle. A native entry is then synced, so the backend
  // control follows the new value.
  core::Element* el = core::element(e);
  if (!el) return;
  f(*el);
  if (layout)
    core::relayout(e);
  else
    core::invalidate(e);
  if (el->native)
    if (core::WindowState* ws = core::find(el->window)) backend::entry_sync(*ws, *el);
}

}  // namespace

namespace core {

// Null for any id not in the registry, including 0. That lets callers pass a parent of 0 straight
// through.
Element* element(ElementId e) {
  auto it = reg().all.find(e);
  return it == reg().all.end() ? nullptr : it->second.get();
}

// Any element may move when sizes change. So the whole client area, taken from the window's
// options, is repainted, and ensure_layout will lay out again before the next use.
void relayout(ElementId e) {
  Element* el = element(e);
  if (!el) return;
  if (WindowState* ws = find(el->window)) {
    ws->layout_dirty = true;
    backend::invalidate(*ws, {0, 0, ws->options.width, ws->options.height});
  }
}

// While a layout is pending, el->rect still holds the old layout's place. The whole window is then
// repainted instead of that possibly wrong rectangle.
void invalidate(ElementId e) {
  Element* el = element(e);
  if (!el) return;
  if (WindowState* ws = find(el->window)) {
    if (ws->layout_dirty)
      backend::invalidate(*ws, {0, 0, ws->options.width, ws->options.height});
    else
      backend::invalidate(*ws, el->rect);
  }
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so each character shows as
// one star. For example, "é1" is the bytes C3 A9 31, which gives two stars.
std::string shown_entry_text(const Element& e) {
  if (!e.masked) return e.text;
  size_t n = 0;
  for (unsigned char c : e.text)
    if ((c & 0xC0) != 0x80) ++n;
  return std::string(n, '*');
}

}  // namespace core

namespace elements {

// The root has parent 0 and sits in no children list. Its fill comes from the window's background
// option, and w.root is set before the element moves into the registry.
void make_root(core::WindowState& w) {
  auto el = std::make_unique<core::Element>();
  el->id = reg().next++;
  el->window = w.id;
  el->role = Role::Root;
  el->fill = parse_colour(w.options.background);
  w.root = el->id;
  reg().all[el->id] = std::move(el);
}

// Releases each native control of the window through the backend. The elements themselves stay in
// the registry until forget_window.
void release_natives(core::WindowState& w) {
  for (auto& [id, el] : reg().all)
    if (el->window == w.id && el->native) backend::entry_destroyed(*el);
}

// erase returns the next iterator, so the loop stays valid while removing. It makes no backend
// calls and does not touch the WindowState.
void forget_window(core::WindowState& w) {
  for (auto it = reg().all.begin(); it != reg().all.end();)
    it = it->second->window == w.id ? reg().all.erase(it) : std::next(it);
}

// Clears the map only; the id counter keeps counting.
void reset() { reg().all.clear(); }

// An element is laid out only when it is visible and is either the root, placed by a manager, or a
// scroll area's content frame, which gets no manager. A visible child with Manager::None is not
// shown.
bool displayed(const core::Element& e) {
  if (!e.visible) return false;
  if (e.role == Role::Root || e.manager != core::Manager::None) return true;
  const core::Element* p = core::element(e.parent);
  return p && p->role == Role::ScrollArea && p->content == e.id;
}

// Membership in the hover path, which holds the whole chain from the root. So an ancestor of the
// deepest pointed element also counts as hovered.
bool hovered(const core::Element& e) {
  core::WindowState* ws = core::find(e.window);
  return ws && std::find(ws->hover.begin(), ws->hover.end(), e.id) != ws->hover.end();
}

}  // namespace elements

// 0 for an unknown window.
ElementId root(WindowId w) {
  core::WindowState* ws = core::find(w);
  return ws ? ws->root : 0;
}

ElementId add_frame(ElementId parent) {
  core::Element* el = make(parent, Role::Frame);
  return el ? el->id : 0;
}

ElementId add_label(ElementId parent, const std::string& text) {
  core::Element* el = make(parent, Role::Label);
  if (!el) return 0;
  el->text = text;
  return el->id;
}

// An empty handler becomes a no-op, so a button always has a click handler. Default inner padding
// is 12 by 6.
ElementId add_button(ElementId parent, const std::string& text, std::function<void()> on_click) {
  core::Element* el = make(parent, Role::Button);
  if (!el) return 0;
  el->text = text;
  el->ipadx = 12;
  el->ipady = 6;
  el->click = on_click ? std::move(on_click) : [] {};
  return el->id;
}

// A native control is made only when the backend provides them. Otherwise the core draws and edits
// the entry itself, using caret.
ElementId add_entry(ElementId parent) {
  core::Element* el = make(parent, Role::Entry);
  if (!el) return 0;
  el->justify = Justify::Left;
  el->ipadx = 6;
  el->ipady = 4;
  if (backend::native_entries())
    if (core::WindowState* ws = core::find(el->window)) backend::entry_created(*ws, *el);
  return el->id;
}

// The box's fill and border start as parsed colours with a 2-pixel border. on_toggle may be empty.
ElementId add_check_box(ElementId parent, const std::string& text, std::function<void(bool)> on_toggle) {
  core::Element* el = make(parent, Role::CheckBox);
  if (!el) return 0;
  el->text = text;
  el->justify = Justify::Left;
  el->fill = parse_colour("#2B70D6");
  el->border = parse_colour("#6B6B6B");
  el->border_width = 2;
  el->toggle = std::move(on_toggle);
  return el->id;
}

ElementId add_canvas(ElementId parent, int width, int height) {
  core::Element* el = make(parent, Role::Canvas);
  if (!el) return 0;
  el->want_width = width;
  el->want_height = height;
  return el->id;
}

ElementId add_image(ElementId parent, ImageRef image) {
  core::Element* el = make(parent, Role::Image);
  if (!el) return 0;
  el->image = std::move(image);
  return el->id;
}

// Makes the area plus its inner frame as a child. The frame is recorded in content, which is what
// lets displayed() show it without a manager. The area is looked up again here and not kept from
// before.
ElementId add_scroll_area(ElementId parent) {
  core::Element* el = make(parent, Role::ScrollArea);
  if (!el) return 0;
  ElementId area = el->id;
  core::Element* content = make(area, Role::Frame);
  core::element(area)->content = content->id;
  return area;
}

ElementId scroll_content(ElementId area) {
  core::Element* el = core::element(area);
  return el ? el->content : 0;
}

bool exists(ElementId e) { return core::element(e) != nullptr; }

// The root cannot be destroyed. The element is unlinked from its parent, including as its scroll
// content, before its subtree is forgotten. The relayout goes through the parent, since the
// element no longer exists.
void destroy_element(ElementId e) {
  core::Element* el = core::element(e);
  if (!el || el->role == Role::Root) return;
  ElementId parent_id = el->parent;
  if (core::Element* p = core::element(parent_id)) {
    std::erase(p->children, e);
    if (p->content == e) p->content = 0;
  }
  forget_one(e, true);
  core::relayout(parent_id);
}

void destroy_children(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return;
  // Iterates over a copy, because each destroy_element erases from el->children.
  for (ElementId c : std::vector<ElementId>(el->children)) destroy_element(c);
}

// An unknown id reports Frame, the same as a real frame; exists() tells the two apart.
Role role(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->role : Role::Frame;
}

WindowId window_of(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->window : 0;
}

ElementId parent(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->parent : 0;
}

std::vector<ElementId> children(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->children : std::vector<ElementId>{};
}

// Going last among its siblings is the whole effect. Only the parent is repainted; nothing is laid
// out again.
void lift(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return;
  if (core::Element* p = core::element(el->parent)) {
    std::erase(p->children, e);
    p->children.push_back(e);
    core::invalidate(el->parent);
  }
}

// Text equal to the current text returns at once: no repaint, no event, no change handler.
void set_text(ElementId e, const std::string& t) {
  core::Element* el = core::element(e);
  if (!el || el->text == t) return;
  if (el->role == Role::Entry) {
    // For an entry, the caret moves to the end as a byte offset. A native control is given the new
    // text, screen readers get ValueChange, and the change handler runs.
    el->text = t;
    el->caret = t.size();
    if (el->native) backend::entry_set_text(*el);
    core::invalidate(e);
    access::changed(e, access::Event::ValueChange);
    if (el->change) {
      // Runs a copy of the handler, so the handler may replace itself with on_change or destroy
      // the element while running.
      auto fn = el->change;
      core::guarded([&] { fn(t); });
    }
    return;
  }
  // New text of the size the last layout gave the old one moves nothing: only the
  // element's own place is painted again (a clock, a countdown), with a band as wide
  // as it is high on either side, where drawn glyphs may reach past the measured text.
  core::WindowState* ws = core::find(el->window);
  // The text is swapped in tentatively and measured through keeps_its_size, then put back when the
  // size would differ. For example, rect {x 100, y 20, w 60, h 16} repaints {84, 20, 92, 16}.
  if (ws && !ws->layout_dirty && !el->native) {
    std::string old = std::move(el->text);
    el->text = t;
    if (core::keeps_its_size(*el)) {
      const Rect& r = el->rect;
      backend::invalidate(*ws, {r.x - r.height, r.y, r.width + 2 * r.height, r.height});
      return;
    }
    el->text = std::move(old);
  }
  // The general path lays the window out again, and screen readers get a NameChange.
  change(e, true, [&](core::Element& x) { x.text = t; });
  access::changed(e, access::Event::NameChange);
}

std::string text(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->text : std::string();
}

void set_font(ElementId e, const Font& f) {
  change(e, true, [&](core::Element& x) { x.font = f; });
}

Font font(ElementId e) {
  core::Element* el = core::element(e);
  return el ? el->font : Font{};
}

// Colours never change sizes, so the colour setters only repaint.
void set_text_colour(ElementId e, const std::string& c) {
  change(e, false, [&](core::Element& x) { x.fg = parse_colour(c); });
}

void set_hover_text_colour(ElementId e, const std::string& c) {
  change(e, false, [&](core::Element& x) { x.hover_fg = parse_colour(c); });
}

void set_fill(ElementId e, const std::string& c) {
  change(e, false, [&](core::Element& x) { x.fill = parse_colour(c); });
}

void set_hover_fill(ElementId e, const std::string& c) {
  change(e, false, [&](core::Element& x) { x.hover_fill = parse_colour(c); });
}

// Colour and width are stored together and only repainted; no new layout is asked for.
void set_border(ElementId e, const std::string& c, int width) {
  change(e, false, [&](core::Element& x) {
    x.border = parse_colour(c);
    x.border_width = width;
  });
}

// Negative radii are stored as 0.
void set_radius(ElementId e, int r) {
  change(e, false, [&](core::Element& x) { x.radius = std::max(0, r); });
}

// Both values are stored as given, without the clamping used for padding and wrap width.
void set_size(ElementId e, int width, int height) {
  change(e, true, [&](core::Element& x) {
    x.want_width = width;
    x.want_height = height;
  });
}

// Negative widths are stored as 0.
void set_wrap_width(ElementId e, int width) {
  change(e, true, [&](core::Element& x) { x.wrap = std::max(0, width); });
}

void set_justify(ElementId e, Justify j) {
  change(e, false, [&](core::Element& x) { x.justify = j; });
}

void set_inner_padding(ElementId e, int px, int py) {
  change(e, true, [&](core::Element& x) {
    x.ipadx = std::max(0, px);
    x.ipady = std::max(0, py);
  });
}

void set_image(ElementId e, ImageRef image) {
  change(e, true, [&](core::Element& x) { x.image = std::move(image); });
}

void set_cursor(ElementId e, Cursor c) {
  change(e, false, [&](core::Element& x) { x.cursor = c; });
}

// Only a repaint: colour_now ignores the hover colours of a disabled element.
void set_enabled(ElementId e, bool on) {
  change(e, false, [&](core::Element& x) { x.enabled = on; });
}

bool is_enabled(ElementId e) {
  core::Element* el = core::element(e);
  return el && el->enabled;
}

// The hover colour while the pointer is inside an enabled element, else the resting one.
static Colour colour_now(ElementId e, Colour core::Element::*rest, Colour core::Element::*hover) {
  // The hover colour wins only when the element is enabled, the hover colour is not transparent,
  // and the pointer is in the element's hover path. So pointing at a child lights a hovering
  // parent too.
  core::Element* el = core::element(e);
  if (!el) return NO_COLOUR;
  if (el->enabled && !(el->*hover).transparent() && elements::hovered(*el)) return el->*hover;
  return el->*rest;
}

Colour fill_now(ElementId e) { return colour_now(e, &core::Element::fill, &core::Element::hover_fill); }

Colour text_colour_now(ElementId e) { return colour_now(e, &core::Element::fg, &core::Element::hover_fg); }

void set_masked(ElementId e, bool masked) {
  change(e, false, [&](core::Element& x) { x.masked = masked; });
}

bool is_masked(ElementId e) {
  core::Element* el = core::element(e);
  return el && el->masked;
}

void set_placeholder(ElementId e, const std::string& t) {
  change(e, false, [&](core::Element& x) { x.placeholder = t; });
}

void on_change(ElementId e, std::function<void(const std::string&)> handler) {
  if (core::Element* el = core::element(e)) el->change = std::move(handler);
}

// Equal state returns early. Neither the toggle handler nor any click handler runs here; screen
// readers get StateChange.
void set_checked(ElementId e, bool checked) {
  core::Element* el = core::element(e);
  if (!el || el->checked == checked) return;
  change(e, false, [&](core::Element& x) { x.checked = checked; });
  access::changed(e, access::Event::StateChange);
}

bool is_checked(ElementId e) {
  core::Element* el = core::element(e);
  return el && el->checked;
}

// Hiding clears hover entries and focus anywhere in the subtree, so hidden elements stop taking
// the pointer or the keyboard. pressed and press_target are left as they are.
void set_visible(ElementId e, bool visible) {
  core::Element* el = core::element(e);
  if (!el || el->visible == visible) return;
  change(e, true, [&](core::Element& x) { x.visible = visible; });
  if (!visible)
    if (core::WindowState* ws = core::find(el->window)) {
      // Whatever was inside no longer holds the pointer or the keyboard.
      auto inside = [&](ElementId id) {
        // Climbs parent links until 0 (above the root) or an id no longer in the registry.
        for (ElementId cur = id; cur; cur = core::element(cur) ? core::element(cur)->parent : 0)
          if (cur == e) return true;
        return false;
      };
      std::erase_if(ws->hover, inside);
      if (ws->focus && inside(ws->focus)) ws->focus = 0;
    }
}

bool is_visible(ElementId e) {
  core::Element* el = core::element(e);
  return el && el->visible;
}

// True only when the window is shown and every ancestor up to the root passes displayed().
bool is_viewable(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return false;
  core::WindowState* ws = core::find(el->window);
  if (!ws || !ws->shown) return false;
  for (core::Element* cur = el; cur; cur = core::element(cur->parent))
    if (!elements::displayed(*cur)) return false;
  return true;
}

// ensure_layout runs first, so the rectangle is current. Calling this can therefore lay out the
// whole window.
Rect element_rect(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return {};
  if (core::WindowState* ws = core::find(el->window)) core::ensure_layout(*ws);
  return el->rect;
}

// The window's position from its options plus the element's window coordinates, after a fresh
// layout. Unknown element or window gives (0, 0).
std::pair<int, int> screen_position(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return {0, 0};
  core::WindowState* ws = core::find(el->window);
  if (!ws) return {0, 0};
  core::ensure_layout(*ws);
  return {ws->options.x + el->rect.x, ws->options.y + el->rect.y};
}

std::pair<int, int> requested_size(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return {0, 0};
  if (core::WindowState* ws = core::find(el->window)) core::ensure_layout(*ws);
  return {el->req_w, el->req_h};
}

std::pair<int, int> window_requested_size(WindowId w) {
  core::WindowState* ws = core::find(w);
  if (!ws) return {0, 0};
  core::ensure_layout(*ws);
  core::Element* r = core::element(ws->root);
  return r ? std::pair{r->req_w, r->req_h} : std::pair{0, 0};
}

// In-place scrolling is tried first. When it reports the layout due anyway, the offset is stored
// clamped at 0 and the window is laid out again.
void scroll_to(ElementId area, int y) {
  core::Element* el = core::element(area);
  if (!el || core::scroll_in_place(*el, y)) return;
  change(area, true, [&](core::Element& x) { x.scroll = std::max(0, y); });
}

int scroll_offset(ElementId area) {
  core::Element* el = core::element(area);
  if (!el) return 0;
  if (core::WindowState* ws = core::find(el->window)) core::ensure_layout(*ws);
  return el->scroll;
}

void set_scrollbar_colours(ElementId area, const std::string& rest, const std::string& pointed) {
  change(area, false, [&](core::Element& x) {
    x.bar_rest = parse_colour(rest);
    x.bar_pointed = parse_colour(pointed);
  });
}

// The content frame's requested height from the last layout, or 0 when the area has no content.
int scroll_extent(ElementId area) {
  core::Element* el = core::element(area);
  if (!el) return 0;
  if (core::WindowState* ws = core::find(el->window)) core::ensure_layout(*ws);
  core::Element* c = core::element(el->content);
  return c ? c->req_h : 0;
}

// ---- canvases ---------------------------------------------------------------------

ItemId canvas_rectangle(ElementId c, float x0, float y0, float x1, float y1, const ItemStyle& s) {
  // The two corners are stored as given; canvas_item_box takes the smaller and larger of each.
  return add_item(c, styled(ItemKind::Rectangle, {{x0, y0}, {x1, y1}}, s));
}

ItemId canvas_oval(ElementId c, float x0, float y0, float x1, float y1, const ItemStyle& s) {
  return add_item(c, styled(ItemKind::Oval, {{x0, y0}, {x1, y1}}, s));
}

// Arcs and pies share one path: the bounding box of the ellipse plus start and extent, stored
// unchanged.
static ItemId add_arc_item(ItemKind kind, ElementId c, float x0, float y0, float x1, float y1, float start,
                           float extent, const ItemStyle& s) {
  auto it = styled(kind, {{x0, y0}, {x1, y1}}, s);
  it.start = start;
  it.extent = extent;
  return add_item(c, std::move(it));
}

ItemId canvas_pie(ElementId c, float x0, float y0, float x1, float y1, float start, float extent,
                  const ItemStyle& s) {
  return add_arc_item(ItemKind::Pie, c, x0, y0, x1, y1, start, extent, s);
}

ItemId canvas_arc(ElementId c, float x0, float y0, float x1, float y1, float start, float extent,
                  const ItemStyle& s) {
  return add_arc_item(ItemKind::Arc, c, x0, y0, x1, y1, start, extent, s);
}

ItemId canvas_polygon(ElementId c, const std::vector<std::pair<float, float>>& points, const ItemStyle& s) {
  return add_item(c, styled(ItemKind::Polygon, points, s));
}

// A line is drawn in its fill colour. When the style gives only an outline, that outline is copied
// into the fill.
ItemId canvas_line(ElementId c, const std::vector<std::pair<float, float>>& points, const ItemStyle& s) {
  auto it = styled(ItemKind::Line, points, s);
  if (it.fill.transparent()) it.fill = it.outline;  // a line's colour is its fill
  return add_item(c, std::move(it));
}

ItemId canvas_text(ElementId c, float x, float y, const std::string& t, const Font& f, const std::string& colour,
                   Anchor anchor, const std::string& tag) {
  core::CanvasItem it;
  it.kind = ItemKind::Text;
  it.points = {{x, y}};
  it.text = t;
  it.font = f;
  it.fill = parse_colour(colour);
  it.anchor = anchor;
  it.tag = tag;
  return add_item(c, std::move(it));
}

ItemId canvas_image(ElementId c, float x, float y, ImageRef image, Anchor anchor, const std::string& tag) {
  core::CanvasItem it;
  it.kind = ItemKind::Image;
  it.points = {{x, y}};
  it.image = std::move(image);
  it.anchor = anchor;
  it.tag = tag;
  return add_item(c, std::move(it));
}

// The line rule from canvas_line is applied again, so a line recoloured with only an outline still
// shows.
void canvas_recolour(ElementId c, ItemId item, const std::string& fill, const std::string& outline) {
  if (auto* it = item_of(c, item)) {
    it->fill = parse_colour(fill);
    it->outline = parse_colour(outline);
    if (it->kind == ItemKind::Line && it->fill.transparent()) it->fill = it->outline;
    core::invalidate(c);
  }
}

// Every point of the item shifts, and the whole canvas element is repainted.
void canvas_move(ElementId c, ItemId item, float dx, float dy) {
  if (auto* it = item_of(c, item)) {
    for (auto& p : it->points) p.first += dx, p.second += dy;
    core::invalidate(c);
  }
}

void canvas_set_text(ElementId c, ItemId item, const std::string& t) {
  if (auto* it = item_of(c, item)) {
    it->text = t;
    core::invalidate(c);
  }
}

// An unknown item id changes nothing, but the canvas is still repainted.
void canvas_delete(ElementId c, ItemId item) {
  core::Element* el = core::element(c);
  if (!el) return;
  std::erase_if(el->items, [&](const core::CanvasItem& it) { return it.id == item; });
  core::invalidate(c);
}

void canvas_clear(ElementId c) {
  core::Element* el = core::element(c);
  if (!el) return;
  el->items.clear();
  core::invalidate(c);
}

std::vector<ItemId> canvas_items(ElementId c) {
  std::vector<ItemId> ids;
  if (core::Element* el = core::element(c))
    for (auto& it : el->items) ids.push_back(it.id);
  return ids;
}

// Text and images are boxed from their anchor point; other kinds get the bounding box of their
// points. For example, text 40 by 20 at (100, 50) gives x 60, y 30 with SE and x 80, y 40 with
// Centre.
Rect canvas_item_box(ElementId c, ItemId item) {
  auto* it = item_of(c, item);
  if (!it || it->points.empty()) return {};
  if (it->kind == ItemKind::Text || it->kind == ItemKind::Image) {
    int w = 0, h = 0;
    if (it->kind == ItemKind::Text) {
      // Wrap width 0 here, so the width is the widest line and the height is the line count times
      // the line height.
      for (auto& line : wrap_text(it->font, it->text, 0)) w = std::max(w, text_width(it->font, line));
      h = int(wrap_text(it->font, it->text, 0).size()) * line_height(it->font);
    } else if (it->image) {
      w = it->image->width;
      h = it->image->height;
    }
    float x = it->points[0].first, y = it->points[0].second;
    switch (it->anchor) {
      case Anchor::N: case Anchor::Centre: case Anchor::S: x -= w / 2.0f; break;
      case Anchor::NE: case Anchor::E: case Anchor::SE: x -= w; break;
      default: break;
    }
    switch (it->anchor) {
      case Anchor::W: case Anchor::Centre: case Anchor::E: y -= h / 2.0f; break;
      case Anchor::SW: case Anchor::S: case Anchor::SE: y -= h; break;
      default: break;
    }
    return {int(std::floor(x)), int(std::floor(y)), w, h};
  }
  float x0 = it->points[0].first, y0 = it->points[0].second, x1 = x0, y1 = y0;
  for (auto& [px, py] : it->points) {
    x0 = std::min(x0, px), y0 = std::min(y0, py);
    x1 = std::max(x1, px), y1 = std::max(y1, py);
  }
  // Floors the start and takes the ceiling of the span from that floor, so fractional edges stay
  // inside. For example, points (1.5, 2) and (10.2, 7.9) give {1, 2, 10, 6}.
  return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1 - std::floor(x0))),
          int(std::ceil(y1 - std::floor(y0)))};
}

// Walks from the last item added to the first, testing each item's box with edges included. An
// oval or arc therefore hits anywhere in its bounding box.
std::vector<ItemId> canvas_items_at(ElementId c, float x, float y) {
  std::vector<ItemId> ids;
  core::Element* el = core::element(c);
  if (!el) return ids;
  for (auto it = el->items.rbegin(); it != el->items.rend(); ++it) {
    Rect b = canvas_item_box(c, it->id);
    if (x >= b.x && y >= b.y && x <= b.x + b.width && y <= b.y + b.height) ids.push_back(it->id);
  }
  return ids;
}

std::string canvas_item_tag(ElementId c, ItemId item) {
  auto* it = item_of(c, item);
  return it ? it->tag : std::string();
}

// Stored clamped at 0 and only repainted, unlike a scroll area's scroll_to.
void canvas_scroll_to(ElementId c, int offset) {
  change(c, false, [&](core::Element& x) { x.scroll = std::max(0, offset); });
}

int canvas_scroll_offset(ElementId c) {
  core::Element* el = core::element(c);
  return el ? el->scroll : 0;
}

// ---- events --------------------------------------------------------------------------

void on_enter(ElementId e, std::function<void()> h) {
  // Enter, leave and press keep a list, and each new handler is added to it. Empty handlers are
  // ignored.
  if (core::Element* el = core::element(e); el && h) el->enter.push_back(std::move(h));
}
void on_leave(ElementId e, std::function<void()> h) {
  if (core::Element* el = core::element(e); el && h) el->leave.push_back(std::move(h));
}
bool pointer_inside(ElementId e) {
  core::Element* el = core::element(e);
  return el && elements::hovered(*el);
}
void on_press(ElementId e, std::function<void(const PointerEvent&)> h) {
  if (core::Element* el = core::element(e); el && h) el->press.push_back(std::move(h));
}
// The single-handler events replace what was there; an empty function clears it.
void on_release(ElementId e, std::function<void(const PointerEvent&)> h) {
  if (core::Element* el = core::element(e)) el->release = std::move(h);
}
void on_click(ElementId e, std::function<void()> h) {
  if (core::Element* el = core::element(e)) el->click = std::move(h);
}
void on_motion(ElementId e, std::function<void(const PointerEvent&)> h) {
  if (core::Element* el = core::element(e)) el->motion = std::move(h);
}
void on_wheel(ElementId e, std::function<void(const PointerEvent&)> h) {
  if (core::Element* el = core::element(e)) el->wheel = std::move(h);
}
void on_element_key(ElementId e, std::function<bool(const KeyEvent&)> h) {
  if (core::Element* el = core::element(e)) el->key = std::move(h);
}
void on_focus_change(ElementId e, std::function<void(bool)> h) {
  if (core::Element* el = core::element(e)) el->focus_change = std::move(h);
}

// A scroll area around the element scrolls, as little as it can, until the element is
// in view (with room for its focus ring).
static void scroll_into_view(ElementId e) {
  // Each enclosing scroll area, innermost first, moves by the least amount that shows the element
  // with room for its ring. For example, view y 100 h 200 with room 4: an element at y 90 scrolls
  // up 14, and one at y 290 h 20 scrolls down min(14, 186). The layout is redone so outer areas
  // see the new rectangles.
  core::Element* el = core::element(e);
  if (!el) return;
  core::WindowState* ws = core::find(el->window);
  if (!ws) return;
  core::ensure_layout(*ws);
  const int room = FOCUS_RING_GAP + FOCUS_RING_WIDTH;
  for (core::Element* p = core::element(el->parent); p; p = core::element(p->parent)) {
    if (p->role != Role::ScrollArea) continue;
    const Rect r = el->rect, view = p->rect;
    int to = p->scroll;
    if (r.y - room < view.y) to = p->scroll - (view.y - (r.y - room));
    else if (r.y + r.height + room > view.y + view.height)
      to = p->scroll + std::min(r.y + r.height + room - (view.y + view.height), r.y - room - view.y);
    if (to != p->scroll) {
      scroll_to(p->id, std::max(0, to));
      core::ensure_layout(*ws);
    }
  }
}

void focus_element(ElementId e) {
  // The old ring is repainted before focus moves. The keyboard goes to the native control or back
  // to the window even when the element already had focus; only then does the same element return.
  core::Element* el = core::element(e);
  if (!el) return;
  core::WindowState* ws = core::find(el->window);
  if (!ws) return;
  ElementId old = ws->focus;
  if (old != e) core::invalidate_focus_ring(*ws);
  ws->focus = e;
  if (el->role == Role::Entry) el->caret = el->text.size();
  if (el->native)
    backend::entry_focus(*el);
  else
    backend::focus_to_window(*ws);
  if (old == e) return;
  scroll_into_view(e);
  core::invalidate(e);
  access::changed(e, access::Event::Focus);
  // The window and element are looked up again because scrolling and the accessibility event may
  // have run code that removed them.
  if ((ws = core::find(el->window))) core::invalidate_focus_ring(*ws);
  // The old element hears false before the new one hears true, each through a copy of its handler.
  if (core::Element* o = core::element(old); o && o->focus_change) {
    auto fn = o->focus_change;
    core::guarded([&] { fn(false); });
  }
  if ((el = core::element(e)) && el->focus_change) {
    auto fn = el->focus_change;
    core::guarded([&] { fn(true); });
  }
}

// Nothing happens for a disabled element or one with no click handler. Unlike run_click, a check
// box's checked state is left alone.
void invoke(ElementId e) {
  core::Element* el = core::element(e);
  if (!el || !el->enabled || !el->click) return;
  auto fn = el->click;
  core::guarded(fn);
}

// 0 when no element has focus or the window is unknown.
ElementId focused_element(WindowId w) {
  core::WindowState* ws = core::find(w);
  return ws ? ws->focus : 0;
}

}  // namespace hushden::tk
