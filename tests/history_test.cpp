/*
 * Tests the history database against its real file: creating the schema and stamping user_version
 * 3, and retrying a failed step. They also cover reading the version from the file header without
 * opening it, upgrading older files in place, and recording sessions, intervals, quick checks and
 * open windows. Queries that group and sum the records, deletion, and waiting for another
 * connection's lock are checked too. The clock comes from the simulated layer, so recorded times
 * such as 2026-03-02T09:00:00 are exact. The fixture's helpers open their own connections to
 * DB_PATH to read and change the file directly.
 */
#include "history/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/frame.h"
#include "base/paths.h"
#include "common/files.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class History : public testing::ProgramTest {
 protected:
  // Every row of a query, each value as text ("NULL" for null).
  Rows rows(const std::string& sql) {
    // Every value is read as text, so numbers compare as their decimal form: 30.5 seconds reads
    // "30.5" and a session id 1 reads "1".
    Database db(paths().DB_PATH);
    Statement q = db.prepare(sql);
    Rows out;
    while (q.step()) {
      std::vector<std::string> row;
      for (int c = 0; c < q.column_count(); ++c) row.push_back(q.is_null(c) ? "NULL" : q.text(c));
      out.push_back(row);
    }
    return out;
  }
  // COUNT(*) always gives one row with one value, which is converted back to a number here.
  long long count(const std::string& table) { return std::stoll(rows("SELECT COUNT(*) FROM " + table)[0][0]); }
  std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> names;
    for (auto& r : rows("PRAGMA table_info(" + table + ")")) names.push_back(r[1]);
    return names;
  }
  // Used to show that dropping or deleting data followed by compaction really shrinks the file.
  uintmax_t file_size() { return std::filesystem::file_size(to_path(paths().DB_PATH)); }
  // The temporary connection closes at the end of the statement, so it holds no lock afterwards.
  void sql(const std::string& statement) { Database(paths().DB_PATH).exec(statement); }
  // A session with a row in every table.
  int64_t full_session(const std::string& intention) {
    const int64_t id = log_session_start(intention, 25, std::nullopt);
    save_interval(id, "winword.exe", "Plan.docx - Word", local_now_us(), local_now_us(), 30.5, std::nullopt);
    log_check_end(log_check_start(id));
    save_open_at_end(id, {{"outlook.exe", "Re: plan - Message (HTML)"}});
    // The closures row is inserted by direct SQL. Together with the session, interval, quick check
    // and open window, each full session has five rows.
    Database db(paths().DB_PATH);
    db.prepare("INSERT INTO closures (session_id, process_name, closed_at) VALUES (?, 'x.exe', '2026-03-02T09:00:00')")
        .bind(1, id)
        .run();
    return id;
  }
  // Sums the session's rows in the four per-session tables plus its own row in sessions, so a full
  // session counts 5.
  long long rows_of_session(int64_t id) {
    long long n = 0;
    for (const char* table : {"usage_intervals", "closures", "quick_checks", "open_at_end"})
      n += std::stoll(rows(std::string("SELECT COUNT(*) FROM ") + table + " WHERE session_id = " +
                           std::to_string(id))[0][0]);
    return n + std::stoll(rows("SELECT COUNT(*) FROM sessions WHERE id = " + std::to_string(id))[0][0]);
  }
};

// The column order expected both for a freshly created file and for an upgraded one.
const std::vector<std::string> SESSION_COLUMNS = {
    "id",           "intention", "started_at", "planned_duration_minutes", "ended_at", "end_reason",
    "outcome_note", "finished",  "continued_from", "final_allowlist"};

