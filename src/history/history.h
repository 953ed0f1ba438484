// The history database room.db: sessions, focus intervals, quick checks and the
// windows left open. Each operation opens its own connection, does one job and
// closes it; database failures are raised to the caller (run it through attempt).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "history/database.h"

namespace hushden {

// The order in which tables are counted and wiped.
const std::vector<std::string>& TABLES();

// A new connection to room.db in the data folder.
Database connect();
// Tables created when missing, older files brought up to date, the legacy table dropped.
// A file whose header already holds the current schema version is left unopened.
void init_db();
// The schema version a database file's header holds, read from the file itself
// without opening the database: absent when the file is missing, is not a database,
// or has changes not yet in it (a journal or write-ahead log beside it, or the
// write-ahead mode, where the header can lag behind).
std::optional<int> schema_version_in_header(const std::string& path);

// A new session row; answers its id.
int64_t log_session_start(const std::string& intention, long long planned_minutes,
                          std::optional<int64_t> continued_from);
// The end time (now), the reason and the featured apps as sorted JSON (null when absent).
void log_session_end(int64_t session_id, const std::string& reason,
                     const std::optional<std::set<std::string>>& final_allowlist);
void log_session_review(int64_t session_id, const std::optional<std::string>& note, bool finished);

struct WordingSession {
  int64_t id = 0;
  std::string intention;
  std::optional<std::string> final_allowlist;
};
struct WordingGroup {
  std::string key;                        // the intention key
  std::vector<WordingSession> sessions;  // newest first
};
// All sessions grouped by intention key; the most recently used intention first.
std::vector<WordingGroup> sessions_by_wording();
// Ids of all sessions with the intention's key, newest first.
std::vector<int64_t> session_ids_for_intention(const std::string& intention);
// The recorded featured apps; absent for no id, no row, null, unreadable or empty.
std::optional<std::set<std::string>> session_final_allowlist(std::optional<int64_t> session_id);

int64_t log_check_start(int64_t session_id);
void log_check_end(int64_t check_id);
// Quick checks started on today's local date.
int checks_taken_today();

// Inserts a focus interval (row id absent) or brings an existing row's end and
// seconds up to date; answers the row id.
int64_t save_interval(int64_t session_id, const std::string& process_name, const std::string& window_title,
                      int64_t started_at_us, int64_t now_us, double seconds, std::optional<int64_t> row_id);
// Per process name over all intervals: the sum of seconds (or the longest single
// interval), keeping those at or above the threshold.
std::map<std::string, double> time_by_app(double at_least_seconds, bool longest);
void save_open_at_end(std::optional<int64_t> session_id,
                      const std::vector<std::pair<std::string, std::string>>& windows);
// Every row of those sessions in every table, gone for good.
void delete_sessions(const std::vector<int64_t>& ids);
// Every table emptied and the file compacted; answers the number of rows removed.
long long delete_everything();

// ["a.exe", "b.exe"]: the names sorted, as stored in final_allowlist.
std::string final_allowlist_json(const std::set<std::string>& names);

}  // namespace hushden
