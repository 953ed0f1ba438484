// Test controls of the headless toolkit: virtual time, injected events, queries
// over the element tree, and what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/accessible.h"
#include "toolkit/toolkit.h"

namespace hushden::tk::headless {

// ---- time ----------------------------------------------------------------------------
// Moves virtual time forward by ms, running every timer that falls due on the way,
// each at its own time.
void advance(int64_t ms);
// Runs timers that are due now (no time passes).
void run_pending();
// Longest virtual time run_loop lets pass before it gives up (default one day).
void set_loop_limit_ms(int64_t ms);
// Number of armed timers.
size_t pending_timers();

// ---- injected input --------------------------------------------------------------------
void press_key(WindowId w, const KeyEvent& e);
void press_key(WindowId w, Key key);
// Types each character into the window (the focused entry, when there is one).
void type_text(WindowId w, const std::string& text);
void request_close(WindowId w);  // the system's close command
// The pointer at a point of the window's client area, or off the window.
void move_pointer(WindowId w, int x, int y);
void pointer_out(WindowId w);
void press(WindowId w, int x, int y);
void release(WindowId w, int x, int y);
void click(WindowId w, int x, int y);
void wheel(WindowId w, int x, int y, int notches);
// The same aimed at the centre of an element.
void hover(ElementId e);
void click(ElementId e);

// ---- the screen, fonts ------------------------------------------------------------------
void set_screen_size(int width, int height);
// The families the toolkit reports as installed (default: "Segoe UI" and "Tahoma").
void set_font_families(const std::vector<std::string>& families);
// Metrics are deterministic: every character advances half the font's pixel size,
// a line is 1.3 times the pixel size.

// ---- queries ---------------------------------------------------------------------------
// Every window that exists, in creation order.
std::vector<WindowId> all_windows();
// Which window has the keyboard focus (0 when none).
WindowId focused_window();
// Elements of the window, in tree order, that are on screen (viewable).
std::vector<ElementId> find_all(WindowId w, Role role);
// The first viewable element whose text is exactly this; 0 when none.
ElementId find_by_text(WindowId w, const std::string& text);
// The cursor the pointer shows now.
Cursor cursor(WindowId w);

// What a screen reader sees of the window (depth first, in reading order), and the
// accessibility events raised so far, oldest first.
std::vector<access::Node> accessible_tree(WindowId w);
struct AccessEvent {
  ElementId element = 0;
  access::Event what = access::Event::Focus;
  int part = 0;  // a part drawn on the element, from 1
  bool operator==(const AccessEvent&) const = default;
};
std::vector<AccessEvent> accessible_events(WindowId w);

// What was drawn: one record per drawing call, in order.
enum class Op { Rect, RoundedRect, RoundedOutline, Ellipse, EllipseOutline, Pie, Arc, Polygon, Line, Text, Image };
struct DrawOp {
  Op op = Op::Rect;
  ElementId element = 0;  // whose painting drew it
  float x = 0, y = 0, width = 0, height = 0;
  float radius = 0, start = 0, extent = 0, line_width = 0;
  Colour colour;
  std::string text;
  Font font;
  std::vector<std::pair<float, float>> points;
  ImageRef image;  // the picture an Image op drew
};
// Paints the whole window now and answers what was drawn.
std::vector<DrawOp> paint_window(WindowId w);
// Areas the toolkit asked to repaint since the last paint_window.
std::vector<Rect> pending_repaints(WindowId w);

}  // namespace hushden::tk::headless
