// Our windowing toolkit: top-level windows, a tree of windowless elements inside
// each (frames, labels, rounded buttons, entries, check boxes, canvases, images,
// scroll areas), layout, pointer/key/focus events, one-shot timers and the loop.
// The backend (win32 or headless) is chosen at link time; this header is the whole
// interface the program's units use.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hushden::tk {

// ---- colours --------------------------------------------------------------------
struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  uint8_t a = 255;  // 0: transparent (nothing is drawn)
  bool operator==(const Colour&) const = default;
  bool transparent() const { return a == 0; }
};
inline constexpr Colour NO_COLOUR{0, 0, 0, 0};
// "#1A1A1A" or "#1a1a1a" (also the short "#fff"); "" and "none" are transparent;
// black when malformed.
Colour parse_colour(const std::string& text);
std::string colour_text(Colour c);  // "#1a1a1a"; "" for transparent

// ---- fonts and text -----------------------------------------------------------------
// A size above 0 is in points (96 dots per inch: 14 points are 18.67 pixels), below 0
// in pixels, as the rest of the program writes sizes.
struct Font {
  std::string family = "Segoe UI";
  int size = 14;
  bool bold = false;
  bool operator==(const Font&) const = default;
};
float font_pixels(const Font& font);
// Installed families that can really be drawn with.
std::vector<std::string> font_families();
bool has_font_family(const std::string& family);
// Width of one line of text, and the height of a line, in pixels, measured with the
// engine that draws it.
int text_width(const Font& font, const std::string& text);
int line_height(const Font& font);
// The lines the text is drawn in: broken at line feeds and, when width > 0, between
// words so that no line is wider (a single long word keeps a line of its own).
std::vector<std::string> wrap_text(const Font& font, const std::string& text, int width);

// ---- geometry --------------------------------------------------------------------------
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// ---- images ----------------------------------------------------------------------------
// Straight (not premultiplied) RGBA, row after row.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
using ImageRef = std::shared_ptr<const Image>;
ImageRef image_from_rgba(int width, int height, std::vector<uint8_t> rgba);
ImageRef load_png(const std::string& path);  // null when unreadable
ImageRef png_from_memory(const std::string& bytes);
bool save_png(const Image& image, const std::string& path);
ImageRef grey_copy(const Image& image);  // luminance, alpha kept
ImageRef resized(const Image& image, int width, int height);
// Resampled with a Lanczos filter of three lobes (weights taken on premultiplied
// colour, so transparent pixels lend no colour to their neighbours).
ImageRef resized_lanczos(const Image& image, int width, int height);

// ---- top-level windows ------------------------------------------------------------
using WindowId = uint64_t;  // 0 is no window; ids are never reused

struct WindowOptions {
  std::string title{};
  std::string background = "#000000";
  bool borderless = true;
  bool topmost = false;
  bool fullscreen = false;  // covers the main screen
  // The window takes the size its contents ask for (at each layout); x and y stay.
  bool fit_content = false;
  // Shown without taking the keyboard from the window in front (popups).
  bool no_activate = false;
  // Listed with a button on the Windows taskbar.
  bool taskbar_button = true;
  // Pixels of exactly this colour ("#RRGGBB") are see-through and let the pointer
  // pass (a shape that floats over the screen); "" for none.
  std::string transparent_colour{};
  int x = 0, y = 0, width = 300, height = 200;
};

// Keys as the toolkit reports them. Text is a typed character (in KeyEvent::text).
enum class Key { Other, Return, Escape, Tab, Left, Right, Up, Down, Backspace, Delete, Home, End, F4, Text };
struct KeyEvent {
  Key key = Key::Other;
  bool alt = false, ctrl = false, shift = false;
  std::string text{};  // UTF-8, for Key::Text
};

