// Shared pieces of the tests that drive the modules through the minimal host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mex_host.h"

// Each test starts with a connected, fault-free instrument whose calls are traced.
class SimulatedInstrument : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The trace lines written since the test began, "Name arg arg".
  std::vector<std::string> Trace() const;
  static void Set(const char *name, const char *value);

  std::string trace_path_;
};

// One call of a module (loaded once per process) with numeric scalar or vector inputs.
HostCallResult RunModule(const char *module, int nlhs, const std::vector<const mxArray *> &inputs);
HostCallResult RunModule(const char *module, int nlhs, const std::vector<std::vector<double>> &inputs);

// Whether this process still has the driver library loaded.
bool DriverLoaded();

// The signal the simulated instrument shows on a channel (1 or 2), at the input range it
// selects for the requested sensitivity.
std::vector<double> KnownSignal(int channel, double sensitivity, int samples);

// Output slot I as a column-major vector of its elements.
std::vector<double> Elements(const mxArray *array);
