// Under Wine: one repaint of the strip holding the countdown, the clock and two status
// chips (through WM_PAINT), the once-a-second update of its clock and countdown, and
// one opening of the quick menu (built, laid out, shown and given the focus).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "strip/quickmenu.h"
#include "strip_scene.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

int main() {
  show_strip_scene();
  show_both_chips();
  tk::win32::pump_messages(500);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(app().strip_window));
  tk::Rect g = tk::geometry(app().strip_window);
  std::printf("strip %dx%d at (%d, %d)\n", g.width, g.height, g.x, g.y);

  std::vector<double> repaint = bench::time_repaints(hwnd, 60), tick, menu;
  for (int i = 0; i < 60; ++i) {
    double t0 = now_ms();
    update_strip_clock();
    update_time_remaining();
    UpdateWindow(hwnd);
    GdiFlush();
    tick.push_back(now_ms() - t0);
  }
  for (int i = 0; i < 20; ++i) {
    double t0 = now_ms();
    open_quick_menu(strip_parts().menu_chip);
    auto menu_hwnd = reinterpret_cast<HWND>(tk::native_id(quick_menu_window()));
    UpdateWindow(menu_hwnd);
    GdiFlush();
    menu.push_back(now_ms() - t0);
    close_quick_menu();
    tk::win32::pump_messages(20);
  }
  // Where an opening's time goes: a repaint of the open menu alone, and a bare
  // topmost window of the menu's size made, shown, focused and destroyed.
  open_quick_menu(strip_parts().menu_chip);
  auto menu_hwnd = reinterpret_cast<HWND>(tk::native_id(quick_menu_window()));
  tk::win32::pump_messages(300);
  std::vector<double> menu_paint = bench::time_repaints(menu_hwnd, 20), bare;
  RECT mr{};
  GetWindowRect(menu_hwnd, &mr);
  close_quick_menu();
  for (int i = 0; i < 20; ++i) {
    double t0 = now_ms();
    HWND h = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"bench", WS_POPUP, mr.left, mr.top,
                             mr.right - mr.left, mr.bottom - mr.top, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    UpdateWindow(h);
    GdiFlush();
    bare.push_back(now_ms() - t0);
    DestroyWindow(h);
    tk::win32::pump_messages(20);
  }
  report("strip repaint with countdown, clock and two chips (WM_PAINT)", repaint);
  report("clock and countdown update with repaint", tick);
  report("quick menu open (build, layout, show, paint)", menu);
  report("  of which could be: quick menu repaint alone (WM_PAINT)", menu_paint);
  report("  of which could be: a bare topmost window made, shown and focused", bare);
  hide_strip();
  return 0;
}
