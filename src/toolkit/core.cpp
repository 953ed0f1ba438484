// Backend-neutral toolkit core: the window registry, timers, the failure hook, and
// the routing of pointer, key and focus events through the element tree.
#include "toolkit/core.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/tally.h"
#include "base/ui_loop.h"
#include "toolkit/accessible.h"
#include "toolkit/elements.h"
#include "toolkit/focus.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {

struct Timer {
  TimerId id;
  std::function<void()> fn;
};

struct State {
  std::map<WindowId, std::unique_ptr<core::WindowState>> windows;
  // Window ids start at 1 and only grow, so 0 is free to mean "no window", as withholding_modal
  // returns.
  WindowId next_window = 1;
  // (due steady ms, id) -> timer: equal due times run in the order they were armed.
  std::map<std::pair<int64_t, TimerId>, Timer> timers;
  // Maps each armed timer's id back to its due time, so cancel can rebuild the timers key without
  // scanning. after adds to both maps, and run_due_timers and cancel erase from both, keeping them
  // in step.
  std::map<TimerId, int64_t> due_of;
  TimerId next_timer = 1;
  // Receives every exception that guarded catches; when empty, failures are only reported on
  // stderr.
  std::function<void(std::exception_ptr)> failure_hook;
};

// All toolkit-wide state lives in this one function-local static, built on first use; windows are
// owned through unique_ptr, so erasing a map entry destroys its WindowState.
State& state() {
  static State s;
  return s;
}

bool in_path(const std::vector<ElementId>& path, ElementId e) {
  return std::find(path.begin(), path.end(), e) != path.end();
}

// The deepest element of the path with a handler of the kind, or 0.
template <class Pred>
ElementId deepest_with(const std::vector<ElementId>& path, Pred has) {
  // Walks from the deepest end, so the innermost match wins. Disabled elements are skipped, but
  // their ancestors still count: for root, panel, button with the button disabled and both
  // handling, the panel is chosen.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    core::Element* el = core::element(*it);
    if (el && el->enabled && has(*el)) return *it;
  }
  return 0;
}

// x and y are client coordinates; the screen position adds the window's origin from its options,
// so (10,20) in a window at (100,50) gives (110,70).
PointerEvent make_event(core::WindowState& ws, int x, int y, ElementId target) {
  PointerEvent ev;
  ev.x = x;
  ev.y = y;
  ev.screen_x = ws.options.x + x;
  ev.screen_y = ws.options.y + y;
  ev.target = target;
  return ev;
}

// Elements whose look changes under the pointer, and so must be repainted when it enters or leaves
// them.
bool has_hover_look(const core::Element& e) {
  return !e.hover_fill.transparent() || !e.hover_fg.transparent() || e.role == Role::ScrollArea ||
         e.role == Role::CheckBox;
}

