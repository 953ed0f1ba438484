// Toolkit internals shared by the core and the backends. Not for the units.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "toolkit/canvas_parts.h"
#include "toolkit/keyboard.h"
#include "toolkit/toolkit.h"

namespace hushden::tk::backend {
struct Surface;
}

namespace hushden::tk::core {

enum class Manager { None, Pack, Place, Grid };

struct CanvasItem {
  ItemId id = 0;
  ItemKind kind = ItemKind::Rectangle;
  std::vector<std::pair<float, float>> points;  // box corners (two) or the path
  float start = 0, extent = 0;
  Colour fill = NO_COLOUR, outline = NO_COLOUR;
  float width = 1;
  std::string text;
  Font font;
  Anchor anchor = Anchor::NW;
  ImageRef image;
  std::string tag;
};

struct Element {
  ElementId id = 0;
  WindowId window = 0;
  ElementId parent = 0;
  std::vector<ElementId> children;
  Role role = Role::Frame;

  // look
  std::string text;
  Font font;
  Colour fg{0, 0, 0}, hover_fg = NO_COLOUR;
  Colour fill = NO_COLOUR, hover_fill = NO_COLOUR;
  Colour border = NO_COLOUR;
  int border_width = 0;
  int radius = 0;
  int want_width = -1, want_height = -1;
  int wrap = 0;
  Justify justify = Justify::Left;
  int ipadx = 0, ipady = 0;
  ImageRef image;
  Cursor cursor = Cursor::Inherit;
  bool enabled = true;
  bool visible = true;
  int focusable = -1;  // -1: as the role has it (buttons, check boxes, entries)
  Arrows arrows = Arrows::None;
  // A row of tabs: one stop for Tab; an arrow chooses as it moves while this answers
  // true (or is empty).
  bool tab_row = false;
  std::function<bool()> chooses_on_move;

  // entries and check boxes
  bool masked = false;
  std::string placeholder;
  size_t caret = 0;  // in bytes, for the headless editing
  bool checked = false;

  // layout
  Manager manager = Manager::None;
  PackOptions pack;
  PlaceOptions place;
  GridOptions grid;
  std::map<int, int> column_weight, column_minimum;  // as a grid parent
  Rect rect;  // laid out, window coordinates
  int req_w = 0, req_h = 0;  // requested size, from the last layout

  // scroll areas and canvases
  int scroll = 0;
  ElementId content = 0;  // a scroll area's inner frame
  Colour bar_rest = NO_COLOUR, bar_pointed{0x6B, 0x6B, 0x6B};
  std::vector<CanvasItem> items;
  ItemId next_item = 1;

  // events
  std::vector<std::function<void()>> enter, leave;  // each runs, in binding order
  std::vector<std::function<void(const PointerEvent&)>> press;
  std::function<void()> click;
  std::function<void(const PointerEvent&)> release, motion, wheel;
  std::function<bool(const KeyEvent&)> key;
  std::function<void(bool)> focus_change, toggle;
  std::function<void()> activate;
  std::function<void(const std::string&)> change;

  void* native = nullptr;  // the backend's control (an edit window)

  // what screen readers are told beyond what the element shows
  std::string access_name;
  AccessRole access_role = AccessRole::Auto;
  bool access_selected = false;
  int access_expanded = -1;  // -1: the element neither expands nor collapses
  std::vector<AccessiblePart> access_parts;  // drawn on a canvas
};

struct WindowState {
  WindowId id = 0;
  WindowOptions options;
  bool shown = false;
  bool focused = false;
  bool modal = false;
  std::function<bool(const KeyEvent&)> key_handler;
  std::function<void()> close_handler;
  std::function<void()> destroyed_handler;
  std::function<void(bool)> focus_handler;
  std::function<void(int)> hot_key_handler;
  // Presses seen whichever element takes them, each kept while its owner exists.
  std::vector<std::pair<ElementId, std::function<void(const PointerEvent&)>>> press_watchers;
  // Run once on the loop after the first paint.
  std::vector<std::function<void()>> after_first_paint;
  bool painted = false;
  void* host = nullptr;  // the backend's record