TEST_F(History, CreatesTheTablesOnceAndAgainChangesNothing) {
  init_db();
  EXPECT_EQ(columns("sessions"), SESSION_COLUMNS);
  EXPECT_EQ(columns("usage_intervals"), (std::vector<std::string>{"id", "session_id", "process_name", "window_title",
                                                                  "started_at", "ended_at", "seconds"}));
  EXPECT_EQ(columns("closures"), (std::vector<std::string>{"id", "session_id", "process_name", "closed_at"}));
  EXPECT_EQ(columns("open_at_end"), (std::vector<std::string>{"session_id", "process_name", "window_title"}));
  EXPECT_EQ(columns("quick_checks"), (std::vector<std::string>{"id", "session_id", "started_at", "ended_at"}));
  // The whole schema text is kept so the second init_db can be shown to change nothing and log
  // nothing.
  const Rows schema = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
  EXPECT_EQ(rows("PRAGMA user_version"), (Rows{{"3"}}));
  init_db();
  EXPECT_EQ(rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"), schema);
  EXPECT_TRUE(log_messages().empty());
}

// The schema's version is written only once every step has been done: a step that
// failed is tried again at the next start.
TEST_F(History, AStepThatFailedIsTriedAgainAtTheNextStart) {
  // A view already holding the name usage_intervals makes the index step fail. The error is
  // logged, sessions is still created and user_version stays 0.
  sql("CREATE VIEW usage_intervals AS SELECT 1 AS session_id");
  init_db();
  EXPECT_EQ(log_messages(),
            (std::vector<std::string>{"Could not add the history's indexes: views may not be indexed"}));
  EXPECT_EQ(rows("PRAGMA user_version"), (Rows{{"0"}}));
  EXPECT_EQ(columns("sessions"), SESSION_COLUMNS);

  // With the view gone, the next start creates the table and all five indexes and only then writes
  // version 3.
  sql("DROP VIEW usage_intervals");
  init_db();
  EXPECT_EQ(columns("usage_intervals"), (std::vector<std::string>{"id", "session_id", "process_name", "window_title",
                                                                  "started_at", "ended_at", "seconds"}));
  EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
            (Rows{{"quick_checks_by_start"},
                  {"sessions_by_start"},
                  {"sessions_finished_by_start"},
                  {"usage_intervals_by_session"},
                  {"usage_intervals_by_start"}}));
  EXPECT_EQ(rows("PRAGMA user_version"), (Rows{{"3"}}));
}

// The version is taken from the file's header only while no change can be waiting
// outside it; a file that claims the current version is then left unopened.
TEST_F(History, TheSchemaVersionIsReadFromTheHeaderWhenNothingWaitsBesideTheFile) {
  const std::string& path = paths().DB_PATH;
  // No file exists yet, so no version can be read.
  EXPECT_EQ(schema_version_in_header(path), std::nullopt);
  init_db();
  EXPECT_EQ(schema_version_in_header(path), 3);
  // A journal or WAL file beside the database, even an empty one, means the header alone is not
  // trusted.
  for (const char* side : {"-journal", "-wal"}) {
    write_text(path + side, "");
    EXPECT_EQ(schema_version_in_header(path), std::nullopt) << side;
    remove_file(path + side);
  }
  // While the file is in WAL mode no version is read from the header. Back in DELETE mode, it is
  // read again.
  sql("PRAGMA journal_mode = WAL");
  EXPECT_EQ(schema_version_in_header(path), std::nullopt);
  sql("PRAGMA journal_mode = DELETE");
  EXPECT_EQ(schema_version_in_header(path), 3);

  // An SQLite header is 100 bytes. A header cut to 99 bytes, or one whose first 17 bytes are
  // replaced, yields no version.
  const std::string header = read_text(path).substr(0, 100);
  for (const std::string& text : {header.substr(0, 99), "Not SQLite at all" + header.substr(17)}) {
    write_text(path, text);
    EXPECT_EQ(schema_version_in_header(path), std::nullopt);
  }
}

TEST_F(History, AFileWhoseHeaderHoldsTheVersionIsLeftUnopened) {
  // Only user_version is set on an empty file. Because init_db trusts the header's 3, it creates
  // no tables at all.
  sql("PRAGMA user_version = 3");
  init_db();
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master").empty());
}

// A file of an earlier version gains the indexes it lacks: version 1 had those by
// session only, version 2 lacked the finished sessions'.
TEST_F(History, AFileOfAnEarlierVersionGainsTheIndexesItLacks) {
  // Each case mimics an older file by dropping the indexes that version lacked and stamping its
  // number. The next start must restore all five and stamp 3.
  const struct {
    int version;
    std::vector<std::string> lacks;
  } cases[] = {
      {1, {"sessions_by_start", "usage_intervals_by_start", "quick_checks_by_start", "sessions_finished_by_start"}},
      {2, {"sessions_finished_by_start"}},
  };
  for (const auto& c : cases) {
    init_db();
    for (const std::string& index : c.lacks) sql("DROP INDEX " + index);
    sql("PRAGMA user_version = " + std::to_string(c.version));
    init_db();
    EXPECT_EQ(rows("SELECT count(*) FROM sqlite_master WHERE type = 'index'"), (Rows{{"5"}})) << c.version;
    EXPECT_EQ(schema_version_in_header(paths().DB_PATH), 3) << c.version;
  }
}

