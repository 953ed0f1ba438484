// Under Wine: the settings window's Rooms page full-screen, a room open and 300 apps
// (each with a 32-pixel icon) in its grid. Times one repaint of the window after each
// scroll step of the apps box, as scrolling through the grid asks for.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/paths.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/pages.h"
#include "settingswindow/rooms_page.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

int main() {
  resolve_paths();
  init_db();
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  std::vector<uint8_t> pixels(32 * 32 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 50, pixels[i + 1] = 130, pixels[i + 2] = 246, pixels[i + 3] = 255;
  tk::ImageRef colour = tk::image_from_rgba(32, 32, pixels), grey = tk::grey_copy(*colour);
  std::set<std::string> apps;
  for (int i = 0; i < 300; ++i) apps.insert("app" + std::to_string(i) + ".exe");
  AppGridSources s;
  s.candidates = [&apps] { return apps; };
  s.display_name = [](const std::string& a) { return "Application " + a.substr(3, a.size() - 7) + " Studio"; };
  s.icon = [&](const std::string&, bool is_grey, std::function<void()>) { return is_grey ? grey : colour; };
  set_app_grid_sources(s);

  tk::WindowOptions o;
  o.title = "Hushden benchmark";
  o.background = "#000000";
  o.fullscreen = true;
  tk::WindowId window = tk::create_window(o);
  tk::show(window);
  build_rooms_page(tk::root(window));
  select_in_rooms_page("room", "write");
  tk::win32::pump_messages(300);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(window));
  const tk::ElementId area = rooms_page().apps_area;
  std::printf("%zu tiles, apps box scrolls through %d px\n", rooms_page().grid->shown_apps().size(),
              tk::scroll_extent(area));

  std::vector<double> repaint;
  for (int i = 0; i < 60; ++i) {
    tk::scroll_to(area, (i % 30) * 40);
    double t0 = now_ms();
    UpdateWindow(hwnd);
    GdiFlush();
    repaint.push_back(now_ms() - t0);
  }
  report("repaint after a scroll step of the apps box", repaint);
  report("full repaint (WM_PAINT)", bench::time_repaints(hwnd, 30));
  tk::destroy(window);
  return 0;
}
