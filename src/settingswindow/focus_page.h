// The settings window's "Focus" page: how a week went. A bar per day of focused time
// split by room, the itinerary's plan as a mark, the week's totals and streak, the
// five rooms with the most focus (a click lists the room's last sessions), and
// "Export…", which writes every session as CSV to a file chosen in the system's save
// dialogue. The history is read on a worker; the page shows a placeholder until the
// answer comes and never writes the history.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/figures.h"
#include "settingswindow/pages.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int FOCUS_DAY_WIDTH = 72;
inline constexpr int FOCUS_BAR_WIDTH = 36;
inline constexpr int FOCUS_BAR_HEIGHT = 180;
inline constexpr int FOCUS_CHART_TOP = 20;     // room for the day's time above its bar
inline constexpr int FOCUS_DAY_LABEL_HEIGHT = 24;
inline constexpr int FOCUS_TOP_ROOMS = 5;
inline constexpr int FOCUS_ROOM_SESSIONS = 8;
inline constexpr int FOCUS_ROOM_BAR_WIDTH = 160;
inline const std::string FOCUS_READING_TEXT = "Reading your history\xE2\x80\xA6";
inline const std::string FOCUS_EMPTY_WEEK_TEXT = "Nothing was recorded in this week: no sessions, no focus, no quick checks.";
inline const std::string FOCUS_EXPORT_TEXT = "Export\xE2\x80\xA6";

struct FocusPage {
  int64_t monday_us = 0;                  // the week on show
  std::optional<int64_t> first_monday_us;  // the week of the first recorded session
  unsigned generation = 0;                // answers to older questions are dropped
  bool reading = false;
  std::optional<WeekFigures> week;
  int streak = 0;
  std::optional<std::string> room;  // whose last sessions are listed
  std::vector<SessionFigures> room_sessions;

  tk::ElementId page = 0, previous = 0, next = 0, week_label = 0, export_button = 0, status = 0, message = 0,
                content = 0, chart = 0, totals = 0, rooms = 0, room_list = 0;
  std::array<tk::ElementId, 7> days{};  // each day's canvas
  std::vector<tk::ElementId> room_rows;
};

FocusPage& focus_page();
void reset_focus_page();

// Builds the page into `parent`; it has nothing to save.
PageCommit build_focus_page(tk::ElementId parent);
// Reads the shown week again (the history changed); nothing when the page is not built.
void refresh_focus_page();
// The page on show: the week read again, and Left and Right given to the weeks.
void focus_page_shown();
// The week before or after the one shown, within the recorded weeks up to this one.
void show_focus_week(int offset);
// Lists the room's last sessions under the rooms.
void show_room_sessions(const std::string& room);
// Asks for a file in the save dialogue and writes every session there as CSV.
void export_sessions();

// "45 m", "1 h", "2 h 5 m": focused time as the page shows it.
std::string focus_time_text(double seconds);
// The page's tip for a day: its date, its sessions and its plan.
std::string day_tip(const WeekFigures& week, size_t day);

}  // namespace hushden
