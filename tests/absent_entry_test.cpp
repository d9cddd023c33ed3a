// A driver that lacks an entry point the command calls: runs the sequence up to it, then
// reports the missing name and releases what it holds.
#include "test_support.h"

namespace {

class DriverWithoutSetTriggerSource : public SimulatedInstrument {};

TEST_F(DriverWithoutSetTriggerSource, ReportsTheMissingEntryPointAndReleases) {
  for (const char *module : {SCOPEGRAB_MODULE, SCOPESTAMP_MODULE}) {
    std::remove(trace_path_.c_str());
    HostCallResult result = RunModule(module, 1, {{1e6}, {500}, {4}, {4}});
    EXPECT_TRUE(result.Failed);
    EXPECT_EQ(result.Error, "ERROR : qv5_m.dll has no entry point SetTriggerSource\n");
    std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), 10u);
    EXPECT_EQ(trace[8], "SetAutoRanging 2 0");
    EXPECT_EQ(trace[9], "ExitInstrument");
    EXPECT_FALSE(DriverLoaded());
  }
}

TEST_F(DriverWithoutSetTriggerSource, RunsCallsThatUsePresentEntryPoints) {
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{1e6}, {500}, {4}});
  EXPECT_FALSE(result.Failed) << result.Error;
  EXPECT_NE(result.Printed, "");
  EXPECT_EQ(Trace(), (std::vector<std::string>{"InitInstrument 0", "ExitInstrument"}));
}

} // namespace
