// What a scopegrab call costs through the minimal host against the design's floor (the same
// driver calls made directly, bench/floor.h), what each command costs with all its outputs against
// one, what 100 records cost from one scopeseries call against 100 scopestamp calls, and what a
// record costs the simulated driver against memset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "floor.h"
#include "instrument_functions.h"
#include "mex_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The module of the command of that name, from the build's folder of modules.
MexFunction Module(const char *name) {
  HMODULE module;
  std::string why;
  std::string path = std::string(QV5_MODULE_DIR "/") + name + QV5_MODULE_SUFFIX;
  MexFunction f = HostLoadModule(path.c_str(), &module, &why);
  if (!f) std::fprintf(stderr, "%s\n", why.c_str());
  return f;
}

// One call of FUNCTION with these inputs and NLHS outputs per iteration, the outputs released
// outside the timing.
void CallEachIteration(benchmark::State &state, MexFunction function, int nlhs,
                       std::vector<double> inputs, int calls = 1) {
  std::vector<mxArray *> made;
  for (double value : inputs)
    made.push_back(HostScalar(value));
  std::vector<const mxArray *> args(made.begin(), made.end());
  for (auto _ : state) {
    for (int i = 0; i < calls; ++i) {
      HostCallResult result = HostCall(function, nlhs, args);
      benchmark::DoNotOptimize(result.Outputs.data());
      state.PauseTiming();
      if (result.Failed) state.SkipWithError(result.Error.c_str());
      HostReleaseOutputs(result);
      state.ResumeTiming();
    }
  }
  for (mxArray *array : made)
    HostDestroyArray(array);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// scopegrab against the floor, each call timed alone and its result released outside the
// timing. Like any capture the floor needs a fresh, zeroed result each time: calloc, as the
// host does. The two alternate in rounds of kRoundCalls calls, which goes first in turns, so
// that a load on the machine falls on both alike; the figures are the medians of the rounds.
const int kRounds = 25, kRoundCalls = 100;
void BM_AgainstFloor(benchmark::State &state) {
  static MexFunction scopegrab = Module("scopegrab");
  const std::uint16_t samples = std::uint16_t(state.range(0));
  std::vector<mxArray *> made;
  for (double value : {1e6, double(samples), 4.0, 4.0})
    made.push_back(HostScalar(value));
  std::vector<const mxArray *> args(made.begin(), made.end());
  std::vector<double> command_us, floor_us, ratios;
  for (auto _ : state) {
    double seconds[2] = {0, 0}; // scopegrab, floor
    for (int turn = 0; turn < 2; ++turn) {
      int at_floor = int(command_us.size() + turn) % 2;
      for (int i = 0; i < kRoundCalls; ++i) {
        if (at_floor) {
          Clock::time_point t0 = Clock::now();
          double *data = static_cast<double *>(std::calloc(2 * samples, sizeof(double)));
          if (!FloorCapture(1000000, samples, 4, 4, data, data + samples))
            state.SkipWithError("the driver did not load");
          benchmark::DoNotOptimize(data);
          seconds[1] += std::chrono::duration<double>(Clock::now() - t0).count();
          std::free(data);
        } else {
          Clock::time_point t0 = Clock::now();
          HostCallResult result = HostCall(scopegrab, 1, args);
          benchmark::DoNotOptimize(result.Outputs.data());
          seconds[0] += std::chrono::duration<double>(Clock::now() - t0).count();
          if (result.Failed) state.SkipWithError(result.Error.c_str());
          HostReleaseOutputs(result);
        }
      }
    }
    command_us.push_back(seconds[0] / kRoundCalls * 1e6);
    floor_us.push_back(seconds[1] / kRoundCalls * 1e6);
    ratios.push_back(seconds[0] / seconds[1]);
  }
  for (mxArray *array : made)
    HostDestroyArray(array);
  state.counters["scopegrab_us"] = Median(command_us);
  state.counters["floor_us"] = Median(floor_us);
  state.counters["ratio"] = Median(ratios);
}

// Each command with one output and with all of them (the stamps, the rate and ranges), the
// two calls alternating in one loop so that a drift of the machine falls on both alike.
void BM_AllOutputs(benchmark::State &state) {
  static MexFunction modules[kCommandCount];
  const CaptureCommand &command = kCommands[state.range(0)];
  MexFunction &module = modules[state.range(0)];
  if (!module) module = Module(command.Name);
  std::vector<mxArray *> made;
  for (double value : {1e6, 500.0, 4.0, 4.0, 1.0})
    made.push_back(HostScalar(value));
  std::vector<const mxArray *> args(made.begin(), made.begin() + CaptureInputs(command));
  double seconds[2] = {0, 0}; // one output, all outputs
  int first = 0;              // which of the two goes first, in turns
  for (auto _ : state) {
    first ^= 1;
    for (int turn = 0; turn < 2; ++turn) {
      int all = first ^ turn;
      Clock::time_point t0 = Clock::now();
      HostCallResult result = HostCall(module, all ? MostOutputs(command) : 1, args);
      seconds[all] += std::chrono::duration<double>(Clock::now() - t0).count();
      if (result.Failed) state.SkipWithError(result.Error.c_str());
      HostReleaseOutputs(result);
    }
  }
  for (mxArray *array : made)
    HostDestroyArray(array);
  double calls = double(state.iterations());
  state.counters["one_us"] = seconds[0] / calls * 1e6;
  state.counters["all_us"] = seconds[1] / calls * 1e6;
}

// 100 records of 500 samples with their stamps: one scopeseries call, or 100 scopestamp calls,
// with opening the instrument taking the argument's milliseconds.
const int kRecords = 100;
void OpeningTakes(benchmark::State &state) {
  SetEnvironmentVariableA("QV5_SIM_OPEN_MS", std::to_string(state.range(0)).c_str());
}

void BM_SeriesRecords(benchmark::State &state) {
  static MexFunction scopeseries = Module("scopeseries");
  OpeningTakes(state);
  CallEachIteration(state, scopeseries, 2, {1e6, 500, 4, 4, double(kRecords)});
  SetEnvironmentVariableA("QV5_SIM_OPEN_MS", nullptr);
  state.counters["records_per_s"] = benchmark::Counter(
      double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StampRecords(benchmark::State &state) {
  static MexFunction scopestamp = Module("scopestamp");
  OpeningTakes(state);
  CallEachIteration(state, scopestamp, 2, {1e6, 500, 4, 4}, kRecords);
  SetEnvironmentVariableA("QV5_SIM_OPEN_MS", nullptr);
  state.counters["records_per_s"] = benchmark::Counter(
      double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A series of 1000 records to a file with no outputs, against the same series into memory
// (one output), the two alternating, which goes first in turns; the file, in the current
// folder, is removed between calls, outside the timing. The second argument 1: the simulated
// records take their time, as a real instrument's do.
const int kFileRecords = 1000;
const char kBenchFile[] = "qv5_bench_series.mat";
void BM_FileSeries(benchmark::State &state) {
  static MexFunction scopeseries = Module("scopeseries");
  if (state.range(1)) SetEnvironmentVariableA("QV5_SIM_UNPACED", nullptr);
  std::vector<mxArray *> made;
  for (double value : {1e6, double(state.range(0)), 4.0, 4.0, double(kFileRecords)})
    made.push_back(HostScalar(value));
  mxArray *name = HostCreateArray(HostClass::Char, 1, sizeof kBenchFile - 1);
  for (std::size_t i = 0; i + 1 < sizeof kBenchFile; ++i)
    static_cast<unsigned short *>(HostData(name))[i] = static_cast<unsigned char>(kBenchFile[i]);
  std::vector<const mxArray *> in_memory(made.begin(), made.end()), to_file = in_memory;
  to_file.push_back(name);
  double seconds[2] = {0, 0}; // in memory, to the file
  int first = 0;
  for (auto _ : state) {
    first ^= 1;
    for (int turn = 0; turn < 2; ++turn) {
      int file = first ^ turn;
      std::remove(kBenchFile);
      Clock::time_point t0 = Clock::now();
      HostCallResult result = HostCall(scopeseries, file ? 0 : 1, file ? to_file : in_memory);
      seconds[file] += std::chrono::duration<double>(Clock::now() - t0).count();
      if (result.Failed) state.SkipWithError(result.Error.c_str());
      HostReleaseOutputs(result);
    }
  }
  std::remove(kBenchFile);
  SetEnvironmentVariableA("QV5_SIM_UNPACED", "1");
  for (mxArray *array : made)
    HostDestroyArray(array);
  HostDestroyArray(name);
  double records = double(kFileRecords) * double(state.iterations());
  state.counters["memory_records_per_s"] = records / seconds[0];
  state.counters["file_records_per_s"] = records / seconds[1];
}

// A record from the simulated driver, StartMeasurement and GetMeasurement, against memset of
// the same bytes.
void BM_DriverFill(benchmark::State &state) {
  HMODULE library = LoadLibraryA("qv5_m.dll");
  BindInstrumentFunctions(library);
  const InstrumentFunctionTable &f = InstrumentFunctions;
  const std::uint16_t samples = std::uint16_t(state.range(0));
  std::vector<double> data(2 * samples);
  f.InitInstrument(0);
  f.SetRecordLength(samples);
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    f.StartMeasurement();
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

BENCHMARK(BM_AgainstFloor)
    ->Arg(1)
    ->Arg(500)
    ->Arg(65535)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllOutputs)->DenseRange(0, kCommandCount - 1)->Unit(benchmark::kMicrosecond);
// Opening sleeps, so these are timed by the clock on the wall.
BENCHMARK(BM_SeriesRecords)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesRecords)->Arg(50)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampRecords)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampRecords)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSeries)
    ->Args({500, 0})
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSeries)
    ->Args({16384, 0})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSeries)
    ->Args({500, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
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
  SetEnvironmentVariableA("QV5_SIM_OPEN_MS", nullptr);
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nscopegrab through the minimal host against the floor, microseconds per call "
              "(median of %d rounds of %d calls)\n",
              kRounds, kRoundCalls);
  std::printf("%8s %10s %10s %7s\n", "samples", "scopegrab", "floor", "ratio");
  for (int n : {1, 500, 65535}) {
    auto &counters = collector.Counters["BM_AgainstFloor/" + std::to_string(n) +
                                        "/iterations:" + std::to_string(kRounds)];
    std::printf("%8d %10.2f %10.2f %7.3f\n", n, counters["scopegrab_us"], counters["floor_us"],
                counters["ratio"]);
  }
  std::printf("\n500 x 2 through the minimal host, microseconds per call\n");
  std::printf("%12s %10s %12s %6s\n", "command", "1 output", "all outputs", "ratio");
  for (int command = 0; command < kCommandCount; ++command) {
    auto &counters = collector.Counters["BM_AllOutputs/" + std::to_string(command)];
    double one = counters["one_us"], all = counters["all_us"];
    std::printf("%12s %10.2f %12.2f %6.3f\n", kCommands[command].Name, one, all, all / one);
  }
  std::printf(
      "\n100 records of 500 x 2 with stamps through the minimal host, records per second\n");
  std::printf("%8s %12s %16s %6s\n", "open ms", "scopeseries", "100 scopestamp", "ratio");
  for (int open_ms : {0, 50}) {
    std::string series_name = open_ms ? "/50/iterations:10/real_time" : "/0/real_time";
    std::string stamp_name = open_ms ? "/50/iterations:1/real_time" : "/0/real_time";
    double series = collector.Counters["BM_SeriesRecords" + series_name]["records_per_s"];
    double stamps = collector.Counters["BM_StampRecords" + stamp_name]["records_per_s"];
    std::printf("%8d %12.0f %16.0f %6.1f\n", open_ms, series, stamps, series / stamps);
  }
  std::printf("\n%d records of N x 2 at 1 MHz through the minimal host, records per second\n",
              kFileRecords);
  std::printf("%8s %8s %10s %20s %6s\n", "samples", "paced", "in memory", "to a file, no output",
              "ratio");
  for (const char *run : {"500/0/iterations:20", "16384/0/iterations:3", "500/1/iterations:3"}) {
    auto &counters = collector.Counters[std::string("BM_FileSeries/") + run + "/real_time"];
    double memory = counters["memory_records_per_s"], file = counters["file_records_per_s"];
    std::printf("%8d %8s %10.0f %20.0f %6.2f\n", std::atoi(run),
                std::strstr(run, "/1/") ? "yes" : "no", memory, file, file / memory);
  }
  std::printf("\na simulated record (StartMeasurement, GetMeasurement) against memset of the same "
              "bytes\n");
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
