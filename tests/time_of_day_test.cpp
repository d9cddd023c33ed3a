// The time stamp of scopestamp: milliseconds since UTC midnight.
#include <gtest/gtest.h>

#include "time_of_day.h"

namespace {

SYSTEMTIME At(int hour, int minute, int second, int ms) {
  SYSTEMTIME t = {};
  t.wHour = WORD(hour);
  t.wMinute = WORD(minute);
  t.wSecond = WORD(second);
  t.wMilliseconds = WORD(ms);
  return t;
}

TEST(TimeOfDayMs, CountsMillisecondsSinceUtcMidnight) {
  EXPECT_EQ(TimeOfDayMs(At(0, 0, 0, 0)), 0);
  EXPECT_EQ(TimeOfDayMs(At(13, 5, 7, 250)), 47107250);
  EXPECT_EQ(TimeOfDayMs(At(23, 59, 59, 999)), 86399999);
}

} // namespace
