// Under Wine: the tailored room's app grid with 300 apps, each with a 32-pixel icon,
// in a 798 × 320 scroll area of a full-screen window. Times building and laying out
// the tiles (a changed set of apps rebuilds them), restyling after a selection, and
// a full repaint through WM_PAINT.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "controls/appgrid.h"
#include "controls/lists.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

int main() {
  tk::WindowOptions o;
  o.title = "Hushden benchmark";
  o.background = "#000000";
  o.fullscreen = true;
  tk::WindowId window = tk::create_window(o);
  tk::ElementId area = tk::add_scroll_area(tk::root(window));
  tk::set_size(area, 798, 320);
  tk::pack(area, {.pady = {200, 0}});
  quiet_scrollbar(area, "#000000");

  std::vector<uint8_t> pixels(32 * 32 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 50, pixels[i + 1] = 130, pixels[i + 2] = 246, pixels[i + 3] = 255;
  tk::ImageRef colour = tk::image_from_rgba(32, 32, pixels), grey = tk::grey_copy(*colour);
  std::set<std::string> apps;
  for (int i = 0; i < 300; ++i) apps.insert("app" + std::to_string(i) + ".exe");
  int generation = 0;
  AppGridSources s;
  s.candidates = [&apps, &generation] {
    std::set<std::string> shown = apps;
    shown.insert("extra" + std::to_string(generation) + ".exe");  // a new set each time: a rebuild
    return shown;
  };
  s.display_name = [](const std::string& a) { return "Application " + a.substr(3, a.size() - 7) + " Studio"; };
  s.icon = [&](const std::string&, bool is_grey, std::function<void()>) { return is_grey ? grey : colour; };
  AppGridOptions options;
  options.available_width = [] { return 798; };
  options.max_columns = 8;
  options.centred = true;
  AppGrid grid = build_app_grid(tk::scroll_content(area), s, options);
  tk::show(window);
  tk::win32::pump_messages(300);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(window));

  std::vector<double> build, restyle;
  for (int i = 0; i < 15; ++i) {
    ++generation;
    double t0 = now_ms();
    grid.show({});
    tk::update_layout(window);
    build.push_back(now_ms() - t0);
  }
  for (int i = 0; i < 30; ++i) {
    double t0 = now_ms();
    grid.set_selected("app" + std::to_string(i) + ".exe", true);
    tk::update_layout(window);
    restyle.push_back(now_ms() - t0);
  }
  std::vector<double> paint = bench::time_repaints(hwnd, 30);
  // Only the grid's box, as a hover or a selection redraws it.
  tk::Rect box = tk::element_rect(area);
  std::vector<double> box_paint;
  for (int i = 0; i < 30; ++i) {
    RECT r{box.x, box.y, box.x + box.width, box.y + box.height};
    double t0 = now_ms();
    InvalidateRect(hwnd, &r, FALSE);
    UpdateWindow(hwnd);
    GdiFlush();
    box_paint.push_back(now_ms() - t0);
  }
  // The same window without the grid, for comparison.
  tk::set_visible(area, false);
  tk::update_layout(window);
  std::vector<double> empty_paint = bench::time_repaints(hwnd, 30);
  tk::set_visible(area, true);
  tk::update_layout(window);
  std::vector<double> both;
  for (int i = 0; i < 15; ++i) {
    ++generation;
    double t0 = now_ms();
    grid.show({});
    tk::update_layout(window);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    GdiFlush();
    both.push_back(now_ms() - t0);
  }
  std::printf("%zu tiles in %d columns\n", grid.shown_apps().size(), grid.columns());
  report("building and laying out the grid", build);
  report("selecting one tile", restyle);
  report("full repaint (WM_PAINT)", paint);
  report("repaint of the grid's box only", box_paint);
  report("full repaint of the same window without the grid", empty_paint);
  report("layout and drawing together", both);
  tk::destroy(window);
  return 0;
}
