// Under Wine: this room's collection gathered from a large profile in the prefix (a
// real browser history file of 100,000 pages, 20,000 files in the document folders,
// 2,000 focus intervals in room.db; see collection_fixture.h), through the real
// Windows layer and toolkit.
//
//   gathering      collection_for_room as the worker runs it        (target < 1.5 s)
//   UI stall       the longest the UI thread could not answer while a gathering ran
//                  (target < 16 ms), and then while its panel was made and shown: a
//                  second thread posts it a message every 2 ms and notes how late
//                  each is taken
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/worker.h"
#include "catalogue/apps.h"
#include "collection/panel.h"
#include "collection_fixture.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "timing.h"
#include "toolkit/win32/render.h"

using namespace hushden;
using namespace hushden::bench_collection;

using bench::now_ms;
using bench::report;

namespace {

// How late each probe was taken, before the panel came and once it had.
std::vector<double> lateness, lateness_with_panel;

LRESULT CALLBACK probe_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) {
    double sent = 0;
    static_assert(sizeof sent == sizeof lp);
    std::memcpy(&sent, &lp, sizeof sent);
    (retrieval_panel() ? lateness_with_panel : lateness).push_back(now_ms() - sent);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void set_variable(const wchar_t* name, const fs::path& value) { SetEnvironmentVariableW(name, value.wstring().c_str()); }

}  // namespace

int main() {
  set_variable(L"USERPROFILE", home());
  set_variable(L"LOCALAPPDATA", local());
  set_variable(L"ROOM_HOME", bench_folder() / "data");
  fs::create_directories(bench_folder() / "data");
  resolve_paths();
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  double t0 = now_ms();
  write_profile_once();
  std::printf("profile ready in %.0f ms (written once, then reused)\n", now_ms() - t0);

  std::vector<double> gathering;
  size_t found = 0;
  for (int i = 0; i < 5; ++i) {
    t0 = now_ms();
    GatheredCollection out = collection_for_room(collection_inputs(INTENTION, ALLOWED));
    gathering.push_back(now_ms() - t0);
    found = out.items.size();
  }
  std::printf("%zu items found\n", found);
  report("gathering (collection_for_room)", gathering);

  WNDCLASSW wc{};
  wc.lpfnWndProc = probe_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"HushdenBenchProbe";
  RegisterClassW(&wc);
  HWND probe = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

  // The room's backdrop, as a session has it: the toolkit and GDI+ have made and
  // painted windows before the panel is the first to come.
  tk::WindowOptions room;
  room.fullscreen = true;
  room.background = "#000000";
  tk::WindowId backdrop = tk::create_window(room);
  tk::show(backdrop);
  tk::win32::pump_messages(200);

  // The installed apps as the program has them a second after its start: scanned on a
  // worker by the first tick.
  keep_installed_apps_fresh();
  for (double w0 = now_ms(); installed_apps_scan_running() && now_ms() - w0 < 30000;) tk::win32::pump_messages(20);

  std::vector<double> stalls, panel_stalls, to_panel;
  for (int run = 0; run < 3; ++run) {
    a_session_of_the_intention_runs();
    lateness.clear();
    lateness_with_panel.clear();
    std::atomic<bool> stop{false};
    std::thread poster([&] {
      while (!stop) {
        double sent = now_ms();
        LPARAM lp;
        std::memcpy(&lp, &sent, sizeof lp);
        PostMessageW(probe, WM_APP, 0, lp);
        Sleep(2);
      }
    });
    t0 = now_ms();
    start_gathering_the_collection(INTENTION);
    while (now_ms() - t0 < 20000 && (running_workers() > 0 || !retrieval_panel())) tk::win32::pump_messages(5);
    const bool shown = retrieval_panel() != 0;
    to_panel.push_back(now_ms() - t0);
    tk::win32::pump_messages(300);  // the panel's first paints
    stop = true;
    poster.join();
    tk::win32::pump_messages(20);
    double worst = 0, worst_with_panel = 0;
    for (double l : lateness) worst = std::max(worst, l);
    for (double l : lateness_with_panel) worst_with_panel = std::max(worst_with_panel, l);
    stalls.push_back(worst);
    panel_stalls.push_back(worst_with_panel);
    std::printf("run %d: panel %s with %zu items; %zu probes while gathering, the latest taken after %.1f ms; "
                "%zu once the panel came, the latest after %.1f ms\n",
                run + 1, shown ? "shown" : "NOT shown", retrieval_collection().size(), lateness.size(), worst,
                lateness_with_panel.size(), worst_with_panel);
    hide_retrieval_panel();
    tk::win32::pump_messages(50);
    // The panel alone, shown again from the menu with the collection in hand.
    double p0 = now_ms();
    show_retrieval_panel(true);
    double built = now_ms() - p0;
    if (tk::WindowId panel = retrieval_panel()) {
      HWND hwnd = reinterpret_cast<HWND>(tk::native_id(panel));
      double q0 = now_ms();
      UpdateWindow(hwnd);
      GdiFlush();
      std::printf("       the panel shown again: built and shown in %.1f ms, first paint %.1f ms\n", built,
                  now_ms() - q0);
    }
    hide_retrieval_panel();
    tk::win32::pump_messages(50);
  }
  report("from the session's start to the panel", to_panel);
  report("longest UI stall while gathering", stalls);
  report("longest UI stall once the panel came (made, shown, painted)", panel_stalls);
  DestroyWindow(probe);
  tk::destroy(backdrop);
  return 0;
}