// Moves the hover chain to a new path: leave handlers for what was left (deepest
// first), enter handlers for what was entered (outermost first).
void update_hover(core::WindowState& ws, std::vector<ElementId> path) {
  // The old chain is copied before ws.hover is replaced, so handlers already see the new chain.
  std::vector<ElementId> old = ws.hover;
  ws.hover = path;
  const WindowId w = ws.id;
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    if (in_path(path, *it)) continue;
    core::Element* el = core::element(*it);
    if (!el) continue;
    if (has_hover_look(*el)) core::invalidate(*it);
    // Handlers run from a copy of the list, so one that adds or removes handlers cannot break the
    // loop.
    for (auto fn : std::vector(el->leave)) core::guarded(fn);
    // A handler may destroy the window, leaving ws dangling; stop as soon as it is gone.
    if (!core::find(w)) return;
  }
  for (ElementId e : path) {
    if (in_path(old, e)) continue;
    core::Element* el = core::element(e);
    if (!el) continue;
    if (has_hover_look(*el)) core::invalidate(e);
    for (auto fn : std::vector(el->enter)) core::guarded(fn);
    if (!core::find(w)) return;
  }
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte of the previous code point: in
// "aé" (61 C3 A9), from 3 it goes to 2, a continuation byte, then to 1.
size_t utf8_prev(const std::string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Steps forward past the code point at i, skipping its continuation bytes: in "aé" from 1 it
// returns 3; at or past the end it returns the size.
size_t utf8_next(const std::string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// What an entry does with a key no handler took, when the toolkit edits it itself.
bool edit_entry(core::Element& el, const KeyEvent& k) {
  // Edits a copy and returns true for any editing key, even one that changes nothing, such as
  // Backspace at the start. Caret keys only move the caret; text changes go through
  // entry_text_changed, so readers and the change handler hear of them.
  std::string t = el.text;
  size_t c = std::min(el.caret, t.size());
  switch (k.key) {
    case Key::Text:
      t.insert(c, k.text);
      c += k.text.size();
      break;
    case Key::Backspace:
      if (c == 0) return true;
      {
        size_t p = utf8_prev(t, c);
        t.erase(p, c - p);
        c = p;
      }
      break;
    case Key::Delete:
      if (c < t.size()) t.erase(c, utf8_next(t, c) - c);
      break;
    case Key::Left: el.caret = utf8_prev(t, c); return true;
    case Key::Right: el.caret = utf8_next(t, c); return true;
    case Key::Home: el.caret = 0; return true;
    case Key::End: el.caret = t.size(); return true;
    default: return false;
  }
  el.caret = c;
  core::entry_text_changed(el.id, t);
  // entry_text_changed puts the caret at the end, so it is set back where the edit left it: typing
  // "x" at caret 2 of "abcd" leaves it at 3, not 5.
  el.caret = c;
  return true;
}

}  // namespace

namespace core {

std::map<WindowId, std::unique_ptr<WindowState>>& windows() { return state().windows; }

// Null for unknown or already destroyed windows; callers look windows up again after each callback
// because a callback may destroy one.
WindowState* find(WindowId w) {
  auto it = state().windows.find(w);
  return it == state().windows.end() ? nullptr : it->second.get();
}

// Catches every exception, so one failing callback does not unwind through the event routing that
// called it; a hook that throws is caught as well.
void guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    if (state().failure_hook) {
      try {
        state().failure_hook(std::current_exception());
      } catch (...) {
        std::fputs("toolkit: the failure hook failed\n", stderr);
      }
    } else {
      std::fputs("toolkit: a callback failed\n", stderr);
    }
  }
}

void run_due_timers() {
  // Only timers already due when this pass starts run now; ones they arm wait.
  const int64_t now = steady_now_ms();
  // The timers map is ordered by due time, so collecting stops at the first timer not yet due.
  std::vector<std::pair<int64_t, TimerId>> due;
  for (auto& [key, t] : state().timers) {
    if (key.first > now) break;
    due.push_back(key);
  }
  TallyTimer pass("timers run");
  for (auto& key : due) {
    auto it = state().timers.find(key);
    if (it == state().timers.end()) continue;  // cancelled by an earlier one
    // The function is moved out and its entries erased before it runs, so cancelling its own id is
    // a no-op and a timer it arms gets a fresh key.
    auto fn = std::move(it->second.fn);
    state().due_of.erase(it->second.id);
    state().timers.erase(it);
    guarded(fn);
  }
  // The earliest due time may have changed, so the backend is told.
  backend::timers_changed();
}

size_t timer_count() { return state().timers.size(); }

namespace {
// What other threads hand to the loop. Never destroyed: a worker may post while the
// process exits.
struct Posted {
  std::mutex lock;
  std::vector<std::function<void()>> fns;
};
Posted& posted() {
  static Posted* p = new Posted;
  return *p;
}
}  // namespace