// Windows start withdrawn (not shown).
WindowId create_window(const WindowOptions& options);
bool window_exists(WindowId w);
void show(WindowId w);
void withdraw(WindowId w);
void raise(WindowId w);
void focus(WindowId w);
void destroy(WindowId w);
bool is_shown(WindowId w);
bool has_focus(WindowId w);
void set_title(WindowId w, const std::string& title);
std::string title(WindowId w);
void set_background(WindowId w, const std::string& colour);
Colour background(WindowId w);
// The see-through colour the window was made with (transparent when none).
Colour transparent_colour(WindowId w);
void set_topmost(WindowId w, bool topmost);
bool is_topmost(WindowId w);
void set_fullscreen(WindowId w, bool fullscreen);
void move_resize(WindowId w, int x, int y, int width, int height);
void move(WindowId w, int x, int y);
// Position and size on the screen (after the pending layout of a fit_content window).
Rect geometry(WindowId w);
// The size the window's contents ask for.
std::pair<int, int> window_requested_size(WindowId w);
// Lays out every element now (geometry queries do it themselves).
void update_layout(WindowId w);
// The native handle (HWND as an integer on Windows; a made-up number headless).
intptr_t native_id(WindowId w);
// While a modal window exists and is shown, pointer and key input to the program's
// other windows is dropped.
void set_modal(WindowId w, bool modal);

// A key pressed while the window has the keyboard and no element took it; return
// true when handled.
void on_key(WindowId w, std::function<bool(const KeyEvent&)> handler);
// The system's close command (Alt+F4, the close button). Without a handler the
// window is destroyed.
void on_close_request(WindowId w, std::function<void()> handler);
// Runs once the window is gone, for whatever reason.
void on_destroyed(WindowId w, std::function<void()> handler);
// Runs once on the loop after the window's first paint (at once on the loop when it
// has been painted already).
void on_first_paint(WindowId w, std::function<void()> handler);
// The window gained (true) or lost (false) the keyboard focus.
void on_window_focus(WindowId w, std::function<void(bool)> handler);

// The screen as the toolkit sees it.
std::pair<int, int> screen_size();
// The pointer's position on the screen.
std::pair<int, int> pointer_position();

// ---- elements ----------------------------------------------------------------------
using ElementId = uint64_t;  // 0 is none; ids are never reused
enum class Role { Root, Frame, Label, Button, Entry, CheckBox, Canvas, Image, ScrollArea };
enum class Justify { Left, Centre, Right };
enum class Anchor { NW, N, NE, W, Centre, E, SW, S, SE };
enum class Cursor { Inherit, Arrow, Hand, Move, SizeVertical, IBeam };

// The frame that fills the window; everything else is inside it.
ElementId root(WindowId w);
ElementId add_frame(ElementId parent);
ElementId add_label(ElementId parent, const std::string& text = "");
// A rounded button: fill, hover fill, text colour, radius; on_click runs on release.
ElementId add_button(ElementId parent, const std::string& text, std::function<void()> on_click = nullptr);
// A one-line text field (a native edit control on Windows).
ElementId add_entry(ElementId parent);
ElementId add_check_box(ElementId parent, const std::string& text = "",
                        std::function<void(bool)> on_toggle = nullptr);
ElementId add_canvas(ElementId parent, int width, int height);
ElementId add_image(ElementId parent, ImageRef image);
// A vertically scrolling area; put its contents into scroll_content(area).
ElementId add_scroll_area(ElementId parent);
ElementId scroll_content(ElementId area);

bool exists(ElementId e);
void destroy_element(ElementId e);
void destroy_children(ElementId e);
Role role(ElementId e);
WindowId window_of(ElementId e);
ElementId parent(ElementId e);
std::vector<ElementId> children(ElementId e);
// Moves the element in front of its siblings (drawn last, hit first).
void lift(ElementId e);

// Look. Colours are "#RRGGBB" texts; "" is transparent.
void set_text(ElementId e, const std::string& text);
std::string text(ElementId e);
void set_font(ElementId e, const Font& font);
Font font(ElementId e);
void set_text_colour(ElementId e, const std::string& colour);
void set_hover_text_colour(ElementId e, const std::string& colour);  // "" follows the text colour
void set_fill(ElementId e, const std::string& colour);
void set_hover_fill(ElementId e, const std::string& colour);  // "" follows the fill
void set_border(ElementId e, const std::string& colour, int width = 1);
void set_radius(ElementId e, int radius);
// Requested size; -1 keeps the natural size in that direction.
void set_size(ElementId e, int width, int height);
void set_wrap_width(ElementId e, int width);
void set_justify(ElementId e, Justify justify);
// Space between the element's edge and its text or image.
void set_inner_padding(ElementId e, int x, int y);
void set_image(ElementId e, ImageRef image);
void set_cursor(ElementId e, Cursor cursor);
void set_enabled(ElementId e, bool enabled);
bool is_enabled(ElementId e);
// Colour as drawn now (the hover colours while the pointer is inside).
Colour fill_now(ElementId e);
Colour text_colour_now(ElementId e);

