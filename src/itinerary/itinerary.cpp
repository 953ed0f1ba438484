/*
 * Reads and writes a weekly plan of time blocks and answers questions about it at a given moment.
 * Stored JSON is normalised leniently: each day's list drops malformed blocks, re-renders their
 * starts as zero-padded hours and minutes, and is sorted by start. plan_json writes the same shape
 * back. Moments are microsecond counts turned into local calendar fields, and a block's start is
 * in minutes after local midnight. As a result, state_of, minutes_left, gaps and ahead all measure
 * against the moment's own day. Fire keys join a date to a block's start, lowercased intention and
 * length, and round-trip as four-element JSON arrays.
 */
#include "itinerary/itinerary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "common/localtime.h"
#include "common/outside_text.h"
#include "common/utf8.h"

namespace hushden {

namespace {

// Microseconds in one minute, used to turn block lengths and starts into moments.
constexpr int64_t US_PER_MINUTE = 60 * US_PER_SECOND;
// Far beyond any clock value, small enough that hours × 60 + minutes cannot overflow.
constexpr long long NUMBER_CEILING = 1000000000000LL;

// A whole decimal number with an optional sign and white space around it; a long
// run of digits saturates rather than overflowing.
std::optional<long long> whole_decimal(const std::string& text) {
  std::string t = utf8::trim(text);
  size_t i = 0;
  bool negative = false;
  // A sign with no digits after it, like the empty text, is unreadable; " -07 " reads as -7.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return std::nullopt;
  long long value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    // Digits stay digits: "1e3" and "12.5" are unreadable.
    value = std::min(NUMBER_CEILING, value * 10 + (t[i] - '0'));
  }
  return negative ? -value : value;
}

// The stored length: a JSON whole number, a number with a fraction cut toward zero,
// or a text holding a whole number; anything outside the range of int is unreadable
// (a length in microseconds must still fit the clock's arithmetic).
std::optional<long long> stored_minutes(const Json& v) {
  std::optional<long long> m;
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      // An unsigned value above INT_MAX leaves m empty rather than wrapping around.
      if (v.get<uint64_t>() <= uint64_t(INT_MAX)) m = (long long)v.get<uint64_t>();
    } else {
      m = v.get<long long>();
    }
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    // A fraction is cut toward zero: 90.7 gives 90 and -2.5 gives -2, which stored_block then
    // rejects as not positive.
    if (std::isfinite(d) && std::fabs(d) < 1e12) m = (long long)std::trunc(d);
  } else if (v.is_string()) {
    m = whole_decimal(v.get<std::string>());
  }
  if (m && (*m > INT_MAX || *m < INT_MIN)) return std::nullopt;
  return m;
}

// Control characters (a NUL among them) never reach a window or the entry: each
// becomes a space before the trim.
std::string stored_intention(const std::string& text) { return utf8::trim(blank_controls(text)); }

bool stored_option(const Json& element, const char* key, bool fallback) {
  auto it = element.find(key);
  if (it == element.end()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  // A missing key gives the fallback, so an old entry without "ask" still asks.
  return is_set(*it);
}

std::optional<Block> stored_block(const Json& element) {
  if (!element.is_object()) return std::nullopt;
  auto s = element.find("start"), m = element.find("minutes"), i = element.find("intention");
  if (s == element.end() || m == element.end() || i == element.end()) return std::nullopt;
  if (!s->is_string() || !i->is_string()) return std::nullopt;
  std::optional<long long> start = minutes_of(s->get<std::string>());
  std::optional<long long> minutes = stored_minutes(*m);
  if (!start || !minutes) return std::nullopt;
  std::string intention = stored_intention(i->get<std::string>());
  // The start must fall within the day, the length must be positive, and the intention must still
  // have text after the blanking and trim.
  if (intention.empty() || *minutes <= 0 || *start < 0 || *start >= DAY_MINUTES) return std::nullopt;
  // The start is re-rendered, so "9:5" is stored as "09:05". A start after DAY_MINUTES -
  // SLOT_MINUTES is pulled back to that value by start_text.
  return Block{start_text(*start),
               *minutes,
               intention,
               stored_option(element, "ask", true),
               stored_option(element, "lock", false),
               stored_option(element, "override", false)};
}

// A start that can't be read counts as midnight.
long long start_of(const Block& b) { return minutes_of(b.start).value_or(0); }

int64_t midnight_of(int64_t moment) {
  LocalTime t = local_fields(moment);
  return local_us_from(t.year, t.month, t.day);
}

long long minute_of_day(int64_t moment) {
  LocalTime t = local_fields(moment);
  return t.hour * 60 + t.minute;
}

}  // namespace

