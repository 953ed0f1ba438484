// The keyboard focus inside a window: which elements take it, the order Tab follows,
// the arrow keys inside focus groups, what Space and Return do to the focused element,
// and the ring that shows where the focus is.
#include "toolkit/focus.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/elements.h"

namespace hushden::tk {

namespace {

// Once the keyboard has been used the ring shows, until the next pointer press.
bool& keyboard_in_use() {
  static bool used = false;
  return used;
}

bool role_takes_focus(Role r) { return r == Role::Button || r == Role::CheckBox || r == Role::Entry; }

bool wants_focus(const core::Element& e) {
  return e.focusable < 0 ? role_takes_focus(e.role) : e.focusable > 0;
}

// Side by side (sharing most of their height) siblings read left to right; otherwise
// the one above comes first.
bool reads_before(const core::Element& a, const core::Element& b) {
  const Rect &ra = a.rect, &rb = b.rect;
  const int shared = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
  const int smaller = std::min(ra.height, rb.height);
  if (smaller > 0 && shared * 2 >= smaller) return ra.x < rb.x;
  return ra.y < rb.y;
}

// The children in reading order: a stable insertion, so that siblings the rule cannot
// tell apart keep the order they were made in.
std::vector<ElementId> reading_order(const core::Element& parent) {
  std::vector<ElementId> out;
  for (ElementId c : parent.children) {
    core::Element* ce = core::element(c);
    if (!ce || !elements::displayed(*ce)) continue;
    auto at = out.end();
    while (at != out.begin()) {
      core::Element* before = core::element(*(at - 1));
      if (!reads_before(*ce, *before)) break;
      --at;
    }
    out.insert(at, c);
  }
  return out;
}

// Where Tab stops in a row of tabs: the member with the focus, else the chosen one,
// else the first.
ElementId row_stop(const core::Element& row, const std::vector<ElementId>& members) {
  const core::WindowState* ws = core::find(row.window);
  for (ElementId m : members)
    if (ws && ws->focus == m) return m;
  for (ElementId m : members)
    if (core::element(m)->access_selected) return m;
  return members.front();
}

// The elements inside `from` that take the focus now, in reading order; a row of tabs
// inside it (other than `whole`, whose members are all wanted) counts once.
void collect(ElementId from, std::vector<ElementId>& out, ElementId whole = 0) {
  core::Element* el = core::element(from);
  if (!el || !elements::displayed(*el)) return;
  if (keyfocus::takes_focus(from)) out.push_back(from);
  if (el->tab_row && from != whole) {
    std::vector<ElementId> members;
    for (ElementId c : reading_order(*el)) collect(c, members, whole);
    if (!members.empty()) out.push_back(row_stop(*el, members));
    return;
  }
  for (ElementId c : reading_order(*el)) collect(c, out, whole);
}

bool is_space(const KeyEvent& k) { return k.key == Key::Text && k.text == " " && !k.alt && !k.ctrl; }

bool plain(const KeyEvent& k) { return !k.alt && !k.ctrl && !k.shift; }

// The nearest neighbour of `from` among the candidates in the arrow's direction: the
// least distance along the arrow, then across it.
ElementId neighbour(ElementId from, const std::vector<ElementId>& candidates, Key key) {
  const Rect a = core::element(from)->rect;
  const int ax = a.x + a.width / 2, ay = a.y + a.height / 2;
  ElementId best = 0;
  long best_score = 0;
  for (ElementId c : candidates) {
    if (c == from) continue;
    const Rect b = core::element(c)->rect;
    const int bx = b.x + b.width / 2, by = b.y + b.height / 2;
    long along = 0, across = 0;
    switch (key) {
      case Key::Left: along = ax - bx, across = std::abs(by - ay); break;
      case Key::Right: along = bx - ax, across = std::abs(by - ay); break;
      case Key::Up: along = ay - by, across = std::abs(bx - ax); break;
      case Key::Down: along = by - ay, across = std::abs(bx - ax); break;
      default: return 0;
    }
    if (along <= 0) continue;
    // A neighbour in the same row (or column) always comes before one further across.
    const bool in_line = key == Key::Left || key == Key::Right ? across * 2 < std::max(1, a.height)
                                                                : across * 2 < std::max(1, a.width);
    long score = (in_line ? 0 : 1000000L) + along * 4 + across;
    if (!best || score < best_score) best = c, best_score = score;
  }
  return best;
}

bool group_takes(Arrows arrows, Key key) {
  switch (arrows) {
    case Arrows::UpDown: return key == Key::Up || key == Key::Down;
    case Arrows::LeftRight: return key == Key::Left || key == Key::Right;
    case Arrows::All: return key == Key::Up || key == Key::Down || key == Key::Left || key == Key::Right;
    default: return false;
  }
}

// The element's rectangle grown by the ring's gap and width.
Rect ring_rect(const core::Element& e) {
  const int out = FOCUS_RING_GAP + FOCUS_RING_WIDTH;
  return {e.rect.x - out, e.rect.y - out, e.rect.width + 2 * out, e.rect.height + 2 * out};
}

Rect intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

namespace keyfocus {

bool takes_focus(ElementId e) {
  core::Element* el = core::element(e);
  return el && wants_focus(*el) && el->enabled && el->rect.width > 0 && el->rect.height > 0 && is_viewable(e);
}

void move(core::WindowState& ws, bool backwards) {
  core::ensure_layout(ws);
  std::vector<ElementId> all;
  collect(ws.root, all);
  if (all.empty()) return;
  auto it = std::find(all.begin(), all.end(), ws.focus);
  size_t i = backwards ? all.size() - 1 : 0;
  if (it != all.end()) {
    size_t at = size_t(it - all.begin());
    i = backwards ? (at + all.size() - 1) % all.size() : (at + 1) % all.size();
  }
  keyboard_used(true);
  focus_element(all[i]);
}

bool arrow(ElementId group, ElementId from, Key key) {
  core::Element* g = core::element(group);
  if (!g || !group_takes(g->arrows, key)) return false;
  if (core::WindowState* ws = core::find(g->window)) core::ensure_layout(*ws);
  std::vector<ElementId> members;
  collect(group, members, group);
  // The focused element, or the member it sits in (a row's control).
  ElementId at = from;
  while (at && std::find(members.begin(), members.end(), at) == members.end()) at = core::element(at)->parent;
  if (!at) return false;
  ElementId to = neighbour(at, members, key);
  if (!to) return true;  // the edge of the group: the key goes no further
  keyboard_used(true);
  focus_element(to);
  if ((g = core::element(group)) && g->tab_row) {
    const auto chooses = g->chooses_on_move;
    if (!chooses || chooses()) run_activation(to);
  }
  return true;
}

bool run_activation(ElementId e) {
  core::Element* el = core::element(e);
  if (!el || !el->enabled) return false;
  if (el->activate) {
    auto fn = el->activate;
    core::guarded(fn);
    return true;
  }
  if (el->role == Role::CheckBox || el->click) {
    core::run_click(e);  // what a click does, toggle handler and all
    return true;
  }
  if (el->press.empty()) return false;
  core::WindowState* ws = core::find(el->window);
  if (!ws) return false;
  core::ensure_layout(*ws);
  PointerEvent ev;
  ev.x = el->rect.x + el->rect.width / 2;
  ev.y = el->rect.y + el->rect.height / 2;
  ev.screen_x = ws->options.x + ev.x;
  ev.screen_y = ws->options.y + ev.y;
  ev.target = e;
  for (auto fn : std::vector(el->press)) core::guarded([&] { fn(ev); });
  if ((el = core::element(e)) && el->release) {
    auto fn = el->release;
    core::guarded([&] { fn(ev); });
  }
  return true;
}

bool key_at_target(ElementId target, const KeyEvent& k) {
  core::Element* el = core::element(target);
  if (!el || el->role == Role::Entry || el->role == Role::Root || !is_space(k) || !wants_focus(*el)) return false;
  run_activation(target);
  return true;
}

bool key_at_level(ElementId level, ElementId target, const KeyEvent& k) {
  core::Element* el = core::element(level);
  if (!el || el->arrows == Arrows::None || !plain(k)) return false;
  core::Element* t = core::element(target);
  // Left and Right move the caret in an entry; only Up and Down leave it.
  if (t && t->role == Role::Entry && (k.key == Key::Left || k.key == Key::Right)) return false;
  return arrow(level, target, k.key);
}

bool key_left_over(ElementId target, const KeyEvent& k) {
  core::Element* el = core::element(target);
  if (!el || k.key != Key::Return || !plain(k)) return false;
  if (el->role == Role::Entry || el->role == Role::CheckBox || el->role == Role::Root || !wants_focus(*el))
    return false;
  run_activation(target);
  return true;
}

void keyboard_used(bool used) {
  if (keyboard_in_use() == used) return;
  keyboard_in_use() = used;
  for (auto& [id, w] : core::windows()) core::invalidate_focus_ring(*w);
}

}  // namespace keyfocus

namespace core {

std::optional<RingPlace> focus_ring_place(WindowState& ws) {
  if (!keyboard_in_use() || !ws.focused || !ws.shown) return std::nullopt;
  Element* el = element(ws.focus);
  if (!el || !is_viewable(ws.focus)) return std::nullopt;
  ensure_layout(ws);
  if (el->rect.width <= 0 || el->rect.height <= 0) return std::nullopt;
  Rect clip{0, 0, ws.options.width, ws.options.height};
  for (Element* p = element(el->parent); p; p = element(p->parent))
    if (p->role == Role::ScrollArea) clip = intersect(clip, p->rect);
  // Where the window or a scroll area cuts the ring, it is drawn inside that edge (an
  // element as tall as the strip keeps its ring whole).
  const Rect ring = intersect(ring_rect(*el), clip);
  if (ring.width < 2 * FOCUS_RING_WIDTH || ring.height < 2 * FOCUS_RING_WIDTH) return std::nullopt;
  return RingPlace{ring, clip};
}

void invalidate_focus_ring(WindowState& ws) {
  Element* el = element(ws.focus);
  if (!el) return;
  if (ws.layout_dirty) {
    backend::invalidate(ws, {0, 0, ws.options.width, ws.options.height});
    return;
  }
  backend::invalidate(ws, ring_rect(*el));
}

}  // namespace core

bool focus_within(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return false;
  core::WindowState* ws = core::find(el->window);
  if (!ws) return false;
  for (ElementId at = ws->focus; at; at = core::element(at) ? core::element(at)->parent : 0)
    if (at == e) return true;
  return false;
}

void set_focusable(ElementId e, bool focusable) {
  if (core::Element* el = core::element(e)) el->focusable = focusable ? 1 : 0;
}

bool is_focusable(ElementId e) {
  core::Element* el = core::element(e);
  if (!el) return false;
  if (core::WindowState* ws = core::find(el->window)) core::ensure_layout(*ws);
  return keyfocus::takes_focus(e);
}

void on_activate(ElementId e, std::function<void()> handler) {
  if (core::Element* el = core::element(e)) el->activate = std::move(handler);
}

bool activate(ElementId e) { return keyfocus::run_activation(e); }

void set_focus_group(ElementId e, Arrows arrows) {
  if (core::Element* el = core::element(e)) el->arrows = arrows;
}

void set_tab_row(ElementId e, std::function<bool()> chooses) {
  if (core::Element* el = core::element(e)) {
    el->arrows = Arrows::LeftRight;
    el->tab_row = true;
    el->chooses_on_move = std::move(chooses);
  }
}

bool focus_ring_shown(WindowId w) {
  core::WindowState* ws = core::find(w);
  return ws && core::focus_ring_place(*ws).has_value();
}

void on_hot_key(WindowId w, std::function<void(int)> handler) {
  if (auto* ws = core::find(w)) ws->hot_key_handler = std::move(handler);
}

}  // namespace hushden::tk