TEST_F(History, UpgradesAnOlderFileInPlaceKeepingItsRows) {
  // The legacy layout has only three session columns and a process_observations table of 5000
  // rows, large enough that dropping it and vacuuming visibly shrinks the file.
  sql("CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, intention TEXT NOT NULL, "
      "started_at TEXT NOT NULL)");
  sql("INSERT INTO sessions (intention, started_at) VALUES ('write', '2024-01-02T10:00:00'), "
      "('read', '2024-01-03T11:00:00.5')");
  sql("CREATE TABLE process_observations (id INTEGER PRIMARY KEY, process_name TEXT, seen_at TEXT)");
  sql("INSERT INTO process_observations (process_name, seen_at) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "SELECT printf('process-%08d.exe', i), '2024-01-02T10:00:00' FROM n");
  const auto size_before = file_size();

  // The missing columns are added as NULL, the old rows and their exact start texts are kept, and
  // one log line reports the drop. The next id is 3 because the two existing rows are kept.
  init_db();
  EXPECT_EQ(columns("sessions"), SESSION_COLUMNS);
  EXPECT_EQ(rows("SELECT id, intention, started_at, planned_duration_minutes, final_allowlist FROM sessions"),
            (Rows{{"1", "write", "2024-01-02T10:00:00", "NULL", "NULL"},
                  {"2", "read", "2024-01-03T11:00:00.5", "NULL", "NULL"}}));
  EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'process_observations'").empty());
  EXPECT_LT(file_size(), size_before);
  EXPECT_EQ(log_messages(),
            (std::vector<std::string>{"Dropped the legacy process_observations table and vacuumed the database"}));
  EXPECT_EQ(rows("PRAGMA user_version"), (Rows{{"3"}}));
  EXPECT_EQ(log_session_start("plan", 30, std::nullopt), 3);
}

TEST_F(History, AnUnreadableFileFailsThroughTheGuardedCall) {
  // 4096 bytes of 'x' are not a database. The call fails inside attempt, which logs it, and the
  // file is left byte for byte as it was.
  const std::string garbage(4096, 'x');
  write_text(paths().DB_PATH, garbage);
  EXPECT_FALSE(attempt("Preparing the history", [] { init_db(); }));
  EXPECT_EQ(log_messages().at(0), "Preparing the history failed");
  EXPECT_EQ(read_text(paths().DB_PATH), garbage);
}

TEST_F(History, RecordsASessionFromStartToReview) {
  init_db();
  const int64_t first = log_session_start("write", 25, std::nullopt);
  // 1500250 ms is 25 minutes and 0.25 seconds, so the first session ends at 09:25:00.250000, and
  // every later time equals that.
  sim::advance_clock_ms(1500250);
  // The allowlist is stored as a JSON array in set order, so chrome.exe comes before winword.exe.
  log_session_end(first, "timer", std::set<std::string>{"winword.exe", "chrome.exe"});
  log_session_review(first, std::nullopt, true);
  const int64_t second = log_session_start("write", 30, first);
  // With no allowlist the column stays NULL, while an empty set is stored as "[]". The review
  // stores finished as 1 or 0, and it stays NULL for an unreviewed session.
  log_session_end(second, "manual_release", std::nullopt);
  log_session_review(second, std::nullopt, false);
  const int64_t third = log_session_start("Écrire", 5, std::nullopt);
  log_session_end(third, "itinerary", std::set<std::string>{});

  EXPECT_EQ(rows("SELECT * FROM sessions ORDER BY id"),
            (Rows{{"1", "write", "2026-03-02T09:00:00", "25", "2026-03-02T09:25:00.250000", "timer", "NULL", "1",
                   "NULL", "[\"chrome.exe\", \"winword.exe\"]"},
                  {"2", "write", "2026-03-02T09:25:00.250000", "30", "2026-03-02T09:25:00.250000",
                   "manual_release", "NULL", "0", "1", "NULL"},
                  {"3", "Écrire", "2026-03-02T09:25:00.250000", "5", "2026-03-02T09:25:00.250000", "itinerary",
                   "NULL", "NULL", "NULL", "[]"}}));
  EXPECT_EQ(log_messages(), (std::vector<std::string>{
                                "Logged session 1 (25 min)", "Session 1 ended (timer)", "Session 1 review: finished=True",
                                "Logged session 2 (30 min), continued from session 1", "Session 2 ended (manual_release)",
                                "Session 2 review: finished=False", "Logged session 3 (5 min)",
                                "Session 3 ended (itinerary)"}));
}

TEST_F(History, ReadsARecordedFinalAllowlist) {
  init_db();
  struct Case {
    const char* stored;  // nullptr: null
    std::optional<std::set<std::string>> read;
  };
  // Only a non-empty JSON array gives a set, keeping its string elements and skipping others such
  // as 3 and null. An empty array, NULL, empty text, invalid JSON or an object all give nothing.
  const std::vector<Case> cases = {
      {"[\"b.exe\", \"a.exe\"]", std::set<std::string>{"a.exe", "b.exe"}},
      {"[]", std::nullopt},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {"{\"a.exe\": 1}", std::nullopt},
      {"[\"a.exe\", 3, null]", std::set<std::string>{"a.exe"}},
  };
  for (const auto& c : cases) {
    const int64_t id = log_session_start("x", 1, std::nullopt);
    Database(paths().DB_PATH).prepare("UPDATE sessions SET final_allowlist = ? WHERE id = ?")
        .bind(1, c.stored ? std::optional<std::string>(c.stored) : std::nullopt)
        .bind(2, id)
        .run();
    EXPECT_EQ(session_final_allowlist(id), c.read) << (c.stored ? c.stored : "null");
  }
  // No id, or an id with no session, also gives nothing.
  EXPECT_EQ(session_final_allowlist(std::nullopt), std::nullopt);
  EXPECT_EQ(session_final_allowlist(999), std::nullopt);
}

TEST_F(History, CountsTodaysQuickChecksByLocalDate) {
  init_db();
  // The check started at 23:59:30 on 1 March is not counted on 2 March, because counting goes by
  // the local date of the start.
  sim::set_local_time(2026, 3, 1, 23, 59, 30);
  log_check_start(1);
  sim::set_local_time(2026, 3, 2, 0, 0, 30);
  const int64_t check = log_check_start(1);
  // 600000 ms is ten minutes, so the second check ends at 00:10:30. The first check, never ended,
  // keeps a NULL end.
  sim::advance_clock_ms(600000);
  log_check_end(check);
  EXPECT_EQ(checks_taken_today(), 1);
  EXPECT_EQ(rows("SELECT started_at, ended_at FROM quick_checks ORDER BY id"),
            (Rows{{"2026-03-01T23:59:30", "NULL"}, {"2026-03-02T00:00:30", "2026-03-02T00:10:30"}}));
  // Only the starts are logged, not the end.
  EXPECT_EQ(log_messages(), (std::vector<std::string>{"Quick check started (session 1)",
                                                      "Quick check started (session 1)"}));
}

TEST_F(History, SavesAnIntervalThenUpdatesItInPlace) {
  init_db();
  const int64_t start = local_now_us();
  // Passing the row id updates that row: only the end and the seconds change. The process, title
  // and start from the first save stay, and the same id comes back. start + 61500000 µs is
  // 09:01:01.5.
  const int64_t row = save_interval(7, "winword.exe", "Plan.docx - Word", start, start + 1000000, 1.0, std::nullopt);
  EXPECT_EQ(save_interval(7, "other.exe", "Other", 0, start + 61500000, 61.5, row), row);
  EXPECT_EQ(rows("SELECT * FROM usage_intervals"),
            (Rows{{std::to_string(row), "7", "winword.exe", "Plan.docx - Word", "2026-03-02T09:00:00",
                   "2026-03-02T09:01:01.500000", "61.5"}}));
}

TEST_F(History, TimeByAppSumsOrTakesTheLongest) {
  init_db();
  const int64_t now = local_now_us();
  for (auto [process, seconds] : std::vector<std::pair<std::string, double>>{
           {"winword.exe", 100}, {"winword.exe", 250}, {"chrome.exe", 400}, {"", 1000}, {"excel.exe", 299.5}})
    save_interval(1, process, "t", now, now, seconds, std::nullopt);
  sql("INSERT INTO usage_intervals (session_id, process_name, started_at, seconds) VALUES (1, 'zoom.exe', 'x', NULL)");
  // Intervals with an empty process name or NULL seconds never count. With the flag false, seconds
  // are summed per app and apps under 300 are dropped: winword 100+250 = 350 stays, excel 299.5
  // goes. With the flag true the longest single interval decides, so winword's 250 drops it. With
  // 0 as the limit, excel is kept.
  EXPECT_EQ(time_by_app(300, false), (std::map<std::string, double>{{"chrome.exe", 400}, {"winword.exe", 350}}));
  EXPECT_EQ(time_by_app(300, true), (std::map<std::string, double>{{"chrome.exe", 400}}));
  EXPECT_EQ(time_by_app(0, false),
            (std::map<std::string, double>{{"chrome.exe", 400}, {"excel.exe", 299.5}, {"winword.exe", 350}}));
}

TEST_F(History, OpenWindowsAreSavedOnlyWithASessionAndWindows) {
  init_db();
  // Nothing is saved without a session id or without windows. Titles are stored exactly as given,
  // even ones that look like SQL, and no session row is created.
  save_open_at_end(std::nullopt, {{"outlook.exe", "Plan - Message (HTML)"}});
  save_open_at_end(4, {});
  EXPECT_EQ(count("open_at_end"), 0);
  save_open_at_end(4, {{"outlook.exe", "Plan - Message (HTML)"}, {"outlook.exe", "Re: 'x'; DROP TABLE sessions"}});
  EXPECT_EQ(rows("SELECT * FROM open_at_end"),
            (Rows{{"4", "outlook.exe", "Plan - Message (HTML)"}, {"4", "outlook.exe", "Re: 'x'; DROP TABLE sessions"}}));
  EXPECT_EQ(count("sessions"), 0);
}

TEST_F(History, DeletingSessionsRemovesTheirRowsEverywhereAndIdsKeepGrowing) {
  init_db();
  const int64_t a = full_session("write"), b = full_session("read"), c = full_session("plan");
  // An empty list deletes nothing: three full sessions still hold 15 rows.
  delete_sessions({});
  EXPECT_EQ(rows_of_session(a) + rows_of_session(b) + rows_of_session(c), 15);
  // The rows of a and c go from every table, b keeps its five, and ids are not reused: the next
  // session gets c + 1.
  delete_sessions({a, c});
  EXPECT_EQ(rows_of_session(a), 0);
  EXPECT_EQ(rows_of_session(c), 0);
  EXPECT_EQ(rows_of_session(b), 5);
  EXPECT_EQ(log_session_start("next", 5, std::nullopt), c + 1);
}

TEST_F(History, DeletesLongListsOfSessions) {
  init_db();
  // 1201 sessions each with one interval; 1200 ids are deleted in one call and only session 1201
  // with its interval must remain.
  sql("INSERT INTO sessions (intention, started_at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
      "SELECT i + 1 FROM n WHERE i < 1201) SELECT 'write', '2026-01-01T10:00:00' FROM n");
  sql("INSERT INTO usage_intervals (session_id, process_name, started_at, seconds) "
      "SELECT id, 'a.exe', started_at, 1 FROM sessions");
  std::vector<int64_t> ids;
  for (int64_t id = 1; id <= 1200; ++id) ids.push_back(id);
  delete_sessions(ids);
  EXPECT_EQ(rows("SELECT id FROM sessions"), (Rows{{"1201"}}));
  EXPECT_EQ(rows("SELECT session_id FROM usage_intervals"), (Rows{{"1201"}}));
}

TEST_F(History, DeletingEverythingEmptiesCompactsAndKeepsIdsGrowing) {
  init_db();
  full_session("write");
  // The 200-digit padded intentions make the rows large enough that compaction after deleting
  // shows in the file size.
  sql("INSERT INTO sessions (intention, started_at) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
      "SELECT i + 1 FROM n WHERE i < 39) SELECT printf('session %0200d', i), '2026-01-01T10:00:00' FROM n");
  // The first session's rows copied to the 39 others.
  const std::vector<std::pair<std::string, std::string>> copies = {
      {"usage_intervals", "process_name, window_title, started_at, ended_at, seconds"},
      {"closures", "process_name, closed_at"},
      {"quick_checks", "started_at, ended_at"},
      {"open_at_end", "process_name, window_title"}};
  // Only session 1 has rows in these tables, so the cross join copies its one row to each of the
  // 39 others. That makes 40 sessions plus 40 × 4 rows, the 200 expected below.
  for (const auto& [table, cols] : copies)
    sql("INSERT INTO " + table + " (session_id, " + cols + ") SELECT s.id, o.* FROM sessions s, (SELECT " + cols +
        " FROM " + table + ") o WHERE s.id > 1");
  const auto size_before = file_size();
  EXPECT_EQ(delete_everything(), 200);
  for (const auto& table : TABLES()) EXPECT_EQ(count(table), 0) << table;
  EXPECT_LT(file_size(), size_before);
  // After deleting everything, the sessions and quick checks continue from 41 rather than starting
  // again at 1.
  EXPECT_EQ(log_session_start("again", 5, std::nullopt), 41);
  EXPECT_EQ(log_check_start(41), 41);
}

TEST_F(History, GroupsSessionsByWordingNewestFirst) {
  init_db();
  sim::set_local_time(2026, 3, 1, 10, 0);
  const int64_t yesterday = log_session_start("Write", 25, std::nullopt);
  sim::set_local_time(2026, 3, 1, 12, 0);
  const int64_t read = log_session_start("read", 25, std::nullopt);
  sim::set_local_time(2026, 3, 2, 9, 0);
  const int64_t today = log_session_start("I want to write", 25, std::nullopt);
  log_session_end(today, "timer", std::set<std::string>{"chrome.exe"});

  const auto groups = sessions_by_wording();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].key, "write");
  ASSERT_EQ(groups[0].sessions.size(), 2u);
  EXPECT_EQ(groups[0].sessions[0].id, today);
  EXPECT_EQ(groups[0].sessions[0].intention, "I want to write");
  EXPECT_EQ(groups[0].sessions[0].final_allowlist.value_or("-"), "[\"chrome.exe\"]");
  EXPECT_EQ(groups[0].sessions[1].id, yesterday);
  EXPECT_FALSE(groups[0].sessions[1].final_allowlist);
  EXPECT_EQ(groups[1].key, "read");
  EXPECT_EQ(groups[1].sessions[0].id, read);
  // Lookup by wording uses the same grouping, so "WRITE for" finds the write group's ids newest
  // first.
  EXPECT_EQ(session_ids_for_intention("WRITE for"), (std::vector<int64_t>{today, yesterday}));
  EXPECT_TRUE(session_ids_for_intention("nothing like it").empty());
}

