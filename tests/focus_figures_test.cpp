// How a week went, read from a history: focused time per day and room (stretches over
// midnight split, a daylight-saving night counted by the seconds really spent), the
// sessions by how they ended, quick checks, the streak, the top rooms, a room's last
// sessions and the CSV export, byte for byte.
#include "history/figures.h"

#include <gtest/gtest.h>

#include "base/paths.h"
#include "common/localtime.h"
#include "history/history.h"
#include "support/fixture.h"

namespace hushden {
namespace {

std::string room_of(const std::string& intention) {
  if (intention.find("write") != std::string::npos) return "write";
  if (intention.find("read") != std::string::npos) return "read";
  return intention;
}

const int64_t MONDAY = local_us_from(2026, 3, 23);  // the week of the clocks going forward (Sunday 29th, 02:00)
const int64_t DAY = US_PER_DAY;
const std::array<std::optional<long long>, 7> PLAN = {60, std::nullopt, 90, std::nullopt, std::nullopt, std::nullopt,
                                                      30};

class FocusFigures : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    init_db();
    // intention, start, end, planned minutes, end reason, featured apps at the end
    session("write essay", "2026-03-22T23:30:00", "2026-03-23T00:30:00", "60", "'timer'",
            "'[\"microsoft.notes.exe\", \"winword.exe\"]'");
    interval(1, "winword.exe", "2026-03-22T23:30:00", 3600);  // half of it on Monday
    session("write", "2026-03-23T09:00:00", "2026-03-23T09:30:00", "30", "'timer'", "'[\"winword.exe\"]'");
    interval(2, "winword.exe", "2026-03-23T09:00:00", 1200);
    interval(2, "chrome.exe", "2026-03-23T09:20:00", 600);  // outside the room: not focused time
    session("read \"Dune\", part 2", "2026-03-23T14:00:00", "2026-03-23T14:20:00", "60", "'manual_release'",
            "'[\"acrord32.exe\"]'");
    interval(3, "acrord32.exe", "2026-03-23T14:00:00.25", 900);
    check(3, "2026-03-23T14:05:00");
    session("plan budget", "2026-03-24T10:00:00", "2026-03-24T10:30:00", "45", "'manual_finished'", "'[]'");
    interval(4, "excel.exe", "2026-03-24T10:00:00", 1500);  // a room without apps: all its focus counts
    session("write", "2026-03-25T08:00:00", "2026-03-25T08:15:00", "90", "'itinerary'", "NULL");
    interval(5, "winword.exe", "2026-03-25T08:00:00", 600);
    session("write", "2026-03-26T23:50:00", "2026-03-27T00:20:00", "30", "'timer'", "'[\"winword.exe\"]'");
    interval(6, "winword.exe", "2026-03-26T23:50:00", 1800);  // 10 minutes Thursday, 20 Friday
    session("write\r\nlist", "2026-03-28T11:00:00", "2026-03-28T11:25:00", "25", "'max_duration_safety'",
            "'[\"winword.exe\"]'");
    // From 01:40 to 03:20 on the clock, 40 minutes really.
    session("write", "2026-03-29T01:40:00", "2026-03-29T03:20:00", "40", "'timer'", "'[\"winword.exe\"]'");
    interval(8, "winword.exe", "2026-03-29T01:40:00", 2400);
    session("=cmd|' /C calc'!A0", "2026-03-29T10:00:00", "NULL", "NULL", "NULL", "NULL");  // still running
    interval(9, "notepad.exe", "2026-03-29T10:00:00", 120);
    check(9, "2026-03-29T10:01:00");
    check(9, "2026-03-29T10:02:00");
    session("write", "2026-03-30T09:00:00", "2026-03-30T09:30:00", "30", "'timer'", "NULL");  // next week
    interval(10, "winword.exe", "2026-03-30T09:00:00", 1800);
  }

