// The headless backend: no pixels, virtual time through the simulated clock,
// deterministic text metrics, and drawing calls recorded for the tests.
#include <cmath>
#include <cstdio>

#include "toolkit/core.h"
#include "toolkit/elements.h"
#include "toolkit/headless/headless.h"
#include "toolkit/headless/keys.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {
// State shared by the backend functions and the test helpers below. Each per-window map is keyed
// by WindowId and emptied for that window by destroy; reset replaces the whole struct, bringing
// back these defaults.
struct Headless {
  int screen_width = 1280, screen_height = 800;
  // 24 × 3600 × 1000 = 86,400,000 ms, one day of virtual time. run_loop stops once the next timer
  // falls due later than that after the loop began.
  int64_t loop_limit_ms = 24LL * 3600 * 1000;
  int pointer_x = 0, pointer_y = 0;
  std::vector<std::string> families{"Segoe UI", "Tahoma"};
  std::map<WindowId, Cursor> cursors;
  // Every invalidate and scroll appends its rectangle here; paint_window empties the window's
  // list.
  std::map<WindowId, std::vector<Rect>> repaints;
  std::map<WindowId, std::vector<headless::AccessEvent>> access_events;
};
// A function-local static, built on first use, so every function here shares the one instance.
Headless& hl() {
  static Headless h;
  return h;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "aé" is three
// bytes but counts as two code points.
size_t codepoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Uses integer halves of the element's rectangle: {10, 20, 31, 11} gives (25, 25). If the element
// is gone it returns null and leaves x and y untouched, so callers must check the result.
core::Element* centre_of(ElementId e, int& x, int& y) {
  core::Element* el = core::element(e);
  if (!el) return nullptr;
  Rect r = element_rect(e);
  x = r.x + r.width / 2;
  y = r.y + r.height / 2;
  return el;
}
}  // namespace

