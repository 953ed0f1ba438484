// The history database at the size of years of use: 20,000 sessions and 2,000,000
// focus intervals, generated once into a temporary folder and reused by later runs.
//
//   autocompletion   sessions_by_wording + autocomplete_matches for "wr": what asking
//                    the question costs, once (the wordings are grouped then)
//   keystroke        autocomplete_matches over the wordings grouped then, one typed
//                    character of "write a report"                     (target < 20 ms)
//                    (its history is the 20,000 sessions alone, written afresh in one
//                    transaction: grouping reads no focus intervals)
//   time_by_app      sums and longest                                     (target < 500 ms)
//   forgetting       delete_sessions_for_intention of 500 sessions         (target < 200 ms)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "base/log.h"
#include "base/paths.h"
#include "app/startup.h"
#include "common/files.h"
#include "common/localtime.h"
#include "history/history.h"
#include "session/autocomplete.h"
#include "session/rooms.h"
#include "settings/appconfig.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

constexpr int SESSIONS = 20000;
constexpr int INTERVALS_PER_SESSION = 100;
constexpr int FORGOTTEN_SESSIONS = 500;
const char* const FORGOTTEN_INTENTION = "prepare the quarterly budget";

// The machine is shared: the fastest of several repetitions is the figure to read.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

fs::path bench_folder() { return fs::temp_directory_path() / "hushden-history-bench"; }
fs::path master_path() { return bench_folder() / "master.db"; }
fs::path data_folder() { return bench_folder() / "data"; }

long long count_of(Database& db, const char* table) {
  Statement q = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
  q.step();
  return q.int64(0);
}

bool master_is_complete() {
  if (!fs::exists(master_path())) return false;
  try {
    Database db(path_text(master_path()));
    return count_of(db, "sessions") == SESSIONS &&
           count_of(db, "usage_intervals") == static_cast<long long>(SESSIONS) * INTERVALS_PER_SESSION;
  } catch (const DatabaseError&) {
    return false;
  }
}

