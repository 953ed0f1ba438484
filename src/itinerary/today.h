// The itinerary at run time: the state of the current date, today's blocks, the
// once-a-second check that runs a block when it comes due, the block already under
// way, the day's summary shown once a day, and the announcement of a block.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "itinerary/itinerary.h"

namespace hushden {

inline constexpr double ITINERARY_PRESENT_SECONDS = 60;
inline constexpr long long ITINERARY_ENTER_MINIMUM_MINUTES = 5;
// The most the wall clock may move ahead of the time that passed and still count as
// a change of the clock (daylight saving) rather than as time slept through.
inline constexpr int64_t ITINERARY_CLOCK_CHANGE_MAX_US = 2LL * 3600 * 1000000;

// Kept for the life of the process, never saved (the day's fired keys are also kept
// in the day state, so that a restart or a clock set back does not run a block again).
struct ItineraryState {
  std::set<FireKey> itinerary_fired;
  std::optional<std::string> itinerary_briefing_shown_on;  // YYYY-MM-DD
  std::optional<Block> itinerary_announced_block;
  std::optional<long long> itinerary_announced_minutes;
  std::set<FireKey> itinerary_summary_pending_off;
  // What a block put into the entry, and the block: it is not text the person typed.
  std::optional<std::string> itinerary_prefilled;
  std::optional<Block> itinerary_prefilled_block;
  // The wall clock and the steady clock at the last check, to tell a clock moved or
  // slept through from the second that passed.
  std::optional<int64_t> itinerary_checked_at;
  int64_t itinerary_checked_steady_ms = 0;
};
ItineraryState& itinerary();
void reset_itinerary_state();

// The stored state of the moment's date, or a fresh one (not stored until saved).
Json itinerary_day_state(int64_t now);
void save_itinerary_day_state(const Json& state);
// The day state's switched-off keys.
std::set<FireKey> skipped_keys(const Json& state);

Plan todays_plan(int64_t now);
std::vector<Block> itinerary_blocks_today(int64_t now);
std::vector<Block> itinerary_blocks_ahead(int64_t now);
std::set<FireKey> shown_itinerary_keys(int64_t now);
Block add_block_for_today(const std::string& intention, long long start, long long minutes, int64_t now);
Block replace_block_today(const Block& block, const std::string& intention, long long start, long long minutes,
                          int64_t now);
long long room_for_block(const Block& block, int64_t now);

std::optional<Block> check_itinerary(int64_t now);
// Whether a block due now follows the running session's own block, planned to end by
// the time it starts (the session then hands over to it).
bool hands_over(const Block& next, int64_t now);
// Called when the running session's end is reached: runs the block it hands over to,
// if one is due, and answers whether the session was ended for it.
bool itinerary_takes_over(int64_t now);
// "skipped", "announced", "asked" or "started"; minutes only for a block under way.
std::string run_itinerary_block(const Block& block, int64_t now, std::optional<long long> minutes = std::nullopt);
void announce_itinerary_block(const Block& block, std::optional<long long> minutes = std::nullopt);
void enter_itinerary_block(const Block& block, long long minutes);
void open_announced_block();
bool enter_the_block_under_way(int64_t now);
bool maybe_brief_itinerary(int64_t now);
bool offer_itinerary_on_opening(int64_t now);
// The answer to the day's summary; yes and no are handled alike.
void handle_itinerary_summary(bool looks_good, int64_t now);

// The quick menu's "View your itinerary".
void link_itinerary_to_quick_menu();

}  // namespace hushden
