// The long-call warning's and the progress' figures: the span in seconds, minutes or hours on
// either side of the boundaries between them (120 s, 7200 s) and of the warning's threshold,
// so that a change of a span, a divisor or the threshold fails here; and the progress' time
// left at the pace so far.
#include <gtest/gtest.h>

#include <string>

#include "long_call.h"

namespace {

std::string Span(double seconds) {
  char text[32];
  SaySpan(seconds, text, sizeof text);
  return text;
}

TEST(LongCallText, SaysSpansInSecondsMinutesAndHours) {
  const struct {
    double Seconds;
    const char *Said;
  } cases[] = {
      {10.01, "10 s"},     {59.4, "59 s"},      {119.4, "119 s"},      {120, "2 minutes"},
      {149, "2 minutes"},  {151, "3 minutes"},  {7170, "120 minutes"}, {7199, "120 minutes"},
      {7200, "2.0 hours"}, {7400, "2.1 hours"}, {65535, "18.2 hours"}, {16777216, "4660.3 hours"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Span(c.Seconds), c.Said) << c.Seconds << " s";
}

std::string Warning(std::uint32_t records, std::uint16_t length, std::uint32_t rate) {
  char text[256] = "untouched";
  if (!SayLongCall(records, length, rate, text, sizeof text)) return std::string("none: ") + text;
  return text;
}

TEST(LongCallText, WarnsOnlyOfMoreThanTenSecondsOfRecords) {
  EXPECT_EQ(Warning(1, 10000, 1000), "none: untouched"); // exactly 10 s
  EXPECT_EQ(Warning(40, 250, 1000), "none: untouched");
  EXPECT_EQ(Warning(1, 10001, 1000), "this call takes about 10 s (1 record of 10001 samples at "
                                     "1000 Hz); Ctrl-C stops it after the record in progress, "
                                     "with no output");
  EXPECT_EQ(Warning(41, 250, 1000), "this call takes about 10 s (41 records of 250 samples at "
                                    "1000 Hz); Ctrl-C stops it after the record in progress, "
                                    "with no output");
  EXPECT_EQ(Warning(1, 44, 2), "this call takes about 22 s (1 record of 44 samples at 2 Hz); "
                               "Ctrl-C stops it after the record in progress, with no output");
  EXPECT_EQ(Warning(1, 65535, 1), "this call takes about 18.2 hours (1 record of 65535 samples "
                                  "at 1 Hz); Ctrl-C stops it after the record in progress, with "
                                  "no output");
  EXPECT_EQ(Warning(256, 65535, 100000000), "none: untouched"); // 0.17 s
  EXPECT_EQ(Warning(1, 65535, 0), "none: untouched");           // a rate the driver refuses
}

std::string Progress(std::uint32_t done, std::uint32_t records, std::uint32_t elapsed_ms) {
  char text[128];
  SayProgress(done, records, elapsed_ms, text, sizeof text);
  return text;
}

TEST(LongCallText, SaysRecordsTakenAndTimeLeftAtThePaceSoFar) {
  EXPECT_EQ(Progress(34, 40, 10200), "34 of 40 records taken, about 2 s left");
  EXPECT_EQ(Progress(10, 40, 10000), "10 of 40 records taken, about 30 s left");
  EXPECT_EQ(Progress(1, 1000, 12000), "1 of 1000 records taken, about 3.3 hours left");
  EXPECT_EQ(Progress(5, 50, 10000), "5 of 50 records taken, about 90 s left");
  EXPECT_EQ(Progress(5, 80, 10000), "5 of 80 records taken, about 2 minutes left");
}

} // namespace
