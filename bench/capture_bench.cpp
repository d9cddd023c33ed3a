// What a scopegrab call costs through the minimal host, phase by phase, against the design's
// floor (the same driver work done directly), and what the simulated driver's record fill
// costs against writing the same bytes with memset.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "instrument_functions.h"
#include "mex_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The phases of a call, as both the command and the floor are split: up to the open
// instrument (load, bind, InitInstrument); the configuration through StartMeasurement; the
// result's allocation, the measurement, ExitInstrument and the release of the driver.
const char *const kPhases[3] = {"open_us", "configure_us", "measure_release_us"};

struct PhaseClock {
  Clock::time_point Marks[4];
  double Seconds[3];
  void Add() {
    for (int i = 0; i < 3; ++i)
      Seconds[i] += std::chrono::duration<double>(Marks[i + 1] - Marks[i]).count();
  }
  void Report(benchmark::State &state) const {
    for (int i = 0; i < 3; ++i)
      state.counters[kPhases[i]] = Seconds[i] * 1e6 / double(state.iterations());
  }
};

// The command's phase marks come from the host operations it calls: its first mxGetPr reads
// the inputs once the instrument is open, mxCreateDoubleMatrix follows StartMeasurement.
PhaseClock *observed = nullptr;
void Observe(const char *operation) {
  if (observed->Marks[1] == Clock::time_point()) {
    if (std::strcmp(operation, "mxGetPr") == 0) observed->Marks[1] = Clock::now();
  } else if (std::strcmp(operation, "mxCreateDoubleMatrix") == 0) {
    observed->Marks[2] = Clock::now();
  }
}

MexFunction Scopegrab() {
  static MexFunction function = [] {
    HMODULE module;
    std::string why;
    MexFunction f = HostLoadModule(SCOPEGRAB_MODULE, &module, &why);
    if (!f) std::fprintf(stderr, "%s\n", why.c_str());
    return f;
  }();
  return function;
}

void BM_Scopegrab(benchmark::State &state) {
  const double samples = double(state.range(0));
  std::vector<mxArray *> made = {HostScalar(1e6), HostScalar(samples), HostScalar(4),
                                 HostScalar(4)};
  std::vector<const mxArray *> inputs(made.begin(), made.end());
  PhaseClock clock = {};
  observed = &clock;
  HostOperationObserver = Observe;
  for (auto _ : state) {
    clock.Marks[1] = Clock::time_point();
    clock.Marks[0] = Clock::now();
    HostCallResult result = HostCall(Scopegrab(), 1, inputs);
    clock.Marks[3] = Clock::now();
    clock.Add();
    benchmark::DoNotOptimize(result.Outputs.data());
    state.PauseTiming();
    HostReleaseOutputs(result);
    state.ResumeTiming();
  }
  HostOperationObserver = nullptr;
  clock.Report(state);
  for (mxArray *array : made)
    HostDestroyArray(array);
}

// The floor: the same driver work without the command or the host. Like any capture it needs
// a fresh, zeroed result each time: calloc, as the host does.
void BM_Floor(benchmark::State &state) {
  const std::uint16_t samples = std::uint16_t(state.range(0));
  PhaseClock clock = {};
  for (auto _ : state) {
    clock.Marks[0] = Clock::now();
    HMODULE library = LoadLibraryA("qv5_m.dll");
    BindInstrumentFunctions(library);
    const InstrumentFunctionTable &f = InstrumentFunctions;
    f.InitInstrument(0);
    clock.Marks[1] = Clock::now();
    std::uint32_t frequency = 1000000;
    double sensitivity1 = 4, sensitivity2 = 4;
    f.SetRecordLength(samples);
    f.SetSampleFrequency(&frequency);
    f.SetPostSamples(samples);
    f.SetCoupling(1, 0);
    f.SetCoupling(2, 0);
    f.SetMeasureMode(3);
    f.SetAutoRanging(1, 0);
    f.SetAutoRanging(2, 0);
    f.SetTriggerSource(5);
    f.SetSensitivity(1, &sensitivity1);
    f.SetSensitivity(2, &sensitivity2);
    f.StartMeasurement();
    clock.Marks[2] = Clock::now();
    double *data = static_cast<double *>(std::calloc(2 * samples, sizeof(double)));
    f.GetMeasurement(data, data + samples);
    benchmark::DoNotOptimize(data);
    f.ExitInstrument();
    FreeLibrary(library);
    clock.Marks[3] = Clock::now();
    clock.Add();
    state.PauseTiming();
    std::free(data);
    state.ResumeTiming();
  }
  clock.Report(state);
}

