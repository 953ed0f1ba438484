// A history at the size of years of use for the Focus page's benchmarks: 20,000
// sessions (one every 80 minutes for the three years up to today), 200,000 focus
// intervals and 2,000 quick checks, in the data folder's room.db.
#pragma once

#include <random>
#include <string>

#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "history/history.h"
#include "winlayer/winlayer.h"

namespace hushden::focus_bench {

constexpr int SESSIONS = 20000;
constexpr int INTERVALS_PER_SESSION = 10;
constexpr int CHECK_EVERY = 10;  // sessions
constexpr int64_t SESSION_GAP_US = 80LL * 60 * US_PER_SECOND;
// The history ends at today's midnight.
inline int64_t history_end() {
  const LocalTime t = local_fields(local_now_us());
  return local_us_from(t.year, t.month, t.day);
}
inline int64_t first_session() { return history_end() - SESSIONS * SESSION_GAP_US; }

inline long long count_of(Database& db, const char* table) {
  Statement q = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
  q.step();
  return q.int64(0);
}

inline bool history_is_complete() {
  if (!file_exists(paths().DB_PATH)) return false;
  try {
    Database db(paths().DB_PATH);
    Statement last = db.prepare("SELECT MAX(started_at) FROM sessions");
    last.step();
    return count_of(db, "sessions") == SESSIONS &&
           count_of(db, "usage_intervals") == static_cast<long long>(SESSIONS) * INTERVALS_PER_SESSION &&
           !last.is_null(0) && last.text(0) == iso_datetime(history_end() - SESSION_GAP_US);
  } catch (const DatabaseError&) {
    return false;
  }
}

inline void generate_history() {
  remove_file(paths().DB_PATH);
  init_db();
  Database db(paths().DB_PATH);
  db.exec("PRAGMA journal_mode = OFF");
  db.exec("PRAGMA synchronous = OFF");
  static const char* const INTENTIONS[] = {"write the report", "read papers", "plan the week", "code the tests",
                                           "email", "prepare a class", "research sources", "review the draft"};
  static const char* const REASONS[] = {"timer", "timer", "timer", "manual_release", "manual_finished", "itinerary"};
  std::mt19937 rng(32);
  std::uniform_int_distribution<int> pick(0, 7), reason(0, 5), app(0, 5), seconds(10, 240);
  Transaction t(db);
  Statement session = db.prepare(
      "INSERT INTO sessions (intention, started_at, planned_duration_minutes, ended_at, end_reason, final_allowlist) "
      "VALUES (?, ?, 45, ?, ?, '[\"app0.exe\", \"app1.exe\", \"app2.exe\"]')");
  Statement interval = db.prepare(
      "INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, ended_at, seconds) "
      "VALUES (?, ?, 'Document - Editor', ?, ?, ?)");
  Statement check = db.prepare("INSERT INTO quick_checks (session_id, started_at, ended_at) VALUES (?, ?, ?)");
  int64_t moment = first_session();
  for (int s = 0; s < SESSIONS; ++s, moment += SESSION_GAP_US) {
    session.bind(1, INTENTIONS[pick(rng)])
        .bind(2, iso_datetime(moment))
        .bind(3, iso_datetime(moment + 45 * 60 * US_PER_SECOND))
        .bind(4, REASONS[reason(rng)]);
    session.run();
    session.reset();
    const int64_t id = db.last_insert_id();
    int64_t at = moment;
    for (int i = 0; i < INTERVALS_PER_SESSION; ++i) {
      const int length = seconds(rng);
      interval.bind(1, id)
          .bind(2, "app" + std::to_string(app(rng)) + ".exe")
          .bind(3, iso_datetime(at))
          .bind(4, iso_datetime(at + length * US_PER_SECOND))
          .bind(5, double(length));
      interval.run();
      interval.reset();
      at += length * US_PER_SECOND;
    }
    if (s % CHECK_EVERY == 0) {
      check.bind(1, id).bind(2, iso_datetime(moment + 600 * US_PER_SECOND)).bind(3, iso_datetime(moment + 1200 * US_PER_SECOND));
      check.run();
      check.reset();
    }
  }
  t.commit();
}

// The history in the data folder, made when it is not there yet.
inline void ensure_history() {
  if (!history_is_complete()) generate_history();
  init_db();  // as at start-up: the indexes of this version
}

// The last full week of the history: the one before this week.
inline int64_t last_week_of_history() {
  const int64_t today = history_end();
  return today - (local_fields(today).weekday + 7) * US_PER_DAY;
}

}  // namespace hushden::focus_bench
