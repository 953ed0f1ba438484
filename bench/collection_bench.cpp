// Gathering this room's collection for one intention with a large profile: a
// browser history of 100,000 pages, 20,000 files in the document folders and 2,000
// focus intervals of the intention's sessions (generated once into a temporary
// folder and reused by later runs).
//
//   gathering   collection_for_room on the worker's side     (target < 1.5 s under Wine)
//   ui_stall    the longest the UI thread is busy at once while a gathering runs and
//               its panel is shown: starting it, the 200 ms looks, the collection
//                                                            (target < 16 ms)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "settings/working.h"
#include "base/worker.h"
#include "base/log.h"
#include "base/paths.h"
#include "collection/panel.h"
#include "collection/retrieval.h"
#include "common/files.h"
#include "history/database.h"
#include "history/history.h"
#include "session/state.h"
#include "settings/appconfig.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

constexpr int HISTORY_PAGES = 100000;
constexpr int DOCUMENT_FILES = 20000;
constexpr int FOCUS_INTERVALS = 2000;
const char* const INTENTION = "plan the budget";

fs::path bench_folder() { return fs::temp_directory_path() / "hushden-collection-bench"; }
fs::path home() { return bench_folder() / "home"; }
fs::path local() { return home() / "AppData" / "Local"; }
fs::path done_mark() { return bench_folder() / "complete"; }

void write_browser_history() {
  fs::path profile = local() / "Google" / "Chrome" / "User Data" / "Default";
  fs::create_directories(profile);
  Database h(path_text(profile / "History"));
  h.exec("PRAGMA journal_mode = OFF");
  h.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
         "visit_count INTEGER DEFAULT 0, last_visit_time INTEGER NOT NULL)");
  Transaction t(h);
  Statement row = h.prepare("INSERT INTO urls (title, url, last_visit_time) VALUES (?, ?, ?)");
  for (int i = 0; i < HISTORY_PAGES; ++i) {
    row.bind(1, "Page " + std::to_string(i)).bind(2, "https://example.com/pages/" + std::to_string(i)).bind(3, i);
    row.run();
    row.reset();
  }
  t.commit();
}

void write_documents() {
  static const char* const EXT[] = {"docx", "xlsx", "pdf", "txt", "png"};
  for (int i = 0; i < DOCUMENT_FILES; ++i) {
    fs::path folder = home() / (i % 2 ? "Documents" : "Downloads") / ("folder " + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(folder);
    std::FILE* f = open_file(path_text(folder / ("File " + std::to_string(i) + "." + EXT[i % 5])), "wb");
    if (f) std::fclose(f);
  }
}

// Earlier sessions of the intention: 2,000 intervals on pages, documents and others.
void write_sessions() {
  init_db();
  Database db(paths().DB_PATH);
  Transaction t(db);
  Statement interval = db.prepare(
      "INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, ended_at, seconds) "
      "VALUES (?, ?, ?, '2026-03-01T09:00:00', '2026-03-01T09:10:00', ?)");
  Statement session = db.prepare(
      "INSERT INTO sessions (intention, started_at, planned_duration_minutes) VALUES (?, '2026-03-01T09:00:00', 30)");
  for (int s = 0; s < 20; ++s) {
    session.bind(1, INTENTION).run();
    session.reset();
    const int64_t id = db.last_insert_id();
    for (int i = 0; i < FOCUS_INTERVALS / 20; ++i) {
      const int n = (s * 100 + i) % 400;
      std::string process = n % 3 == 0 ? "chrome.exe" : n % 3 == 1 ? "winword.exe" : "slack.exe";
      std::string title = n % 3 == 0   ? "Page " + std::to_string(n * 97) + " - Google Chrome"
                          : n % 3 == 1 ? "File " + std::to_string(n * 49 + 1) + ".docx - Word"
                                       : "General - Slack";
      interval.bind(1, id).bind(2, process).bind(3, title).bind(4, 120.0).run();
      interval.reset();
    }
  }
  t.commit();
}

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
  if (!fs::exists(done_mark())) {
    fs::remove_all(home());
    fs::remove(paths().DB_PATH);
    write_browser_history();
    write_documents();
    write_sessions();
    std::FILE* f = open_file(path_text(done_mark()), "wb");
    if (f) std::fclose(f);
  }
}

const std::set<std::string> ALLOWED = {"chrome.exe", "winword.exe", "outlook.exe"};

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
    reset_collection_state();
    SessionState& s = session();
    s.session_state = "active";
    s.current_session_id = 1;
    s.current_session_intention = INTENTION;
    s.current_session_allowlist = ALLOWED;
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