  void exec(const std::string& sql) { Database(paths().DB_PATH).exec(sql); }
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }
  void session(const std::string& intention, const std::string& start, const std::string& end,
               const std::string& planned, const std::string& reason, const std::string& featured) {
    exec("INSERT INTO sessions (intention, started_at, ended_at, planned_duration_minutes, end_reason, "
         "final_allowlist) VALUES (" +
         quoted(intention) + ", '" + start + "', " + (end == "NULL" ? end : "'" + end + "'") + ", " + planned + ", " +
         reason + ", " + featured + ")");
  }
  void interval(int session, const std::string& process, const std::string& start, double seconds) {
    exec("INSERT INTO usage_intervals (session_id, process_name, window_title, started_at, seconds) VALUES (" +
         std::to_string(session) + ", '" + process + "', 'x', '" + start + "', " + std::to_string(seconds) + ")");
  }
  void check(int session, const std::string& start) {
    exec("INSERT INTO quick_checks (session_id, started_at) VALUES (" + std::to_string(session) + ", '" + start +
         "')");
  }
  static WeekFigures week(int64_t monday) {
    return week_figures(read_history(week_rows_from(monday), monday + 7 * DAY), monday, room_of, PLAN);
  }
};

std::vector<std::pair<std::string, double>> minutes(const std::vector<RoomTime>& rooms) {
  std::vector<std::pair<std::string, double>> out;
  for (const RoomTime& r : rooms) out.emplace_back(r.room, r.seconds / 60);
  return out;
}

using Minutes = std::vector<std::pair<std::string, double>>;

TEST_F(FocusFigures, TheWeeksBarsSplitByRoomAndDay) {
  const WeekFigures w = week(MONDAY);
  const std::array<Minutes, 7> expected = {
      Minutes{{"write", 50}, {"read", 15}},  // Sunday night's half hour lands on Monday
      Minutes{{"plan budget", 25}},
      Minutes{{"write", 10}},
      Minutes{{"write", 10}},
      Minutes{{"write", 20}},
      Minutes{},
      Minutes{{"write", 40}, {"=cmd|' /C calc'!A0", 2}},  // the short night: 40 minutes, not 100
  };
  for (size_t d = 0; d < 7; ++d) {
    EXPECT_EQ(w.days[d].date_us, MONDAY + int64_t(d) * DAY);
    EXPECT_EQ(minutes(w.days[d].rooms), expected[d]) << "day " << d;
    EXPECT_EQ(w.days[d].planned_minutes, PLAN[d]) << "day " << d;
  }
  EXPECT_EQ(w.days[0].sessions.size(), 2u);
  EXPECT_EQ(w.days[3].sessions.size(), 1u);  // the night's session belongs to the day it began
  EXPECT_EQ(w.days[4].sessions.size(), 0u);
  EXPECT_EQ((std::array<int, 7>{w.days[0].quick_checks, w.days[1].quick_checks, w.days[2].quick_checks,
                                w.days[3].quick_checks, w.days[4].quick_checks, w.days[5].quick_checks,
                                w.days[6].quick_checks}),
            (std::array<int, 7>{1, 0, 0, 0, 0, 0, 2}));
}

TEST_F(FocusFigures, TheWeeksTotalsAndTopRooms) {
  const WeekFigures w = week(MONDAY);
  EXPECT_DOUBLE_EQ(w.focused_seconds / 60, 172);
  EXPECT_EQ(w.sessions.size(), 8u);
  EXPECT_EQ(w.finished, 4);     // timer three times, the maximum length once
  EXPECT_EQ(w.ended_early, 3);  // by the person, for something new, by a block; one still runs
  EXPECT_EQ(w.quick_checks, 3);
  EXPECT_EQ(minutes(w.rooms), (Minutes{{"write", 130}, {"plan budget", 25}, {"read", 15}, {"=cmd|' /C calc'!A0", 2}}));
  EXPECT_FALSE(w.empty());

  const WeekFigures before = week(MONDAY - 21 * DAY);
  EXPECT_TRUE(before.empty());
  EXPECT_TRUE(before.rooms.empty());
}

