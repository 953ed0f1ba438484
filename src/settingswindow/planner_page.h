// The settings window's "Itinerary" page: the weekly planner. Rooms are dragged from
// a list onto a one-day timetable of half-hour slots; blocks are moved, stretched,
// removed, given their start options and copied onto other days. The page edits its
// own copy of the plan, handed back only by its commit; retiring the first-use hint
// is the one change stored at once.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "itinerary/itinerary.h"
#include "settings/appconfig.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline constexpr int ITINERARY_SLOT_HEIGHT = 28;
inline constexpr int ITINERARY_SLOTS = DAY_MINUTES / SLOT_MINUTES;  // 48
inline constexpr int ITINERARY_DAY_HEIGHT = ITINERARY_SLOTS * ITINERARY_SLOT_HEIGHT;  // 1344
inline constexpr int ITINERARY_GUTTER = 58;
inline constexpr int ITINERARY_FIRST_VISIBLE = 540;  // minutes: 09:00 at the top
inline constexpr int ITINERARY_EDGE_GRAB = 8;
inline constexpr int ITINERARY_NEW_BLOCK_MINUTES = 60;
inline constexpr int ITINERARY_GRAB_OFFSET_X = 24, ITINERARY_GRAB_OFFSET_Y = 6;
inline constexpr int ITINERARY_TEXT_TOP = 2;
inline constexpr int ITINERARY_OVERLAP_INDENT = 14;
inline constexpr int ITINERARY_TIMETABLE_WIDTH = 610;
inline constexpr int ITINERARY_SCROLLBAR_WIDTH = 8;
inline const std::string ITINERARY_BLOCK_FILL = "#2E2E2E";
inline const std::string ITINERARY_BLOCK_SELECTED_FILL = "#4C4C4C";
inline const std::string ITINERARY_HINT_TEXT =
    "Drag one onto the day to plan it, then drag its bottom edge to set how long.";
inline const std::string ITINERARY_NO_SELECTION = "Select a block to choose how it starts.";
// The ghost window's see-through background.
inline const std::string GHOST_KEY_COLOUR = "#010203";

inline const std::array<std::string, 7> DAY_NAMES{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
inline const std::array<std::string, 7> DAY_LETTERS{"M", "T", "W", "T", "F", "S", "S"};

struct PlannerDrag {
  enum class Kind { None, New, Move, Resize } kind = Kind::None;
  std::string intention;  // a new block's
  size_t block = 0;       // the block moved or resized
  int press_y = 0;        // canvas y at the press
  long long start = 0, minutes = 0;
};

struct PlannerPage {
  Plan plan;
  int day = 0;
  std::optional<size_t> selected;
  bool apply_mode = false;
  std::set<int> targets;
  // The days as they were before the last "Apply to", until it is undone or the
  // window is saved or closed.
  std::map<int, std::vector<Block>> before_apply;
  PlannerDrag drag;
  int scroll = 0;  // the canvas's view offset, whole slots
  bool bar_held = false;

  // What is on screen.
  tk::ElementId page = 0, hint = 0, sources = 0, chip_box = 0, apply_button = 0, apply_glyph = 0, undo_button = 0,
                canvas = 0,
                scrollbar = 0, line = 0, ask_box = 0, lock_box = 0, override_box = 0;
  std::array<tk::ElementId, 7> chips{};
  std::map<std::string, tk::ElementId> source_rows;  // name -> row
  tk::WindowId ghost = 0;
};

PlannerPage& planner_page();
void reset_planner_page();

// "{start}–{end}", the end "24:00" at or after midnight.
std::string block_span(const Block& b);
// The x where each block of a day is drawn from (after its overlap indent): each
// overlapping earlier block moves it on by a step, narrower in a deep stack so that
// every block keeps an edge to press.
std::vector<int> block_indents(const std::vector<Block>& blocks, int width);
// The view offset that shows the minute at the top, kept within the day.
void scroll_planner_to(int offset);

std::optional<std::string> commit_planner_page(Json& settings);

}  // namespace hushden
