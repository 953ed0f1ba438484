// Loading config.json with the maps kept by intention at the size of years of use:
// n remembered allowlists and n hidden-file lists, a fifth of them under variant
// spellings that re-keying stores under their keys. 5,000 and 20,000 show that the
// time grows in step with n.
//
//   loading/20000   load_config + clean_up_config (re-keying, app names dropped)   (target < 50 ms)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "app/config_steps.h"
#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "settings/appconfig.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

// The machine is shared: the fastest of several repetitions is the figure to read.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

fs::path data_folder() { return fs::temp_directory_path() / "hushden-config-bench"; }

std::string intention(int i) {
  static const char* const VERBS[] = {"write", "read", "plan", "review", "draft", "email", "code", "study"};
  std::string text = std::string(VERBS[i % 8]) + " task " + std::to_string(i);
  // Every fifth one as an earlier version stored it: a preamble and capitals.
  if (i % 5 == 0) text = "I want to " + std::string(1, static_cast<char>(text[0] - 'a' + 'A')) + text.substr(1);
  return text;
}

void prepare(int entries) {
  static int ready = 0;
  if (ready == entries) return;
  sim::reset();
  fs::create_directories(data_folder());
  sim::world().environment["ROOM_HOME"] = path_text(data_folder());
  resolve_paths();
  setup_log(paths().LOG_PATH);
  install_config_steps();
  ObjectBuilder suites, hidden;
  for (int i = 0; i < entries; ++i) {
    suites.set(intention(i), Json::array({"winword.exe", "app" + std::to_string(i % 40) + ".exe"}));
    hidden.set(intention(i), Json::array({"Notes " + std::to_string(i) + ".docx"}));
  }
  Json cfg = DEFAULT_CONFIG();
  cfg["suite_allowlists"] = suites.take();
  cfg["hidden_suite_files"] = hidden.take();
  save_config(cfg);
  ready = entries;
}

void BM_LoadingRememberedMaps(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  prepare(entries);
  size_t kept = 0;
  for (auto _ : state) {
    Json cfg = load_config();
    clean_up_config(cfg);
    kept = cfg["suite_allowlists"].size();
    benchmark::DoNotOptimize(cfg);
  }
  state.SetLabel(std::to_string(entries) + " entries each, " + std::to_string(kept) + " allowlists kept");
  // Re-keying logs nothing here (no two spellings collide), so the log stays small.
  empty_the_logs();
}
BENCHMARK(BM_LoadingRememberedMaps)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace hushden
