/*
 * Shows focused time week by week in the settings window: a bar chart per day, the week's totals
 * and streak, the rooms ranked by time with a chosen room's last sessions, and a CSV export. All
 * page state lives in one static FocusPage. build_focus_page creates the widgets; read_week hands
 * a question to a single background reader, whose answer week_read stores and draw_week draws. A
 * generation counter, raised on each question and on reset, makes late worker answers be ignored.
 * The reader's history connection is held by a ReaderHold owned by the page's key handler, and is
 * closed when the page goes, or after the read under way ends.
 */
#include "settingswindow/focus_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "base/frame.h"
#include "base/log.h"
#include "base/worker.h"
#include "common/files.h"
#include "common/localtime.h"
#include "common/text.h"
#include "controls/appgrid.h"
#include "controls/chip.h"
#include "controls/look.h"
#include "itinerary/itinerary.h"
#include "itinerary/room_colours.h"
#include "itinerary/today.h"
#include "session/room_words.h"
#include "settings/wording.h"
#include "settings/working.h"
#include "toolkit/native.h"
#include "winlayer/dialogs.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

constexpr int64_t DAY_US = US_PER_DAY;
// Monday first: draw_day indexes it by the day's offset from the week's Monday and the session
// list by LocalTime::weekday, so both must count Monday as 0.
const char* const SHORT_DAYS[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Indexed by month - 1, so LocalTime::month runs from 1 to 12.
const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// The one page's state; reset_focus_page replaces it wholesale, carrying only the generation
// counter forward.
FocusPage& state() {
  static FocusPage p;
  return p;
}

// Whether the page's widgets are alive; entry points and worker answers check it because an answer
// can arrive after the page is gone.
bool built() { return tk::exists(state().page); }

// The room of an intention over a copy of the rooms, for a worker: the first room
// whose words it holds, else the intention itself (a remembered room).
RoomOf room_finder() {
  // The rooms are copied into a shared const Json, so the worker thread reads its own snapshot and
  // never touches app().ROOMS, which the UI thread may replace on a settings save.
  auto rooms = std::make_shared<const Json>(app().ROOMS);
  return [rooms](const std::string& intention) {
    const std::vector<std::string> ids = matching_rooms_in(*rooms, intention);
    return ids.empty() ? intention_key(intention) : ids.front();
  };
}

// The itinerary's planned minutes for each day of the week: today's own plan for
// today, the weekly plan for the other days; absent where nothing is planned.
std::array<std::optional<long long>, 7> planned_minutes(int64_t monday_us, int64_t now_us) {
  std::array<std::optional<long long>, 7> out{};
  auto stored = config().find("itinerary");
  const Plan plan = normalise(stored == config().end() ? Json() : *stored);
  for (size_t d = 0; d < 7; ++d) {
    const int64_t day = monday_us + int64_t(d) * DAY_US;
    const std::vector<Block> blocks = day == start_of_day(now_us) ? itinerary_blocks_today(now_us) : plan.days[d];
    long long minutes = 0;
    for (const Block& b : blocks) minutes += b.minutes;
    // A day with zero planned minutes stays absent, so draw_day draws no plan marker for it.
    if (minutes > 0) out[d] = minutes;
  }
  return out;
}

// For example "14 December".
std::string day_and_month(int64_t us) {
  const LocalTime t = local_fields(us);
  return std::to_string(t.day) + " " + MONTHS[t.month - 1];
}

std::string week_text(int64_t monday_us, int64_t now_us) {
  const int64_t this_week = week_start(now_us);
  const LocalTime a = local_fields(monday_us), b = local_fields(monday_us + 6 * DAY_US);
  // Within one month only the Monday's day number precedes the joined range; across months both
  // ends carry their month. The year is always the Sunday's.
  std::string span = a.month == b.month ? std::to_string(a.day) + "\xE2\x80\x93" + day_and_month(monday_us + 6 * DAY_US)
                                        : day_and_month(monday_us) + " \xE2\x80\x93 " +
                                              day_and_month(monday_us + 6 * DAY_US);
  span += " " + std::to_string(b.year);
  if (monday_us == this_week) return "This week, " + span;
  if (monday_us == this_week - 7 * DAY_US) return "Last week, " + span;
  return "Week of " + span;
}

std::string clock_of(int64_t us) {
  const LocalTime t = local_fields(us);
  char buf[8];
  // Two digits each, so 9:05 becomes "09:05"; the buffer fits the five characters and the
  // terminator.
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

tk::ElementId text_label(tk::ElementId parent, const std::string& text, const tk::Font& font,
                         const std::string& colour) {
  tk::ElementId l = tk::add_label(parent, text);
  tk::set_font(l, font);
  tk::set_text_colour(l, colour);
  tk::set_fill(l, BG_COLOR);
  return l;
}

tk::ElementId quiet_button(tk::ElementId parent, const std::string& text, std::function<void()> on_click) {
  tk::ElementId b = tk::add_button(parent, text, std::move(on_click));
  tk::set_font(b, FONT_BODY);
  tk::set_fill(b, SECONDARY_BG);
  tk::set_hover_fill(b, SECONDARY_ACTIVE);
  give_control_edge(b);
  tk::set_text_colour(b, TEXT_COLOR);
  tk::set_radius(b, CORNER_RADIUS);
  tk::set_inner_padding(b, 14, 6);
  tk::set_cursor(b, tk::Cursor::Hand);
  return b;
}

void set_status(const std::string& text) {
  // Export results arrive from a worker, possibly after the page has gone; the status is then
  // dropped.
  if (built()) tk::set_text(state().status, text);
}

// The placeholder, the words for an empty week, or the week itself.
void show_part(bool reading) {
  FocusPage& p = state();
  // With reading false and no week held, as after a failed read, the empty-week words show;
  // week_read then overwrites them with the failure message.
  const bool empty = !reading && (!p.week || p.week->empty());
  tk::set_text(p.message, reading ? FOCUS_READING_TEXT : empty ? FOCUS_EMPTY_WEEK_TEXT : "");
  tk::set_visible(p.message, reading || empty);
  tk::set_visible(p.content, !reading && !empty);
}

void update_navigation() {
  FocusPage& p = state();
  const int64_t this_week = week_start(local_now_us());
  tk::set_text(p.week_label, week_text(p.monday_us, local_now_us()));
  // Back is allowed only while the shown week is later than the week of the earliest session;
  // until the first answer sets first_monday_us, Back stays off.
  tk::set_enabled(p.previous, p.first_monday_us && p.monday_us > *p.first_monday_us);
  tk::set_enabled(p.next, p.monday_us < this_week);
}

// Redraws one day's canvas: a baseline, the day's rooms stacked upward in day.rooms' order, the
// focused time above the stack, a plan marker at the planned height, and the day label under the
// baseline.
void draw_day(size_t d, double scale_minutes) {
  FocusPage& p = state();
  const WeekFigures& w = *p.week;
  const DayFigures& day = w.days[d];
  const tk::ElementId c = p.days[d];
  tk::canvas_clear(c);
  // The chart lies on whole pixels: such rectangles are filled directly, where a
  // fraction of a pixel takes the smoothing path, many times slower under Wine.
  const float base = FOCUS_CHART_TOP + FOCUS_BAR_HEIGHT;
  const float x0 = (FOCUS_DAY_WIDTH - FOCUS_BAR_WIDTH) / 2, x1 = x0 + FOCUS_BAR_WIDTH;
  // scale_minutes is at least 60 (see draw_week), so this never divides by zero; were
  // FOCUS_BAR_HEIGHT 120 and the scale 240 minutes, each minute would be half a pixel.
  const double per_minute = FOCUS_BAR_HEIGHT / scale_minutes;
  tk::canvas_rectangle(c, 4, base, float(FOCUS_DAY_WIDTH - 4), base + 1, {.fill = SECONDARY_ACTIVE});
  // Each room's part ends where the day's time up to it ends, rounded to the pixel; a
  // part of less than a pixel shows in the one above it.
  double minutes = 0;
  float top = base;
  for (const RoomTime& room : day.rooms) {
    // The running total is rounded, not each room alone, so rounding errors do not add up: with
    // base 200 and half a pixel per minute, rooms of 3 and 2 minutes end at round(198.5) = 199 and
    // round(197.5) = 198, one pixel each.
    minutes += room.seconds / 60;
    const float end = float(std::round(base - minutes * per_minute));
    if (end >= top) continue;
    tk::canvas_rectangle(c, x0, end, x1, top, {.fill = room_colour(room.room, app().ROOMS), .tag = room.room});
    top = end;
  }
  // The caption is anchored by its bottom 3 px above the stack's top, so it rises with the bar;
  // top stays at the base when no part was drawn.
  if (day.focused_seconds > 0)
    tk::canvas_text(c, FOCUS_DAY_WIDTH / 2.0f, top - 3, focus_time_text(day.focused_seconds), FONT_CAPTION,
                    SOFT_TEXT_COLOR, tk::Anchor::S);
  if (day.planned_minutes) {
    // A marker 2 px high reaching 8 px past the bar on each side; the scale includes every planned
    // total, so its centre never rises above FOCUS_CHART_TOP.
    const float y = float(std::round(base - double(*day.planned_minutes) * per_minute));
    tk::canvas_rectangle(c, x0 - 8, y - 1, x1 + 8, y + 1, {.fill = TEXT_COLOR, .tag = "plan"});
  }
  // A reader hears the day's figures that the tip shows on pointing.
  tk::set_accessible_role(c, tk::AccessRole::Picture);
  tk::set_accessible_name(c, day_tip(w, d));
  const bool today = day.date_us == start_of_day(local_now_us());
  tk::canvas_text(c, FOCUS_DAY_WIDTH / 2.0f, base + 4,
                  std::string(SHORT_DAYS[d]) + " " + std::to_string(local_fields(day.date_us).day), FONT_SMALL,
                  today ? TEXT_COLOR : MUTED_TEXT_COLOR, tk::Anchor::N);
}

// Rebuilds the totals column from scratch on every draw, so its labels never pile up.
void draw_totals() {
  FocusPage& p = state();
  const WeekFigures& w = *p.week;
  tk::destroy_children(p.totals);
  auto line = [&](const std::string& text, const tk::Font& font, const std::string& colour, int above) {
    tk::ElementId l = text_label(p.totals, text, font, colour);
    tk::pack(l, {.anchor = tk::Anchor::W, .pady = {above, 2}});
  };
  line(focus_time_text(w.focused_seconds) + " focused", FONT_PAGE_TITLE, TEXT_COLOR, 0);
  line(std::to_string(w.finished) + " finished by the timer, " + std::to_string(w.ended_early) + " ended early",
       FONT_BODY, TEXT_COLOR, 6);
  const int budget = app().DAILY_CHECK_BUDGET;
  int over = 0;
  // Counts the days whose quick checks exceeded the budget, a bool adding 0 or 1: budget 3 with
  // days at 4, 3 and 5 checks gives over = 2 and "(more on 2 days)".
  for (const DayFigures& d : w.days) over += d.quick_checks > budget;
  line(std::to_string(w.quick_checks) + (w.quick_checks == 1 ? " quick check" : " quick checks") + ", " +
           std::to_string(budget) + " a day allowed" +
           (over ? " (more on " + std::to_string(over) + (over == 1 ? " day)" : " days)") : ""),
       FONT_BODY, TEXT_COLOR, 2);
  // p.streak is the count the reader returned, stored by week_read along with the week.
  line(p.streak == 0   ? "No finished session yesterday or today"
       : p.streak == 1 ? "1 day in a row with a finished session"
                       : std::to_string(p.streak) + " days in a row with a finished session",
       FONT_BODY, TEXT_COLOR, 2);
}

// Lists the chosen room's sessions under the rooms; with no room chosen the list stays empty.
// While the sessions are being read, or none were found, room_sessions is empty and the reading
// text shows.
void draw_room_sessions() {
  FocusPage& p = state();
  tk::destroy_children(p.room_list);
  if (!p.room) return;
  tk::ElementId heading = text_label(p.room_list, "Last sessions: " + ellipsize(*p.room, 30), FONT_SECTION, TEXT_COLOR);
  tk::pack(heading, {.anchor = tk::Anchor::W, .pady = {16, 4}});
  if (p.room_sessions.empty()) {
    tk::pack(text_label(p.room_list, FOCUS_READING_TEXT, FONT_SMALL, MUTED_TEXT_COLOR), {.anchor = tk::Anchor::W});
    return;
  }
  for (const SessionFigures& s : p.room_sessions) {
    const LocalTime t = local_fields(s.started_us);
    std::string text = std::string(SHORT_DAYS[t.weekday]) + " " + day_and_month(s.started_us) + ", " +
                       clock_of(s.started_us) + "  \xC2\xB7  " +
                       (s.planned_minutes ? std::to_string(*s.planned_minutes) + " m planned, " : "") +
                       focus_time_text(s.focused_seconds) + " focused  \xC2\xB7  " + ending_words(s.end_reason);
    tk::pack(text_label(p.room_list, text, FONT_SMALL, SOFT_TEXT_COLOR), {.anchor = tk::Anchor::W, .pady = {1, 1}});
  }
}

// Rebuilds the rooms list: up to FOCUS_TOP_ROOMS rows, each a button naming the room, a bar scaled
// to the first room's time, and the time in words.
void draw_rooms() {
  FocusPage& p = state();
  const WeekFigures& w = *p.week;
  tk::destroy_children(p.rooms);
  p.room_rows.clear();
  tk::ElementId heading = text_label(p.rooms, "Rooms", FONT_SECTION, TEXT_COLOR);
  tk::pack(heading, {.anchor = tk::Anchor::W, .pady = {12, 4}});
  // At least one second, so a week of zero times does not divide by zero; a first room of 3600 s
  // and another of 900 s give a full bar and a quarter bar.
  const double most = w.rooms.empty() ? 1 : std::max(1.0, w.rooms.front().seconds);
  int name_width = 0;
  const size_t shown = std::min<size_t>(w.rooms.size(), FOCUS_TOP_ROOMS);
  // Every button gets the widest shown name's width plus 28 px, so the bars start in one column.
  for (size_t i = 0; i < shown; ++i)
    name_width = std::max(name_width, tk::text_width(FONT_BODY, ellipsize(w.rooms[i].room, 26)) + 28);
  for (size_t i = 0; i < shown; ++i) {
    const RoomTime& room = w.rooms[i];
    tk::ElementId row = tk::add_frame(p.rooms);
    tk::set_fill(row, BG_COLOR);
    tk::pack(row, {.fill = tk::Fill::X, .pady = {1, 1}});
    const std::string name = room.room;
    // Each button captures its own room name by value; pressing it reads that room's last
    // sessions.
    tk::ElementId b = tk::add_button(row, ellipsize(name, 26), [name] { show_room_sessions(name); });
    tk::set_font(b, FONT_BODY);
    tk::set_justify(b, tk::Justify::Left);
    tk::set_size(b, name_width, 30);
    tk::set_inner_padding(b, 12, 0);
    tk::set_radius(b, 8);
    // The chosen room's button keeps the active fill across redraws.
    tk::set_fill(b, p.room == name ? SECONDARY_ACTIVE : BG_COLOR);
    tk::set_hover_fill(b, SECONDARY_BG);
    tk::set_text_colour(b, TEXT_COLOR);
    tk::set_cursor(b, tk::Cursor::Hand);
    tk::pack(b, {.side = tk::Side::Left});
    tk::ElementId bar = tk::add_canvas(row, FOCUS_ROOM_BAR_WIDTH, 30);
    tk::set_fill(bar, BG_COLOR);
    tk::pack(bar, {.side = tk::Side::Left, .padx = {8, 8}});
    // Never shorter than 2 px, so a room with only a few seconds still shows.
    const float length = std::max(2.0f, float(FOCUS_ROOM_BAR_WIDTH * room.seconds / most));
    draw_rounded_rect(bar, 0, 10, length, 20, 4, {.fill = room_colour(name, app().ROOMS)});
    tk::pack(text_label(row, focus_time_text(room.seconds), FONT_SMALL, SOFT_TEXT_COLOR), {.side = tk::Side::Left});
    p.room_rows.push_back(b);
  }
  // Redrawn with the rooms, so a room that week_read dropped also clears its session list.
  draw_room_sessions();
}

void draw_week() {
  FocusPage& p = state();
  if (!built() || !p.week) return;
  double scale = 60;  // at least an hour high
  for (const DayFigures& d : p.week->days) {
    // The scale is the tallest day's focused or planned minutes, so every bar and plan marker fits
    // the chart; days of 90 focused and 120 planned minutes give a scale of 120.
    scale = std::max(scale, d.focused_seconds / 60);
    if (d.planned_minutes) scale = std::max(scale, double(*d.planned_minutes));
  }
  for (size_t d = 0; d < 7; ++d) draw_day(d, scale);
  draw_totals();
  draw_rooms();
}

// The week's answer from the worker.
struct WeekAnswer {
  unsigned generation = 0;  // of the question it answers
  WeekFigures week;
  int streak = 0;
  std::optional<int64_t> first_start;
};

// What the page asks its reader: the newest question only. One worker reads at a
// time; a question asked while it reads waits for it and replaces any question still
// waiting, so weeks gone through quickly are not all read.
struct WeekQuestion {
  unsigned generation = 0;
  int64_t monday_us = 0, now_us = 0;
  // Computed on the UI thread in read_week, so the worker does not read config().
  std::array<std::optional<long long>, 7> planned;
  // The room lookup with its own copy of the rooms, from room_finder.
  RoomOf room_of;
};
struct WeekReader {
  // Guards waiting, reading, let_go and the closing of history between the UI thread and the
  // worker.
  std::mutex lock;
  std::optional<WeekQuestion> waiting;
  // True from the moment ask starts a worker until answer_questions finds nothing waiting or
  // fails; while it is true, ask only replaces the waiting question.
  bool reading = false;
  // The reader's connection, kept while a page shows the weeks; only the thread that
  // reads uses it. Let go when no page needs it, at once or after the read under way.
  HistoryReader history;
  // Set by ReaderHold's destructor while a read is under way; the reader closes the connection
  // when it stops, unless a new ask clears the flag first.
  bool let_go = false;
};

// The page's hold on its reader's connection: when the page goes, so does the hold,
// and the connection is closed (room.db is not kept open behind closed Options).
struct ReaderHold {
  explicit ReaderHold(std::shared_ptr<WeekReader> r) : reader(std::move(r)) {}
  ReaderHold(const ReaderHold&) = delete;
  ReaderHold& operator=(const ReaderHold&) = delete;
  std::shared_ptr<WeekReader> reader;
  // Under the lock, so the choice between closing now and leaving it to the reader cannot race
  // with the reader stopping.
  ~ReaderHold() {
    std::lock_guard<std::mutex> g(reader->lock);
    if (reader->reading)
      reader->let_go = true;
    else
      reader->history.close();
  }
};

// Declared ahead because ask hands it to start_worker as the answer callback.
void week_read(std::optional<WeekAnswer> answer);

// The reader's work: the questions waiting, one after another; the last one's answer.
// A failure ends the reading as well (the next question starts a reader again).
WeekAnswer answer_questions(const std::shared_ptr<WeekReader>& reader) {
  // Acts only when an exception leaves the loop: it marks the reader idle and closes a released
  // connection, so the next ask starts a new worker instead of leaving its question unread.
  struct Failure {
    WeekReader& reader;
    ~Failure() {
      if (!std::uncaught_exceptions()) return;
      std::lock_guard<std::mutex> g(reader.lock);
      reader.reading = false;
      if (std::exchange(reader.let_go, false)) reader.history.close();
    }
  } failure{*reader};
  WeekAnswer a;
  // Answers each waiting question in turn; only the last answer is returned, earlier ones
  // belonging to older generations that week_read would drop anyway.
  for (;;) {
    WeekQuestion q;
    {
      std::lock_guard<std::mutex> g(reader->lock);
      // Clearing reading under the same lock as the empty check means an ask coming after sees
      // reading false and starts a new worker, while one coming before left its question here to
      // be found.
      if (!reader->waiting) {
        reader->reading = false;
        if (std::exchange(reader->let_go, false)) reader->history.close();
        return a;
      }
      q = std::move(*reader->waiting);
      reader->waiting.reset();
    }
    a.generation = q.generation;
    // The read runs outside the lock, so ask can replace the waiting question meanwhile.
    WeekRows read = reader->history.read_week(q.monday_us, q.now_us);
    a.week = week_figures(read.rows, q.monday_us, q.room_of, q.planned);
    a.streak = read.streak;
    a.first_start = read.first_start;
  }
}

// Hands the question to the page's reader, starting one when none reads.
void ask(const std::shared_ptr<WeekReader>& reader, WeekQuestion question) {
  {
    std::lock_guard<std::mutex> g(reader->lock);
    // A newer question replaces any waiting one, and let_go is cleared because a page wants the
    // connection again.
    reader->waiting = std::move(question);
    reader->let_go = false;
    // A running reader picks up the question before it stops.
    if (reader->reading) return;
    reader->reading = true;
  }
  // When start_worker returns false no worker runs, so reading is cleared; the question stays
  // waiting and is answered by the worker the next ask starts.
  if (!start_worker("Reading the week's focus", [reader] { return answer_questions(reader); }, week_read)) {
    std::lock_guard<std::mutex> g(reader->lock);
    reader->reading = false;
  }
}

// One reader for the process, shared with each ReaderHold; it outlives the pages, and only its
// connection is closed when no page holds it.
const std::shared_ptr<WeekReader>& week_reader() {
  static const std::shared_ptr<WeekReader> reader = std::make_shared<WeekReader>();
  return reader;
}

void read_week() {
  FocusPage& p = state();
  const std::shared_ptr<WeekReader>& reader = week_reader();
  // Each question gets a new generation; week_read drops any answer whose generation is no longer
  // current.
  const unsigned generation = ++p.generation;
  const int64_t monday = p.monday_us, now = local_now_us();
  p.reading = true;
  // The week on show stays while it is read again; another week waits behind the placeholder.
  if (!p.week || p.week->monday_us != monday) show_part(true);
  update_navigation();
  ask(reader, {generation, monday, now, planned_minutes(monday, now), room_finder()});
}

void week_read(std::optional<WeekAnswer> answer) {
  FocusPage& p = state();
  // Stale answers and answers arriving after the page is gone are dropped before anything changes,
  // so p.reading stays true for the newer question. An empty answer is treated as a failed read.
  if (!built() || (answer && answer->generation != p.generation)) return;
  p.reading = false;
  if (!answer) {
    p.week.reset();
    show_part(false);
    tk::set_text(p.message, "The history could not be read.");
    return;
  }
  p.streak = answer->streak;
  // Back is bounded by the week of the first session; with no sessions at all this stays empty,
  // which disables Back and keeps show_focus_week on this week.
  p.first_monday_us = answer->first_start ? std::optional<int64_t>(week_start(*answer->first_start)) : std::nullopt;
  p.week = std::move(answer->week);
  // A chosen room with no time in the new week is dropped, so its sessions are not shown against a
  // week it is not in.
  if (p.room && std::none_of(p.week->rooms.begin(), p.week->rooms.end(),
                             [&](const RoomTime& r) { return r.room == *p.room; }))
    p.room.reset();
  show_part(false);
  update_navigation();
  draw_week();
}

}  // namespace

FocusPage& focus_page() { return state(); }

void reset_focus_page() {
  // The counter survives the reset and moves on, so generations are not reused when the page is
  // rebuilt.
  const unsigned generation = state().generation;
  state() = FocusPage{};
  state().generation = generation + 1;  // a worker's late answer finds nothing to draw into
}

// Rounds to whole minutes, a negative time counting as 0: 89.6 s gives "1 m", 3900 s gives "1 h 5
// m", 7200 s gives "2 h".
std::string focus_time_text(double seconds) {
  const long long minutes = std::llround(std::max(0.0, seconds) / 60);
  if (minutes < 60) return std::to_string(minutes) + " m";
  return std::to_string(minutes / 60) + " h" + (minutes % 60 ? " " + std::to_string(minutes % 60) + " m" : "");
}

// The text for a day's tooltip and accessible name: a heading with the focused and planned time,
// then one line per session of the day; d.sessions holds indexes into week.sessions.
std::string day_tip(const WeekFigures& week, size_t day) {
  const DayFigures& d = week.days[day];
  const LocalTime t = local_fields(d.date_us);
  static const char* const NAMES[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::string tip = std::string(NAMES[t.weekday]) + " " + day_and_month(d.date_us) + ": " +
                    focus_time_text(d.focused_seconds) + " focused";
  // Planned minutes are turned into seconds so they are worded the same way as the focused time.
  if (d.planned_minutes) tip += ", " + focus_time_text(double(*d.planned_minutes) * 60) + " planned";
  if (d.sessions.empty()) return tip + "\nNo sessions";
  for (size_t i : d.sessions) {
    const SessionFigures& s = week.sessions[i];
    tip += "\n" + clock_of(s.started_us) + "  " + ellipsize(s.intention, 30) + "  \xC2\xB7  " +
           focus_time_text(s.focused_seconds) + "  \xC2\xB7  " + ending_words(s.end_reason);
  }
  return tip;
}

void refresh_focus_page() {
  if (!built()) return;
  read_week();
}

void focus_page_shown() {
  if (!built()) return;
  tk::focus_element(state().page);
  read_week();
}

// Moves by offset weeks, clamped between the first session's week and this week; with no first
// week known, only this week can be shown.
void show_focus_week(int offset) {
  FocusPage& p = state();
  if (!built()) return;
  const int64_t this_week = week_start(local_now_us());
  int64_t monday = p.monday_us + int64_t(offset) * 7 * DAY_US;
  monday = std::min(monday, this_week);
  // this_week also caps the lower bound, so a first session dated after this week cannot push the
  // bound past it; offset -1 from this week, with the first session two weeks back, lands one week
  // back.
  if (p.first_monday_us) monday = std::max(monday, std::min(*p.first_monday_us, this_week));
  else monday = this_week;
  // No read when the clamp leaves the week unchanged, as with Right on this week.
  if (monday == p.monday_us) return;
  p.monday_us = monday;
  read_week();
}

void show_room_sessions(const std::string& room) {
  FocusPage& p = state();
  if (!built() || !p.week) return;
  p.room = room;
  // Cleared before the read, so the list shows the reading text meanwhile and never sessions of
  // the room chosen before.
  p.room_sessions.clear();
  draw_rooms();
  const unsigned generation = p.generation;
  // The bound is the end of the shown week or just after now, whichever is earlier.
  const int64_t before = std::min(p.monday_us + 7 * DAY_US, local_now_us() + 1);
  start_worker(
      "Reading a room's last sessions",
      [room, before, room_of = room_finder()] {
        return last_sessions_of_room(room, before, FOCUS_ROOM_SESSIONS, room_of);
      },
      [room, generation](std::optional<std::vector<SessionFigures>> sessions) {
        FocusPage& p = state();
        // Dropped when the page was rebuilt or reread since (the generation moved on) or another
        // room was chosen meanwhile.
        if (!built() || generation != p.generation || p.room != room) return;
        // A failed read shows as no sessions.
        p.room_sessions = sessions ? std::move(*sessions) : std::vector<SessionFigures>{};
        draw_room_sessions();
      });
}

void export_sessions() {
  FocusPage& p = state();
  if (!built()) return;
  SaveFileRequest request;
  request.owner = window_handle(tk::window_of(p.page));
  request.title = "Export your sessions";
  request.suggested_name = "Hushden sessions " + iso_date(local_now_us()) + ".csv";
  request.kind_name = "CSV (comma-separated values)";
  request.extension = "csv";
  const std::optional<std::string> path = ask_save_path(request);
  // Nothing happens when the dialog is cancelled or returns an empty path.
  if (!path || path->empty()) return;
  set_status("Exporting\xE2\x80\xA6");
  struct Written {
    size_t sessions = 0;
    std::string error;
  };
  // The path is copied into both lambdas, since the worker and the answer run after this call has
  // returned.
  const std::string target = *path;
  start_worker(
      "Exporting the sessions",
      [target, room_of = room_finder()] {
        Written w;
        const std::vector<SessionFigures> sessions = session_figures(read_all_history(), room_of);
        const std::string csv = sessions_csv(sessions);
        std::FILE* f = open_file(target, "wb");
        // A short write and a failed close both count as failure; fclose runs whenever the file
        // opened, even after a failed write, because it is evaluated before ok.
        bool ok = f && std::fwrite(csv.data(), 1, csv.size(), f) == csv.size();
        if (f) ok = std::fclose(f) == 0 && ok;
        if (!ok) w.error = "could not write the file";
        // The count is set even when writing failed, but it is shown only on success.
        w.sessions = sessions.size();
        return w;
      },
      [target](std::optional<Written> w) {
        const std::string name = file_name_of(target);
        if (w && w->error.empty()) {
          log_info("Exported " + std::to_string(w->sessions) + " sessions as CSV");
          set_status("Exported " + std::to_string(w->sessions) + (w->sessions == 1 ? " session to " : " sessions to ") +
                     name + ".");
        } else {
          // No answer at all is worded as the history being unreadable.
          log_warning("Could not export the sessions: " + (w ? w->error : std::string("the history could not be read")));
          set_status("Could not export to " + name + ".");
        }
      });
}

// Builds the page's widgets under parent after resetting its state, starting at this week with the
// placeholder shown; it reads nothing itself, leaving reads to focus_page_shown, a history change
// or navigation. Returns no commit action.
PageCommit build_focus_page(tk::ElementId parent) {
  reset_focus_page();
  FocusPage& p = state();
  p.monday_us = week_start(local_now_us());

  p.page = tk::add_frame(parent);
  tk::set_fill(p.page, BG_COLOR);
  tk::pack(p.page, {.fill = tk::Fill::Both, .expand = true, .padx = {page_left_margin(), PAGE_MARGIN_X},
                    .pady = {4, 4}});
  // Left and Right go through the weeks (keys reach the page while it holds the focus).
  // The handler, which goes with the page, keeps the hold on the reader's connection.
  tk::on_element_key(p.page, [hold = std::make_shared<ReaderHold>(week_reader())](const tk::KeyEvent& k) {
    // The comma operator moves the week and then yields true, marking the key as handled.
    if (k.key == tk::Key::Left) return show_focus_week(-1), true;
    if (k.key == tk::Key::Right) return show_focus_week(1), true;
    return false;
  });

  // Any change to the history rereads the shown week.
  when_history_changes(p.page, refresh_focus_page);

  tk::ElementId top = tk::add_frame(p.page);
  tk::set_fill(top, BG_COLOR);
  tk::pack(top, {.fill = tk::Fill::X, .pady = {8, 12}});
  p.previous = quiet_button(top, icon(ICON_CHEVRON_LEFT), [] { show_focus_week(-1); });
  tk::set_font(p.previous, icon_font(12));
  tk::set_size(p.previous, 40, 34);
  tk::pack(p.previous, {.side = tk::Side::Left});
  p.next = quiet_button(top, icon(ICON_CHEVRON_RIGHT), [] { show_focus_week(1); });
  tk::set_font(p.next, icon_font(12));
  tk::set_size(p.next, 40, 34);
  tk::pack(p.next, {.side = tk::Side::Left, .padx = {6, 0}});
  p.week_label = text_label(top, "", FONT_SECTION, TEXT_COLOR);
  tk::pack(p.week_label, {.side = tk::Side::Left, .padx = {16, 0}});
  p.export_button = quiet_button(top, FOCUS_EXPORT_TEXT, export_sessions);
  tk::pack(p.export_button, {.side = tk::Side::Right});
  p.status = text_label(top, "", FONT_SMALL, MUTED_TEXT_COLOR);
  tk::pack(p.status, {.side = tk::Side::Right, .padx = {0, 12}});

  p.message = text_label(p.page, FOCUS_READING_TEXT, FONT_BODY, MUTED_TEXT_COLOR);
  tk::set_wrap_width(p.message, 600);
  tk::pack(p.message, {.anchor = tk::Anchor::W, .pady = {24, 0}});

  p.content = tk::add_frame(p.page);
  tk::set_fill(p.content, BG_COLOR);
  tk::pack(p.content, {.fill = tk::Fill::Both, .expand = true});
  tk::ElementId left = tk::add_frame(p.content);
  tk::set_fill(left, BG_COLOR);
  tk::pack(left, {.side = tk::Side::Left, .fill = tk::Fill::Y});
  p.chart = tk::add_frame(left);
  tk::set_fill(p.chart, BG_COLOR);
  tk::pack(p.chart, {.anchor = tk::Anchor::W});
  for (size_t d = 0; d < 7; ++d) {
    // Each day's canvas is tall enough for the space above the bars, the bars themselves and the
    // day label under the baseline.
    p.days[d] = tk::add_canvas(p.chart, FOCUS_DAY_WIDTH, FOCUS_CHART_TOP + FOCUS_BAR_HEIGHT + FOCUS_DAY_LABEL_HEIGHT);
    tk::set_fill(p.days[d], BG_COLOR);
    tk::pack(p.days[d], {.side = tk::Side::Left});
    // Pointing at a day shows its sessions (read when shown: the week may change meanwhile).
    const tk::ElementId canvas = p.days[d];
    tk::on_enter(canvas, [canvas, d] {
      show_hover_popup(
          canvas, [d] { return state().week ? day_tip(*state().week, d) : std::string(); }, true);
    });
    tk::on_leave(canvas, [] { schedule_status_popup_hide(); });
  }
  p.rooms = tk::add_frame(left);
  tk::set_fill(p.rooms, BG_COLOR);
  tk::pack(p.rooms, {.fill = tk::Fill::X});
  tk::ElementId right = tk::add_frame(p.content);
  tk::set_fill(right, BG_COLOR);
  tk::pack(right, {.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true, .padx = {PAGE_COLUMN_GAP, 0}});
  p.totals = tk::add_frame(right);
  tk::set_fill(p.totals, BG_COLOR);
  tk::pack(p.totals, {.fill = tk::Fill::X, .pady = {8, 0}});
  p.room_list = tk::add_frame(right);
  tk::set_fill(p.room_list, BG_COLOR);
  tk::pack(p.room_list, {.fill = tk::Fill::X});

  // Until the first answer the placeholder shows and the content stays hidden; update_navigation
  // leaves Back off, as no first week is known yet.
  show_part(true);
  update_navigation();
  return nullptr;
}

}  // namespace hushden
