// Under Wine: Options, the settings window, with 100 rooms in the settings. Times
// opening it (the window and its General page built, laid out and first painted) and
// switching between its tabs (each page built once before the runs).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/window.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

namespace {

void paint_now(tk::WindowId window) {
  tk::update_layout(window);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(window));
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  GdiFlush();
}

}  // namespace

int main() {
  config() = DEFAULT_CONFIG();
  for (int i = 0; i < 100; ++i)
    config()["rooms"]["room " + std::to_string(i)] = {
        {"trigger_words", {"room " + std::to_string(i)}}, {"primary", "winword.exe"},
        {"apps", {"winword.exe", "chrome.exe", "notepad.exe"}}};
  take_working_values(config());

  std::vector<double> opening, building, switching;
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
  build_settings_window("", "General");
  for (const std::string& tab : SETTINGS_TABS) show_tab(tab);
  tk::win32::pump_messages(100);
  for (int i = 0; i < 30; ++i) {
    const std::string& tab = SETTINGS_TABS[size_t(i) % SETTINGS_TABS.size()];
    double t0 = now_ms();
    show_tab(tab);
    paint_now(settings_window());
    switching.push_back(now_ms() - t0);
  }
  close_settings();
  std::printf("%zu rooms in the settings\n", config()["rooms"].size());
  report("opening Options (build, layout, first paint)", opening);
  report("  of which building and laying out", building);
  report("switching tabs (layout, repaint)", switching);
  return 0;
}