// Entries.
void set_masked(ElementId e, bool masked);  // every character shows as "*"
bool is_masked(ElementId e);
void set_placeholder(ElementId e, const std::string& text);
// Runs after every change of the text, by typing or by set_text.
void on_change(ElementId e, std::function<void(const std::string&)> handler);
// Check boxes.
void set_checked(ElementId e, bool checked);
bool is_checked(ElementId e);

// Visibility: a hidden element takes no space and gets no events; its layout
// options are kept for when it shows again.
void set_visible(ElementId e, bool visible);
bool is_visible(ElementId e);  // its own flag
// Shown on screen: it and its parents visible and its window shown.
bool is_viewable(ElementId e);

// ---- layout ----------------------------------------------------------------------------
enum class Side { Top, Bottom, Left, Right };
enum class Fill { None, X, Y, Both };
struct Pad {
  int before = 0, after = 0;  // left and right, or above and below
};
struct PackOptions {
  Side side = Side::Top;
  Fill fill = Fill::None;
  bool expand = false;
  Anchor anchor = Anchor::Centre;
  Pad padx{}, pady{};
};
// In the order of packing, each child takes a parcel off the remaining space on its
// side; a frame without a set size asks for what its packed children need.
void pack(ElementId e, const PackOptions& options = {});
struct PlaceOptions {
  int x = 0, y = 0;
  double relx = 0, rely = 0;  // fraction of the parent's size added to x and y
  Anchor anchor = Anchor::NW;
  int width = -1, height = -1;  // -1: the requested size
};
void place(ElementId e, const PlaceOptions& options);
struct GridOptions {
  int row = 0, column = 0;
  Pad padx{}, pady{};
  std::string sticky{};  // any of "nsew": stretch to those sides of the cell
};
void grid(ElementId e, const GridOptions& options);
// Extra width is shared among columns by weight.
void grid_column_weight(ElementId parent, int column, int weight);
void grid_column_minimum(ElementId parent, int column, int width);
// Takes the element out of its parent's layout.
void forget_layout(ElementId e);

// Laid-out position in the window's client area, and on the screen.
Rect element_rect(ElementId e);
std::pair<int, int> screen_position(ElementId e);
std::pair<int, int> requested_size(ElementId e);

// ---- scroll areas ---------------------------------------------------------------------
void scroll_to(ElementId area, int y);
int scroll_offset(ElementId area);
// The bar's handle: at rest (the background, so unseen) and while the pointer is
// over the area.
void set_scrollbar_colours(ElementId area, const std::string& rest, const std::string& pointed);
// Height of the contents (what can be scrolled through).
int scroll_extent(ElementId area);

// ---- canvases --------------------------------------------------------------------------
using ItemId = uint64_t;
enum class ItemKind { Rectangle, Oval, Pie, Arc, Polygon, Line, Text, Image };
struct ItemStyle {
  std::string fill{};     // "" : not filled
  std::string outline{};  // "" : no outline
  float width = 1;        // outline or line width
  std::string tag{};      // the program's own mark, to trace an item back
};
ItemId canvas_rectangle(ElementId c, float x0, float y0, float x1, float y1, const ItemStyle& style);
ItemId canvas_oval(ElementId c, float x0, float y0, float x1, float y1, const ItemStyle& style);
// A pie slice (filled) or an arc (outline) of the oval in the box; angles in degrees,
// counter-clockwise from three o'clock.
ItemId canvas_pie(ElementId c, float x0, float y0, float x1, float y1, float start, float extent,
                  const ItemStyle& style);
ItemId canvas_arc(ElementId c, float x0, float y0, float x1, float y1, float start, float extent,
                  const ItemStyle& style);
ItemId canvas_polygon(ElementId c, const std::vector<std::pair<float, float>>& points, const ItemStyle& style);
ItemId canvas_line(ElementId c, const std::vector<std::pair<float, float>>& points, const ItemStyle& style);
ItemId canvas_text(ElementId c, float x, float y, const std::string& text, const Font& font,
                   const std::string& colour, Anchor anchor = Anchor::NW, const std::string& tag = "");
ItemId canvas_image(ElementId c, float x, float y, ImageRef image, Anchor anchor = Anchor::NW,
                    const std::string& tag = "");
