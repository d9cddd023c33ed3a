// Drives every command through the minimal host with random argument counts, classes, sizes
// and values (mostly short series), random simulator faults, a driver that spoils the
// floating-point state and random output counts, and checks after every call what must always
// hold: a known kind of text, a well-formed result, the driver released, no output slot
// written past those given and the floating-point state as it was. A longer run:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQV5_FUZZ=ON -DQV5_TESTS=OFF -DQV5_OCTAVE=OFF
//   cmake --build build-fuzz
//   export QV5_SIM_UNPACED=1 LD_LIBRARY_PATH=build-fuzz/sim
//   build-fuzz/fuzz/capture_fuzz -max_total_time=3600 build-fuzz/fuzz/corpus
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "instrument_functions.h"
#include "mex_host.h"

namespace {

// The module of the command, from the build's folder of modules.
MexFunction Load(const CaptureCommand &command) {
  HMODULE module;
  std::string why;
  std::string path = std::string(QV5_MODULE_DIR "/") + command.Name + QV5_MODULE_SUFFIX;
  MexFunction function = HostLoadModule(path.c_str(), &module, &why);
  if (!function) std::abort();
  return function;
}

#define REQUIRE(condition)                                                                         \
  if (!(condition)) __builtin_trap()

// A value that is either raw bits, a whole number, or one the commands' ranges care about.
double Value(FuzzedDataProvider &in) {
  static const double kEdges[] = {
      0, -0.0, 1,   0.5,      -1,        65535,  65536,    1e6,    1e8,          1e8 + 1,
      4, 100,  NAN, INFINITY, -INFINITY, 2e-308, 4.9e-324, 9.3e18, 4294967396.0, 1e300};
  switch (in.ConsumeIntegralInRange(0, 2)) {
  case 0: {
    std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  case 1: return double(in.ConsumeIntegralInRange<std::int64_t>(-10, 200000));
  default: return in.PickValueInArray(kEdges);
  }
}

mxArray *Input(FuzzedDataProvider &in) {
  static const HostClass kClasses[] = {
      HostClass::Double, HostClass::Double,  HostClass::Double,        HostClass::Single,
      HostClass::Char,   HostClass::Logical, HostClass::Int8,          HostClass::Uint16,
      HostClass::Cell,   HostClass::Struct,  HostClass::FunctionHandle};
  HostClass type = in.PickValueInArray(kClasses);
  std::size_t rows = in.ConsumeIntegralInRange(0, 3), columns = in.ConsumeIntegralInRange(0, 3);
  if (in.ConsumeProbability<float>() < 0.7f) rows = columns = 1;
  bool complex = type == HostClass::Double && in.ConsumeProbability<float>() < 0.05f;
  bool sparse = type == HostClass::Double && in.ConsumeProbability<float>() < 0.05f;
  mxArray *array = HostCreateArray(type, rows, columns, complex, sparse);
  if (type == HostClass::Double && !sparse)
    for (std::size_t i = 0; i < rows * columns; ++i)
      mxGetPr(array)[i] = Value(in);
  return array;
}

void Faults(FuzzedDataProvider &in) {
  SetEnvironmentVariableA("QV5_SIM_ABSENT", in.ConsumeProbability<float>() < 0.05f ? "1" : nullptr);
  std::string fail;
  for (int i = in.ConsumeIntegralInRange(0, 2); i > 0; --i) {
    if (!fail.empty()) fail += ",";
    fail += kInstrumentFunctionNames[in.ConsumeIntegralInRange(0, kInstrumentFunctionCount - 1)];
    if (in.ConsumeBool()) fail += "@" + std::to_string(in.ConsumeIntegralInRange(0, 3));
    if (in.ConsumeBool()) fail += ":" + std::to_string(in.ConsumeIntegralInRange(1, 65535));
  }
  SetEnvironmentVariableA("QV5_SIM_FAIL", fail.empty() ? nullptr : fail.c_str());
  float spoil = in.ConsumeProbability<float>();
  SetEnvironmentVariableA("QV5_SIM_FPU", spoil < 0.04f   ? "1"
                                         : spoil < 0.08f ? "2"
                                         : spoil < 0.12f ? "3"
                                                         : nullptr);
  std::string frequency = std::to_string(in.ConsumeIntegral<std::uint32_t>());
  SetEnvironmentVariableA("QV5_SIM_FREQUENCY",
                          in.ConsumeProbability<float>() < 0.1f ? frequency.c_str() : nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static MexFunction modules[kCommandCount];
  FuzzedDataProvider in(data, size);
  const CaptureCommand &command = kCommands[in.ConsumeIntegralInRange(0, kCommandCount - 1)];
  MexFunction &module = modules[&command - kCommands];
  if (!module) module = Load(command);
  int nlhs = in.ConsumeIntegralInRange(0, 4);
  int most = MostOutputs(command);
  int inputs_taken = CaptureInputs(command);
  int nrhs = in.ConsumeProbability<float>() < 0.9f ? inputs_taken : in.ConsumeIntegralInRange(0, 6);
  Faults(in);
  std::vector<mxArray *> made;
  for (int i = 0; i < nrhs; ++i)
    made.push_back(Input(in));
  // Mostly a short series, so that the run spends its time on many calls rather than on
  // a few of millions of records.
  if (command.TakesCount && nrhs == 5 && HostType(made[4]) == HostClass::Double &&
      HostRows(made[4]) * HostColumns(made[4]) >= 1 && !HostIsSparse(made[4]) &&
      in.ConsumeProbability<float>() < 0.9f)
    mxGetPr(made[4])[0] = in.ConsumeIntegralInRange(-2, 20);
  std::vector<const mxArray *> inputs(made.begin(), made.end());

  HostCallResult result = HostCall(module, nlhs, inputs);

  REQUIRE(GetModuleHandleA("qv5_m.dll") == nullptr);
  REQUIRE(!result.SlotsOverrun && !result.FloatingPointChanged);
  if (nlhs > most) {
    REQUIRE(result.Failed && result.Error == "ERROR : " + std::string(command.Name) +
                                                 " gives at most " + std::to_string(most) +
                                                 " outputs\n");
    REQUIRE(result.Printed.empty());
  }
  if (result.Failed) {
    const std::string &text = result.Error;
    REQUIRE(!text.empty() && text.back() == '\n');
    // The captures' own "Failed to load library qv5_m.dll"; the driver lookup's adds a reason.
    REQUIRE(text.rfind("ERROR : ", 0) == 0 || text == "Failed to load library qv5_m.dll\n" ||
            (!IsCapture(command) && text.rfind("Failed to load library qv5_m.dll: ", 0) == 0));
    for (mxArray *out : result.Outputs)
      REQUIRE(out == nullptr);
  } else if (nrhs != inputs_taken) {
    REQUIRE(result.Printed == command.Usage);
    for (mxArray *out : result.Outputs)
      REQUIRE(out == nullptr);
  } else if (!IsCapture(command)) {
    // The driver's path, its file name last, and whether it is simulated (it is, here).
    const mxArray *path = result.Outputs[0];
    REQUIRE(path && HostType(path) == HostClass::Char && HostRows(path) == 1 &&
            HostColumns(path) > 9);
    if (nlhs >= 2) {
      const mxArray *simulated = result.Outputs[1];
      REQUIRE(simulated && HostType(simulated) == HostClass::Logical && mxGetPr(simulated)[0] == 1);
    }
  } else {
    const mxArray *samples = result.Outputs[0];
    REQUIRE(samples && HostColumns(samples) >= 2 && HostColumns(samples) % 2 == 0 &&
            HostRows(samples) >= 1 && HostRows(samples) <= 65535);
    std::size_t records = HostColumns(samples) / 2;
    REQUIRE(command.TakesCount || records == 1);
    REQUIRE(HostRows(samples) * records <= 16777216);
    for (std::size_t i = 0; i < 2 * records * HostRows(samples); ++i)
      REQUIRE(std::fabs(mxGetPr(samples)[i]) <= 80);
    if (command.Stamp && nlhs >= 2) {
      const mxArray *t = result.Outputs[1];
      REQUIRE(t && HostRows(t) == 1 && HostColumns(t) == records);
      for (std::size_t k = 0; k < records; ++k) {
        double ms = mxGetPr(t)[k];
        REQUIRE(ms >= 0 && ms < 86400000 && ms == std::floor(ms));
      }
    }
    // The rate as the driver left it, any 32-bit value, and ranges it accepted.
    if (nlhs == most) {
      const mxArray *s = result.Outputs[SettingsSlot(command)];
      REQUIRE(s && HostRows(s) == 1 && HostColumns(s) == 3);
      const double *used = mxGetPr(s);
      REQUIRE(used[0] >= 0 && used[0] <= 4294967295.0 && used[0] == std::floor(used[0]));
      REQUIRE(used[1] > 0 && used[1] <= 80 && used[2] > 0 && used[2] <= 80);
    }
  }
  HostReleaseOutputs(result);
  for (mxArray *array : made)
    HostDestroyArray(array);
  return 0;
}