// The simulated driver's record fill against memset of the same bytes.
void BM_DriverFill(benchmark::State &state) {
  HMODULE library = LoadLibraryA("qv5_m.dll");
  BindInstrumentFunctions(library);
  const InstrumentFunctionTable &f = InstrumentFunctions;
  const std::uint16_t samples = std::uint16_t(state.range(0));
  std::vector<double> data(2 * samples);
  f.InitInstrument(0);
  f.SetRecordLength(samples);
  for (auto _ : state) {
    f.StartMeasurement();
    Clock::time_point t0 = Clock::now();
    f.GetMeasurement(data.data(), data.data() + samples);
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  f.ExitInstrument();
  FreeLibrary(library);
}

void BM_Memset(benchmark::State &state) {
  std::vector<double> data(2 * std::size_t(state.range(0)));
  for (auto _ : state) {
    std::memset(data.data(), int(state.iterations() & 1), data.size() * sizeof(double));
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Scopegrab)->Arg(1)->Arg(500)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)->Arg(1)->Arg(500)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriverFill)->Arg(500)->Arg(65535)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Arg(500)->Arg(65535)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration and counters for the summary tables.
class Collector : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Microseconds;
  std::map<std::string, std::map<std::string, double>> Counters;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      Microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
      for (const auto &counter : run.counters)
        Counters[run.benchmark_name()][counter.first] = counter.second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char **argv) {
  SetEnvironmentVariableA("QV5_SIM_FAIL", nullptr);
  SetEnvironmentVariableA("QV5_SIM_TRACE", nullptr);
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nscopegrab through the minimal host against the floor, microseconds per call\n");
  std::printf("%8s | %9s %9s %15s %9s | %9s %9s %15s %9s | %5s\n", "samples", "open", "configure",
              "measure+release", "total", "open", "configure", "measure+release", "floor", "ratio");
  for (int n : {1, 500, 65535}) {
    std::string arg = "/" + std::to_string(n);
    std::map<std::string, double> &c = collector.Counters["BM_Scopegrab" + arg];
    std::map<std::string, double> &f = collector.Counters["BM_Floor" + arg];
    double total = collector.Microseconds["BM_Scopegrab" + arg];
    double floor = collector.Microseconds["BM_Floor" + arg];
    std::printf("%8d | %9.2f %9.2f %15.2f %9.2f | %9.2f %9.2f %15.2f %9.2f | %5.2f\n", n,
                c[kPhases[0]], c[kPhases[1]], c[kPhases[2]], total, f[kPhases[0]], f[kPhases[1]],
                f[kPhases[2]], floor, total / floor);
  }
  std::printf("\nsimulated GetMeasurement against memset of the same bytes\n");
  for (int n : {500, 65535}) {
    std::string arg = "/" + std::to_string(n);
    double fill = collector.Microseconds["BM_DriverFill" + arg + "/manual_time"];
    double set = collector.Microseconds["BM_Memset" + arg];
    std::printf("%8d samples: fill %.3f ns/sample, memset %.3f ns/sample, ratio %.2f\n", n,
                fill * 1e3 / (2 * n), set * 1e3 / (2 * n), fill / set);
  }
  benchmark::Shutdown();
  return 0;
}
