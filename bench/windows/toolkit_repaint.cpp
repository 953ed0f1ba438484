// Under Wine: one full repaint of a full-screen window holding 60 rounded buttons and
// their labels, through WM_PAINT (GDI+ into the back buffer, then to the screen).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../toolkit_scene.h"
#include "toolkit/win32/render.h"

using namespace hushden;

namespace {
double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("%s: median %.2f ms, mean %.2f ms, best %.2f ms, worst %.2f ms (%zu runs)\n", what,
              times[times.size() / 2], sum / double(times.size()), times.front(), times.back(), times.size());
}
}  // namespace

int main() {
  auto scene = bench::build_toolkit_scene();
  tk::show(scene.window);
  tk::win32::pump_messages(500);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(scene.window));
  auto [w, h] = tk::screen_size();
  std::printf("window %dx%d, %zu buttons and %zu labels\n", w, h, scene.buttons.size(), scene.labels.size());

  std::vector<double> repaint, layout, offscreen;
  for (int i = 0; i < 60; ++i) {
    double t0 = now_ms();
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    GdiFlush();
    repaint.push_back(now_ms() - t0);
  }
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
  report("full repaint (WM_PAINT)", repaint);
  report("layout of the tree", layout);
  report("paint into a picture (with read-back)", offscreen);
  tk::destroy(scene.window);
  return 0;
}