TEST_F(FocusFigures, TheStreakCountsDaysWithAFinishedSessionUpToToday) {
  const struct {
    int64_t now;
    int streak;
  } cases[] = {
      {local_us_from(2026, 3, 29, 12), 2},  // Saturday and Sunday
      {local_us_from(2026, 3, 30, 8), 2},   // Monday has none yet: the run goes on
      {local_us_from(2026, 3, 30, 12), 3},  // Monday's counts
      {local_us_from(2026, 3, 27, 12), 1},  // Thursday's night session; Wednesday's was ended by a block
      {local_us_from(2026, 3, 25, 12), 0},  // Wednesday's was ended by a block, Tuesday's for something new
      {local_us_from(2026, 4, 2, 12), 0},   // two days without
  };
  HistoryReader kept;  // one connection through every case, and its count of the days before today
  for (const auto& c : cases) {
    EXPECT_EQ(finished_streak(c.now), c.streak) << iso_datetime(c.now);
    EXPECT_EQ(kept.read_week(week_start(c.now), c.now).streak, c.streak) << iso_datetime(c.now);
  }
}

// Each day of the run is one step back, whatever else that day holds: a start written
// with a space, one that cannot be read, several finished sessions.
TEST_F(FocusFigures, TheStreakStepsPastUnreadableStartsAndTheDaysOtherSessions) {
  session("write", "2026-03-28T25:00:00", "NULL", "30", "'timer'", "NULL");  // no such hour
  session("write", "2026-03-28T21:00:00", "NULL", "30", "'timer'", "NULL");
  session("write", "2026-03-28 20:00:00", "NULL", "30", "'timer'", "NULL");
  session("write", "2026-03-27T09:00:00", "NULL", "30", "'timer'", "NULL");
  session("write", "2026-03-27T08:00:00", "NULL", "30", "'manual_release'", "NULL");
  EXPECT_EQ(finished_streak(local_us_from(2026, 3, 29, 12)), 4);  // Sunday back to Thursday
  EXPECT_EQ(HistoryReader().read_week(MONDAY, local_us_from(2026, 3, 29, 12)).streak, 4);
}

// The Focus page's worker keeps its connection from one read to the next: each read
// sees what was written since (its count of the days before today too), and between
// reads the program writes without waiting.
TEST_F(FocusFigures, AKeptReaderSeesLaterWritesAndLocksNothingBetweenReads) {
  HistoryReader kept;
  const int64_t sunday = local_us_from(2026, 3, 29, 12);
  const WeekRows before = kept.read_week(MONDAY, sunday);
  EXPECT_EQ(before.streak, 2);
  EXPECT_EQ(before.first_start, local_us_from(2026, 3, 22, 23, 30));
  EXPECT_EQ(week_figures(before.rows, MONDAY, room_of, PLAN).finished, 4);
  ASSERT_TRUE(kept.is_open());

  Database writer(paths().DB_PATH, 0);  // no waiting: a lock held by the reader fails this
  writer.exec("BEGIN EXCLUSIVE");
  writer.exec("UPDATE sessions SET ended_at = '2026-03-29T10:30:00', end_reason = 'timer' WHERE id = 9");
  writer.exec("INSERT INTO sessions (intention, started_at, ended_at, end_reason) "
              "VALUES ('read', '2026-03-27T10:00:00', '2026-03-27T10:30:00', 'timer')");
  writer.exec("COMMIT");

  const WeekRows after = kept.read_week(MONDAY, sunday);
  EXPECT_EQ(after.streak, 4);  // Friday joins the weekend to Thursday
  const WeekFigures w = week_figures(after.rows, MONDAY, room_of, PLAN);
  EXPECT_EQ(w.finished, 6);
  EXPECT_EQ(w.sessions.size(), 9u);
  writer.exec("BEGIN EXCLUSIVE");
  writer.exec("COMMIT");
}