Plan empty_plan() { return Plan{}; }

std::optional<long long> minutes_of(const std::string& start) {
  size_t colon = start.find(':');
  // Exactly one colon: "9" and "1:2:3" are unreadable. Range isn't checked here: "25:00" gives
  // 1500, and "-1:30" gives -30.
  if (colon == std::string::npos || start.find(':', colon + 1) != std::string::npos) return std::nullopt;
  std::optional<long long> h = whole_decimal(start.substr(0, colon));
  std::optional<long long> m = whole_decimal(start.substr(colon + 1));
  if (!h || !m) return std::nullopt;
  return *h * 60 + *m;
}

std::string clock_text(long long minutes) {
  char out[32];
  // 570 renders as "09:30"; callers are meant to keep minutes non-negative, as start_text does.
  std::snprintf(out, sizeof out, "%02lld:%02lld", minutes / 60, minutes % 60);
  return out;
}

std::string start_text(long long minutes) {
  return clock_text(std::clamp<long long>(minutes, 0, DAY_MINUTES - SLOT_MINUTES));
}

long long snap(long long minutes) {
  long long q = minutes / SLOT_MINUTES, r = minutes % SLOT_MINUTES;
  if (r < 0) {
    q -= 1;
    r += SLOT_MINUTES;
  }
  // Rounds to the nearest slot, with exact halves going to the even slot count. Three and a half
  // slots round to four, and four and a half also round to four. For slots longer than two
  // minutes, -1 first becomes slot -1 with remainder SLOT_MINUTES - 1, then rounds up to 0.
  if (2 * r > SLOT_MINUTES || (2 * r == SLOT_MINUTES && q % 2 != 0)) q += 1;
  return q * SLOT_MINUTES;
}

Block make_block(const std::string& intention, long long start, long long minutes, bool on_grid, bool ask, bool lock,
                 bool override) {
  long long s = on_grid ? snap(start) : start;
  // On the grid, a length never drops below one slot; off it, never below one minute.
  long long m = on_grid ? std::max<long long>(snap(minutes), SLOT_MINUTES) : std::max<long long>(minutes, 1);
  return Block{start_text(s), m, intention, ask, lock, override};
}

void sort_by_start(std::vector<Block>& blocks) {
  // A stable sort keeps blocks with equal starts in their earlier order.
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const Block& a, const Block& b) { return start_of(a) < start_of(b); });
}

std::vector<Block> normalise_extra(const Json& raw) {
  std::vector<Block> out;
  if (!raw.is_array()) return out;
  for (const Json& element : raw)
    if (std::optional<Block> b = stored_block(element)) out.push_back(std::move(*b));
  return out;
}

std::vector<Block> normalise_day(const Json& raw, int day) {
  // A day index out of range, or a day missing from the JSON, gives an empty list.
  if (!raw.is_object() || day < 0 || day >= int(DAYS.size())) return {};
  auto it = raw.find(DAYS[day]);
  if (it == raw.end()) return {};
  std::vector<Block> blocks = normalise_extra(*it);
  sort_by_start(blocks);
  return blocks;
}

Plan normalise(const Json& raw) {
  Plan plan;
  for (int d = 0; d < int(DAYS.size()); ++d) plan.days[d] = normalise_day(raw, d);
  return plan;
}

Json block_json(const Block& b) {
  Json j = Json::object();
  j["start"] = b.start;
  j["minutes"] = b.minutes;
  j["intention"] = b.intention;
  j["ask"] = b.ask;
  j["lock"] = b.lock;
  j["override"] = b.override;
  return j;
}

Json plan_json(const Plan& plan) {
  Json j = Json::object();
  for (size_t d = 0; d < DAYS.size(); ++d) {
    Json list = Json::array();
    for (const Block& b : plan.days[d]) list.push_back(block_json(b));
    j[DAYS[d]] = std::move(list);
  }
  return j;
}

int day_index(int64_t moment) { return local_fields(moment).weekday; }
const std::string& day_of(int64_t moment) { return DAYS[day_index(moment)]; }

int64_t start_moment(const Block& b, int64_t moment) { return midnight_of(moment) + start_of(b) * US_PER_MINUTE; }