// Intentions as people type them: a few thousand distinct tasks, each in a few
// wordings, one of them used for exactly 500 sessions.
std::string intention_for(int session, std::mt19937& rng) {
  static const char* const VERBS[] = {"write", "read", "plan", "review", "draft", "email", "code", "study",
                                      "prepare", "fix", "design", "call", "edit", "research", "sort", "clean"};
  static const char* const THINGS[] = {"report", "papers", "budget", "slides", "inbox", "chapter", "tests",
                                       "notes", "invoice", "proposal", "thesis", "website", "bug", "week"};
  static const char* const WORDINGS[] = {"", "I want to ", "let's ", "I need to "};
  if (session % (SESSIONS / FORGOTTEN_SESSIONS) == 7) return FORGOTTEN_INTENTION;
  std::uniform_int_distribution<int> task(0, 2999), wording(0, 9);
  const int t = task(rng);
  std::string text = std::string(VERBS[t % 16]) + " " + THINGS[(t / 16) % 14] + " " + std::to_string(t / 224);
  const int w = wording(rng);
  if (w < 4) text = WORDINGS[w] + text;
  if (w == 9) text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The sessions, one every 80 minutes from 2 January 2023, each written with `more`
// called on its id and start to write what else belongs to it.
template <class More>
void write_sessions(Database& db, std::mt19937& rng, More more) {
  std::uniform_int_distribution<int> app(0, 39);
  Statement session = db.prepare(
      "INSERT INTO sessions (intention, started_at, planned_duration_minutes, ended_at, end_reason, finished, "
      "final_allowlist) VALUES (?, ?, 25, ?, 'timer', 1, ?)");
  int64_t moment = local_us_from(2023, 1, 2, 8, 0);
  for (int s = 0; s < SESSIONS; ++s) {
    moment += 80 * 60 * US_PER_SECOND;
    const std::string begun = iso_datetime(moment);
    session.bind(1, intention_for(s, rng)).bind(2, begun).bind(3, begun);
    session.bind(4, "[\"app" + std::to_string(app(rng)) + ".exe\", \"winword.exe\"]");
    session.run();
    session.reset();
    more(db.last_insert_id(), begun);
  }
}

void generate_master() {
  fs::create_directories(bench_folder());
  fs::remove(master_path());
  sim::world().environment["ROOM_HOME"] = path_text(bench_folder());
  resolve_paths();
  // init_db on the master's name: room.db in the bench folder, then renamed.
  init_db();
  fs::rename(paths().DB_PATH, master_path());
  Database db(path_text(master_path()));
  db.exec("PRAGMA journal_mode = OFF");
  db.exec("PRAGMA synchronous = OFF");
  std::mt19937 rng(20000);
  std::uniform_int_distribution<int> app(0, 39), title(0, 4999), seconds(1, 600);
  Transaction t(db);
  Statement interval = db.prepare(
      "INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, ended_at, seconds) "
      "VALUES (?, ?, ?, ?, ?, ?)");
  write_sessions(db, rng, [&](int64_t id, const std::string& begun) {
    for (int i = 0; i < INTERVALS_PER_SESSION; ++i) {
      interval.bind(1, id)
          .bind(2, "app" + std::to_string(app(rng)) + ".exe")
          .bind(3, "Document " + std::to_string(title(rng)) + " - Editor")
          .bind(4, begun)
          .bind(5, begun)
          .bind(6, static_cast<double>(seconds(rng)));
      interval.run();
      interval.reset();
    }
  });
  t.commit();
}

// The data folder the program's paths point into.
void use_data_folder(const fs::path& folder) {
  sim::world().environment["ROOM_HOME"] = path_text(folder);
  resolve_paths();
}

// The program's data folder holds a fresh copy of the master.
void use_fresh_copy() {
  fs::create_directories(data_folder());
  fs::copy_file(master_path(), data_folder() / "room.db", fs::copy_options::overwrite_existing);
}

void prepare() {
  static bool ready = false;
  // Another benchmark may have pointed the paths elsewhere.
  if (ready) return use_data_folder(data_folder());
  sim::reset();
  if (!master_is_complete()) generate_master();
  fs::create_directories(data_folder());
  use_data_folder(data_folder());
  setup_log(paths().LOG_PATH);
  config() = DEFAULT_CONFIG();
  take_working_values(config());
  use_fresh_copy();
  init_db();  // what the program does at start-up, indexes included
  ready = true;
}

void BM_Autocompletion(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(autocomplete_matches("wr"));
  state.SetLabel(std::to_string(autocomplete_matches("wr").size()) + " offered");
}
BENCHMARK(BM_Autocompletion)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

// The 20,000 sessions alone in a history of their own, grouped by wording as the
// question does it: writing them takes a moment where the master takes minutes.
std::vector<WordingGroup> wordings_of_sessions_alone() {
  const fs::path folder = bench_folder() / "sessions-alone";
  fs::remove_all(folder);
  fs::create_directories(folder);
  use_data_folder(folder);
  init_db();
  {
    Database db(paths().DB_PATH);
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA synchronous = OFF");
    std::mt19937 rng(20000);
    Transaction t(db);
    write_sessions(db, rng, [](int64_t, const std::string&) {});
    t.commit();
  }
  std::vector<WordingGroup> grouped = sessions_by_wording();
  fs::remove_all(folder);
  return grouped;
}

// What one keystroke costs once the question has grouped the wordings: each
// iteration is the next character of "write a report" typed (and then again).
void BM_AutocompletionKeystroke(benchmark::State& state) {
  static const std::vector<WordingGroup> grouped = wordings_of_sessions_alone();
  const std::string typing = "write a report";
  size_t typed = 0;
  for (auto _ : state) {
    typed = typed % typing.size() + 1;
    benchmark::DoNotOptimize(autocomplete_matches(typing.substr(0, typed), grouped));
  }
  size_t sessions = 0;
  for (const auto& group : grouped) sessions += group.sessions.size();
  state.SetLabel(std::to_string(sessions) + " sessions in " + std::to_string(grouped.size()) + " wordings");
}
BENCHMARK(BM_AutocompletionKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

void BM_SessionsByWording(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(sessions_by_wording());
}
BENCHMARK(BM_SessionsByWording)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

void BM_TimeByAppSums(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(time_by_app(0, false));
}
BENCHMARK(BM_TimeByAppSums)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

void BM_TimeByAppLongest(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(time_by_app(300, true));
}
BENCHMARK(BM_TimeByAppLongest)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);

void BM_ForgettingAnIntention(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    state.PauseTiming();
    use_fresh_copy();
    init_db();
    state.ResumeTiming();
    delete_sessions_for_intention(FORGOTTEN_INTENTION);
  }
  // Untimed from here: the label, and the data folder whole again for later runs.
  state.SetLabel(std::to_string(FORGOTTEN_SESSIONS) + " sessions, " +
                 std::to_string(session_ids_for_intention(FORGOTTEN_INTENTION).size()) + " left");
  use_fresh_copy();
  init_db();
}
BENCHMARK(BM_ForgettingAnIntention)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

}  // namespace
}  // namespace hushden
