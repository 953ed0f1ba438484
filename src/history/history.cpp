#include "history/history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/log.h"
#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "history/figures.h"
#include "settings/wording.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

const char* const CREATE_TABLES[] = {
    "CREATE TABLE IF NOT EXISTS sessions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, intention TEXT NOT NULL, started_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS usage_intervals ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL, process_name TEXT NOT NULL, "
    "window_title TEXT, started_at TEXT NOT NULL, ended_at TEXT, seconds REAL)",
    "CREATE TABLE IF NOT EXISTS closures ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL, process_name TEXT NOT NULL, "
    "closed_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS open_at_end ("
    "session_id INTEGER NOT NULL, process_name TEXT NOT NULL, window_title TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS quick_checks ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, session_id INTEGER NOT NULL, started_at TEXT NOT NULL, ended_at TEXT)",
};

// The columns later versions added to sessions, in the order they were added.
const std::pair<const char*, const char*> LATER_SESSION_COLUMNS[] = {
    {"planned_duration_minutes", "INTEGER"}, {"ended_at", "TEXT"},       {"end_reason", "TEXT"},
    {"outcome_note", "TEXT"},                {"finished", "INTEGER"},    {"continued_from", "INTEGER"},
    {"final_allowlist", "TEXT"},
};

// The rows of given sessions, found without reading years of history: forgetting an
// intention, the collection's look-ups. (An index by process name would speed up
// time_by_app but makes every deletion rewrite pages all over it.)
const char* const CREATE_INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS usage_intervals_by_session ON usage_intervals (session_id)",
    // A week's sessions, focus and quick checks by their start (the Focus page): rows
    // are written in the order of time, so these grow at their end.
    "CREATE INDEX IF NOT EXISTS sessions_by_start ON sessions (started_at)",
    "CREATE INDEX IF NOT EXISTS usage_intervals_by_start ON usage_intervals (started_at)",
    "CREATE INDEX IF NOT EXISTS quick_checks_by_start ON quick_checks (started_at)",
};
// The days in a row with a finished session, a step per day: the finished sessions'
// starts, with the reason so that the index alone answers.
const std::string CREATE_FINISHED_INDEX = std::string(
    "CREATE INDEX IF NOT EXISTS sessions_finished_by_start ON sessions (started_at, end_reason) WHERE ") +
    FINISHED_SESSION;

// The schema above as a number kept in the file's header (user_version): a file that
// holds it needs none of init_db's steps, so a start need not open the database at
// all. Raise it with any change to the tables, their columns or the indexes; a file
// from before (0), or of another version, goes through the steps again, each of
// which leaves what is there alone.
constexpr int SCHEMA_VERSION = 3;

// Enough page cache to delete the rows of hundreds of sessions without spilling
// half-done changes to the file (in KiB, as SQLite takes a negative size).
constexpr const char* DELETION_CACHE = "PRAGMA cache_size = -32768";

// Tables that hold rows per session, by their session_id column.
const char* const SESSION_ROW_TABLES[] = {"usage_intervals", "closures", "quick_checks", "open_at_end"};

// Bound parameters per statement when deleting by a list of ids.
constexpr size_t IDS_PER_STATEMENT = 500;

// Text → number, by open addressing over a flat table: grouping thousands of
// sessions by wording is dominated by these look-ups.
class TextIndex {
 public:
  const size_t* find(std::string_view text) const {
    if (slots_.empty()) return nullptr;
    const size_t hash = std::hash<std::string_view>()(text);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == hash && texts_[s.text] == text) return &s.value;
    }
  }
  template <class Fn>
  void each(Fn fn) const {
    for (const Slot& s : slots_)
      if (s.used) fn(std::string_view(texts_[s.text]), s.value);
  }
  // Adds a text that is not there yet.
  const size_t* add(std::string_view text, size_t value) {
    if ((texts_.size() + 1) * 2 > slots_.size()) grow();
    texts_.emplace_back(text);
    return place(Slot{true, std::hash<std::string_view>()(text), texts_.size() - 1, value});
  }

 private:
  struct Slot {
    bool used = false;
    size_t hash = 0, text = 0, value = 0;
  };
  const size_t* place(const Slot& slot) {
    size_t i = slot.hash & (slots_.size() - 1);
    while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
    return &slots_[i].value;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& s : old)
      if (s.used) place(s);
  }
  std::vector<Slot> slots_;
  std::vector<std::string> texts_;
};