// When the backend cannot wake its loop, nothing is queued and false is returned; otherwise fn is
// queued under the lock and runs later, in run_posted.
bool post_to_loop(std::function<void()> fn) {
  if (!backend::loop_can_wake()) return false;
  {
    std::lock_guard<std::mutex> g(posted().lock);
    posted().fns.push_back(std::move(fn));
  }
  backend::wake_loop();
  return true;
}

// The queue is swapped out under the lock and run outside it, so a posted function that posts
// again does not block, and what it posts waits for the next run.
void run_posted() {
  std::vector<std::function<void()>> fns;
  {
    std::lock_guard<std::mutex> g(posted().lock);
    fns.swap(posted().fns);
  }
  for (auto& fn : fns) guarded(fn);
}

// The earliest due time in steady ms, the first key of the ordered map; -1 when no timer is armed.
int64_t next_timer_due() { return state().timers.empty() ? -1 : state().timers.begin()->first.first; }

// The shown modal window that withholds input from w; 0 when none does.
WindowId withholding_modal(WindowId w) {
  // The first shown modal in id order other than w; a modal window never withholds input from
  // itself.
  for (auto& [id, ws] : state().windows)
    if (ws->modal && ws->shown && id != w) return id;
  return 0;
}

// Also false for an unknown window.
bool accepts_input(WindowId w) { return !withholding_modal(w) && find(w) != nullptr; }

// Input aimed at a withheld window moves focus to the modal, and true tells the caller to drop the
// event.
bool hand_back_to_modal(WindowId w) {
  const WindowId modal = withholding_modal(w);
  if (!modal) return false;
  tk::focus(modal);
  return true;
}

// Offers the key from e up through its parents: each level's enabled key handler first, then the
// keyfocus rules. Then it goes to the window's key handler, Tab focus moves, key_left_over and
// Alt+F4. True also means dropped (window withheld or gone); false only when nothing took it.
bool element_key(ElementId e, const KeyEvent& k) {
  Element* el = element(e);
  if (!el) return false;
  const WindowId w = el->window;
  if (!accepts_input(w)) return true;
  // Key::Other keys do not count as keyboard use.
  if (k.key != Key::Other) keyfocus::keyboard_used(true);
  for (ElementId id = e; id;) {
    Element* cur = element(id);
    if (!cur) break;
    // The parent is read before the handler runs, since the handler may remove cur.
    ElementId up = cur->parent;
    if (cur->key && cur->enabled) {
      auto fn = cur->key;
      bool handled = false;
      guarded([&] { handled = fn(k); });
      if (handled) return true;
    }
    // element(e) is checked again because a handler above may have removed the target.
    if (id == e && element(e) && keyfocus::key_at_target(e, k)) return true;
    if (element(id) && element(e) && keyfocus::key_at_level(id, e, k)) return true;
    id = up;
  }
  WindowState* ws = find(w);
  if (!ws) return true;
  if (ws->key_handler) {
    auto handler = ws->key_handler;
    bool handled = false;
    guarded([&] { handled = handler(k); });
    if (handled) return true;
    // The window handler may have destroyed the window.
    if (!(ws = find(w))) return true;
  }
  if (k.key == Key::Tab && !k.alt && !k.ctrl) {
    keyfocus::move(*ws, k.shift);
    return true;
  }
  if (keyfocus::key_left_over(e, k)) return true;
  if (k.alt && k.key == Key::F4) {
    close_requested(w);
    return true;
  }
  return false;
}

void key_pressed(WindowId w, const KeyEvent& k) {
  WindowState* ws = find(w);
  if (!ws || hand_back_to_modal(w)) return;
  ElementId target = ws->focus && element(ws->focus) ? ws->focus : ws->root;
  // The target is the focused element, or the root when no focus is set or the focused element is
  // gone.
  if (element_key(target, k)) return;
  // Not taken: the toolkit edits its own entries.
  if (!backend::native_entries())
    if (Element* el = element(target); el && el->role == Role::Entry && el->enabled) edit_entry(*el, k);
}