FireKey fire_key(const Block& b, int64_t moment) {
  return FireKey{iso_date(moment), b.start, utf8::lower(b.intention), b.minutes};
}

Json fire_key_json(const FireKey& key) { return Json::array({key.date, key.start, key.intention, key.minutes}); }

std::optional<FireKey> fire_key_from(const Json& stored) {
  if (!stored.is_array() || stored.size() != 4) return std::nullopt;
  // The key is rejected unless it has exactly four elements: three strings and a whole number.
  if (!stored[0].is_string() || !stored[1].is_string() || !stored[2].is_string() || !stored[3].is_number_integer())
    return std::nullopt;
  return FireKey{stored[0].get<std::string>(), stored[1].get<std::string>(), stored[2].get<std::string>(),
                 stored[3].get<long long>()};
}

std::optional<Block> least_invasive(const std::vector<Block>& blocks) {
  if (blocks.empty()) return std::nullopt;
  size_t best = 0;
  for (size_t i = 1; i < blocks.size(); ++i)
    if (std::tie(blocks[i].lock, blocks[i].minutes) < std::tie(blocks[best].lock, blocks[best].minutes)) best = i;
  return blocks[best];
}

bool overlaps(const Block& a, const Block& b) {
  // Blocks are half-open, so one ending at 600 doesn't overlap one starting at 600.
  return start_of(a) < start_of(b) + b.minutes && start_of(b) < start_of(a) + a.minutes;
}

Plan apply_day(const Plan& plan, int source, const std::vector<int>& targets) {
  Plan out = plan;
  for (int t : targets)
    if (t >= 0 && t < int(DAYS.size()) && t != source && source >= 0 && source < int(DAYS.size()))
      out.days[t] = plan.days[source];
  return out;
}

std::string prompt_text(const Block& b, std::optional<long long> minutes) {
  long long m = minutes.value_or(b.minutes);
  // 120 minutes give "Read 2h" and 90 give "Read 90m"; a length of 0 gives "0h".
  return b.intention + " " + (m % 60 == 0 ? std::to_string(m / 60) + "h" : std::to_string(m) + "m");
}

std::vector<Block> today(const Plan& plan, const Json& extras, int64_t moment) {
  std::vector<Block> out = plan.days[day_index(moment)];
  // Extras are added after the plan's own blocks, so at an equal start the stable sort keeps the
  // plan's block first.
  for (Block& b : normalise_extra(extras)) out.push_back(std::move(b));
  sort_by_start(out);
  return out;
}

Plan with_today(const Plan& plan, const Json& extras, int64_t moment) {
  Plan out = plan;
  out.days[day_index(moment)] = today(plan, extras, moment);
  return out;
}

std::string state_of(const Block& b, int64_t moment) {
  int64_t begins = start_moment(b, moment);
  if (moment < begins) return "ahead";
  // The block is running from its start up to, but not including, its end; at the exact end it is
  // past.
  if (moment < begins + b.minutes * US_PER_MINUTE) return "running";
  return "past";
}

long long minutes_left(const Block& b, int64_t moment) {
  int64_t left = start_moment(b, moment) + b.minutes * US_PER_MINUTE - moment;
  // Rounds down: 90 seconds left give 1, and a block already over gives 0.
  return left <= 0 ? 0 : left / US_PER_MINUTE;
}

std::vector<Span> gaps(const std::vector<Block>& blocks, int64_t moment) {
  std::vector<Block> sorted = blocks;
  sort_by_start(sorted);
  // Gaps are counted only from the moment's minute of the day onward.
  long long cursor = minute_of_day(moment);
  std::vector<Span> out;
  for (const Block& b : sorted) {
    long long start = start_of(b), end = start + b.minutes;
    if (end <= cursor) continue;
    if (start > cursor) out.push_back({int(cursor), int(start)});
    // The cursor only moves forward, so overlapping blocks merge. At 540 with blocks 510+60 and
    // 600+30, the gaps are [570,600) and [630,DAY_MINUTES). A block that reaches past midnight
    // leaves no final gap.
    cursor = std::max(cursor, end);
  }
  if (cursor < DAY_MINUTES) out.push_back({int(cursor), DAY_MINUTES});
  return out;
}

std::vector<Block> ahead(const Plan& plan, int64_t moment) {
  std::vector<Block> out;
  for (const Block& b : plan.days[day_index(moment)])
    if (start_moment(b, moment) > moment) out.push_back(b);
  return out;
}

}  // namespace hushden
