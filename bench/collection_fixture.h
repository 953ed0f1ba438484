// The large profile the collection benchmarks gather from: a browser history of
// 100,000 pages, 20,000 files in the document folders and 2,000 focus intervals of the
// intention's sessions, written once into a temporary folder and reused by later runs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/paths.h"
#include "collection/panel.h"
#include "common/files.h"
#include "history/database.h"
#include "history/history.h"
#include "session/state.h"

namespace hushden::bench_collection {

namespace fs = std::filesystem;

constexpr int HISTORY_PAGES = 100000;
constexpr int DOCUMENT_FILES = 20000;
constexpr int FOCUS_INTERVALS = 2000;
inline const char* const INTENTION = "plan the budget";

inline fs::path bench_folder() { return fs::temp_directory_path() / "hushden-collection-bench"; }
inline fs::path home() { return bench_folder() / "home"; }
inline fs::path local() { return home() / "AppData" / "Local"; }
inline fs::path done_mark() { return bench_folder() / "complete"; }

inline void write_browser_history() {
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

inline void write_documents() {
  static const char* const EXT[] = {"docx", "xlsx", "pdf", "txt", "png"};
  for (int i = 0; i < DOCUMENT_FILES; ++i) {
    fs::path folder = home() / (i % 2 ? "Documents" : "Downloads") / ("folder " + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(folder);
    std::FILE* f = open_file(path_text(folder / ("File " + std::to_string(i) + "." + EXT[i % 5])), "wb");
    if (f) std::fclose(f);
  }
}

// Earlier sessions of the intention: 2,000 intervals on pages, documents and others.
inline void write_sessions() {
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

// Writes the profile unless an earlier run left it complete. The data folder
// (paths().DB_PATH) must already be resolved to bench_folder() / "data".
inline void write_profile_once() {
  if (fs::exists(done_mark())) return;
  fs::remove_all(home());
  fs::remove(paths().DB_PATH);
  write_browser_history();
  write_documents();
  write_sessions();
  std::FILE* f = open_file(path_text(done_mark()), "wb");
  if (f) std::fclose(f);
}

inline const std::set<std::string> ALLOWED = {"chrome.exe", "winword.exe", "outlook.exe"};

// A session of the intention running, with the collection's state emptied.
inline void a_session_of_the_intention_runs() {
  reset_collection_state();
  SessionState& s = session();
  s.session_state = "active";
  s.current_session_id = 1;
  s.current_session_intention = INTENTION;
  s.current_session_allowlist = ALLOWED;
}

}  // namespace hushden::bench_collection