namespace backend {

// Draw operations pile up in call order; `current` is stamped onto each one so tests can tell
// which element drew it.
struct Surface {
  std::vector<headless::DrawOp> ops;
  ElementId current = 0;
};

void create(core::WindowState&) {}
// Drops the window's records so later queries get the defaults: an Arrow cursor and empty lists.
void destroy(core::WindowState& w) {
  hl().cursors.erase(w.id);
  hl().repaints.erase(w.id);
  hl().access_events.erase(w.id);
}
void accessible_event(core::WindowState& w, ElementId e, access::Event what, int part) {
  hl().access_events[w.id].push_back({e, what, part});
}
void apply_visibility(core::WindowState&) {}
void apply_geometry(core::WindowState&) {}
void apply_style(core::WindowState&) {}
void raise(core::WindowState&) {}
void focus(core::WindowState&) {}
// The handle is computed from the id alone, so describe below can find a window by computing it
// again.
intptr_t native_id(const core::WindowState& w) { return static_cast<intptr_t>(0x10000 + w.id * 4); }
std::pair<int, int> screen_size() { return {hl().screen_width, hl().screen_height}; }
std::pair<int, int> pointer_position() { return {hl().pointer_x, hl().pointer_y}; }
void timers_changed() {}
// The headless loop runs on virtual time, turned by the tests: what workers finish is
// collected by its timers alone.
bool loop_can_wake() { return false; }
void wake_loop() {}

// Runs while the main window exists. Each pass jumps the simulated clock to the next due timer and
// runs what is due. It stops with a message when no timer is left or when the virtual time limit
// would be passed.
void run_loop(WindowId main_window) {
  const int64_t start = steady_now_ms();
  while (core::find(main_window)) {
    int64_t due = core::next_timer_due();
    if (due < 0) {
      std::fputs("headless loop: nothing left to run and the window still exists\n", stderr);
      return;
    }
    // With start 1,000 and the default limit, a timer due at 86,401,001 is 86,400,001 ms away, so
    // the loop ends without running it.
    if (due - start > hl().loop_limit_ms) {
      std::fputs("headless loop: virtual time limit reached\n", stderr);
      return;
    }
    int64_t now = steady_now_ms();
    // The clock only moves forward; a timer already overdue runs without any clock change.
    if (due > now) sim::advance_clock_ms(due - now);
    core::run_due_timers();
  }
}

void reset() { hl() = Headless{}; }

// Nothing is painted here; tests read the recorded rectangles through pending_repaints.
void invalidate(core::WindowState& w, const Rect& r) { hl().repaints[w.id].push_back(r); }
// No pixels are kept here to move: the whole of r is painted again.
void scroll(core::WindowState& w, const Rect& r, int) { hl().repaints[w.id].push_back(r); }
void capture_pointer(core::WindowState&, bool) {}
void set_cursor(core::WindowState& w, Cursor c) { hl().cursors[w.id] = c; }

bool native_entries() { return false; }
void entry_created(core::WindowState&, core::Element&) {}
void entry_sync(core::WindowState&, core::Element&) {}
void entry_set_text(core::Element&) {}
void entry_focus(core::Element&) {}
void focus_to_window(core::WindowState&) {}
void entry_destroyed(core::Element&) {}

// A fixed metric: code points × rounded font pixels × 0.5, or 0.55 when bold. At 13 pixels,
// "Hello" measures 5 × 13 × 0.5 = 32.5, or 35.75 bold.
float text_width(const Font& f, const std::string& t) {
  return float(codepoints(t)) * std::round(font_pixels(f)) * (f.bold ? 0.55f : 0.5f);
}
// At 13 pixels this gives 13 × 1.3 = 16.9.
float line_height(const Font& f) { return std::round(font_pixels(f)) * 1.3f; }
std::vector<std::string> font_families() { return hl().families; }

namespace {
// Returns the operation just pushed so the caller can fill in shape-specific fields. The reference
// only holds until the next push into ops.
headless::DrawOp& record(Surface& s, headless::Op op, const core::RectF& r, Colour c) {
  headless::DrawOp d;
  d.op = op;
  d.element = s.current;
  d.x = r.x, d.y = r.y, d.width = r.width, d.height = r.height;
  d.colour = c;
  s.ops.push_back(std::move(d));
  return s.ops.back();
}
std::vector<std::pair<float, float>> pairs(const std::vector<core::PointF>& pts) {
  std::vector<std::pair<float, float>> out;
  for (auto& p : pts) out.push_back({p.x, p.y});
  return out;
}
}  // namespace

void begin_element(Surface& s, ElementId e) { s.current = e; }
void fill_rect(Surface& s, const core::RectF& r, Colour c) { record(s, headless::Op::Rect, r, c); }
void fill_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c) {
  record(s, headless::Op::RoundedRect, r, c).radius = radius;
}
void outline_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c, float width) {
  auto& d = record(s, headless::Op::RoundedOutline, r, c);
  d.radius = radius;
  d.line_width = width;
}
void fill_ellipse(Surface& s, const core::RectF& r, Colour c) { record(s, headless::Op::Ellipse, r, c); }
void outline_ellipse(Surface& s, const core::RectF& r, Colour c, float width) {
  record(s, headless::Op::EllipseOutline, r, c).line_width = width;
}
void fill_pie(Surface& s, const core::RectF& r, float start, float extent, Colour c) {
  auto& d = record(s, headless::Op::Pie, r, c);
  d.start = start;
  d.extent = extent;
}
void outline_arc(Surface& s, const core::RectF& r, float start, float extent, Colour c, float width) {
  auto& d = record(s, headless::Op::Arc, r, c);
  d.start = start;
  d.extent = extent;
  d.line_width = width;
}
void fill_polygon(Surface& s, const std::vector<core::PointF>& points, Colour c) {
  record(s, headless::Op::Polygon, {}, c).points = pairs(points);
}
// A closed line repeats its first point at the end, so a closed triangle is recorded with four
// points.
void polyline(Surface& s, const std::vector<core::PointF>& points, Colour c, float width, bool closed) {
  auto& d = record(s, headless::Op::Line, {}, c);
  d.points = pairs(points);
  if (closed && !points.empty()) d.points.push_back({points[0].x, points[0].y});
  d.line_width = width;
}
// The recorded box uses the same text_width and line_height as layout, so a test can compare drawn
// text against the measured size.
void text(Surface& s, float x, float y, const std::string& t, const Font& f, Colour c) {
  auto& d = record(s, headless::Op::Text, {x, y, backend::text_width(f, t), backend::line_height(f)}, c);
  d.text = t;
  d.font = f;
}
void image(Surface& s, const core::RectF& r, const ImageRef& picture) {
  record(s, headless::Op::Image, r, {}).image = picture;
}
// Clips are not recorded, so operations outside a clip still appear in the list.
void push_clip(Surface&, const core::RectF&) {}
void pop_clip(Surface&) {}

}  // namespace backend

