// Under Wine: "Here's your day:" with 48 half-hour blocks on the full-screen question
// window. Times drawing the panel anew (its rows made and laid out, as every switch or
// form does) with the window's repaint, and a repaint alone.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "common/localtime.h"
#include "itinerary/itinerary.h"
#include "itinerary/summary.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::report;

int main() {
  config() = DEFAULT_CONFIG();
  Json day = Json::array();
  for (int i = 0; i < 48; ++i) day.push_back(block_json(make_block("planned block " + std::to_string(i), i * 30, 30)));
  Json plan = Json::object();
  for (const std::string& d : DAYS) plan[d] = day;
  config()["itinerary"] = plan;
  build_question_window();
  const tk::WindowId window = app().question_window;
  tk::show(window);
  // Half past noon: past blocks, one running, blocks ahead.
  SYSTEMTIME st;
  GetLocalTime(&st);
  const int64_t now = local_us_from(st.wYear, st.wMonth, st.wDay, 12, 40);
  show_itinerary_summary("menu", now);
  tk::update_layout(window);
  tk::win32::pump_messages(300);
  auto hwnd = reinterpret_cast<HWND>(tk::native_id(window));

  std::vector<double> redraw, paint_only;
  for (int i = 0; i < 30; ++i) {
    double t0 = now_ms();
    show_itinerary_summary("menu", now, false);
    tk::update_layout(window);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    GdiFlush();
    redraw.push_back(now_ms() - t0);
  }
  paint_only = bench::time_repaints(hwnd, 30);
  std::printf("%zu rows in the panel\n", tk::children(itinerary_panel().box).size());
  report("drawing the summary anew (rows, layout, repaint)", redraw);
  report("full repaint (WM_PAINT)", paint_only);
  tk::destroy(window);
  return 0;
}