void close_requested(WindowId w) {
  WindowState* ws = find(w);
  if (!ws) return;
  // With a close handler the window stays unless the handler destroys it; without one it is
  // destroyed.
  if (ws->close_handler) {
    auto handler = ws->close_handler;
    guarded(handler);
  } else {
    destroy(w);
  }
}

void window_focus_changed(WindowId w, bool focused) {
  WindowState* ws = find(w);
  // A repeated report of the same state is ignored, so the focus handler only runs on real
  // changes.
  if (!ws || ws->focused == focused) return;
  ws->focused = focused;
  invalidate_focus_ring(*ws);
  if (ws->focus_handler) {
    auto fn = ws->focus_handler;
    guarded([&] { fn(focused); });
  }
}

void hot_key_pressed(WindowId w, int id) {
  WindowState* ws = find(w);
  if (!ws || !ws->hot_key_handler) return;
  keyfocus::keyboard_used(true);
  auto fn = ws->hot_key_handler;
  guarded([&] { fn(id); });
}

// Lays out first so rects are current; empty when the point is outside the root. At each level
// children are scanned last to first, so the one drawn last wins where they overlap; elements not
// displayed are skipped.
std::vector<ElementId> path_at(WindowState& ws, int x, int y) {
  std::vector<ElementId> path;
  ensure_layout(ws);
  ElementId cur = ws.root;
  Element* el = element(cur);
  if (!el || !el->rect.contains(x, y)) return path;
  path.push_back(cur);
  for (;;) {
    ElementId next = 0;
    Element* parent = element(cur);
    // Canvases hold no elements; a scroll area's contents only inside its box.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
      Element* c = element(*it);
      if (!c || !elements::displayed(*c)) continue;
      if (!c->rect.contains(x, y)) continue;
      next = *it;
      break;
    }
    if (!next) break;
    path.push_back(next);
    cur = next;
  }
  return path;
}

// The first explicit cursor up the chain wins; an entry without one gives an I-beam, and anything
// else, including element 0, gives the arrow.
Cursor cursor_at(ElementId e) {
  for (ElementId id = e; id;) {
    Element* el = element(id);
    if (!el) break;
    if (el->cursor != Cursor::Inherit) return el->cursor;
    if (el->role == Role::Entry) return Cursor::IBeam;
    id = el->parent;
  }
  return Cursor::Arrow;
}

void pointer_moved(WindowId w, int x, int y) {
  WindowState* ws = find(w);
  if (!ws || !accepts_input(w)) return;
  ws->pointer_x = x;
  ws->pointer_y = y;
  ws->pointer_in = true;
  auto path = path_at(*ws, x, y);
  update_hover(*ws, path);
  if (!(ws = find(w))) return;
  backend::set_cursor(*ws, cursor_at(path.empty() ? 0 : path.back()));
  ElementId target = path.empty() ? 0 : path.back();
  ElementId to = 0;
  // While a press is held, motion goes only to the pressed element, even outside it; if that
  // element has no motion handler, no one gets the motion.
  if (ws->pressed && element(ws->pressed) && element(ws->pressed)->motion)
    to = ws->pressed;
  else if (!ws->pressed)
    to = deepest_with(path, [](const Element& e) { return bool(e.motion); });
  if (to) {
    auto fn = element(to)->motion;
    auto ev = make_event(*ws, x, y, target);
    guarded([&] { fn(ev); });
  }
}

// True when the pointer leaving would change something: a held press, or a hovered element with a
// hover look or leave handlers.
bool leaving_matters(const WindowState& ws) {
  if (ws.pressed) return true;
  for (ElementId e : ws.hover)
    if (const Element* el = element(e); el && (has_hover_look(*el) || !el->leave.empty())) return true;
  return false;
}

void pointer_left(WindowId w) {
  WindowState* ws = find(w);
  if (!ws) return;
  ws->pointer_in = false;
  // Hover is kept while the press lasts and is settled on release.
  if (ws->pressed) return;  // the pressed element keeps the pointer
  update_hover(*ws, {});
}

