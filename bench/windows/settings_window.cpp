// Under Wine: Options, the settings window, with 100 rooms in the settings and the
// program's own pages and app grids (the installed apps scanned first, as the program
// has them by then). Times opening it (the window and its General page built, laid out
// and first painted), building the Rooms and Itinerary pages (as the window does in
// the background after its first paint, one page a turn of the loop), and switching
// between its tabs (each page built once before the runs).
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/paths.h"
#include "catalogue/apps.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/window.h"
#include "paint_now.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::paint_now;
using bench::report;

int main() {
  resolve_paths();
  init_db();
  config() = DEFAULT_CONFIG();
  for (int i = 0; i < 100; ++i)
    config()["rooms"]["room " + std::to_string(i)] = {
        {"trigger_words", {"room " + std::to_string(i)}}, {"primary", "winword.exe"},
        {"apps", {"winword.exe", "chrome.exe", "notepad.exe"}}};
  take_working_values(config());
  link_settings_window();
  set_app_grid_sources(computer_app_grid_sources(true));
  keep_installed_apps_fresh();
  for (double w0 = now_ms(); installed_apps_scan_running() && now_ms() - w0 < 30000;) tk::win32::pump_messages(20);

  std::vector<double> opening, building, rooms_page, itinerary_page;
  for (int i = 0; i < 20; ++i) {
    double t0 = now_ms();
    build_settings_window("", "General");
    tk::update_layout(settings_window());
    building.push_back(now_ms() - t0);
    paint_now(settings_window());
    opening.push_back(now_ms() - t0);
    tk::win32::pump_messages(50);
    close_settings();
  }
  for (int i = 0; i < 5; ++i) {
    build_settings_window("", "General");
    paint_now(settings_window());
    for (auto [tab, times] : {std::pair{"Rooms", &rooms_page}, {"Itinerary", &itinerary_page}}) {
      double t0 = now_ms();
      show_tab(tab);
      paint_now(settings_window());
      times->push_back(now_ms() - t0);
    }
    tk::win32::pump_messages(50);
    close_settings();
  }
  build_settings_window("", "General");
  for (const std::string& tab : SETTINGS_TABS) show_tab(tab);
  tk::win32::pump_messages(100);
  std::map<std::string, std::vector<double>> to_tab;
  for (int i = 0; i < 30; ++i) {
    const std::string& tab = SETTINGS_TABS[size_t(i) % SETTINGS_TABS.size()];
    double t0 = now_ms();
    show_tab(tab);
    paint_now(settings_window());
    to_tab[tab].push_back(now_ms() - t0);
  }
  close_settings();
  std::printf("%zu rooms in the settings\n", config()["rooms"].size());
  report("opening Options (build, layout, first paint)", opening);
  report("  of which building and laying out", building);
  report("the Rooms page, first shown (built, laid out, painted)", rooms_page);
  report("the Itinerary page, first shown (built, laid out, painted)", itinerary_page);
  for (const auto& [tab, times] : to_tab) report(("switching to " + tab + " (layout, repaint)").c_str(), times);
  return 0;
}
