// "Here's your day:": today's blocks and the free time between them as one column
// of rows on the opening screen, with switches, an add form for a free span, an
// edit form for a block, and "Carry on".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "itinerary/itinerary.h"
#include "toolkit/toolkit.h"

namespace hushden {

inline const tk::Font ITINERARY_BRIEF_FONT{"Segoe UI", 18};
inline constexpr int ITINERARY_BRIEF_TIME_WIDTH = 6;  // characters
inline constexpr int ITINERARY_BRIEF_NAME_WIDTH = 22;  // characters
inline constexpr int ITINERARY_BRIEF_NAME_GAP = 14;
inline constexpr int ITINERARY_LINK_WIDTH = 2, ITINERARY_LINK_HEIGHT = 14;
inline const std::string GAP_TO_MIDNIGHT = "the rest of today";
inline constexpr int ITINERARY_ADD_MINUTES = 60;
inline constexpr int ITINERARY_FORM_WIDTH = 420;
inline constexpr int ITINERARY_FORM_GAP = 8;
inline constexpr int ITINERARY_FORM_TIME_WIDTH = 70;
inline constexpr int ITINERARY_FORM_LENGTH_WIDTH = 44;
inline constexpr int ITINERARY_FORM_TEXT_PAD = 3;
inline constexpr int ITINERARY_PANEL_WIDTH = 532;
inline constexpr int ITINERARY_PANEL_MIN_HEIGHT = 60;

// origin: "morning", "opening" or "menu" (what is shown is the same). Answers whether
// it was shown: a day with no blocks and no free time left shows nothing.
bool show_itinerary_summary(const std::string& origin, int64_t now, bool fresh = true);
// The moment the open summary was first shown (every redraw shows the day as it was
// then); absent before the first.
std::optional<int64_t> itinerary_summary_moment();
// Takes the panel off the opening screen and forgets an open form.
void hide_itinerary_panel();
// Forgets the gap being planned and the block being edited.
void forget_itinerary_forms();
// 45 % of the screen's height.
int itinerary_panel_height();

// "free for the rest of today", "free until 15:00".
std::string itinerary_gap_text(int start, int end);
// The suffix and the name's colour of a block's row.
struct RowLook {
  std::string suffix, colour;
  bool editable = false;  // a switch with an edit mark
};
RowLook itinerary_row_state(const Block& block, int64_t now);

// The form's fields read: H:M clamped to 0 … 1439, and a duration of at least 1;
// text that cannot be read (or a length of 0) gives the fallback.
long long time_from_field(const std::string& text, long long fallback);
long long minutes_from_field(const std::string& text, long long fallback);
// The locked block of today a minute of the day falls in, other than the one edited.
std::optional<Block> locked_block_at(long long minute, int64_t now, const std::optional<FireKey>& except = {});

// The open panel, for the strip's tests and the benchmark.
struct ItineraryPanel {
  tk::ElementId frame = 0, area = 0, box = 0;
  // The open form's fields (0 while no form is open).
  tk::ElementId form_row = 0, time_field = 0, intention_field = 0, length_field = 0, submit = 0;
  // Under the form: why a time was refused (empty until then).
  tk::ElementId form_message = 0;
};
const ItineraryPanel& itinerary_panel();
void reset_itinerary_panel();

}  // namespace hushden
