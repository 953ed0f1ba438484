// One enforcement-like pass over a busy simulated desktop: list the processes, take
// windows_by_pid once, and put every window through the app-window test.
#include <benchmark/benchmark.h>

#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

// 300 processes with 1,500 top-level windows: of each process's five, one app
// window, one minimised, one hidden, one tool window and one owned dialog.
void fill_desktop() {
  sim::reset();
  for (int p = 0; p < 300; ++p) {
    ProcessId pid = sim::add_process("app" + std::to_string(p) + ".exe");
    WindowHandle main = sim::add_window(pid, "Window " + std::to_string(p));
    sim::add_window(pid, "Parked", {.minimised = true});
    sim::add_window(pid, "", {.visible = false});
    sim::add_window(pid, "Palette", {.ex_style = sim::WS_EX_TOOLWINDOW});
    sim::add_window(pid, "Dialog", {.owner = main});
  }
}

void BM_EnforcementLikePass(benchmark::State& state) {
  fill_desktop();
  size_t app_windows = 0;
  for (auto _ : state) {
    auto processes = list_processes();
    auto by_pid = windows_by_pid();
    app_windows = 0;
    for (const auto& p : processes) {
      auto it = by_pid.find(p.pid);
      if (it == by_pid.end()) continue;
      for (WindowHandle w : it->second) app_windows += looks_like_an_app_window(w);
    }
    benchmark::DoNotOptimize(app_windows);
  }
  state.counters["processes"] = static_cast<double>(list_processes().size());
  state.counters["windows"] = static_cast<double>(sim::world().z_order.size());
  state.counters["app_windows"] = static_cast<double>(app_windows);
}
BENCHMARK(BM_EnforcementLikePass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hushden
