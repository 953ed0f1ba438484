// One background scan of the installed apps with a Start menu of 300 shortcuts
// (real .lnk files in a temporary folder, each pointing at a real file), from the
// tick that starts it to the stored cache with its discovered apps.
//
//   background_scan   keep_installed_apps_fresh + the worker's end   (target < 1 s)
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/startup.h"
#include "base/worker.h"
#include "catalogue/apps.h"
#include "common/files.h"
#include "support/lnk_fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

constexpr int SHORTCUTS = 300;

std::string bench_folder() { return path_text(fs::temp_directory_path() / "hushden-catalogue-bench"); }

// 300 shortcuts in 30 folders of the common Start menu, to 300 programs of which
// every tenth is an uninstaller.
void prepare() {
  std::string root = bench_folder();
  std::error_code ec;
  fs::remove_all(to_path(root), ec);
  sim::reset();
  reset_app_state();
  reset_catalogue();
  sim::world().environment["PROGRAMDATA"] = join_path(root, "programdata");
  sim::world().environment["WINDIR"] = join_path(root, "windows");
  std::string start_menu = START_MENU_DIRS().front();
  for (int i = 0; i < SHORTCUTS; ++i) {
    std::string app = "app" + std::to_string(i);
    std::string exe = join_path(join_path(join_path(root, "programs"), app), i % 10 ? app + ".exe" : "unins000.exe");
    make_folders(parent_folder(exe));
    write_file_durably(exe, "MZ", nullptr);
    if (i % 3 == 0) sim::set_version_text(exe, "FileDescription", "Application " + std::to_string(i));
    std::string folder = join_path(start_menu, "Vendor " + std::to_string(i / 10));
    make_folders(folder);
    testing::write_lnk(join_path(folder, app + ".lnk"), {.ansi_path = exe});
  }
  for (int i = 0; i < 40; ++i) sim::add_process("proc" + std::to_string(i) + ".exe");
}

void BM_BackgroundScan(benchmark::State& state) {
  prepare();
  size_t discovered = 0;
  for (auto _ : state) {
    // Each round finds the cache due for its refresh.
    sim::advance_clock_ms(INSTALLED_APPS_REFRESH_SECONDS * 1000);
    keep_installed_apps_fresh();
    wait_for_workers(60000);
    state.PauseTiming();
    discovered = discovered_apps().size();
    state.ResumeTiming();
  }
  state.counters["shortcuts"] = SHORTCUTS;
  state.counters["discovered"] = static_cast<double>(discovered);
  std::error_code ec;
  fs::remove_all(to_path(bench_folder()), ec);
}
BENCHMARK(BM_BackgroundScan)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace hushden