// Every session's id, intention and final allowlist, newest first: by started_at,
// then by id. Sessions are stored in the order they began, so the rows are read in
// id order without sorting, and the sorting query runs only when that order is
// found broken (a clock set back, say).
std::vector<WordingSession> sessions_newest_first() {
  Database db = connect();
  std::vector<WordingSession> rows;
  {
    Statement q = db.prepare("SELECT id, intention, final_allowlist, started_at FROM sessions ORDER BY id DESC");
    std::string previous;
    bool ordered = true;
    while (ordered && q.step()) {
      const std::string_view started = q.text_view(3);
      if (!rows.empty() && started > previous) ordered = false;
      previous.assign(started);
      rows.push_back(WordingSession{q.int64(0), q.text(1), q.optional_text(2)});
    }
    if (ordered) return rows;
  }
  rows.clear();
  Statement q = db.prepare("SELECT id, intention, final_allowlist FROM sessions ORDER BY started_at DESC, id DESC");
  while (q.step()) rows.push_back(WordingSession{q.int64(0), q.text(1), q.optional_text(2)});
  return rows;
}

std::string now_text() { return iso_datetime(local_now_us()); }

std::set<std::string> column_names(Database& db, const char* table) {
  std::set<std::string> names;
  Statement q = db.prepare(std::string("PRAGMA table_info(") + table + ")");
  while (q.step()) names.insert(q.text(1));
  return names;
}

// False when the table is still there, to be tried again at the next start.
bool drop_legacy_table(Database& db) {
  try {
    if (!db.table_exists("process_observations")) return true;
    db.exec("DROP TABLE process_observations");
    db.exec("VACUUM");
    log_info("Dropped the legacy process_observations table and vacuumed the database");
    return true;
  } catch (const DatabaseError& e) {
    log_info(std::string("Could not drop/vacuum the legacy process_observations table: ") + e.what());
    return false;
  }
}

// Missing indexes only cost speed: a failure to build one is logged and start-up goes
// on (false: to be tried again at the next start).
bool add_indexes(Database& db) {
  try {
    Transaction t(db);
    for (const char* sql : CREATE_INDEXES) db.exec(sql);
    db.exec(CREATE_FINISHED_INDEX);
    t.commit();
    return true;
  } catch (const DatabaseError& e) {
    log_info(std::string("Could not add the history's indexes: ") + e.what());
    return false;
  }
}

// "?, ?, ?" for n parameters.
std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

}  // namespace

const std::vector<std::string>& TABLES() {
  static const std::vector<std::string> t = {"usage_intervals", "closures", "quick_checks", "open_at_end",
                                             "sessions"};
  return t;
}

Database connect() { return Database(paths().DB_PATH); }

std::optional<int> schema_version_in_header(const std::string& path) {
  // The file format's header: the magic text, the read and write format versions at
  // bytes 18 and 19 (1: rollback journal, 2: write-ahead log) and user_version at
  // bytes 60 to 63, big-endian. A committed change is in the file itself once no
  // journal is left beside it.
  for (const char* side : {"-journal", "-wal"})
    if (file_exists(path + side)) return std::nullopt;
  std::FILE* f = open_file(path, "rb");
  if (!f) return std::nullopt;
  unsigned char h[100];
  const size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  if (n < sizeof h || std::memcmp(h, "SQLite format 3", 16) != 0 || h[18] != 1 || h[19] != 1) return std::nullopt;
  return static_cast<int>(uint32_t(h[60]) << 24 | uint32_t(h[61]) << 16 | uint32_t(h[62]) << 8 | h[63]);
}

void init_db() {
  if (schema_version_in_header(paths().DB_PATH) == SCHEMA_VERSION) return;
  Database db = connect();
  {
    Transaction t(db);
    for (const char* sql : CREATE_TABLES) db.exec(sql);
    const std::set<std::string> present = column_names(db, "sessions");
    for (const auto& [name, type] : LATER_SESSION_COLUMNS)
      if (!present.count(name)) db.exec(std::string("ALTER TABLE sessions ADD COLUMN ") + name + " " + type);
    t.commit();
  }
  const bool indexed = add_indexes(db);
  const bool dropped = drop_legacy_table(db);
  if (indexed && dropped) db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
}

