/*
 * Covers three things: local time conversion and formatting, the attempt wrapper that logs a
 * failing job and returns no value, and exit duties. Exit duties run once, in reverse order of
 * registration, and one that throws does not stop the rest. The Attempt tests use the program
 * fixture so log messages can be read back.
 */
#include <gtest/gtest.h>

#include "base/frame.h"
#include "common/localtime.h"
#include "support/fixture.h"

namespace hushden {
namespace {

using testing::ProgramTest;

TEST(LocalTime, FieldsRoundTripAndFormat) {
  int64_t t = local_us_from(2025, 11, 3, 9, 15, 2, 123456);
  LocalTime f = local_fields(t);
  EXPECT_EQ(f.year, 2025);
  EXPECT_EQ(f.month, 11);
  EXPECT_EQ(f.day, 3);
  EXPECT_EQ(f.weekday, 0);  // a Monday
  EXPECT_EQ(log_stamp(t), "2025-11-03 09:15:02,123");
  EXPECT_EQ(iso_datetime(t), "2025-11-03T09:15:02.123456");
  // Zero fractional seconds are left out of the ISO text altogether, and a leap day formats
  // normally.
  EXPECT_EQ(iso_datetime(local_us_from(2024, 2, 29, 23, 59, 59)), "2024-02-29T23:59:59");
  EXPECT_EQ(minute_stamp(t), "2025-11-03 09:15");
  // A time before 1970 still gives the right calendar date.
  EXPECT_EQ(iso_date(local_us_from(1969, 12, 31, 23)), "1969-12-31");
}

class Attempt : public ProgramTest {};

TEST_F(Attempt, LogsAFailingJobAndGoesOn) {
  // A throwing job yields an empty result and three log lines: the job's name with "failed",
  // "Uncaught error", then a line holding the exception text.
  auto answer = attempt("Counting sheep", []() -> int { throw std::runtime_error("no sheep"); });
  EXPECT_FALSE(answer.has_value());
  auto fine = attempt("Counting", [] { return 7; });
  ASSERT_TRUE(fine.has_value());
  EXPECT_EQ(*fine, 7);
  auto msgs = log_messages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], "Counting sheep failed");
  EXPECT_EQ(msgs[1], "Uncaught error");
  EXPECT_NE(msgs[2].find("no sheep"), std::string::npos);
}

TEST_F(Attempt, ExitDutiesRunOnceInReverseOrderAndSurviveAFailingOne) {
  std::vector<int> order;
  register_exit_duty("one", [&] { order.push_back(1); });
  register_exit_duty("two", [&] { throw std::runtime_error("broken duty"); });
  register_exit_duty("three", [&] { order.push_back(3); });
  // The second run does nothing. Duty "three" runs before "one", and the throwing "two" is logged
  // without stopping "one".
  run_exit_duties();
  run_exit_duties();
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  auto msgs = log_messages();
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs[0], "two failed");
}

}  // namespace
}  // namespace hushden
