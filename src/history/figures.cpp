/*
 * Reads the history database for reading only and turns its rows into the figures the interface
 * and the export show. Queries collect the sessions, usage intervals and quick checks begun in a
 * span, then add the sessions those rows name. each_focused_stretch is the one rule for which
 * intervals count as focus, and both session_figures and week_figures sum through it.
 * finished_streak and HistoryReader::read_week count days in a row with a finished session by
 * seeking backwards one day at a time. HistoryReader keeps its connection across calls and caches
 * the run before today until the data or the day changes; sessions_csv writes session figures as
 * CSV.
 */
#include "history/figures.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "base/paths.h"
#include "common/files.h"
#include "common/localtime.h"
#include "history/database.h"

namespace hushden {

namespace {

// A day in microseconds; every day boundary below is a multiple of it, found by start_of_day.
constexpr int64_t DAY_US = US_PER_DAY;
// Bound parameters per statement when reading by a list of ids.
constexpr size_t IDS_PER_STATEMENT = 500;

// The column order is the one session_row reads by index; the trailing space lets a WHERE or ORDER
// BY clause follow directly.
const char* const SESSION_COLUMNS =
    "SELECT id, intention, started_at, ended_at, planned_duration_minutes, end_reason, final_allowlist "
    "FROM sessions ";

// A NULL end reason becomes the empty text, which ending_of reads as not ended; a NULL planned
// duration leaves planned_minutes empty.
SessionRow session_row(const Statement& q) {
  SessionRow r;
  r.id = q.int64(0);
  r.intention = q.text(1);
  r.started_at = q.text(2);
  r.ended_at = q.optional_text(3);
  if (!q.is_null(4)) r.planned_minutes = q.int64(4);
  r.end_reason = q.optional_text(5).value_or("");
  r.final_allowlist = q.optional_text(6);
  return r;
}

// The history file opened for reading only; absent when there is none yet.
std::optional<Database> open_history() {
  // The read-only open does not create a missing file, so the missing file is answered as no
  // history before any open is tried.
  if (!file_exists(paths().DB_PATH)) return std::nullopt;
  return Database::read_only(paths().DB_PATH);
}

// n = 3 gives "?, ?, ?"; n = 0 gives the empty text.
std::string placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

// Runs `sql` (ending in "IN (") for the ids, a slice at a time, handing each row on.
void each_by_ids(Database& db, const std::string& sql, const std::vector<int64_t>& ids,
                 const std::function<void(const Statement&)>& row) {
  // 1,200 ids run as three statements of 500, 500 and 200 parameters, each prepared with its own
  // count of placeholders; an empty list runs none.
  for (size_t from = 0; from < ids.size(); from += IDS_PER_STATEMENT) {
    const size_t n = std::min(IDS_PER_STATEMENT, ids.size() - from);
    Statement q = db.prepare(sql + placeholders(n) + ")");
    for (size_t i = 0; i < n; ++i) q.bind(static_cast<int>(i + 1), ids[from + i]);
    while (q.step()) row(q);
  }
}

void sort_sessions(std::vector<SessionRow>& sessions) {
  // started_at is compared as stored text, with the id breaking ties, which is the same order as
  // the queries' ORDER BY started_at, id.
  std::sort(sessions.begin(), sessions.end(), [](const SessionRow& a, const SessionRow& b) {
    return a.started_at != b.started_at ? a.started_at < b.started_at : a.id < b.id;
  });
}

// The sessions that intervals or checks name but the rows lack, added.
void add_named_sessions(Database& db, HistoryRows& rows) {
  // An interval or check begun in the span can belong to a session begun before it, such as one
  // started at 23:30 the evening before; that session's row is fetched here so the interval has a
  // session to count for.
  std::set<int64_t> have;
  for (const SessionRow& s : rows.sessions) have.insert(s.id);
  std::set<int64_t> wanted;
  for (const IntervalRow& i : rows.intervals)
    if (!have.count(i.session_id)) wanted.insert(i.session_id);
  for (const CheckRow& c : rows.checks)
    if (!have.count(c.session_id)) wanted.insert(c.session_id);
  if (wanted.empty()) return;
  each_by_ids(db, std::string(SESSION_COLUMNS) + "WHERE id IN (", {wanted.begin(), wanted.end()},
              [&](const Statement& q) { rows.sessions.push_back(session_row(q)); });
  sort_sessions(rows.sessions);
}

void read_intervals(Statement& q, HistoryRows& rows) {
  while (q.step()) {
    // An interval whose seconds are NULL is dropped.
    if (q.is_null(3)) continue;
    rows.intervals.push_back(IntervalRow{q.int64(0), q.text(1), q.text(2), q.real(3)});
  }
}
void read_checks(Statement& q, HistoryRows& rows) {
  while (q.step()) rows.checks.push_back(CheckRow{q.int64(0), q.text(1)});
}

// The session's featured apps as stored at its end; empty when it recorded none.
std::set<std::string> featured_apps(const std::optional<std::string>& stored) {
  std::set<std::string> names;
  if (!stored || stored->empty()) return names;
  // Parsed without exceptions: malformed JSON gives a discarded value, which is not an array, so
  // the set stays empty; items that are not text are skipped.
  const nlohmann::json list = nlohmann::json::parse(*stored, nullptr, false);
  if (!list.is_array()) return names;
  for (const auto& item : list)
    if (item.is_string()) names.insert(item.get<std::string>());
  return names;
}

// Each stretch of focus that counts for its session: (session's index, start, seconds).
// The one reckoning of focused time, which the week and the export both sum.
void each_focused_stretch(const HistoryRows& rows,
                          const std::function<void(size_t session, int64_t start_us, double seconds)>& fn) {
  // Each session's position in rows.sessions and its featured set are built once, so every
  // interval is matched by one hash lookup.
  std::unordered_map<int64_t, size_t> index_of;
  std::vector<std::set<std::string>> featured;
  for (size_t i = 0; i < rows.sessions.size(); ++i) {
    index_of[rows.sessions[i].id] = i;
    featured.push_back(featured_apps(rows.sessions[i].final_allowlist));
  }
  for (const IntervalRow& interval : rows.intervals) {
    auto it = index_of.find(interval.session_id);
    // !(seconds > 0) also rejects NaN; intervals of sessions missing from rows, of no length, or
    // of infinite length are not counted.
    if (it == index_of.end() || !(interval.seconds > 0) || !std::isfinite(interval.seconds)) continue;
    const std::set<std::string>& own = featured[it->second];
    // An empty featured set counts every process; otherwise only the processes named in it count.
    if (!own.empty() && !own.count(interval.process_name)) continue;
    const std::optional<int64_t> start = parse_iso_datetime(interval.started_at);
    if (!start) continue;
    fn(it->second, *start, interval.seconds);
  }
}

// The local wall-clock fields as YYYY-MM-DD HH:MM:SS, with no zone.
std::string clock_time(int64_t us) {
  const LocalTime t = local_fields(us);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// The sessions, focus intervals and quick checks begun in [from, to), with the
// sessions those name.
HistoryRows rows_begun_in(Database& db, int64_t from_us, int64_t to_us) {
  HistoryRows rows;
  // The bounds are compared in SQL as text against started_at, half open: from is included and to
  // is excluded.
  const std::string from = iso_datetime(from_us), to = iso_datetime(to_us);
  {
    Statement q = db.prepare(std::string(SESSION_COLUMNS) +
                             "WHERE started_at >= ? AND started_at < ? ORDER BY started_at, id");
    q.bind(1, from).bind(2, to);
    while (q.step()) rows.sessions.push_back(session_row(q));
  }
  {
    Statement q = db.prepare(
        "SELECT session_id, process_name, started_at, seconds FROM usage_intervals "
        "WHERE started_at >= ? AND started_at < ?");
    q.bind(1, from).bind(2, to);
    read_intervals(q, rows);
  }
  {
    Statement q = db.prepare("SELECT session_id, started_at FROM quick_checks WHERE started_at >= ? AND started_at < ?");
    q.bind(1, from).bind(2, to);
    read_checks(q, rows);
  }
  add_named_sessions(db, rows);
  return rows;
}

// MIN is taken over the stored text; an empty table gives a NULL, and an unreadable earliest start
// also gives no value.
std::optional<int64_t> first_start_in(Database& db) {
  Statement q = db.prepare("SELECT MIN(started_at) FROM sessions");
  if (!q.step() || q.is_null(0)) return std::nullopt;
  return parse_iso_datetime(q.text(0));
}

// The start of the latest finished session before a bound (its one parameter): a seek
// in the finished sessions' index, however many sessions a day holds.
Statement latest_finished_before(Database& db) {
  // The bound is compared as text; DESC with LIMIT 1 yields only the nearest earlier start.
  return db.prepare(std::string("SELECT started_at FROM sessions WHERE ") + FINISHED_SESSION +
                    " AND started_at < ? ORDER BY started_at DESC LIMIT 1");
}

// Days in a row with a finished session begun before `bound`, the latest of them
// `expected`, one step back per day, at most `most` of them.
int finished_days(Statement& q, std::string bound, int64_t expected, int most = INT_MAX) {
  // Example: today is Wednesday, the bound is Wednesday 00:00 and Tuesday is expected. A Tuesday
  // 18:00 start counts one day; the bound becomes Tuesday 00:00 and Monday is expected. A Sunday
  // start next means a gap, so the answer is 1.
  int days = 0;
  while (days < most) {
    // The one statement is reset and rebound on each pass, so it is prepared only once for the
    // whole walk.
    q.reset();
    q.bind(1, bound);
    if (!q.step()) break;
    std::string started = q.text(0);
    const std::optional<int64_t> at = parse_iso_datetime(started);
    // An unreadable start is given the day after expected, so it takes the skip branch and the
    // search resumes before its text.
    const int64_t day = at ? start_of_day(*at) : expected + DAY_US;
    if (day > expected) {  // unreadable, or a day already counted
      bound = std::move(started);
      continue;
    }
    // A start before the expected day means that day had no finished session, so the run ends.
    if (day != expected) break;
    ++days;
    expected = day - DAY_US;
    // The next search looks only before this day's midnight, so the day's other sessions are
    // passed over in one seek.
    bound = iso_datetime(day);
  }
  return days;
}

}  // namespace

// Accepts YYYY-MM-DDTHH:MM:SS, or a space in place of the T, optionally followed by a dot and one
// to six fraction digits; anything else, including trailing text, gives no value.
std::optional<int64_t> parse_iso_datetime(std::string_view text) {
  // Reads exactly `digits` decimal digits starting at `at`, or gives nothing when the text is too
  // short or a character is not a digit.
  auto number = [&](size_t at, size_t digits) -> std::optional<int> {
    if (at + digits > text.size()) return std::nullopt;
    int n = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
      *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  int micro = 0;
  if (text.size() > 19) {
    // A size of 20 means a lone dot: digits is 0 and the text is rejected.
    const size_t digits = text.size() - 20;
    if (text[19] != '.' || digits < 1 || digits > 6) return std::nullopt;
    const auto fraction = number(20, digits);
    if (!fraction) return std::nullopt;
    micro = *fraction;
    // The fraction is scaled to microseconds: ".25" reads as 25 with two digits and becomes
    // 250000.
    for (size_t i = digits; i < 6; ++i) micro *= 10;
  }
  return local_us_from(*year, *month, *day, *hour, *minute, *second, micro);
}

int64_t start_of_day(int64_t us) {
  // Floors rather than truncates: us = −1 gives days = −1 and so −US_PER_DAY, where plain division
  // would give 0, the start of the following day.
  int64_t days = us / US_PER_DAY;
  if (us % US_PER_DAY < 0) --days;
  return days * US_PER_DAY;
}

HistoryRows read_history(int64_t from_us, int64_t to_us) {
  std::optional<Database> db = open_history();
  // No history file yet reads as no rows.
  if (!db) return {};
  return rows_begun_in(*db, from_us, to_us);
}

HistoryRows read_all_history() {
  // Every row is read, so no session named by an interval or check has to be fetched separately.
  HistoryRows rows;
  std::optional<Database> db = open_history();
  if (!db) return rows;
  {
    Statement q = db->prepare(std::string(SESSION_COLUMNS) + "ORDER BY started_at, id");
    while (q.step()) rows.sessions.push_back(session_row(q));
  }
  {
    Statement q = db->prepare("SELECT session_id, process_name, started_at, seconds FROM usage_intervals");
    read_intervals(q, rows);
  }
  {
    Statement q = db->prepare("SELECT session_id, started_at FROM quick_checks");
    read_checks(q, rows);
  }
  return rows;
}

int finished_streak(int64_t now_us) {
  std::optional<Database> db = open_history();
  if (!db) return 0;
  Transaction reading(*db);  // one lock of the file for every step
  Statement q = latest_finished_before(*db);
  // Example: finished sessions today, yesterday and the day before give 1 + 2 = 3; with none today
  // yet, 0 + 2 = 2. The first bound is a microsecond past now, so a session started at this very
  // instant counts.
  const int64_t today = start_of_day(now_us);
  // Today when it has a finished session so far, and the run of days before it, which
  // a today without one does not break.
  return finished_days(q, iso_datetime(now_us + 1), today, 1) + finished_days(q, iso_datetime(today), today - DAY_US);
}

WeekRows HistoryReader::read_week(int64_t monday_us, int64_t now_us) {
  WeekRows out;
  // With no file, any connection still open is dropped along with the cached run.
  if (!file_exists(paths().DB_PATH)) {
    close();
    return out;
  }
  // A connection opened on a different path is closed, and a new one is opened on the current
  // file.
  if (db_ && path_ != paths().DB_PATH) close();
  if (!db_) {
    db_.emplace(Database::read_only(paths().DB_PATH));
    path_ = paths().DB_PATH;
  }
  try {
    Database& db = *db_;
    // One read transaction, so the rows, the streak and the first start all come from one state of
    // the file.
    Transaction reading(db);
    out.rows = rows_begun_in(db, week_rows_from(monday_us), monday_us + 7 * DAY_US);
    {
      // Asked inside the read: what other connections wrote before it began counts.
      Statement version = db.prepare("PRAGMA data_version");
      version.step();
      const int64_t data_version = version.int64(0);
      Statement q = latest_finished_before(db);
      const int64_t today = start_of_day(now_us);
      // The run before today is recounted only when another connection has written (data_version
      // changed) or the day has turned; otherwise the cached count stands and only today is
      // sought.
      if (run_before_today_.data_version != data_version || run_before_today_.today != today)
        run_before_today_ = {data_version, today, finished_days(q, iso_datetime(today), today - DAY_US)};
      out.streak = finished_days(q, iso_datetime(now_us + 1), today, 1) + run_before_today_.days;
    }
    out.first_start = first_start_in(db);
    // Committing ends the read; leaving without it on an error rolls it back in Transaction's
    // destructor.
    reading.commit();
    return out;
  } catch (const DatabaseError&) {
    close();  // a connection in doubt is not kept
    throw;
  }
}

// Clearing run_before_today_ forces a recount on the next read, since a new connection's
// data_version need not match the old one's.
void HistoryReader::close() {
  db_.reset();
  path_.clear();
  run_before_today_ = {};
}

Ending ending_of(const std::string& end_reason) {
  // Both of these reasons count as finished; the empty reason means the session has not ended;
  // every other reason, known or not, is an early end.
  if (end_reason == "timer" || end_reason == "max_duration_safety") return Ending::Finished;
  if (end_reason.empty()) return Ending::NotEnded;
  return Ending::EndedEarly;
}

std::string ending_words(const std::string& end_reason) {
  static const std::map<std::string, std::string> words = {
      {"timer", "finished"},
      {"max_duration_safety", "finished at the longest allowed"},
      {"manual_release", "ended early"},
      {"manual_finished", "ended early for something new"},
      {"itinerary", "ended early by the itinerary"},
  };
  if (end_reason.empty()) return "not ended";
  auto it = words.find(end_reason);
  // An unknown reason is shown as ended early, matching ending_of.
  return it != words.end() ? it->second : "ended early";
}

std::vector<SessionFigures> session_figures(const HistoryRows& rows, const RoomOf& room_of) {
  std::vector<SessionFigures> out;
  out.reserve(rows.sessions.size());
  std::map<std::string, std::string> rooms;  // intentions repeat a great deal
  for (const SessionRow& s : rows.sessions) {
    SessionFigures f;
    f.id = s.id;
    f.intention = s.intention;
    // room_of runs once per distinct intention; later sessions with the same intention reuse the
    // stored room.
    auto room = rooms.find(s.intention);
    if (room == rooms.end()) room = rooms.emplace(s.intention, room_of(s.intention)).first;
    f.room = room->second;
    // An unreadable start becomes 0, so week_figures never places the session in the week.
    f.started_us = parse_iso_datetime(s.started_at).value_or(0);
    if (s.ended_at) f.ended_us = parse_iso_datetime(*s.ended_at);
    f.planned_minutes = s.planned_minutes;
    f.end_reason = s.end_reason;
    out.push_back(std::move(f));
  }
  // Stretches are summed by session position, which matches out's order because out was built from
  // rows.sessions in the same order.
  each_focused_stretch(rows, [&](size_t session, int64_t, double seconds) { out[session].focused_seconds += seconds; });
  std::unordered_map<int64_t, size_t> index_of;
  for (size_t i = 0; i < out.size(); ++i) index_of[out[i].id] = i;
  // Checks whose session is not among the rows are not counted.
  for (const CheckRow& c : rows.checks)
    if (auto it = index_of.find(c.session_id); it != index_of.end()) ++out[it->second].quick_checks;
  return out;
}

int64_t week_start(int64_t local_us) {
  const int64_t day = start_of_day(local_us);
  // Steps back a whole day per weekday number from the day's start, with the weekday taken from
  // local_fields.
  return day - local_fields(day).weekday * DAY_US;
}

WeekFigures week_figures(const HistoryRows& rows, int64_t monday_us, const RoomOf& room_of,
                         const std::array<std::optional<long long>, 7>& planned_minutes) {
  WeekFigures week;
  week.monday_us = monday_us;
  const int64_t end_us = monday_us + 7 * DAY_US;
  const std::vector<SessionFigures> all = session_figures(rows, room_of);

  // Focused time by day and room: each stretch split at midnight.
  std::array<std::map<std::string, double>, 7> by_day;
  std::map<std::string, double> by_room;
  // Example: a stretch from 23:30 lasting 3,600 seconds gives 1,800 seconds to that day and 1,800
  // to the next. Parts before monday_us are walked past without being counted, and the loop stops
  // at end_us.
  each_focused_stretch(rows, [&](size_t session, int64_t start_us, double seconds) {
    int64_t at = start_us;
    double left = seconds;
    while (left > 0 && at < end_us) {
      const int64_t midnight = start_of_day(at) + DAY_US;
      const double part = std::min(left, double(midnight - at) / US_PER_SECOND);
      if (at >= monday_us) {
        // Here at lies in [monday_us, end_us), so day is 0 to 6.
        const size_t day = size_t((start_of_day(at) - monday_us) / DAY_US);
        by_day[day][all[session].room] += part;
        by_room[all[session].room] += part;
        week.focused_seconds += part;
      }
      left -= part;
      at = midnight;
    }
  });
  for (const auto& [room, seconds] : by_room) week.rooms.push_back({room, seconds});
  // Longest first; the stable sort keeps ties in the map's name order, and each day below lists
  // its rooms in this same order.
  std::stable_sort(week.rooms.begin(), week.rooms.end(),
                   [](const RoomTime& a, const RoomTime& b) { return a.seconds > b.seconds; });

  for (size_t d = 0; d < 7; ++d) {
    DayFigures& day = week.days[d];
    day.date_us = monday_us + int64_t(d) * DAY_US;
    day.planned_minutes = planned_minutes[d];
    for (const RoomTime& room : week.rooms)
      if (auto it = by_day[d].find(room.room); it != by_day[d].end()) {
        day.rooms.push_back({room.room, it->second});
        day.focused_seconds += it->second;
      }
  }
  for (const SessionFigures& s : all) {
    // Sessions begun outside the week are not listed, though their stretches inside it were
    // counted above.
    if (s.started_us < monday_us || s.started_us >= end_us) continue;
    // Each day holds positions into week.sessions, each taken just before its session is pushed.
    week.days[size_t((start_of_day(s.started_us) - monday_us) / DAY_US)].sessions.push_back(week.sessions.size());
    week.sessions.push_back(s);
    const Ending ending = ending_of(s.end_reason);
    if (ending == Ending::Finished) ++week.finished;
    if (ending == Ending::EndedEarly) ++week.ended_early;
  }
  for (const CheckRow& c : rows.checks) {
    const std::optional<int64_t> at = parse_iso_datetime(c.started_at);
    // Unreadable checks and checks outside the week are skipped.
    if (!at || *at < monday_us || *at >= end_us) continue;
    ++week.days[size_t((start_of_day(*at) - monday_us) / DAY_US)].quick_checks;
    ++week.quick_checks;
  }
  return week;
}

std::vector<SessionFigures> last_sessions_of_room(const std::string& room, int64_t before_us, size_t n,
                                                  const RoomOf& room_of) {
  HistoryRows rows;
  std::optional<Database> db = open_history();
  if (!db || n == 0) return {};
  {
    Statement q = db->prepare(std::string(SESSION_COLUMNS) + "WHERE started_at < ? ORDER BY started_at DESC, id DESC");
    q.bind(1, iso_datetime(before_us));
    std::map<std::string, bool> same;  // by intention
    // Newest first, stopping once n sessions of the room are found; room_of is asked once per
    // intention, and the result keeps this newest-first order.
    while (rows.sessions.size() < n && q.step()) {
      SessionRow s = session_row(q);
      auto it = same.find(s.intention);
      if (it == same.end()) it = same.emplace(s.intention, room_of(s.intention) == room).first;
      if (it->second) rows.sessions.push_back(std::move(s));
    }
  }
  std::vector<int64_t> ids;
  for (const SessionRow& s : rows.sessions) ids.push_back(s.id);
  // Intervals and checks are fetched by session id, not by time, so stretches begun after
  // before_us still count; NULL seconds are dropped as in read_intervals.
  each_by_ids(*db, "SELECT session_id, process_name, started_at, seconds FROM usage_intervals WHERE session_id IN (",
              ids, [&](const Statement& q) {
                if (!q.is_null(3)) rows.intervals.push_back(IntervalRow{q.int64(0), q.text(1), q.text(2), q.real(3)});
              });
  each_by_ids(*db, "SELECT session_id, started_at FROM quick_checks WHERE session_id IN (", ids,
              [&](const Statement& q) { rows.checks.push_back(CheckRow{q.int64(0), q.text(1)}); });
  return session_figures(rows, room_of);
}

std::string minutes_text(double seconds) {
  // to_chars writes the same digits on every platform's runtime.
  char buf[64];
  // seconds ÷ 6, rounded, is tenths of a minute: 95 s gives 15.83, rounded to 16 and printed as
  // 1.6.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::round(seconds / 6.0) / 10.0, std::chars_format::fixed, 1);
  return ec == std::errc() ? std::string(buf, end) : "0.0";
}

std::string csv_field(const std::string& text) {
  std::string cell = text;
  // A leading =, +, - or @ gets an apostrophe, so spreadsheet programs read the cell as text and
  // not as a formula.
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) cell.insert(0, "'");
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  // A cell with a comma, quote or line break is wrapped in quotes with its own quotes doubled: a"b
  // becomes "a""b".
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string sessions_csv(const std::vector<SessionFigures>& sessions) {
  // The UTF-8 byte order mark comes first, and every row ends in CRLF.
  std::string out = "\xEF\xBB\xBF";
  out += "Start,End,Intention,Room,Planned minutes,Focused minutes,End reason,Quick checks\r\n";
  for (const SessionFigures& s : sessions) {
    // A session that has not ended leaves End empty, and one with no plan leaves Planned minutes
    // empty.
    const std::string fields[] = {
        clock_time(s.started_us),
        s.ended_us ? clock_time(*s.ended_us) : "",
        s.intention,
        s.room,
        s.planned_minutes ? std::to_string(*s.planned_minutes) : "",
        minutes_text(s.focused_seconds),
        ending_words(s.end_reason),
        std::to_string(s.quick_checks),
    };
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      out += csv_field(f);
      first = false;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace hushden