int64_t log_session_start(const std::string& intention, long long planned_minutes,
                          std::optional<int64_t> continued_from) {
  Database db = connect();
  db.prepare("INSERT INTO sessions (intention, started_at, planned_duration_minutes, continued_from) "
             "VALUES (?, ?, ?, ?)")
      .bind(1, intention)
      .bind(2, now_text())
      .bind(3, planned_minutes)
      .bind(4, continued_from)
      .run();
  const int64_t id = db.last_insert_id();
  log_info("Logged session " + std::to_string(id) + " (" + std::to_string(planned_minutes) + " min)" +
           (continued_from ? ", continued from session " + std::to_string(*continued_from) : ""));
  return id;
}

std::string final_allowlist_json(const std::set<std::string>& names) {
  std::string out = "[";
  for (const auto& name : names) {
    if (out.size() > 1) out += ", ";
    out += nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  }
  return out + "]";
}

void log_session_end(int64_t session_id, const std::string& reason,
                     const std::optional<std::set<std::string>>& final_allowlist) {
  Database db = connect();
  std::optional<std::string> json;
  if (final_allowlist) json = final_allowlist_json(*final_allowlist);
  db.prepare("UPDATE sessions SET ended_at = ?, end_reason = ?, final_allowlist = ? WHERE id = ?")
      .bind(1, now_text())
      .bind(2, reason)
      .bind(3, json)
      .bind(4, session_id)
      .run();
  log_info("Session " + std::to_string(session_id) + " ended (" + reason + ")");
}

void log_session_review(int64_t session_id, const std::optional<std::string>& note, bool finished) {
  Database db = connect();
  db.prepare("UPDATE sessions SET outcome_note = ?, finished = ? WHERE id = ?")
      .bind(1, note)
      .bind(2, finished ? 1 : 0)
      .bind(3, session_id)
      .run();
  log_info("Session " + std::to_string(session_id) + " review: finished=" + (finished ? "True" : "False"));
}

std::vector<WordingGroup> sessions_by_wording() {
  std::vector<WordingSession> sessions = sessions_newest_first();
  std::vector<WordingGroup> groups;
  TextIndex group_of_key;
  // Intentions repeat a great deal; each distinct text is reduced to its key once.
  TextIndex group_of_text;
  for (WordingSession& s : sessions) {
    const size_t* known = group_of_text.find(s.intention);
    if (!known) {
      std::string key = intention_key(s.intention);
      const size_t* group = group_of_key.find(key);
      if (!group) {
        group = group_of_key.add(key, groups.size());
        groups.push_back(WordingGroup{std::move(key), {}});
      }
      known = group_of_text.add(s.intention, *group);
    }
    groups[*known].sessions.push_back(std::move(s));
  }
  return groups;
}

std::vector<int64_t> session_ids_for_intention(const std::string& intention) {
  const std::string wanted = intention_key(intention);
  std::vector<int64_t> ids;
  TextIndex same_key;
  for (const WordingSession& s : sessions_newest_first()) {
    const size_t* known = same_key.find(s.intention);
    if (!known) known = same_key.add(s.intention, intention_key(s.intention) == wanted);
    if (*known) ids.push_back(s.id);
  }
  return ids;
}