void canvas_recolour(ElementId c, ItemId item, const std::string& fill, const std::string& outline);
void canvas_move(ElementId c, ItemId item, float dx, float dy);
void canvas_set_text(ElementId c, ItemId item, const std::string& text);
void canvas_delete(ElementId c, ItemId item);
void canvas_clear(ElementId c);
std::vector<ItemId> canvas_items(ElementId c);
// Items whose box holds the point (canvas coordinates), topmost first.
std::vector<ItemId> canvas_items_at(ElementId c, float x, float y);
std::string canvas_item_tag(ElementId c, ItemId item);
// The item's box in canvas coordinates.
Rect canvas_item_box(ElementId c, ItemId item);
// Vertical view offset: canvas point (x, y) shows at (x, y - offset).
void canvas_scroll_to(ElementId c, int offset);
int canvas_scroll_offset(ElementId c);

// ---- events ------------------------------------------------------------------------------
struct PointerEvent {
  int x = 0, y = 0;                // in the window's client area
  int screen_x = 0, screen_y = 0;  // on the screen
  int wheel = 0;                   // notches, above 0 away from the user
  ElementId target = 0;            // the deepest element under the pointer
};
// The pointer is inside an element while it is over the element or anything in it:
// moving from a frame onto its label does not leave the frame. Enter and leave run
// for the element they are bound to only. Enter, leave and press handlers add up:
// each bound one runs, in binding order.
void on_enter(ElementId e, std::function<void()> handler);
void on_leave(ElementId e, std::function<void()> handler);
bool pointer_inside(ElementId e);
// Presses, releases, clicks, motion and the wheel go to the deepest element under the
// pointer that has a handler of that kind, and no further. After a press, motion and
// the release go to the pressed element until the button is let go.
void on_press(ElementId e, std::function<void(const PointerEvent&)> handler);
void on_release(ElementId e, std::function<void(const PointerEvent&)> handler);
void on_click(ElementId e, std::function<void()> handler);  // press and release on it
// Runs for every press in the owner's window, whichever element the press goes to,
// before that element's own handlers; forgotten once the owner is destroyed.
void on_any_press(ElementId owner, std::function<void(const PointerEvent&)> handler);
// Runs the element's click handler as a click would (a button pressed by a key).
void invoke(ElementId e);
void on_motion(ElementId e, std::function<void(const PointerEvent&)> handler);
void on_wheel(ElementId e, std::function<void(const PointerEvent&)> handler);
// Keys go to the focused element, then its parents, then the window's own handler,
// until one answers true.
void on_element_key(ElementId e, std::function<bool(const KeyEvent&)> handler);
void on_focus_change(ElementId e, std::function<void(bool)> handler);
// The keyboard focus inside a window (entries take it; Tab moves it between them).
void focus_element(ElementId e);
ElementId focused_element(WindowId w);

// ---- accessibility -------------------------------------------------------------------
// Every element carries what a screen reader says about it: a name (its visible text;
// a unit names icon-only controls), a role, states and a default action. Controls
// without text of their own take the text of the label just before them in their row.
enum class AccessRole {
  Auto,    // from the element's kind and handlers
  Hidden,  // not shown to screen readers (decoration)
  Window, Group, Text, Button, CheckBox, Entry, ComboBox, List, ListItem, Menu, MenuItem, Tab, TabList, Picture
};
void set_accessible_name(ElementId e, const std::string& name);
void set_accessible_role(ElementId e, AccessRole role);
// The chosen one of a set (a tab on show, a highlighted row, a selected button).
void set_accessible_selected(ElementId e, bool selected);
// A control that opens and closes something (a dropdown, a fold).
void set_accessible_expanded(ElementId e, bool expanded);
// Does what a click on the element does, as Space, Return and a screen reader's
// default action do: its activation handler (on_activate) where it has one, else it
// toggles a check box, runs the click handler, else the press handlers. False when
// the element cannot act (gone, disabled or without a handler).
bool activate(ElementId e);

// ---- timers and the loop --------------------------------------------------------------
using TimerId = uint64_t;
// Runs fn once, ms milliseconds from now, on the UI loop.
TimerId after(int ms, std::function<void()> fn);
void cancel(TimerId id);

// Called with the failure of any callback the loop runs; the loop goes on.
void set_failure_hook(std::function<void(std::exception_ptr)> hook);

// Runs the UI loop until the given window is destroyed. Also used nested, to wait
// for a window (a prompt) to go.
void run_loop(WindowId main_window);

// Forgets every window and timer (tests start from a clean toolkit).
void reset();

}  // namespace hushden::tk
