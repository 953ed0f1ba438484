// One enforcement-like pass under Wine over 20 fake apps: list the processes, take
// windows_by_pid once, and put every window through the app-window test. Prints the
// median and the 95th percentile of a pass and of its parts.
// Usage: bench_winlayer_pass [PASSES]   (run from the folder that holds the fake apps)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../../tests/windows/fakeapp_launch.h"
#include "timing.h"
#include "winlayer/winlayer.h"

using hushden::bench::Figures;
using hushden::bench::now_ms;

int main(int argc, char** argv) {
  using namespace hushden;
  // The pass count comes from the first argument, at least 1 (a non-number reads as 0 and becomes
  // 1), or 200 when none is given.
  int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const wchar_t* names[] = {L"winword.exe", L"chrome.exe", L"fakeapp.exe"};
  std::vector<std::unique_ptr<fakeapp::App>> apps;
  for (int i = 0; i < 20; ++i) {
    std::wstring n = std::to_wstring(i);
    // Each of the 20 fake apps asks for five windows of different kinds; the program names cycle,
    // so app 0 is winword.exe, app 1 chrome.exe and app 2 fakeapp.exe.
    apps.push_back(std::make_unique<fakeapp::App>(
        names[i % 3], std::vector<std::wstring>{L"captioned=Doc " + n, L"owned=Find " + n, L"tool=Palette " + n,
                                                L"hidden=Hidden " + n, L"minimised=Parked " + n}));
  }
  // Start-up is judged by the "Parked N" window of each app.
  for (size_t i = 0; i < apps.size(); ++i)
    if (!apps[i]->started() || !apps[i]->window(L"Parked " + std::to_wstring(i))) {
      std::fprintf(stderr, "a fake app did not start\n");
      return 1;
    }

  Figures total, listing, mapping, testing;
  size_t processes = 0, windows = 0, app_windows = 0;
  for (int i = 0; i < passes; ++i) {
    double t0 = now_ms();
    auto list = list_processes();
    double t1 = now_ms();
    auto by_pid = windows_by_pid();
    double t2 = now_ms();
    // Only windows of listed processes are counted; windows whose pid is not in the list are left
    // out.
    size_t seen = 0, passed = 0;
    for (const auto& p : list) {
      auto it = by_pid.find(p.pid);
      if (it == by_pid.end()) continue;
      for (WindowHandle w : it->second) {
        ++seen;
        // The bool result adds 0 or 1.
        passed += looks_like_an_app_window(w);
      }
    }
    double t3 = now_ms();
    total.samples.push_back(t3 - t0);
    listing.samples.push_back(t1 - t0);
    mapping.samples.push_back(t2 - t1);
    testing.samples.push_back(t3 - t2);
    // Only the last pass's counts are kept for the summary line.
    processes = list.size(), windows = seen, app_windows = passed;
  }
  std::printf("enforcement-like pass over %zu processes and %zu top-level windows (%zu app windows), %d passes\n",
              processes, windows, app_windows, passes);
  // at sorts the samples first; with 200 passes the median is index 100 and the 95th percentile
  // index 190.
  std::printf("  whole pass        median %.3f ms, p95 %.3f ms\n", total.at(0.5), total.at(0.95));
  std::printf("  list_processes    median %.3f ms, p95 %.3f ms\n", listing.at(0.5), listing.at(0.95));
  std::printf("  windows_by_pid    median %.3f ms, p95 %.3f ms\n", mapping.at(0.5), mapping.at(0.95));
  std::printf("  app-window tests  median %.3f ms, p95 %.3f ms\n", testing.at(0.5), testing.at(0.95));
  return 0;
}