void pointer_pressed(WindowId w, int x, int y) {
  WindowState* ws = find(w);
  if (!ws || hand_back_to_modal(w)) return;
  // A press where the last move was not seen first runs a move, so hover and motion are current
  // before the press.
  if (!ws->pointer_in || ws->pointer_x != x || ws->pointer_y != y) pointer_moved(w, x, y);
  if (!(ws = find(w))) return;
  auto path = path_at(*ws, x, y);
  ElementId target = path.empty() ? 0 : path.back();
  ElementId press_to = deepest_with(path, [](const Element& e) { return !e.press.empty(); });
  ElementId click_to = deepest_with(path, [](const Element& e) {
    return bool(e.click) || (e.role == Role::CheckBox);
  });
  // The pressed element takes the focus when it takes it at all (a native entry takes
  // it itself); a press elsewhere leaves the focus where it was.
  keyfocus::keyboard_used(false);
  // The deepest element that takes focus gets it; a native entry is left to take focus itself, and
  // when none takes it the focus stays.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!keyfocus::takes_focus(*it)) continue;
    if (!(element(*it)->role == Role::Entry && backend::native_entries())) focus_element(*it);
    break;
  }
  if (!(ws = find(w))) return;
  // The press holds the deepest press handler, else the deepest click target, else the element
  // under the pointer.
  ws->pressed = press_to ? press_to : (click_to ? click_to : target);
  ws->press_target = click_to;
  backend::capture_pointer(*ws, true);
  // Watchers whose owner element is gone are dropped here, on each press.
  std::erase_if(ws->press_watchers, [](const auto& watcher) { return !element(watcher.first); });
  if (!ws->press_watchers.empty()) {
    auto ev = make_event(*ws, x, y, target);
    // Watchers run before the element's own press handlers.
    for (auto watcher : std::vector(ws->press_watchers)) guarded([&] { watcher.second(ev); });
    if (!(ws = find(w))) return;
  }
  if (press_to && element(press_to)) {
    auto ev = make_event(*ws, x, y, target);
    for (auto fn : std::vector(element(press_to)->press)) guarded([&] { fn(ev); });
  }
}

void pointer_released(WindowId w, int x, int y) {
  WindowState* ws = find(w);
  if (!ws) return;
  ElementId pressed = ws->pressed;
  ElementId click_to = ws->press_target;
  // The press state and capture are cleared first, so they end even when the window no longer
  // accepts input.
  ws->pressed = 0;
  ws->press_target = 0;
  backend::capture_pointer(*ws, false);
  if (!accepts_input(w)) return;
  auto path = path_at(*ws, x, y);
  ElementId target = path.empty() ? 0 : path.back();
  ElementId release_to = 0;
  // The release goes to the pressed element when it handles releases, wherever the pointer now is.
  if (pressed && element(pressed) && element(pressed)->release)
    release_to = pressed;
  else
    release_to = deepest_with(path, [](const Element& e) { return bool(e.release); });
  if (release_to) {
    auto fn = element(release_to)->release;
    auto ev = make_event(*ws, x, y, target);
    guarded([&] { fn(ev); });
  }
  // A click only counts when its target is still under the pointer: press a button, drag off and
  // release, and nothing runs.
  if (click_to && in_path(path, click_to)) run_click(click_to);
  // Hover is settled again now that the press is over: moved to the pointer's path, or cleared if
  // it left.
  if ((ws = find(w)) && ws->pointer_in) pointer_moved(w, x, y);
  else if (ws) update_hover(*ws, {});
}

