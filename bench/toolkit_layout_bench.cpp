// Layout and painting of the benchmark scene in the headless toolkit.
#include <benchmark/benchmark.h>

#include "toolkit/headless/headless.h"
#include "toolkit_scene.h"

namespace hushden {
namespace {

// One full layout: a label's text changes, so every requested size is measured again.
void BM_ToolkitLayoutOf60ButtonsAndLabels(benchmark::State& state) {
  tk::reset();
  auto scene = bench::build_toolkit_scene();
  int i = 0;
  for (auto _ : state) {
    tk::set_text(scene.labels[0], ++i % 2 ? "used 1 min" : "used 2 min");
    tk::update_layout(scene.window);
  }
  tk::reset();
}
BENCHMARK(BM_ToolkitLayoutOf60ButtonsAndLabels)->Unit(benchmark::kMicrosecond);

// Walking the tree for one full paint (drawing calls recorded, no pixels).
void BM_ToolkitPaintWalkOf60ButtonsAndLabels(benchmark::State& state) {
  tk::reset();
  auto scene = bench::build_toolkit_scene();
  tk::show(scene.window);
  for (auto _ : state) benchmark::DoNotOptimize(tk::headless::paint_window(scene.window));
  tk::reset();
}
BENCHMARK(BM_ToolkitPaintWalkOf60ButtonsAndLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hushden
