// What scopestamp adds to the shared capture: coupling 1, its usage text, the time stamp.
#include <string>
#include <vector>

#include "test_support.h"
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
  // 13 h is 46800000 ms, 5 min 300000 and 7 s 7000; with the 250 ms added that makes 47107250.
  EXPECT_EQ(TimeOfDayMs(At(13, 5, 7, 250)), 47107250);
  EXPECT_EQ(TimeOfDayMs(At(23, 59, 59, 999)), 86399999);
}

// Goes through the same conversion as the tests above, so its values can be compared directly with
// the stamp.
int NowMs() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return TimeOfDayMs(now);
}

class Scopestamp : public SimulatedInstrument {};

TEST_F(Scopestamp, StampsTheCaptureWithTheUtcTimeOfDay) {
  // The two clock readings bracket the call, so the stamp has to fall between them however long
  // the call takes.
  int before = NowMs();
  HostCallResult result = RunModule(SCOPESTAMP_MODULE, 2, {{1e6}, {500}, {4}, {4}});
  int after = NowMs();
  ASSERT_FALSE(result.Failed) << result.Error;
  ASSERT_EQ(result.Outputs.size(), 2u);
  ASSERT_EQ(HostRows(result.Outputs[0]), 500u);
  ASSERT_EQ(HostColumns(result.Outputs[0]), 2u);
  ASSERT_EQ(HostRows(result.Outputs[1]), 1u);
  ASSERT_EQ(HostColumns(result.Outputs[1]), 1u);
  double stamp = mxGetPr(result.Outputs[1])[0];
  if (before <= after) { // the usual case; across midnight the stamp lies on either side
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
  } else {
    // For instance, before 86399990 and after 15 admit a stamp of 86399995 or 3 but not 40000000.
    EXPECT_TRUE(stamp >= before || stamp <= after) << stamp;
  }
  std::vector<std::string> trace = Trace();
  // The positions are fixed: a driver call added ahead of the coupling calls would shift these
  // indices.
  EXPECT_EQ(trace[4], "SetCoupling 1 1");
  EXPECT_EQ(trace[5], "SetCoupling 2 1");
  EXPECT_EQ(trace.back(), "ExitInstrument");
  HostReleaseOutputs(result);
}

TEST_F(Scopestamp, OneOutputWritesOnlyTheFirstSlot) {
  // The host gives exactly one slot; a write past it would be caught by AddressSanitizer.
  for (int nlhs : {0, 1}) {
    // With nlhs 0 the call must still fill one slot, just as with 1.
    HostCallResult result = RunModule(SCOPESTAMP_MODULE, nlhs, {{1e6}, {500}, {4}, {4}});
    ASSERT_FALSE(result.Failed) << result.Error;
    ASSERT_EQ(result.Outputs.size(), 1u);
    EXPECT_EQ(HostRows(result.Outputs[0]), 500u);
    HostReleaseOutputs(result);
  }
}

TEST_F(Scopestamp, AFailedMeasurementLeavesNoStamp) {
  Set("QV5_SIM_FAIL", "GetMeasurement");
  HostCallResult result = RunModule(SCOPESTAMP_MODULE, 2, {{1e6}, {500}, {4}, {4}});
  EXPECT_TRUE(result.Failed);
  EXPECT_EQ(result.Error, "ERROR : GetMeasurement(CH1_data, CH2_data)\n");
  // Both slots must stay null, so there is nothing to release here.
  EXPECT_EQ(result.Outputs, (std::vector<mxArray *>{nullptr, nullptr}));
}

TEST_F(Scopestamp, UsageTextNamesTheCaptureCommand) {
  HostCallResult result = RunModule(SCOPESTAMP_MODULE, 2, {{1e6}, {500}, {4}});
  // A missing argument does not count as a failure: the module prints its usage text and returns
  // with null slots.
  EXPECT_FALSE(result.Failed);
  EXPECT_EQ(result.Printed, "Four input arguments required for measurements : \n"
                            " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2\n)");
  EXPECT_EQ(result.Outputs, (std::vector<mxArray *>{nullptr, nullptr}));
}

TEST_F(Scopestamp, CouplingFailuresNameTheCallMade) {
  for (auto [fault, error] : {std::pair{"SetCoupling@1", "ERROR : SetCoupling(1,1)\n"},
                              std::pair{"SetCoupling@2", "ERROR : SetCoupling(2,1)\n"}}) {
    // Each pass overwrites the previous fault in the same variable, so one fault is active per
    // call.
    Set("QV5_SIM_FAIL", fault);
    HostCallResult result = RunModule(SCOPESTAMP_MODULE, 2, {{1e6}, {500}, {4}, {4}});
    EXPECT_EQ(result.Error, error);
    // The failed call must also have unloaded the driver, or it would still be loaded on the next
    // pass.
    EXPECT_FALSE(DriverLoaded());
  }
}

} // namespace