  ElementId root = 0;
  bool layout_dirty = true;
  std::vector<ElementId> hover;  // root first, the deepest last
  ElementId pressed = 0;         // holds the pointer until release
  ElementId press_target = 0;    // the element whose click handler the press was on
  ElementId focus = 0;
  int pointer_x = -1, pointer_y = -1;
  bool pointer_in = false;
};

// Live windows by id.
std::map<WindowId, std::unique_ptr<WindowState>>& windows();
WindowState* find(WindowId w);
Element* element(ElementId e);

// Runs a callback under the failure hook.
void guarded(const std::function<void()>& fn);

// Whether the pointer's leaving the window would change anything: something under it
// is lit by the pointer or answers its leaving, or holds it pressed.
bool leaving_matters(const WindowState& ws);

// Timers due at or before now (steady milliseconds) run, earliest first.
void run_due_timers();
// The steady time of the earliest timer, or -1 when none.
int64_t next_timer_due();
// From any thread: fn run on the loop soon (after core::run_posted()); false, with fn
// dropped, where the loop cannot be woken.
bool post_to_loop(std::function<void()> fn);
// What other threads posted to the loop, run in the order posted.
void run_posted();
size_t timer_count();

// Lays the window out when something changed since the last time.
void ensure_layout(WindowState& w);
// Whether an element without children, as it is now, asks for the size the last
// layout gave it (then laying the window out again would move nothing).
bool keeps_its_size(Element& e);
// Drops the remembered text measures (the font families changed).
void forget_measures();
// Native entry controls follow their elements (place, look, shown or not).
void sync_native_entries(WindowState& w);
// The same for the entries at and below one element; true when there was one.
bool sync_native_entries_below(WindowState& w, ElementId from);
// Scrolls an area of a window whose layout is up to date without laying out the
// window again: the area's content is placed anew and the pixels already shown are
// moved, so that only what comes into view is painted. False when the layout is due
// anyway (the caller then lays out as for any change).
bool scroll_in_place(Element& area, int y);
// Marks the window's layout stale and asks for a repaint.
void relayout(ElementId e);
// Asks for a repaint of the element's rectangle.
void invalidate(ElementId e);
// Whether input for this window is taken (no other modal window blocks it).
bool accepts_input(WindowId w);
// A press on a window whose input is withheld: the modal window that withholds it
// takes the foreground back, so what the person types next reaches it. True when
// input to w was withheld.
bool hand_back_to_modal(WindowId w);

// Backend-side window events.
void key_pressed(WindowId w, const KeyEvent& e);  // focused element, window, then Alt+F4
// A key aimed at an element (a native edit control): its chain, then the window.
bool element_key(ElementId e, const KeyEvent& k);
void close_requested(WindowId w);
void window_focus_changed(WindowId w, bool focused);
// A registered system-wide key combination was pressed.
void hot_key_pressed(WindowId w, int id);
// Where the focus ring of the window is drawn now, and what clips it (empty when none).
struct RingPlace {
  Rect ring, clip;
};
std::optional<RingPlace> focus_ring_place(WindowState& w);
// Asks for a repaint of the ring of the window's focused element, when one shows.
void invalidate_focus_ring(WindowState& w);
void pointer_moved(WindowId w, int x, int y);
void pointer_left(WindowId w);
void pointer_pressed(WindowId w, int x, int y);
void pointer_released(WindowId w, int x, int y);
// What a click on the element does: a check box toggles, then its handler runs.
void run_click(ElementId e);
void wheel_turned(WindowId w, int x, int y, int notches);
// A native edit control's text changed.
void entry_text_changed(ElementId e, const std::string& text);
// The backend's window is gone: forget it and tell the owner.
void window_gone(WindowId w);

// The element under a point (window coordinates): the path from the root down.
std::vector<ElementId> path_at(WindowState& w, int x, int y);
// The cursor the pointer shows over the element.
Cursor cursor_at(ElementId e);

// ---- painting --------------------------------------------------------------------
struct PointF {
  float x = 0, y = 0;
};
struct RectF {
  float x = 0, y = 0, width = 0, height = 0;
};
// Paints the whole tree of a window, clipped to the rectangle.
void paint(WindowState& w, backend::Surface& s, const Rect& clip);
// Text shown by an entry: masked with "*".
std::string shown_entry_text(const Element& e);

}  // namespace hushden::tk::core

// What each backend provides.
namespace hushden::tk::backend {
void create(core::WindowState& w);
void destroy(core::WindowState& w);
void apply_visibility(core::WindowState& w);
void apply_geometry(core::WindowState& w);
void apply_style(core::WindowState& w);  // topmost, background, title
void raise(core::WindowState& w);
void focus(core::WindowState& w);
intptr_t native_id(const core::WindowState& w);
std::pair<int, int> screen_size();
std::pair<int, int> pointer_position();
// The earliest timer changed: make sure the loop wakes by then.
void timers_changed();
// From any thread: whether the loop can be woken from another thread, and the wake,
// after which the loop calls core::run_posted().
bool loop_can_wake();
void wake_loop();
// Runs the loop until the window is gone.
void run_loop(WindowId main_window);
void reset();

// The host of a window: repaint a rectangle, hold the pointer, show a cursor.
void invalidate(core::WindowState& w, const Rect& r);
// Moves what the window shows inside r down by dy pixels (up when negative) and
// repaints what that uncovers; a backend may repaint the whole of r instead.
void scroll(core::WindowState& w, const Rect& r, int dy);
void capture_pointer(core::WindowState& w, bool capture);
void set_cursor(core::WindowState& w, Cursor cursor);
// Native entries (false headless: the core draws and edits entries itself).
bool native_entries();
void entry_created(core::WindowState& w, core::Element& e);
// Position, visibility, colours, font, mask and text follow the element.
void entry_sync(core::WindowState& w, core::Element& e);
void entry_set_text(core::Element& e);
void entry_focus(core::Element& e);
// The focus went to an element that is not a native control: the window itself takes
// the keyboard from any native control of it that has it.
void focus_to_window(core::WindowState& w);
void entry_destroyed(core::Element& e);

// Text metrics and font families.
float text_width(const Font& font, const std::string& text);
float line_height(const Font& font);
std::vector<std::string> font_families();

// Drawing, stateless: every call carries its colours and fonts.
struct Surface;
void begin_element(Surface& s, ElementId e);
void fill_rect(Surface& s, const core::RectF& r, Colour c);
void fill_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c);
void outline_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c, float width);
void fill_ellipse(Surface& s, const core::RectF& r, Colour c);
void outline_ellipse(Surface& s, const core::RectF& r, Colour c, float width);
void fill_pie(Surface& s, const core::RectF& r, float start, float extent, Colour c);
void outline_arc(Surface& s, const core::RectF& r, float start, float extent, Colour c, float width);
void fill_polygon(Surface& s, const std::vector<core::PointF>& points, Colour c);
void polyline(Surface& s, const std::vector<core::PointF>& points, Colour c, float width, bool closed);
// One line of text with its top-left corner at (x, y).
void text(Surface& s, float x, float y, const std::string& text, const Font& font, Colour c);
// Images are never changed once made, so a backend may keep its own form of one for
// as long as the reference lives.
void image(Surface& s, const core::RectF& r, const ImageRef& image);
void push_clip(Surface& s, const core::RectF& r);
void pop_clip(Surface& s);
}  // namespace hushden::tk::backend
