// Under Wine: one full repaint of a full-screen window holding 60 rounded buttons and
// their labels, through WM_PAINT (GDI+ into the back buffer, then to the screen), and
// the focus ring moved from button to button by Tab.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../toolkit_scene.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

int main() {
  auto scene = bench::build_toolkit_scene();
  tk::show(scene.window);
  tk::win32::pump_messages(500);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(scene.window));
  auto [w, h] = tk::screen_size();
  std::printf("window %dx%d, %zu buttons and %zu labels\n", w, h, scene.buttons.size(), scene.labels.size());

  std::vector<double> repaint = bench::time_repaints(hwnd, 60), layout, offscreen;
  for (int i = 0; i < 60; ++i) {
    tk::set_text(scene.labels[0], i % 2 ? "used 1 min" : "used 2 min");
    double t0 = now_ms();
    tk::update_layout(scene.window);
    layout.push_back(now_ms() - t0);
  }
  for (int i = 0; i < 20; ++i) {
    double t0 = now_ms();
    auto img = tk::win32::render_window(scene.window);
    offscreen.push_back(now_ms() - t0);
  }
  // The focus ring moving with Tab from button to button: the key handled and the
  // old and the new ring repainted (a frame at 60 Hz is 16.7 ms).
  tk::focus(scene.window);
  tk::win32::pump_messages(100);
  std::vector<double> ring;
  for (int i = 0; i < 60; ++i) {
    double t0 = now_ms();
    SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
    UpdateWindow(hwnd);
    ring.push_back(now_ms() - t0);
  }
  report("full repaint (WM_PAINT)", repaint);
  report("focus ring moved by Tab (key and repaint)", ring);
  report("layout of the tree", layout);
  report("paint into a picture (with read-back)", offscreen);
  tk::destroy(scene.window);
  return 0;
}
