/*
 * Checks the time texts: remaining seconds as a clock and as words, minutes as decimal hours, and
 * the spoken date from a given or simulated local time.
 */
#include "settings/timetext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/localtime.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

TEST(TimeText, RemainingTime) {
  struct Case {
    double seconds;
    const char* clock;
    const char* words;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Seconds truncate (59.9 gives 59s), and negative or NaN values become zero. From an hour up,
  // the clock shows h:mm and drops seconds, so 3959 is 65 minutes 59 seconds, shown as 1:05.
  const std::vector<Case> cases = {
      {-5, "0:00", "0s"},          {0, "0:00", "0s"},          {9, "0:09", "9s"},
      {59.9, "0:59", "59s"},       {61, "1:01", "1m and 1s"},  {247, "4:07", "4m and 7s"},
      {240, "4:00", "4m"},         {1500, "25:00", "25m"},     {3599, "59:59", "59m and 59s"},
      {3600, "1:00", "1h"},        {3660, "1:01", "1h and 1m"}, {3900, "1:05", "1h and 5m"},
      {3959, "1:05", "1h and 5m"}, {36000, "10:00", "10h"},    {nan, "0:00", "0s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_remaining(c.seconds), c.clock) << c.seconds;
    EXPECT_EQ(format_remaining_words(c.seconds), c.words) << c.seconds;
  }
  // Absurd durations still give a text.
  EXPECT_FALSE(format_remaining(1e300).empty());
}

TEST(TimeText, HoursRoundLikeCFormattedOutput) {
  struct Case {
    long long minutes;
    const char* hours;
  };
  // Minutes become hours to one decimal. For example, 400 is 6.67 and prints 6.7, 1 is 0.017 and
  // prints 0.0, and -90 keeps its sign as -1.5.
  const std::vector<Case> cases = {
      {360, "6"},  {0, "0"},     {330, "5.5"}, {400, "6.7"}, {315, "5.2"},  // 5.25: the half goes to even
      {45, "0.8"},                                                         // 0.75: the half goes to even
      {15, "0.2"}, {75, "1.2"},  {105, "1.8"}, {10, "0.2"},  {1, "0.0"},   {-90, "-1.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_hours(c.minutes), c.hours) << c.minutes;
}

// The base fixture is used because set_local_time changes the simulated world, which must be reset
// per test.
class ClockDate : public testing::ProgramTest {};

TEST_F(ClockDate, NamesWeekdayDayMonthAndYear) {
  EXPECT_EQ(clock_date_text(local_us_from(2026, 12, 14, 23, 59)), "Monday 14 December 2026");
  EXPECT_EQ(clock_date_text(local_us_from(2027, 1, 3)), "Sunday 3 January 2027");
  // With no argument, clock_date_text reads the simulated local clock, set here to a leap day.
  sim::set_local_time(2024, 2, 29, 8, 0);
  EXPECT_EQ(clock_date_text(), "Thursday 29 February 2024");
}

}  // namespace
}  // namespace hushden
