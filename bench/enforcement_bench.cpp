// One enforcement pass over a busy simulated desktop: 300 processes with 1,500
// top-level windows, ten of the apps allowed. Reports our own CPU time per pass and
// the Windows calls it makes (calls/pass, calls/window), beside the same pass
// written as a walk over every process.
#include <benchmark/benchmark.h>
#include "../tests/support/session_setup.h"

#include "base/log.h"
#include "app/startup.h"
#include "enforcement_literal.h"
#include "session/enforcement.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

constexpr int PROCESSES = 300;

// Of each process's five windows: one app window, one minimised, one hidden, one
// tool window and one owned dialog. app0.exe to app9.exe are the room's apps.
std::vector<WindowHandle> fill_desktop() {
  sim::reset();
  setup_log("/dev/null");
  config() = DEFAULT_CONFIG();
  SessionState& s = testing::running_session_allowing({});
  std::vector<WindowHandle> blocked_windows;
  for (int p = 0; p < PROCESSES; ++p) {
    std::string name = "app" + std::to_string(p) + ".exe";
    if (p < 10) s.current_session_allowlist.insert(name);
    ProcessId pid = sim::add_process(name);
    WindowHandle main = sim::add_window(pid, "Window " + std::to_string(p));
    if (p >= 10) blocked_windows.push_back(main);
    sim::add_window(pid, "Parked", {.minimised = true});
    sim::add_window(pid, "", {.visible = false});
    sim::add_window(pid, "Palette", {.ex_style = sim::WS_EX_TOOLWINDOW});
    sim::add_window(pid, "Dialog", {.owner = main});
  }
  return blocked_windows;
}

void report_calls(benchmark::State& state, uint64_t calls) {
  double per_pass = static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["calls/pass"] = per_pass;
  state.counters["calls/window"] = per_pass / static_cast<double>(sim::world().z_order.size());
}

// The usual second of a session: everything blocked is minimised already.
template <class Pass>
void steady(benchmark::State& state, Pass pass) {
  fill_desktop();
  pass();  // puts the blocked apps away
  uint64_t before = windows_calls_made();
  for (auto _ : state) pass();
  report_calls(state, windows_calls_made() - before);
}

// Each second the user has restored one blocked window.
template <class Pass>
void one_restored(benchmark::State& state, Pass pass) {
  std::vector<WindowHandle> blocked = fill_desktop();
  pass();
  uint64_t calls = 0;
  size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::activate(blocked[next++ % blocked.size()]);
    uint64_t before = windows_calls_made();
    state.ResumeTiming();
    pass();
    calls += windows_calls_made() - before;
  }
  report_calls(state, calls);
}

void BM_EnforceBlocking(benchmark::State& state) { steady(state, [] { enforce_blocking(); }); }
void BM_EnforceBlockingOneRestored(benchmark::State& state) { one_restored(state, [] { enforce_blocking(); }); }
void BM_ProcessWalkPass(benchmark::State& state) { steady(state, [] { bench::process_walk_pass(); }); }
void BM_ProcessWalkPassOneRestored(benchmark::State& state) {
  one_restored(state, [] { bench::process_walk_pass(); });
}
BENCHMARK(BM_EnforceBlocking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnforceBlockingOneRestored)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessWalkPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessWalkPassOneRestored)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hushden
