// The itinerary's model: the weekly plan of blocks, the blocks added for one day,
// their stored form, and the clock arithmetic the rest of the itinerary asks of
// them. It holds no state and touches no window: every operation takes the moment
// (local microseconds, as local_now_us) it is asked about.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/appconfig.h"

namespace hushden {

inline const std::array<std::string, 7> DAYS{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
inline constexpr int SLOT_MINUTES = 30;
inline constexpr int DAY_MINUTES = 1440;
inline constexpr int64_t FIRE_WINDOW_US = 60LL * 1000000;

struct Block {
  std::string start = "00:00";  // HH:MM, never later than 23:30
  long long minutes = 60;
  std::string intention;
  bool ask = true;
  bool lock = false;
  bool override = false;

  bool operator==(const Block&) const = default;
};

// One block on one date: blocks with the same start, intention up to case and
// length on a date are one block.
struct FireKey {
  std::string date;  // YYYY-MM-DD
  std::string start;
  std::string intention;  // lower-cased
  long long minutes = 0;

  auto operator<=>(const FireKey&) const = default;
};

// Monday first, as DAYS.
struct Plan {
  std::array<std::vector<Block>, 7> days;
  bool operator==(const Plan&) const = default;
};

struct Span {
  int from = 0, to = 0;  // minutes of the day, to at most 1440
  bool operator==(const Span&) const = default;
};

Plan empty_plan();
// "H:M" to the minute of the day (the minutes part is not range-checked: 7:75 is
// 495); absent for anything but two whole numbers around one colon.
std::optional<long long> minutes_of(const std::string& start);
// Clamped to 00:00 … 23:30.
std::string start_text(long long minutes);
// An exact minute of the day as HH:MM, unclamped.
std::string clock_text(long long minutes);
// The nearest whole number of slots, an exact half to the even one.
long long snap(long long minutes);
Block make_block(const std::string& intention, long long start, long long minutes = 60, bool on_grid = true,
                 bool ask = true, bool lock = false, bool override = false);

// The stored plan made safe: seven days, valid blocks only, each day sorted by start.
Plan normalise(const Json& raw);
// One day of the stored plan, read as normalise reads it.
std::vector<Block> normalise_day(const Json& raw, int day);
// A stored list of blocks validated the same way, in its own order.
std::vector<Block> normalise_extra(const Json& raw);
Json block_json(const Block& b);
Json plan_json(const Plan& plan);

int day_index(int64_t moment);
const std::string& day_of(int64_t moment);
int64_t start_moment(const Block& b, int64_t moment);
FireKey fire_key(const Block& b, int64_t moment);
Json fire_key_json(const FireKey& key);
// A stored key, when it is an array of the four values in their order.
std::optional<FireKey> fire_key_from(const Json& stored);

template <class Keys>
std::vector<Block> due(const Plan& plan, int64_t moment, const Keys& fired) {
  std::vector<Block> out;
  for (const Block& b : plan.days[day_index(moment)]) {
    int64_t begins = start_moment(b, moment);
    if (begins <= moment && moment < begins + FIRE_WINDOW_US && !fired.count(fire_key(b, moment))) out.push_back(b);
  }
  return out;
}
// Unlocked before locked, then the shorter, then the first.
std::optional<Block> least_invasive(const std::vector<Block>& blocks);
bool overlaps(const Block& a, const Block& b);
Plan apply_day(const Plan& plan, int source, const std::vector<int>& targets);
// "write 1h", "write 90m".
std::string prompt_text(const Block& b, std::optional<long long> minutes = std::nullopt);
std::vector<Block> today(const Plan& plan, const Json& extras, int64_t moment);
Plan with_today(const Plan& plan, const Json& extras, int64_t moment);
// "ahead", "running" or "past", on the moment's own date.
std::string state_of(const Block& b, int64_t moment);
long long minutes_left(const Block& b, int64_t moment);
// The free spans of the rest of the day.
std::vector<Span> gaps(const std::vector<Block>& blocks, int64_t moment);
std::vector<Block> ahead(const Plan& plan, int64_t moment);

// Stable sort by start.
void sort_by_start(std::vector<Block>& blocks);

}  // namespace hushden