void run_click(ElementId e) {
  Element* el = element(e);
  if (!el || !el->enabled) return;
  // A check box toggles itself before its handler runs; el is looked up again since set_checked
  // may change the element table.
  if (el->role == Role::CheckBox) set_checked(e, !el->checked), el = element(e);
  // A check box's toggle handler gets the new state and takes the place of its click handler.
  if (el && el->role == Role::CheckBox && el->toggle) {
    auto fn = el->toggle;
    bool now = el->checked;
    guarded([&] { fn(now); });
  } else if (el && el->click) {
    auto fn = el->click;
    guarded(fn);
  }
}

void wheel_turned(WindowId w, int x, int y, int notches) {
  WindowState* ws = find(w);
  if (!ws || !accepts_input(w)) return;
  auto path = path_at(*ws, x, y);
  ElementId target = path.empty() ? 0 : path.back();
  ElementId to = deepest_with(path, [](const Element& e) { return bool(e.wheel) || e.role == Role::ScrollArea; });
  if (!to) return;
  Element* el = element(to);
  if (el->wheel) {
    auto fn = el->wheel;
    auto ev = make_event(*ws, x, y, target);
    ev.wheel = notches;
    guarded([&] { fn(ev); });
  } else {
    // A scroll area without a wheel handler scrolls by 40 per notch against its sign: 2 notches
    // take scroll from 100 to 20.
    scroll_to(to, el->scroll - notches * 40);
  }
}

void entry_text_changed(ElementId e, const std::string& t) {
  Element* el = element(e);
  // Setting the same text is a no-op, so no change is reported.
  if (!el || el->text == t) return;
  el->text = t;
  el->caret = t.size();
  invalidate(e);
  access::changed(e, access::Event::ValueChange);
  if (el->change) {
    auto fn = el->change;
    guarded([&] { fn(t); });
  }
}

void window_gone(WindowId w) {
  auto it = state().windows.find(w);
  if (it == state().windows.end()) return;
  // The entry is moved out before erasing, so the state outlives forget_window and the destroyed
  // handler, while find(w) already returns null during them.
  auto owned = std::move(it->second);
  state().windows.erase(it);
  elements::forget_window(*owned);
  if (owned->destroyed_handler) guarded(owned->destroyed_handler);
}

}  // namespace core

Colour parse_colour(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // "" or "none" gives NO_COLOUR; a malformed text gives the default Colour instead.
  if (text.empty() || text == "none") return NO_COLOUR;
  if (text.size() == 7 && text[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = hex(text[i + 1])) < 0) return {};
    return {uint8_t(v[0] * 16 + v[1]), uint8_t(v[2] * 16 + v[3]), uint8_t(v[4] * 16 + v[5])};
  }
  if (text.size() == 4 && text[0] == '#') {
    int v[3];
    for (int i = 0; i < 3; ++i)
      if ((v[i] = hex(text[i + 1])) < 0) return {};
    // Each short digit is doubled by multiplying by 17: "#f80" gives (255,136,0).
    return {uint8_t(v[0] * 17), uint8_t(v[1] * 17), uint8_t(v[2] * 17)};
  }
  return {};
}

