/*
 * Converts between microsecond counts since 1970-01-01 and calendar fields with integer arithmetic
 * only, then formats those fields as text. Every formatter goes through local_fields, which uses
 * civil_from_days for the date part.
 */
#include "common/localtime.h"

#include <cstdio>

namespace hushden {

// Howard Hinnant's civil calendar algorithms (public domain arithmetic).
int64_t days_from_civil(int y, int m, int d) {
  // Moving January and February into the previous year puts any leap day last in the year; eras
  // are 400-year cycles of 146097 days. Example: 1970-01-01 gives era 4, day of era 135080, and 4
  // × 146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, with the same March-based years and 400-year eras.
static void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

LocalTime local_fields(int64_t us) {
  // Division truncates toward zero, so a negative remainder is moved into the day before: −1 µs
  // gives 1969-12-31 23:59:59.999999.
  int64_t days = us / US_PER_DAY;
  int64_t rest = us % US_PER_DAY;
  if (rest < 0) {
    rest += US_PER_DAY;
    --days;
  }
  LocalTime t;
  civil_from_days(days, t.year, t.month, t.day);
  int64_t secs = rest / US_PER_SECOND;
  t.microsecond = static_cast<int>(rest % US_PER_SECOND);
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  // 1970-01-01 was a Thursday (3 with Monday = 0).
  t.weekday = static_cast<int>(((days % 7) + 7 + 3) % 7);
  return t;
}

int64_t local_us_from(int year, int month, int day, int hour, int minute, int second, int microsecond) {
  // Fields are not checked; one out of range simply carries, so hour 25 lands in the next day.
  return days_from_civil(year, month, day) * US_PER_DAY +
         ((int64_t(hour) * 60 + minute) * 60 + second) * US_PER_SECOND + microsecond;
}

std::string log_stamp(int64_t us) {
  LocalTime t = local_fields(us);
  // Milliseconds are cut from the microseconds, not rounded: 999999 µs shows as 999.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d,%03d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.microsecond / 1000);
  return buf;
}

std::string minute_stamp(int64_t us) {
  LocalTime t = local_fields(us);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return buf;
}

std::string iso_datetime(int64_t us) {
  LocalTime t = local_fields(us);
  char buf[48];
  if (t.microsecond)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.microsecond);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
  return buf;
}

std::string iso_date(int64_t us) {
  LocalTime t = local_fields(us);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace hushden