TEST_F(FocusFigures, ARoomsLastSessionsNewestFirst) {
  const std::vector<SessionFigures> last = last_sessions_of_room("write", MONDAY + 7 * DAY, 3, room_of);
  ASSERT_EQ(last.size(), 3u);
  std::vector<std::tuple<int64_t, double, std::string>> got;
  for (const SessionFigures& s : last) got.emplace_back(s.id, s.focused_seconds / 60, s.end_reason);
  EXPECT_EQ(got, (std::vector<std::tuple<int64_t, double, std::string>>{
                     {8, 40, "timer"}, {7, 0, "max_duration_safety"}, {6, 30, "timer"}}));
  EXPECT_TRUE(last_sessions_of_room("write", MONDAY - 7 * DAY, 3, room_of).empty());
  EXPECT_EQ(last_sessions_of_room("read", MONDAY + 7 * DAY, 5, room_of).at(0).quick_checks, 1);
}

TEST_F(FocusFigures, TheExportWritesEverySessionAsSpreadsheetsReadIt) {
  const std::string csv = sessions_csv(session_figures(read_all_history(), room_of));
  EXPECT_EQ(csv,
            "\xEF\xBB\xBF"
            "Start,End,Intention,Room,Planned minutes,Focused minutes,End reason,Quick checks\r\n"
            "2026-03-22 23:30:00,2026-03-23 00:30:00,write essay,write,60,60.0,finished,0\r\n"
            "2026-03-23 09:00:00,2026-03-23 09:30:00,write,write,30,20.0,finished,0\r\n"
            "2026-03-23 14:00:00,2026-03-23 14:20:00,\"read \"\"Dune\"\", part 2\",read,60,15.0,ended early,1\r\n"
            "2026-03-24 10:00:00,2026-03-24 10:30:00,plan budget,plan budget,45,25.0,"
            "ended early for something new,0\r\n"
            "2026-03-25 08:00:00,2026-03-25 08:15:00,write,write,90,10.0,ended early by the itinerary,0\r\n"
            "2026-03-26 23:50:00,2026-03-27 00:20:00,write,write,30,30.0,finished,0\r\n"
            "2026-03-28 11:00:00,2026-03-28 11:25:00,\"write\r\nlist\",write,25,0.0,finished at the longest allowed,0\r\n"
            "2026-03-29 01:40:00,2026-03-29 03:20:00,write,write,40,40.0,finished,0\r\n"
            "2026-03-29 10:00:00,,'=cmd|' /C calc'!A0,'=cmd|' /C calc'!A0,,2.0,not ended,2\r\n"
            "2026-03-30 09:00:00,2026-03-30 09:30:00,write,write,30,30.0,finished,0\r\n");
}

TEST(CsvField, QuotesAndDefusesAsNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"write", "write"},
      {"", ""},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"=1+2", "'=1+2"},
      {"+44 call", "'+44 call"},
      {"-report", "'-report"},
      {"@sum", "'@sum"},
      {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
      {"a=b", "a=b"},
      {"écrire, 日本語", "\"écrire, 日本語\""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(LocalTimeText, ReadsTheHistorysTimesAndNothingElse) {
  EXPECT_EQ(parse_iso_datetime("2026-03-29T01:40:00"), local_us_from(2026, 3, 29, 1, 40));
  EXPECT_EQ(parse_iso_datetime("2026-03-29T01:40:00.25"), local_us_from(2026, 3, 29, 1, 40, 0, 250000));
  EXPECT_EQ(parse_iso_datetime("2026-03-29 01:40:00.123456"), local_us_from(2026, 3, 29, 1, 40, 0, 123456));
  for (const char* bad : {"", "2026-03-29", "2026-03-29T01:40", "2026-13-01T00:00:00", "2026-03-29T01:40:00.",
                          "2026-03-29T01:40:00.1234567", "2026-03-29T01:40:0x", "2026/03/29T01:40:00"})
    EXPECT_EQ(parse_iso_datetime(bad), std::nullopt) << bad;
  EXPECT_EQ(week_start(local_us_from(2026, 3, 29, 23, 59)), MONDAY);
  EXPECT_EQ(week_start(MONDAY), MONDAY);
}

}  // namespace
}  // namespace hushden
