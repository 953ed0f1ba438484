// Under Wine: Options on its General page over a history of years (focus_fixture.h),
// then the Focus tab. Times the switch to the page (built the first time, then shown
// again) until it is painted with its placeholder, and until the week read on the
// worker is painted in its place; then going back a week (a full one) by its arrow.
// What a person waits for is the tab's click to the figures painted (the second line
// of each pair); shown again, the page paints the week it already has at once and
// reads it anew behind it. Then the parts on their own: the worker's read of the week
// on a connection opened for it and on the connection kept from the read before, and
// a whole paint of the page with its figures.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/paths.h"
#include "base/worker.h"
#include "focus_fixture.h"
#include "history/figures.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/focus_page.h"
#include "settingswindow/window.h"
#include "paint_now.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;

using bench::now_ms;
using bench::paint_now;
using bench::paint_pending;
using bench::report;

namespace {

// The loop turned until the page has its week (the worker's answer collected), and
// what that changed painted (the loop has mostly painted it already).
void until_the_week_is_drawn() {
  for (double t0 = now_ms(); (focus_page().reading || !focus_page().week) && now_ms() - t0 < 10000;)
    tk::win32::pump_messages(1);
  paint_pending(settings_window());
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"hushden-focus-bench";
  CreateDirectoryW(folder.c_str(), nullptr);
  SetEnvironmentVariableW(L"ROOM_HOME", folder.c_str());
  resolve_paths();
  const double g0 = now_ms();
  focus_bench::ensure_history();
  std::printf("history ready in %.0f ms\n", now_ms() - g0);
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  link_settings_window();

  std::vector<double> first_switch, first_week, switch_again, week_again;
  for (int i = 0; i < 10; ++i) {
    build_settings_window("", "General");
    paint_now(settings_window());
    tk::win32::pump_messages(50);
    double t0 = now_ms();
    show_tab("Focus");
    paint_now(settings_window());
    first_switch.push_back(now_ms() - t0);
    until_the_week_is_drawn();
    first_week.push_back(now_ms() - t0);
    for (int j = 0; j < 3; ++j) {
      show_tab("General");
      paint_now(settings_window());
      t0 = now_ms();
      show_tab("Focus");
      paint_now(settings_window());
      switch_again.push_back(now_ms() - t0);
      until_the_week_is_drawn();
      week_again.push_back(now_ms() - t0);
    }
    close_settings();
    tk::win32::pump_messages(20);
  }
  // Last week, a full one: Left, and Right back to this week.
  std::vector<double> last_week;
  build_settings_window("", "Focus");
  until_the_week_is_drawn();
  for (int i = 0; i < 10; ++i) {
    double t0 = now_ms();
    show_focus_week(-1);
    paint_now(settings_window());
    until_the_week_is_drawn();
    last_week.push_back(now_ms() - t0);
    if (i == 0)
      std::printf("%zu sessions last week\n", focus_page().week ? focus_page().week->sessions.size() : 0);
    show_focus_week(1);
    until_the_week_is_drawn();
  }
  std::vector<double> painted;
  for (int i = 0; i < 10; ++i) {
    const double t0 = now_ms();
    paint_now(settings_window());
    painted.push_back(now_ms() - t0);
  }
  close_settings();
  wait_for_workers(5000);

  std::vector<double> fresh, kept;
  const int64_t monday = week_start(local_now_us());
  HistoryReader reader;
  for (int i = 0; i < 10; ++i) {
    double t0 = now_ms();
    HistoryReader().read_week(monday, local_now_us());
    fresh.push_back(now_ms() - t0);
    t0 = now_ms();
    reader.read_week(monday, local_now_us());
    kept.push_back(now_ms() - t0);
  }
  report("this week read on a new connection", fresh);
  report("this week read again on the kept connection", kept);
  report("the page with last week's figures painted whole", painted);
  report("last week read and painted", last_week);
  report("switch to Focus, page built and painted (placeholder)", first_switch);
  report("  until this week's figures are painted", first_week);
  report("switch to Focus again, painted (placeholder)", switch_again);
  report("  until the week is painted", week_again);
  return 0;
}
