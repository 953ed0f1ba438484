// The Focus page's reading of the history at the size of years of use (focus_fixture.h),
// generated once into a temporary folder and reused by later runs.
//
//   week     a week's rows read by start, its figures, the streak and the first
//            recorded week: what the page's worker does for one week   (target < 30 ms)
//   export   every session read, its focused time reckoned and written as CSV
//                                                                         (target < 1 s)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "history/figures.h"
#include "history/history.h"
#include "settings/wording.h"
#include "focus_fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;
using namespace focus_bench;

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

fs::path bench_folder() { return fs::temp_directory_path() / "hushden-focus-bench"; }

void prepare() {
  static bool ready = false;
  fs::create_directories(bench_folder());
  sim::world().environment["ROOM_HOME"] = path_text(bench_folder());
  resolve_paths();
  if (ready) return;
  ensure_history();
  ready = true;
}

std::string room_of(const std::string& intention) { return intention_key(intention); }

void BM_FocusWeek(benchmark::State& state) {
  prepare();
  const int64_t monday = last_week_of_history();
  const std::array<std::optional<long long>, 7> plan{};
  size_t sessions = 0;
  for (auto _ : state) {
    // As the page reads a week it opens: on a connection of its own, the first read.
    HistoryReader reader;
    WeekRows read = reader.read_week(monday, monday + 7 * US_PER_DAY - 1);
    WeekFigures w = week_figures(read.rows, monday, room_of, plan);
    benchmark::DoNotOptimize(read.streak);
    sessions = w.sessions.size();
  }
  state.SetLabel(std::to_string(sessions) + " sessions in the week");
}
BENCHMARK(BM_FocusWeek)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

void BM_FocusExport(benchmark::State& state) {
  prepare();
  const std::string target = path_text(bench_folder() / "sessions.csv");
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string csv = sessions_csv(session_figures(read_all_history(), room_of));
    std::FILE* f = open_file(target, "wb");
    if (f) {
      std::fwrite(csv.data(), 1, csv.size(), f);
      std::fclose(f);
    }
    bytes = csv.size();
  }
  state.SetLabel(std::to_string(bytes / 1024) + " KiB written");
}
BENCHMARK(BM_FocusExport)->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace hushden
