// Gathering this room's collection for one intention with a large profile (see
// collection_fixture.h), against the simulated Windows.
//
//   gathering   collection_for_room on the worker's side     (target < 1.5 s under Wine)
//   ui_stall    the longest the UI thread is busy at once while a gathering runs and
//               its panel is shown: starting it, the 200 ms looks, the collection
//                                                            (target < 16 ms)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "base/worker.h"
#include "collection/panel.h"
#include "collection_fixture.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

using namespace bench_collection;

void prepare() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  sim::reset();
  sim::world().environment["USERPROFILE"] = path_text(home());
  sim::world().environment["LOCALAPPDATA"] = path_text(local());
  sim::world().environment["ROOM_HOME"] = path_text(bench_folder() / "data");
  fs::create_directories(bench_folder() / "data");
  resolve_paths();
  config() = DEFAULT_CONFIG();
  write_profile_once();
}

void gathering(benchmark::State& state) {
  prepare();
  size_t found = 0;
  for (auto _ : state) {
    GatheredCollection out = collection_for_room(collection_inputs(INTENTION, ALLOWED));
    found = out.items.size();
  }
  state.counters["items"] = double(found);
}
BENCHMARK(gathering)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void ui_stall(benchmark::State& state) {
  prepare();
  using clock = std::chrono::steady_clock;
  double longest_ms = 0;
  for (auto _ : state) {
    tk::reset();
    a_session_of_the_intention_runs();
    auto timed = [&](auto&& step) {
      auto t0 = clock::now();
      step();
      longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(clock::now() - t0).count());
    };
    timed([] { start_gathering_the_collection(INTENTION); });
    // The UI loop's passes while the worker runs, then the one that collects.
    while (running_workers() > 0) timed([] { tk::headless::advance(1); });
    timed([] { tk::headless::advance(WORKER_COLLECT_INTERVAL_MS); });
    if (!retrieval_panel()) state.SkipWithError("the panel did not show");
    hide_retrieval_panel();
  }
  state.counters["longest_stall_ms"] = longest_ms;
}
BENCHMARK(ui_stall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace hushden
