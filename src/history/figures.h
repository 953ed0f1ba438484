// How the weeks went, for pictures and for the export. The history is read by
// read-only queries over indexed columns (run them on a worker: nothing here writes
// room.db), and one computation turns the rows into each session's focused time, which
// both the Focus page's week and the CSV export show.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/database.h"

namespace hushden {

// ---- the history's times ---------------------------------------------------------------
// The time of "2026-03-02T17:40:05", with or without a fraction of up to six digits
// (a space may stand for the T); absent for anything else.
std::optional<int64_t> parse_iso_datetime(std::string_view text);
// Midnight at the start of the local day that holds the moment.
int64_t start_of_day(int64_t local_us);

// ---- rows as read -------------------------------------------------------------------
struct SessionRow {
  int64_t id = 0;
  std::string intention, started_at;
  std::optional<std::string> ended_at;
  std::optional<long long> planned_minutes;
  std::string end_reason;  // "" while running, or when the program ended during it
  std::optional<std::string> final_allowlist;
};
struct IntervalRow {
  int64_t session_id = 0;
  std::string process_name, started_at;
  double seconds = 0;
};
struct CheckRow {
  int64_t session_id = 0;
  std::string started_at;
};
struct HistoryRows {
  std::vector<SessionRow> sessions;  // in order of start
  std::vector<IntervalRow> intervals;
  std::vector<CheckRow> checks;
};

// The sessions, focus intervals and quick checks that began in [from, to) (local
// microseconds), with the sessions that those intervals and checks belong to. Nothing
// when there is no history yet.
HistoryRows read_history(int64_t from_us, int64_t to_us);
// Every session with its intervals and checks (the export).
HistoryRows read_all_history();
// Days in a row, up to today, with at least one session finished by its timer. A
// today without one yet does not break the run of the days before. Read afresh each
// time: the measure HistoryReader's kept count is held to.
int finished_streak(int64_t now_us);

// What the Focus page reads for a week: the rows read_history answers for it, the
// streak up to the moment and the start of the first recorded session.
struct WeekRows {
  HistoryRows rows;
  int streak = 0;
  std::optional<int64_t> first_start;
};

// A read-only connection to the history kept from one read to the next: the schema is
// read once, and the page cache carries over while no one writes the file (SQLite
// drops it by itself once another connection has). Each read is one read transaction,
// so the file is locked only while a read runs and never between reads; the next read
// sees whatever was written meanwhile. One thread at a time.
class HistoryReader {
 public:
  // The week from monday_us as week_figures takes it (from week_rows_from), with the
  // streak at now_us; nothing when there is no history yet.
  WeekRows read_week(int64_t monday_us, int64_t now_us);
  // Lets go of the file; the next read opens it again.
  void close();
  bool is_open() const { return db_.has_value(); }

 private:
  std::optional<Database> db_;
  std::string path_;
  // The run of finished days before `today`, as counted last: it holds while the
  // file is unchanged (the connection's data_version) and today is the same day.
  struct {
    int64_t data_version = -1, today = 0;
    int days = 0;
  } run_before_today_;
};

// ---- figures -----------------------------------------------------------------------
// The room a session's intention belongs to.
using RoomOf = std::function<std::string(const std::string& intention)>;

// The condition a session finished by its clock meets in a query; the finished
// sessions' index is kept under the same words, so that such queries read it alone.
inline constexpr const char* FINISHED_SESSION = "end_reason IN ('timer', 'max_duration_safety')";

enum class Ending { Finished, EndedEarly, NotEnded };
// "timer" and the maximum length end a session by its clock; the person, a new task
// or an itinerary block end it early; no reason: running, or the program ended.
Ending ending_of(const std::string& end_reason);
// The words the page and the export use for how a session ended.
std::string ending_words(const std::string& end_reason);

struct SessionFigures {
  int64_t id = 0;
  std::string intention, room;
  int64_t started_us = 0;
  std::optional<int64_t> ended_us;
  std::optional<long long> planned_minutes;
  // Time in front in the session's own apps: its featured apps at the end, or every
  // app it recorded when it named none.
  double focused_seconds = 0;
  std::string end_reason;
  int quick_checks = 0;
};
// Every session of the rows, in order of start.
std::vector<SessionFigures> session_figures(const HistoryRows& rows, const RoomOf& room_of);

struct RoomTime {
  std::string room;
  double seconds = 0;
};
struct DayFigures {
  int64_t date_us = 0;  // its midnight
  // Focused time by room, in the order of the week's rooms; a stretch of focus over
  // midnight counts on each day for its part.
  std::vector<RoomTime> rooms;
  double focused_seconds = 0;
  std::optional<long long> planned_minutes;  // the itinerary's, where there was a plan
  int quick_checks = 0;
  std::vector<size_t> sessions;  // the week's sessions begun this day
};
struct WeekFigures {
  int64_t monday_us = 0;
  std::array<DayFigures, 7> days;
  std::vector<SessionFigures> sessions;  // begun this week, in order of start
  std::vector<RoomTime> rooms;           // most focused first
  double focused_seconds = 0;
  int finished = 0, ended_early = 0, quick_checks = 0;
  bool empty() const { return sessions.empty() && focused_seconds <= 0 && quick_checks == 0; }
};
// The Monday at the start of the week that holds the moment.
int64_t week_start(int64_t local_us);
// The week from monday_us: rows as read_history answers for the week (a day more
// before it, for stretches that run into Monday), planned minutes per day Monday first.
WeekFigures week_figures(const HistoryRows& rows, int64_t monday_us, const RoomOf& room_of,
                         const std::array<std::optional<long long>, 7>& planned_minutes);
// What read_history is asked for the week from monday_us.
inline int64_t week_rows_from(int64_t monday_us) { return monday_us - 86400LL * 1000000; }

// The room's latest sessions begun before the moment, newest first, at most n.
std::vector<SessionFigures> last_sessions_of_room(const std::string& room, int64_t before_us, size_t n,
                                                  const RoomOf& room_of);

// ---- the export ---------------------------------------------------------------------
// Every session as CSV: UTF-8 with a byte-order mark, lines ended by CR LF, a field
// quoted when it holds a comma, a quote or a line break (quotes doubled), and a field
// starting with =, +, - or @ prefixed with ' so that no spreadsheet runs it.
std::string sessions_csv(const std::vector<SessionFigures>& sessions);
// One field as it is written.
std::string csv_field(const std::string& text);
// Minutes with one decimal ("12.5"), as the export writes and the page rounds.
std::string minutes_text(double seconds);

}  // namespace hushden