namespace headless {

// Runs, in time order, every timer due at or before now + ms, including ones that running timers
// schedule in that span. The clock is moved to each due time first, then to the end. With ms = 10
// and timers due at +3 and +7, the clock reaches +3, +7 and then +10.
void advance(int64_t ms) {
  const int64_t end = steady_now_ms() + ms;
  for (;;) {
    int64_t due = core::next_timer_due();
    if (due < 0 || due > end) break;
    int64_t now = steady_now_ms();
    if (due > now) sim::advance_clock_ms(due - now);
    core::run_due_timers();
  }
  int64_t now = steady_now_ms();
  if (end > now) sim::advance_clock_ms(end - now);
}

// Runs only timers already due; the clock does not move.
void run_pending() { core::run_due_timers(); }

void set_loop_limit_ms(int64_t ms) { hl().loop_limit_ms = ms; }

size_t pending_timers() { return core::timer_count(); }

// Keys sent to a missing or hidden window are dropped.
void press_key(WindowId w, const KeyEvent& e) {
  auto* ws = core::find(w);
  if (ws && ws->shown) core::key_pressed(w, e);
}

void press_key(WindowId w, Key key) {
  KeyEvent e;
  e.key = key;
  press_key(w, e);
}

// Sends one Text event per UTF-8 sequence: a lead byte plus the continuation bytes after it. "aé"
// becomes two events, "a" and "é".
void type_text(WindowId w, const std::string& t) {
  for (size_t i = 0; i < t.size();) {
    size_t n = 1;
    while (i + n < t.size() && (static_cast<unsigned char>(t[i + n]) & 0xC0) == 0x80) ++n;
    KeyEvent e;
    e.key = Key::Text;
    e.text = t.substr(i, n);
    press_key(w, e);
    i += n;
  }
}

void request_close(WindowId w) { core::close_requested(w); }

std::vector<access::Node> accessible_tree(WindowId w) { return access::tree(w); }

std::vector<AccessEvent> accessible_events(WindowId w) {
  auto it = hl().access_events.find(w);
  return it == hl().access_events.end() ? std::vector<AccessEvent>{} : it->second;
}
void press_hot_key(WindowId w, int id) { core::hot_key_pressed(w, id); }

// The screen position is the window origin plus client coordinates; it is kept for
// pointer_position, while the core receives client coordinates.
void move_pointer(WindowId w, int x, int y) {
  auto* ws = core::find(w);
  if (!ws) return;
  hl().pointer_x = ws->options.x + x;
  hl().pointer_y = ws->options.y + y;
  core::pointer_moved(w, x, y);
}

void pointer_out(WindowId w) { core::pointer_left(w); }

// The pointer moves first, so hover reaches the press point before the press is handled.
void press(WindowId w, int x, int y) {
  move_pointer(w, x, y);
  // As on Windows, a press first activates the window, unless it never takes the
  // focus or a modal window withholds its input (which then takes the focus back).
  if (auto* ws = core::find(w); ws && !ws->options.no_activate && !core::hand_back_to_modal(w)) tk::focus(w);
  core::pointer_pressed(w, x, y);
}

// Updates the stored position, but unlike press it sends no pointer_moved to the core.
void release(WindowId w, int x, int y) {
  if (auto* ws = core::find(w)) {
    hl().pointer_x = ws->options.x + x;
    hl().pointer_y = ws->options.y + y;
  }
  core::pointer_released(w, x, y);
}

void click(WindowId w, int x, int y) {
  press(w, x, y);
  release(w, x, y);
}

void wheel(WindowId w, int x, int y, int notches) {
  move_pointer(w, x, y);
  core::wheel_turned(w, x, y, notches);
}

// Moves the pointer to the element's centre; does nothing if the element does not exist.
void hover(ElementId e) {
  int x = 0, y = 0;
  if (core::Element* el = centre_of(e, x, y)) move_pointer(el->window, x, y);
}

void click(ElementId e) {
  int x = 0, y = 0;
  if (core::Element* el = centre_of(e, x, y)) click(el->window, x, y);
}

void set_screen_size(int width, int height) {
  hl().screen_width = width;
  hl().screen_height = height;
}

void set_font_families(const std::vector<std::string>& families) {
  hl().families = families;
  core::forget_measures();
}

std::vector<WindowId> all_windows() {
  std::vector<WindowId> ids;
  for (auto& [id, w] : core::windows()) ids.push_back(id);
  return ids;
}

// Returns the first window flagged focused in core::windows() order, or 0 if none is.
WindowId focused_window() {
  for (auto& [id, w] : core::windows())
    if (w->focused) return id;
  return 0;
}

// Layout runs first so that displayed reflects current sizes. A subtree whose root is not
// displayed is skipped whole, and matches come out depth-first, parents before children.
std::vector<ElementId> find_all(WindowId w, Role r) {
  std::vector<ElementId> out;
  auto* ws = core::find(w);
  if (!ws) return out;
  core::ensure_layout(*ws);
  std::function<void(ElementId)> walk = [&](ElementId id) {
    core::Element* el = core::element(id);
    if (!el || !elements::displayed(*el)) return;
    if (el->role == r) out.push_back(id);
    for (ElementId c : el->children) walk(c);
  };
  walk(ws->root);
  return out;
}

// Returns the first displayed non-root element whose text matches exactly, in depth-first order,
// or 0 if none. Layout is not forced here.
ElementId find_by_text(WindowId w, const std::string& t) {
  auto* ws = core::find(w);
  if (!ws) return 0;
  ElementId found = 0;
  std::function<void(ElementId)> walk = [&](ElementId id) {
    core::Element* el = core::element(id);
    if (found || !el || !elements::displayed(*el)) return;
    if (el->role != Role::Root && el->text == t) {
      found = id;
      return;
    }
    for (ElementId c : el->children) walk(c);
  };
  walk(ws->root);
  return found;
}

Cursor cursor(WindowId w) {
  auto it = hl().cursors.find(w);
  return it == hl().cursors.end() ? Cursor::Arrow : it->second;
}

// Pending repaints are cleared before the whole client area is painted. Afterwards
// pending_repaints lists only invalidations made during or after this paint.
std::vector<DrawOp> paint_window(WindowId w) {
  auto* ws = core::find(w);
  if (!ws) return {};
  core::ensure_layout(*ws);
  hl().repaints.erase(w);
  backend::Surface s;
  core::paint(*ws, s, {0, 0, ws->options.width, ws->options.height});
  return std::move(s.ops);
}

std::vector<Rect> pending_repaints(WindowId w) {
  auto it = hl().repaints.find(w);
  return it == hl().repaints.end() ? std::vector<Rect>{} : it->second;
}

}  // namespace headless
}  // namespace hushden::tk

namespace hushden::tk {
namespace {

// To the simulated Windows our windows are windows of our own process; it asks here
// what they are whenever it looks.
sim::OwnWindow describe(WindowHandle native) {
  // Finds the window by recomputing native_id for each one; an unknown handle gets a default-built
  // OwnWindow. The rectangle becomes left, top, right, bottom: {10, 20, 100, 50} gives {10, 20,
  // 110, 70}.
  for (WindowId id : headless::all_windows()) {
    if (native_id(id) != native) continue;
    Rect g = geometry(id);
    return {window_exists(id), title(id), is_shown(id), {g.x, g.y, g.x + g.width, g.y + g.height}};
  }
  return {};
}

// The lambda runs once, while this file's statics are initialised, registering the window list and
// describe with the simulation; the bool only carries that call.
[[maybe_unused]] const bool own_windows_described = [] {
  sim::set_own_window_source({[] {
                                std::vector<WindowHandle> handles;
                                for (WindowId id : headless::all_windows()) handles.push_back(native_id(id));
                                return handles;
                              },
                              describe});
  return true;
}();

}  // namespace
}  // namespace hushden::tk
