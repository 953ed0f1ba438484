// Local wall-clock time as plain fields and back. The program keeps time as
// microseconds since 1970-01-01 00:00 local (see winlayer's local_now_us), so
// arithmetic is plain integer arithmetic and formatting needs no time zone.
#pragma once

#include <cstdint>
#include <string>

namespace hushden {

struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
  int weekday = 3;  // 0 = Monday … 6 = Sunday
};

constexpr int64_t US_PER_SECOND = 1000000;
constexpr int64_t US_PER_DAY = 86400 * US_PER_SECOND;

LocalTime local_fields(int64_t local_us);
int64_t local_us_from(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int microsecond = 0);
// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int year, int month, int day);

// "2026-03-02 17:40:05,123", the log's time stamp.
std::string log_stamp(int64_t local_us);
// "2026-03-02 17:40", the build stamp.
std::string minute_stamp(int64_t local_us);
// "2026-03-02T17:40:05" or with ".123456" when the microseconds are not zero.
std::string iso_datetime(int64_t local_us);
// "2026-03-02".
std::string iso_date(int64_t local_us);

}  // namespace hushden