TEST_F(History, NewestFirstFollowsTheStartTimeAlsoWhenTheClockWentBack) {
  init_db();
  sim::set_local_time(2026, 3, 2, 9, 0);
  const int64_t a = log_session_start("write", 25, std::nullopt);
  // Session b gets the earliest start despite its middle id, so the order follows started_at, not
  // the id.
  sim::set_local_time(2026, 3, 1, 9, 0);  // the clock set back a day
  const int64_t b = log_session_start("read", 25, std::nullopt);
  sim::set_local_time(2026, 3, 2, 9, 0);
  const int64_t c = log_session_start("Write", 25, std::nullopt);
  const auto groups = sessions_by_wording();
  ASSERT_EQ(groups.size(), 2u);
  // When two sessions share a start time, the higher id comes first.
  EXPECT_EQ(groups[0].sessions[0].id, c);  // same start as a: the later id first
  EXPECT_EQ(groups[0].sessions[1].id, a);
  EXPECT_EQ(groups[1].sessions[0].id, b);
  EXPECT_EQ(session_ids_for_intention("write"), (std::vector<int64_t>{c, a}));
}

TEST_F(History, WaitsForALockHeldByAnotherConnection) {
  init_db();
  auto other = std::make_unique<Database>(paths().DB_PATH);
  // Another connection holds the write lock with a pending insert for 300 ms. log_session_start
  // must wait rather than fail, and the committed row takes id 1, so the new session gets 2.
  other->exec("BEGIN IMMEDIATE");
  other->exec("INSERT INTO sessions (intention, started_at) VALUES ('held', '2026-03-02T08:00:00')");
  std::thread holder([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->exec("COMMIT");
    other.reset();
  });
  int64_t id = 0;
  EXPECT_NO_THROW(id = log_session_start("write", 25, std::nullopt));
  holder.join();
  EXPECT_EQ(id, 2);
}

}  // namespace
}  // namespace hushden