std::string colour_text(Colour c) {
  if (c.transparent()) return "";
  // Seven characters plus the terminator; the result is lower-case "#rrggbb".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

WindowId create_window(const WindowOptions& options) {
  auto ws = std::make_unique<core::WindowState>();
  ws->id = state().next_window++;
  ws->options = options;
  // Full-screen replaces the given position and size with the screen's.
  if (options.fullscreen) {
    auto [w, h] = backend::screen_size();
    ws->options.x = ws->options.y = 0;
    ws->options.width = w;
    ws->options.height = h;
  }
  core::WindowState& ref = *ws;
  // Registered before the root and native window are made, so find works during them; ref stays
  // valid because the map holds the same object.
  state().windows[ws->id] = std::move(ws);
  elements::make_root(ref);
  backend::create(ref);
  return ref.id;
}

bool window_exists(WindowId w) { return core::find(w) != nullptr; }

void show(WindowId w) {
  if (auto* ws = core::find(w); ws && !ws->shown) {
    // Laid out before it is first shown; showing a shown window does nothing.
    core::ensure_layout(*ws);
    ws->shown = true;
    core::sync_native_entries(*ws);
    backend::apply_visibility(*ws);
  }
}

void withdraw(WindowId w) {
  if (auto* ws = core::find(w); ws && ws->shown) {
    ws->shown = false;
    core::sync_native_entries(*ws);
    backend::apply_visibility(*ws);
    // A withdrawn window also reports that it lost focus.
    core::window_focus_changed(w, false);
  }
}

void raise(WindowId w) {
  if (auto* ws = core::find(w)) backend::raise(*ws);
}

void focus(WindowId w) {
  if (auto* ws = core::find(w)) {
    // Every other window is told it lost focus before this one gains it.
    for (auto& [id, other] : state().windows)
      if (id != w) core::window_focus_changed(id, false);
    backend::focus(*ws);
    core::window_focus_changed(w, true);
  }
}

bool has_focus(WindowId w) {
  auto* ws = core::find(w);
  return ws && ws->focused;
}

void destroy(WindowId w) {
  if (auto* ws = core::find(w)) {
    // Native children are released before the backend window, then the window leaves the registry.
    elements::release_natives(*ws);
    backend::destroy(*ws);
    core::window_gone(w);
  }
}

bool is_shown(WindowId w) {
  auto* ws = core::find(w);
  return ws && ws->shown;
}

void set_title(WindowId w, const std::string& t) {
  if (auto* ws = core::find(w)) {
    ws->options.title = t;
    backend::apply_style(*ws);
  }
}

std::string title(WindowId w) {
  auto* ws = core::find(w);
  return ws ? ws->options.title : std::string();
}

void set_background(WindowId w, const std::string& colour) {
  if (auto* ws = core::find(w)) {
    ws->options.background = colour;
    // Both the stored text and the root's fill change.
    if (auto* r = core::element(ws->root)) r->fill = parse_colour(colour);
    backend::apply_style(*ws);
  }
}

Colour background(WindowId w) {
  auto* ws = core::find(w);
  return ws ? parse_colour(ws->options.background) : Colour{};
}

void set_topmost(WindowId w, bool topmost) {
  if (auto* ws = core::find(w)) {
    ws->options.topmost = topmost;
    backend::apply_style(*ws);
  }
}

Colour transparent_colour(WindowId w) {
  auto* ws = core::find(w);
  return ws ? parse_colour(ws->options.transparent_colour) : NO_COLOUR;
}

bool is_topmost(WindowId w) {
  auto* ws = core::find(w);
  return ws && ws->options.topmost;
}

void set_fullscreen(WindowId w, bool fullscreen) {
  if (auto* ws = core::find(w)) {
    ws->options.fullscreen = fullscreen;
    // Leaving full-screen keeps the screen-sized geometry until it is moved or resized.
    if (fullscreen) {
      auto [sw, sh] = backend::screen_size();
      ws->options.x = ws->options.y = 0;
      ws->options.width = sw;
      ws->options.height = sh;
    }
    ws->layout_dirty = true;
    backend::apply_geometry(*ws);
  }
}

void move_resize(WindowId w, int x, int y, int width, int height) {
  if (auto* ws = core::find(w)) {
    // An explicit size ends full-screen and fit-to-content, so the new geometry sticks.
    ws->options.fullscreen = false;
    ws->options.fit_content = false;
    ws->options.x = x;
    ws->options.y = y;
    ws->options.width = width;
    ws->options.height = height;
    ws->layout_dirty = true;
    backend::apply_geometry(*ws);
  }
}

void move(WindowId w, int x, int y) {
  if (auto* ws = core::find(w)) {
    // Layout comes first so the size is settled; an unchanged position makes no backend call.
    core::ensure_layout(*ws);
    if (ws->options.x == x && ws->options.y == y) return;
    ws->options.x = x;
    ws->options.y = y;
    backend::apply_geometry(*ws);
  }
}

Rect geometry(WindowId w) {
  auto* ws = core::find(w);
  if (!ws) return {};
  core::ensure_layout(*ws);
  return {ws->options.x, ws->options.y, ws->options.width, ws->options.height};
}

void update_layout(WindowId w) {
  if (auto* ws = core::find(w)) core::ensure_layout(*ws);
}

intptr_t native_id(WindowId w) {
  auto* ws = core::find(w);
  return ws ? backend::native_id(*ws) : 0;
}

void set_modal(WindowId w, bool modal) {
  if (auto* ws = core::find(w)) ws->modal = modal;
}

void on_key(WindowId w, std::function<bool(const KeyEvent&)> handler) {
  if (auto* ws = core::find(w)) ws->key_handler = std::move(handler);
}

void on_close_request(WindowId w, std::function<void()> handler) {
  if (auto* ws = core::find(w)) ws->close_handler = std::move(handler);
}

void on_destroyed(WindowId w, std::function<void()> handler) {
  if (auto* ws = core::find(w)) ws->destroyed_handler = std::move(handler);
}

void on_any_press(ElementId owner, std::function<void(const PointerEvent&)> handler) {
  core::Element* el = core::element(owner);
  if (!el || !handler) return;
  // A watcher hears every press in the owner's window until the owner element is gone.
  if (auto* ws = core::find(el->window)) ws->press_watchers.emplace_back(owner, std::move(handler));
}

void on_first_paint(WindowId w, std::function<void()> handler) {
  auto* ws = core::find(w);
  if (!ws || !handler) return;
  // Once painted, the handler still runs later through a zero-delay timer, never inside this call.
  if (ws->painted)
    after(0, std::move(handler));
  else
    ws->after_first_paint.push_back(std::move(handler));
}

void on_window_focus(WindowId w, std::function<void(bool)> handler) {
  if (auto* ws = core::find(w)) ws->focus_handler = std::move(handler);
}

std::pair<int, int> screen_size() { return backend::screen_size(); }

std::pair<int, int> pointer_position() { return backend::pointer_position(); }

TimerId after(int ms, std::function<void()> fn) {
  TimerId id = state().next_timer++;
  // Zero or negative delays are due now; rising ids keep equal due times in arming order.
  int64_t due = steady_now_ms() + (ms > 0 ? ms : 0);
  state().timers[{due, id}] = Timer{id, std::move(fn)};
  state().due_of[id] = due;
  backend::timers_changed();
  return id;
}

void cancel(TimerId id) {
  auto it = state().due_of.find(id);
  // An unknown or already run id is ignored.
  if (it == state().due_of.end()) return;
  state().timers.erase({it->second, id});
  state().due_of.erase(it);
  backend::timers_changed();
}

void set_failure_hook(std::function<void(std::exception_ptr)> hook) { state().failure_hook = std::move(hook); }

void run_loop(WindowId main_window) { backend::run_loop(main_window); }

void reset() {
  // Ids are copied first, then every window's natives and backend window are released before the
  // registries are cleared.
  std::vector<WindowId> ids;
  for (auto& [id, w] : state().windows) ids.push_back(id);
  for (WindowId id : ids)
    if (auto* ws = core::find(id)) {
      elements::release_natives(*ws);
      backend::destroy(*ws);
    }
  state().windows.clear();
  state().timers.clear();
  state().due_of.clear();
  state().failure_hook = nullptr;
  keyfocus::keyboard_used(false);
  elements::reset();
  core::forget_measures();
  backend::reset();
}

}  // namespace hushden::tk

namespace hushden {

// Loop timers from the base layer go through the toolkit's timers.
void ui_loop_after(int ms, std::function<void()> fn) { tk::after(ms, std::move(fn)); }
bool ui_loop_post(std::function<void()> fn) { return tk::core::post_to_loop(std::move(fn)); }

}  // namespace hushden
