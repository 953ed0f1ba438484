/*
 * Turns seconds and minutes into short display texts, and a local time into a written date. Both
 * remaining-time formatters first bound the value through whole_seconds, then split it into hours,
 * minutes and seconds.
 */
#include "settings/timetext.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/localtime.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// Whole seconds, cut toward zero; negative, not-a-number and absurd values bounded.
long long whole_seconds(double seconds) {
  // Written this way so that not-a-number, zero and negatives all give 0.
  if (!(seconds > 0)) return 0;
  // The bound keeps the cast to long long within range.
  if (seconds > 1e15) return 1000000000000000LL;
  return static_cast<long long>(seconds);
}

std::string two_digits(long long n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string format_remaining(double seconds) {
  const long long total = whole_seconds(seconds);
  const long long h = total / 3600, m = total % 3600 / 60, s = total % 60;
  // Seconds are dropped once there are hours: 3725 gives "1:02", while 125 gives "2:05".
  if (h > 0) return std::to_string(h) + ":" + two_digits(m);
  return std::to_string(m) + ":" + two_digits(s);
}

std::string format_remaining_words(double seconds) {
  const long long total = whole_seconds(seconds);
  const long long h = total / 3600, m = total % 3600 / 60, s = total % 60;
  // A zero part is left out: 3600 gives "1h", 3660 gives "1h and 1m", and 59 gives "59s".
  if (h > 0) return std::to_string(h) + "h" + (m ? " and " + std::to_string(m) + "m" : "");
  if (m > 0) return std::to_string(m) + "m" + (s ? " and " + std::to_string(s) + "s" : "");
  return std::to_string(s) + "s";
}

std::string format_hours(long long minutes) {
  // 120 gives "2"; 90 gives "1.5".
  if (minutes % 60 == 0) return std::to_string(minutes / 60);
  // to_chars writes the binary value correctly rounded, ties to even, as C's
  // printf("%.1f") does, on every platform's runtime alike.
  const double hours = static_cast<double>(minutes) / 60.0;
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, hours, std::chars_format::fixed, 1);
  // If formatting fails, the result falls back to whole hours.
  if (ec != std::errc()) return std::to_string(minutes / 60);
  return std::string(buf, end);
}

std::string clock_date_text(std::optional<int64_t> local_us) {
  static const char* const WEEKDAYS[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};
  static const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // Without a time given, the current local time is used.
  const LocalTime t = local_fields(local_us.value_or(local_now_us()));
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  // The arrays assume weekday counts from Monday at 0 and month runs from 1 to 12. The year is
  // padded to four digits, so 987 gives "0987".
  return std::string(WEEKDAYS[t.weekday]) + " " + std::to_string(t.day) + " " + MONTHS[t.month - 1] + " " + year;
}

}  // namespace hushden
