/*
 * Builds the gallery window as two columns of frames packed side by side: the left one holds
 * labels, buttons, entries, check boxes, status chips and prompt buttons, and the right one holds
 * a canvas with each kind of drawn item, two images and a scroll area. The small helpers each make
 * one styled element and pack it, so a row of controls is a frame from row() filled left to right
 * by those helpers. build_gallery keeps the ids callers need in a GalleryScene and wires the
 * Show/Hide toggle and Escape. It ends by showing the window and focusing the plain entry.
 */
#include "gallery_scene.h"

#include <string>

#include "session/prompts.h"
#include "controls/chip.h"
#include "controls/look.h"

namespace hushden {

namespace {

// Labels are left-justified and anchored west with 4 px above and below; the colour defaults to
// TEXT_COLOR, so only muted or soft labels pass one.
tk::ElementId label(tk::ElementId parent, const std::string& text, const tk::Font& font,
                    const std::string& colour = TEXT_COLOR) {
  tk::ElementId l = tk::add_label(parent, text);
  tk::set_font(l, font);
  tk::set_text_colour(l, colour);
  tk::set_justify(l, tk::Justify::Left);
  tk::pack(l, {.anchor = tk::Anchor::W, .pady = {4, 4}});
  return l;
}

// The button gets a fixed size and is packed to the left with 8 px only on its right, so buttons
// in one row sit 8 px apart.
tk::ElementId button(tk::ElementId parent, const std::string& text, int w, int h, int radius,
                     const std::string& fill, const std::string& hover, const std::string& fg) {
  tk::ElementId b = tk::add_button(parent, text);
  tk::set_size(b, w, h);
  tk::set_radius(b, radius);
  tk::set_font(b, FONT_BODY);
  tk::set_fill(b, fill);
  tk::set_hover_fill(b, hover);
  tk::set_text_colour(b, fg);
  tk::set_cursor(b, tk::Cursor::Hand);
  tk::pack(b, {.side = tk::Side::Left, .padx = {0, 8}});
  return b;
}

// The frame is anchored west, and its children are packed Side::Left, so they line up
// horizontally.
tk::ElementId row(tk::ElementId parent) {
  tk::ElementId r = tk::add_frame(parent);
  tk::pack(r, {.anchor = tk::Anchor::W, .pady = {6, 6}});
  return r;
}

// The height is fixed at 32 and the radius comes from pill_radius(32), so the corners follow the
// height; the 12 px inner padding is horizontal only.
tk::ElementId entry(tk::ElementId parent, int width, bool masked) {
  tk::ElementId e = tk::add_entry(parent);
  tk::set_size(e, width, 32);
  tk::set_radius(e, pill_radius(32));
  tk::set_inner_padding(e, 12, 0);
  tk::set_fill(e, ENTRY_BG);
  tk::set_text_colour(e, TEXT_COLOR);
  tk::set_font(e, FONT_BODY);
  tk::set_masked(e, masked);
  tk::pack(e, {.side = tk::Side::Left, .padx = {0, 6}});
  return e;
}

// Makes an opaque RGBA square: red rises with x, blue rises with y, and green stays at 130. It
// divides by size - 1, so size must be at least 2. For size 48, x = 24 gives 255*24/47 = 130.
tk::ImageRef gradient(int size) {
  std::vector<uint8_t> px(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // y is widened to size_t before multiplying, so the byte offset is computed in size_t.
      uint8_t* p = px.data() + (size_t(y) * size + x) * 4;
      p[0] = uint8_t(255 * x / (size - 1));
      p[1] = uint8_t(130);
      p[2] = uint8_t(255 * y / (size - 1));
      p[3] = 255;
    }
  return tk::image_from_rgba(size, size, std::move(px));
}

}  // namespace

// The window is 1000 by 700 at (x, y); the defaults come from the header.
GalleryScene build_gallery(int x, int y) {
  GalleryScene g;
  tk::WindowOptions o;
  o.title = "Hushden gallery";
  o.background = BG_COLOR;
  o.x = x;
  o.y = y;
  o.width = 1000;
  o.height = 700;
  g.window = tk::create_window(o);
  tk::ElementId root = tk::root(g.window);

  // Both columns pack Side::Left, fill vertically and anchor north: 24 px sit on the outer edges
  // and 12 + 12 px sit between the columns.
  tk::ElementId left = tk::add_frame(root);
  tk::pack(left, {.side = tk::Side::Left, .fill = tk::Fill::Y, .anchor = tk::Anchor::N, .padx = {24, 12},
                  .pady = {16, 16}});
  tk::ElementId right = tk::add_frame(root);
  tk::pack(right, {.side = tk::Side::Left, .fill = tk::Fill::Y, .anchor = tk::Anchor::N, .padx = {12, 24},
                   .pady = {16, 16}});

  g.title = label(left, "What do you want to do?", FONT_PAGE_TITLE);
  g.wrapped = label(left,
                    "A label wrapped at 360 pixels: the quick brown fox jumps over the lazy dog, twice, "
                    "so that it needs more than one line.",
                    FONT_BODY, SOFT_TEXT_COLOR);
  // The wrap width is set after creation; at 360 px this text needs more than one line.
  tk::set_wrap_width(g.wrapped, 360);
  label(left, "Section heading", FONT_SECTION);
  label(left, "Caption text in muted grey", FONT_CAPTION, MUTED_TEXT_COLOR);

  tk::ElementId buttons = row(left);
  g.accent_button = button(buttons, "Yes", 120, 36, CORNER_RADIUS, ACCENT_COLOR, ACCENT_ACTIVE, WHITE);
  g.secondary_button = button(buttons, "No", 120, 36, CORNER_RADIUS, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR);
  // A radius of 18 is half the 36 px height, which gives round ends. The font replaces the
  // FONT_BODY set by button(), so the glyph draws in the icon font.
  g.pill_button = button(buttons, icon(ICON_CHEVRON_RIGHT), 52, 36, 18, ACCENT_COLOR, ACCENT_ACTIVE, WHITE);
  tk::set_font(g.pill_button, icon_font(20));

  tk::ElementId fields = row(left);
  g.entry = entry(fields, 220, false);
  g.masked_entry = entry(fields, 190, true);
  g.show_toggle = button(fields, "Show", 60, 28, CORNER_RADIUS, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR);
  // The ids are copied to locals so the click lambda captures two ids rather than the whole scene.
  tk::ElementId masked = g.masked_entry, toggle = g.show_toggle;
  tk::on_click(toggle, [masked, toggle] {
    // reveal is true while the entry is masked. A click unmasks it and labels the toggle "Hide";
    // the next click masks it again and shows "Show", which matches the initial masked state.
    bool reveal = tk::is_masked(masked);
    tk::set_masked(masked, !reveal);
    tk::set_text(toggle, reveal ? "Hide" : "Show");
  });

  tk::ElementId checks = row(left);
  g.ticked = tk::add_check_box(checks, "Start without asking");
  tk::set_checked(g.ticked, true);
  g.unticked = tk::add_check_box(checks, "Lock the door");
  tk::ElementId disabled = tk::add_check_box(checks, "Disabled");
  // All three boxes get the same style and are packed left with 24 px after each.
  for (tk::ElementId c : {g.ticked, g.unticked, disabled}) {
    tk::set_font(c, FONT_BODY);
    tk::set_text_colour(c, TEXT_COLOR);
    tk::set_hover_fill(c, ACCENT_ACTIVE);
    tk::set_border(c, MUTED_TEXT_COLOR, 2);
    tk::pack(c, {.side = tk::Side::Left, .padx = {0, 24}});
  }
  // Only the third box is disabled, and the scene keeps no field for it.
  tk::set_enabled(disabled, false);

  tk::ElementId chips = row(left);
  // The row's fill puts the clock and chips on SECONDARY_BG.
  tk::set_fill(chips, SECONDARY_BG);
  tk::ElementId clock = tk::add_label(chips, "09:41");
  tk::set_font(clock, FONT_BODY);
  tk::set_text_colour(clock, TEXT_COLOR);
  tk::pack(clock, {.side = tk::Side::Left, .padx = {8, 4}, .pady = {6, 6}});
  g.chip = create_status_chip(chips, [] {});
  set_status_chip(g.chip, "Battery at 20%", icon(ICON_CLOSE));
  tk::pack(g.chip, {.side = tk::Side::Left, .padx = {4, 4}});
  tk::ElementId tag = create_status_chip(chips, [] {}, SECONDARY_BG, true, CROSS_POINTED);
  set_status_chip(tag, "A tag", icon(ICON_TAG));
  tk::pack(tag, {.side = tk::Side::Left, .padx = {4, 8}});

  tk::ElementId asks = row(left);
  g.ask_yes_no = button(asks, "Ask yes/no", 140, 32, CORNER_RADIUS, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR);
  g.ask_password = button(asks, "Ask password", 140, 32, CORNER_RADIUS, SECONDARY_BG, SECONDARY_ACTIVE, TEXT_COLOR);
  // Both prompts get callbacks that do nothing.
  tk::on_click(g.ask_yes_no, [] { prompt_yes_no("Delete everything Hushden has written down? This cannot be undone.", [] {}); });
  tk::on_click(g.ask_password, [] { prompt_for_password("Options password:", [](const std::string&) {}); });

  // The canvas: every kind of item.
  g.canvas = tk::add_canvas(right, 400, 200);
  tk::set_fill(g.canvas, SECONDARY_BG);
  tk::pack(g.canvas, {.anchor = tk::Anchor::W});
  // The block spans (10,10) to (170,90), which contains the scene's block_inside point (30,30).
  draw_rounded_rect(g.canvas, 10, 10, 170, 90, 12, {.fill = mix_colours("#FFFFFF", BG_COLOR, 0.18)});
  tk::canvas_text(g.canvas, 20, 14, "09:00 write", tk::Font{"Segoe UI", 12}, WHITE);
  // The pie and the arc share the box (190,10) to (250,70).
  tk::canvas_pie(g.canvas, 190, 10, 250, 70, 0, 90, {.fill = ACCENT_COLOR});
  tk::canvas_arc(g.canvas, 190, 10, 250, 70, 90, 180, {.outline = TEXT_COLOR, .width = 2});
  tk::canvas_oval(g.canvas, 270, 10, 300, 40, {.fill = SOFT_TEXT_COLOR});
  // The rounded rect and the triangle above it share one fill and form the balloon; balloon_inside
  // (300,60) lies in this rect.
  draw_rounded_rect(g.canvas, 260, 50, 390, 90, 12, {.fill = blend(ACCENT_COLOR, BG_COLOR, 0.8)});
  tk::canvas_polygon(g.canvas, {{317, 50}, {325, 42}, {333, 50}}, {.fill = blend(ACCENT_COLOR, BG_COLOR, 0.8)});
  tk::canvas_line(g.canvas, {{10, 110}, {120, 150}, {230, 110}}, {.fill = CROSS_POINTED, .width = 3});
  tk::canvas_image(g.canvas, 260, 110, gradient(48));
  tk::canvas_text(g.canvas, 320, 120, icon(ICON_ACCEPT) + " " + icon(ICON_EDIT), icon_font(16), TEXT_COLOR);

  tk::ElementId pictures = row(right);
  // The colour image is kept so that the grey copy is made from the same pixels.
  auto colourful = gradient(40);
  g.picture = tk::add_image(pictures, colourful);
  tk::pack(g.picture, {.side = tk::Side::Left, .padx = {0, 8}});
  g.grey_picture = tk::add_image(pictures, tk::grey_copy(*colourful));
  tk::pack(g.grey_picture, {.side = tk::Side::Left});

  g.scroll = tk::add_scroll_area(right);
  tk::set_size(g.scroll, 400, 180);
  tk::set_fill(g.scroll, SECONDARY_BG);
  tk::set_scrollbar_colours(g.scroll, SECONDARY_BG, MUTED_TEXT_COLOR);
  tk::pack(g.scroll, {.anchor = tk::Anchor::W, .pady = {8, 0}});
  for (int i = 1; i <= 20; ++i) {
    // Rows go into scroll_content, not into the area itself. Twenty rows of 30 px plus 1 px above
    // and below take 640 px, more than the 180 px area shows.
    tk::ElementId r = tk::add_button(tk::scroll_content(g.scroll), "Row " + std::to_string(i));
    tk::set_size(r, -1, 30);
    tk::set_radius(r, 8);
    tk::set_justify(r, tk::Justify::Left);
    tk::set_font(r, FONT_BODY);
    tk::set_fill(r, SECONDARY_BG);
    tk::set_hover_fill(r, SECONDARY_ACTIVE);
    tk::set_text_colour(r, TEXT_COLOR);
    tk::pack(r, {.fill = tk::Fill::X, .padx = {6, 6}, .pady = {1, 1}});
  }

  // Only Escape is handled: it destroys the window and returns true; other keys return false.
  tk::on_key(g.window, [w = g.window](const tk::KeyEvent& k) {
    if (k.key != tk::Key::Escape) return false;
    tk::destroy(w);
    return true;
  });
  tk::show(g.window);
  tk::raise(g.window);
  tk::focus(g.window);
  // The plain entry gets focus after the window is shown, raised and focused, so typing starts
  // there.
  tk::focus_element(g.entry);
  return g;
}

}  // namespace hushden
