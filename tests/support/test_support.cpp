/*
 * Configures the simulator through environment variables, runs modules in the host and computes
 * expected samples. SetUp gives the test its own trace file, Trace reads it back after a run, and
 * TearDown deletes it. RunModule keeps loaded modules in a map for the life of the process.
 */
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include <unistd.h>

void SimulatedInstrument::SetUp() {
  // The environment outlives a test, so settings left by an earlier one are cleared first.
  for (const char *name : {"QV5_SIM_ABSENT", "QV5_SIM_FAIL", "QV5_SIM_FREQUENCY"})
    Set(name, nullptr);
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would act as directory separators in
  // the path.
  for (char &c : test)
    if (c == '/') c = '_';
  trace_path_ = ::testing::TempDir() + "qv5_trace_" + std::to_string(getpid()) + "_" + test;
  std::remove(trace_path_.c_str());
  Set("QV5_SIM_TRACE", trace_path_.c_str());
}

void SimulatedInstrument::TearDown() {
  std::remove(trace_path_.c_str());
  Set("QV5_SIM_TRACE", nullptr);
}

std::vector<std::string> SimulatedInstrument::Trace() const {
  std::vector<std::string> lines;
  std::ifstream file(trace_path_);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void SimulatedInstrument::Set(const char *name, const char *value) {
  SetEnvironmentVariableA(name, value);
}

HostCallResult RunModule(const char *module, int nlhs, const std::vector<const mxArray *> &inputs) {
  static std::map<std::string, MexFunction> loaded;
  MexFunction &function = loaded[module];
  if (!function) {
    HMODULE handle;
    std::string why;
    function = HostLoadModule(module, &handle, &why);
    if (!function) ADD_FAILURE() << why;
  }
  return HostCall(function, nlhs, inputs);
}

HostCallResult RunModule(const char *module, int nlhs, const std::vector<std::vector<double>> &inputs) {
  std::vector<mxArray *> arrays;
  for (const std::vector<double> &values : inputs) {
    mxArray *array = HostCreateArray(HostClass::Double, 1, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) mxGetPr(array)[i] = values[i];
    arrays.push_back(array);
  }
  HostCallResult result = RunModule(module, nlhs, std::vector<const mxArray *>(arrays.begin(), arrays.end()));
  // The inputs are freed here, while the outputs stay with the caller to release.
  for (mxArray *array : arrays) HostDestroyArray(array);
  return result;
}

// GetModuleHandleA adds no reference, so asking does not keep the library loaded.
bool DriverLoaded() { return GetModuleHandleA("qv5_m.dll") != nullptr; }

std::vector<double> KnownSignal(int channel, double sensitivity, int samples) {
  const double ranges[] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80};
  double range = 0;
  // Takes the smallest range that covers the sensitivity, so 0.5 gives 0.8. Above 80 nothing
  // matches and range stays 0, so callers must not exceed 80.
  for (double r : ranges)
    if (range == 0 && sensitivity <= r) range = r;
  const double pi = std::acos(-1.0);
  std::vector<double> values;
  for (int i = 0; i < samples; ++i) {
    double volts = channel == 1 ? 1.5 * std::sin(2 * pi * (i % 100) / 100.0)
                                : (i % 250 < 125 ? 1.0 : -1.0);
    double code = std::round(volts / range * 2048);
    // Signals beyond the range clip: at range 0.8, 1.0 V is code 2560, cut to 2047, and comes back
    // as about 0.7996.
    code = std::fmax(-2048, std::fmin(2047, code));
    values.push_back(code * range / 2048);
  }
  return values;
}

std::vector<double> Elements(const mxArray *array) {
  const double *data = mxGetPr(array);
  return std::vector<double>(data, data + HostRows(array) * HostColumns(array));
}