std::optional<std::set<std::string>> session_final_allowlist(std::optional<int64_t> session_id) {
  if (!session_id) return std::nullopt;
  std::optional<std::string> stored;
  {
    Database db = connect();
    Statement q = db.prepare("SELECT final_allowlist FROM sessions WHERE id = ?");
    q.bind(1, *session_id);
    if (!q.step()) return std::nullopt;
    stored = q.optional_text(0);
  }
  if (!stored || stored->empty()) return std::nullopt;
  const nlohmann::json list = nlohmann::json::parse(*stored, nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::set<std::string> names;
  for (const auto& item : list)
    if (item.is_string()) names.insert(item.get<std::string>());
  if (names.empty()) return std::nullopt;
  return names;
}

int64_t log_check_start(int64_t session_id) {
  Database db = connect();
  db.prepare("INSERT INTO quick_checks (session_id, started_at) VALUES (?, ?)")
      .bind(1, session_id)
      .bind(2, now_text())
      .run();
  const int64_t id = db.last_insert_id();
  log_info("Quick check started (session " + std::to_string(session_id) + ")");
  return id;
}

void log_check_end(int64_t check_id) {
  Database db = connect();
  db.prepare("UPDATE quick_checks SET ended_at = ? WHERE id = ?").bind(1, now_text()).bind(2, check_id).run();
}

int checks_taken_today() {
  Database db = connect();
  Statement q = db.prepare("SELECT COUNT(*) FROM quick_checks WHERE substr(started_at, 1, 10) = ?");
  q.bind(1, iso_date(local_now_us()));
  q.step();
  return static_cast<int>(q.int64(0));
}

int64_t save_interval(int64_t session_id, const std::string& process_name, const std::string& window_title,
                      int64_t started_at_us, int64_t now_us, double seconds, std::optional<int64_t> row_id) {
  Database db = connect();
  if (row_id) {
    db.prepare("UPDATE usage_intervals SET ended_at = ?, seconds = ? WHERE id = ?")
        .bind(1, iso_datetime(now_us))
        .bind(2, seconds)
        .bind(3, *row_id)
        .run();
    return *row_id;
  }
  db.prepare("INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, ended_at, seconds) "
             "VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, session_id)
      .bind(2, process_name)
      .bind(3, window_title)
      .bind(4, iso_datetime(started_at_us))
      .bind(5, iso_datetime(now_us))
      .bind(6, seconds)
      .run();
  return db.last_insert_id();
}

std::map<std::string, double> time_by_app(double at_least_seconds, bool longest) {
  // Millions of rows: summed here over one pass rather than sorted into groups by SQLite.
  std::vector<double> totals;
  TextIndex app_of_name;
  connect().visit_rows("SELECT visit(process_name, seconds) FROM usage_intervals",
                       [&](std::string_view name, std::optional<double> seconds) {
                         if (name.empty() || !seconds) return;
                         const size_t* app = app_of_name.find(name);
                         if (!app) {
                           app = app_of_name.add(name, totals.size());
                           totals.push_back(*seconds);
                         } else if (longest) {
                           totals[*app] = std::max(totals[*app], *seconds);
                         } else {
                           totals[*app] += *seconds;
                         }
                       });
  std::map<std::string, double> kept;
  app_of_name.each([&](std::string_view name, size_t app) {
    if (totals[app] >= at_least_seconds) kept.emplace(name, totals[app]);
  });
  return kept;
}

void save_open_at_end(std::optional<int64_t> session_id,
                      const std::vector<std::pair<std::string, std::string>>& windows) {
  if (!session_id || windows.empty()) return;
  Database db = connect();
  Transaction t(db);
  Statement insert = db.prepare("INSERT INTO open_at_end (session_id, process_name, window_title) VALUES (?, ?, ?)");
  for (const auto& [process, title] : windows) {
    insert.bind(1, *session_id).bind(2, process).bind(3, title).run();
    insert.reset();
  }
  t.commit();
}

void delete_sessions(const std::vector<int64_t>& ids) {
  Database db = connect();
  db.exec("PRAGMA secure_delete = ON");
  if (ids.empty()) return;
  db.exec(DELETION_CACHE);
  Transaction t(db);
  for (size_t from = 0; from < ids.size(); from += IDS_PER_STATEMENT) {
    const size_t n = std::min(IDS_PER_STATEMENT, ids.size() - from);
    auto remove = [&](const std::string& table, const char* column) {
      Statement del =
          db.prepare("DELETE FROM " + table + " WHERE " + column + " IN (" + placeholders(n) + ")");
      for (size_t i = 0; i < n; ++i) del.bind(static_cast<int>(i + 1), ids[from + i]);
      del.run();
    };
    for (const char* table : SESSION_ROW_TABLES) remove(table, "session_id");
    remove("sessions", "id");
  }
  t.commit();
}

long long delete_everything() {
  Database db = connect();
  long long total = 0;
  for (const auto& table : TABLES()) {
    {
      Statement count = db.prepare("SELECT COUNT(*) FROM " + table);
      count.step();
      total += count.int64(0);
    }
    db.exec("DELETE FROM " + table);
  }
  db.exec("VACUUM");
  return total;
}

}  // namespace hushden
