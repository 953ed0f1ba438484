// What a screen reader is given of Options with 110 rooms, against the simulated
// Windows and the headless toolkit: the whole accessible tree of the window (every
// seen element with its name, role, state, bounds and default action), on the Rooms
// page, whose list holds every room, and on the General page.
//
//   tree_of_options_rooms     (target < 20 ms)
//   tree_of_options_general   (target < 20 ms)
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/startup.h"
#include "base/paths.h"
#include "history/history.h"
#include "settings/appconfig.h"
#include "settings/working.h"
#include "settingswindow/window.h"
#include "toolkit/accessible.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

tk::WindowId options_with_110_rooms(const std::string& tab) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    sim::reset();
    const fs::path data = fs::temp_directory_path() / "hushden-bench-accessible";
    fs::create_directories(data);
    sim::world().environment["ROOM_HOME"] = data.string();
    resolve_paths();
    init_db();
    link_settings_window();
  }
  tk::reset();
  config() = DEFAULT_CONFIG();
  for (int i = 0; i < 110; ++i)
    config()["rooms"]["room " + std::to_string(i)] = {{"trigger_words", {"room " + std::to_string(i)}},
                                                      {"primary", "winword.exe"},
                                                      {"apps", {"winword.exe", "chrome.exe", "notepad.exe"}}};
  take_working_values(config());
  build_settings_window("", tab);
  tk::update_layout(settings_window());
  return settings_window();
}

void tree_of(benchmark::State& state, const std::string& tab) {
  const tk::WindowId w = options_with_110_rooms(tab);
  size_t seen = 0;
  for (auto _ : state) {
    auto tree = tk::access::tree(w);
    seen = tree.size();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["elements_seen"] = double(seen);
  close_settings();
  tk::reset();
}

void tree_of_options_rooms(benchmark::State& state) { tree_of(state, "Rooms"); }
BENCHMARK(tree_of_options_rooms)->Unit(benchmark::kMillisecond);

void tree_of_options_general(benchmark::State& state) { tree_of(state, "General"); }
BENCHMARK(tree_of_options_general)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hushden
