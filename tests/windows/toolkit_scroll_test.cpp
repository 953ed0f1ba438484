// Scrolling under Wine: the pixels already shown are moved and only what comes into
// view is painted, so what the screen shows afterwards must be exactly what painting
// the whole window anew draws, after small and large steps both ways and with a part
// of the area still waiting for its paint when the scroll comes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixels.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/render.h"

namespace hushden {
namespace {

int differing_pixels(const tk::Image& a, const tk::Image& b, const tk::Rect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (pixel(a, x, y) != pixel(b, x, y)) ++n;
  return n;
}

TEST(ToolkitScroll, TheScreenAfterScrollingShowsWhatAWholePaintDraws) {
  tk::reset();
  SetCursorPos(1279, 790);  // the pointer away from the window
  tk::WindowOptions o;
  o.title = "Scrolling";
  o.background = "#101010";
  o.topmost = true;
  o.x = 40, o.y = 40, o.width = 320, o.height = 320;
  tk::WindowId window = tk::create_window(o);
  tk::ElementId area = tk::add_scroll_area(tk::root(window));
  tk::set_size(area, 240, 230);
  tk::place(area, {.x = 30, .y = 40});
  std::vector<tk::ElementId> rows;
  for (int i = 0; i < 40; ++i) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", 40 + i * 5, 200 - i * 4, (i * 37) % 256);
    tk::ElementId row = tk::add_frame(tk::scroll_content(area));
    tk::set_size(row, 200, 26);
    tk::set_fill(row, colour);
    tk::pack(row, {.fill = tk::Fill::X, .pady = {0, 4}});
    tk::ElementId label = tk::add_label(row, "Row " + std::to_string(i));
    tk::set_fill(label, colour);
    tk::set_text_colour(label, "#FFFFFF");
    tk::pack(label, {.side = tk::Side::Left, .padx = {8, 0}});
    rows.push_back(row);
  }
  tk::show(window);
  tk::win32::pump_messages(300);
  const tk::Rect box = tk::element_rect(area);

  auto step = [&](int to, bool change_a_row_first) {
    if (change_a_row_first) {
      // A row on show changes colour and waits for its paint while the area scrolls.
      for (tk::ElementId r : rows) {
        tk::Rect rr = tk::element_rect(r);
        if (rr.y > box.y && rr.y + rr.height < box.y + box.height) {
          tk::set_fill(r, "#E0E0E0");
          break;
        }
      }
    }
    tk::scroll_to(area, to);
    tk::win32::pump_messages(150);
    auto screen = tk::win32::capture_window(window);
    auto whole = tk::win32::render_window(window);
    ASSERT_TRUE(screen && whole);
    EXPECT_EQ(tk::scroll_offset(area), to);
    EXPECT_EQ(differing_pixels(*screen, *whole, box), 0) << "after scrolling to " << to;
  };
  step(40, false);
  step(80, false);
  step(66, false);   // a little back up
  step(100, true);   // with a change still to paint
  step(700, false);  // further than the box is high
  step(0, false);
  tk::reset();
  tk::win32::pump_messages(50);
}

}  // namespace
}  // namespace hushden
