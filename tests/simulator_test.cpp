// The simulated instrument as a driver's caller sees it: the rates and ranges it writes back,
// signals whose frequency in time shows the rate, and the entry points the commands do not call.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "instrument_functions.h"

namespace {

const char *const kSettings[] = {"QV5_SIM_FREQUENCY", "QV5_SIM_KEEP_SENSITIVITY", "QV5_SIM_FAIL",
                                 "QV5_SIM_UNPACED"};

// The simulated driver, opened with the given settings and closed again when it goes. Its
// records come at once unless a test sets QV5_SIM_UNPACED otherwise.
struct Simulator {
  HMODULE Library;
  explicit Simulator(std::initializer_list<std::pair<const char *, const char *>> env = {}) {
    for (const char *name : kSettings)
      SetEnvironmentVariableA(name, nullptr);
    SetEnvironmentVariableA("QV5_SIM_UNPACED", "1");
    for (const auto &setting : env)
      SetEnvironmentVariableA(setting.first, setting.second);
    Library = LoadLibraryA(SIM_DRIVER);
    BindInstrumentFunctions(Library);
  }
  ~Simulator() {
    FreeLibrary(Library);
    for (const char *name : kSettings)
      SetEnvironmentVariableA(name, nullptr);
  }
  template <typename Fn> Fn Entry(const char *name) {
    return reinterpret_cast<Fn>(GetProcAddress(Library, name));
  }
  const InstrumentFunctionTable &f = InstrumentFunctions;
};

// One record of both channels.
struct Record {
  std::vector<double> Ch1, Ch2;
};

Record Measure(const InstrumentFunctionTable &f, std::uint32_t samples) {
  Record r{std::vector<double>(samples), std::vector<double>(samples)};
  EXPECT_EQ(f.SetRecordLength(samples), 0);
  EXPECT_EQ(f.StartMeasurement(), 0);
  EXPECT_EQ(f.GetMeasurement(r.Ch1.data(), r.Ch2.data()), 0);
  return r;
}

TEST(SimulatedInstrument, WritesBackTheRateItMakes) {
  // The highest rate at or below the request that divides 100 MHz: a whole number of Hz.
  struct {
    std::uint32_t Request, Made;
  } const kRates[] = {{1000000, 1000000},
                      {30000000, 25000000},
                      {100000000, 100000000},
                      {99999999, 50000000},
                      {33333334, 25000000},
                      {7000000, 6250000},
                      {123456, 100000},
                      {999, 800},
                      {7, 5},
                      {3, 2},
                      {1, 1},
                      {4294967295u, 100000000}};
  Simulator sim;
  ASSERT_EQ(sim.f.InitInstrument(0), 0);
  for (const auto &rate : kRates) {
    std::uint32_t frequency = rate.Request;
    EXPECT_EQ(sim.f.SetSampleFrequency(&frequency), 0) << rate.Request;
    EXPECT_EQ(frequency, rate.Made) << rate.Request;
  }
  std::uint32_t zero = 0;
  EXPECT_EQ(sim.f.SetSampleFrequency(&zero), 4);
  sim.f.ExitInstrument();
}

TEST(SimulatedInstrument, AForcedFrequencyIsWrittenBackWhateverWasAsked) {
  Simulator sim({{"QV5_SIM_FREQUENCY", "100000001"}});
  ASSERT_EQ(sim.f.InitInstrument(0), 0);
  std::uint32_t frequency = 30000000;
  EXPECT_EQ(sim.f.SetSampleFrequency(&frequency), 0);
  EXPECT_EQ(frequency, 100000001u);
  sim.f.ExitInstrument();
}

TEST(SimulatedInstrument, WritesBackTheRangeItSelectsUnlessSetToKeepTheRequest) {
  struct {
    double Request, Range;
  } const kRanges[] = {{3, 4}, {0.2, 0.2}, {0.21, 0.4}, {4, 4}, {79.5, 80}, {80, 80}};
  for (const char *keep : {"0", "1"}) {
    Simulator sim({{"QV5_SIM_KEEP_SENSITIVITY", keep}});
    ASSERT_EQ(sim.f.InitInstrument(0), 0);
    for (const auto &range : kRanges) {
      double sensitivity = range.Request;
      EXPECT_EQ(sim.f.SetSensitivity(2, &sensitivity), 0) << range.Request;
      EXPECT_EQ(sensitivity, keep[0] == '1' ? range.Request : range.Range) << range.Request;
    }
    for (double refused : {80.5, 0.0, -1.0}) {
      double sensitivity = refused;
      EXPECT_EQ(sim.f.SetSensitivity(1, &sensitivity), 4) << refused;
      EXPECT_EQ(sensitivity, refused);
    }
    sim.f.ExitInstrument();
  }
}

// A driver that keeps the request still measures at the range it selected.
TEST(SimulatedInstrument, KeepingTheRequestChangesNothingMeasured) {
  Record measured[2];
  for (int keep = 0; keep < 2; ++keep) {
    Simulator sim({{"QV5_SIM_KEEP_SENSITIVITY", keep ? "1" : "0"}});
    ASSERT_EQ(sim.f.InitInstrument(0), 0);
    double sensitivity1 = 0.5, sensitivity2 = 0.3; // the 0.8 V and 0.4 V ranges: both clipped
    sim.f.SetSensitivity(1, &sensitivity1);
    sim.f.SetSensitivity(2, &sensitivity2);
    measured[keep] = Measure(sim.f, 500);
    sim.f.ExitInstrument();
  }
  EXPECT_EQ(measured[0].Ch1, measured[1].Ch1);
  EXPECT_EQ(measured[0].Ch2, measured[1].Ch2);
  EXPECT_EQ(measured[1].Ch1[25], 0.8 * 2047 / 2048);
  EXPECT_EQ(measured[1].Ch2[0], 0.4 * 2047 / 2048);
}

// A 10 kHz sine and a 4 kHz square wave, whatever the rate: their periods in samples.
TEST(SimulatedInstrument, TheSignalsHaveFixedFrequenciesInTime) {
  struct {
    std::uint32_t Request, SinePeriod, SquarePeriod;
  } const kRates[] = {
      {1000000, 100, 250}, {30000000, 2500, 6250}, {100000000, 10000, 25000}, {200000, 20, 50}};
  for (const auto &rate : kRates) {
    Simulator sim;
    ASSERT_EQ(sim.f.InitInstrument(0), 0);
    std::uint32_t frequency = rate.Request;
    sim.f.SetSampleFrequency(&frequency);
    Record r = Measure(sim.f, rate.SquarePeriod + 1);
    std::uint32_t sine = rate.SinePeriod, square = rate.SquarePeriod;
    EXPECT_EQ(r.Ch1[0], 0) << rate.Request;
    EXPECT_EQ(r.Ch1[sine / 4], 1.5) << rate.Request;
    EXPECT_EQ(r.Ch1[3 * sine / 4], -1.5) << rate.Request;
    EXPECT_EQ(r.Ch1[sine], 0) << rate.Request;
    for (std::uint32_t i = 0; i < square; ++i)
      ASSERT_EQ(r.Ch2[i], i < square / 2 ? 1 : -1) << rate.Request << " sample " << i;
    EXPECT_EQ(r.Ch2[square], 1) << rate.Request;
    sim.f.ExitInstrument();
  }
}

// Records one after the other are the run of one long record.
TEST(SimulatedInstrument, TheSignalsRunOnFromRecordToRecord) {
  // Dividers 100, 1 (the longest repeats: 10000 and 25000 samples) and 8.
  for (std::uint32_t request : {1000000u, 100000000u, 12500000u}) {
    Record whole, parts[3];
    for (int split = 0; split < 2; ++split) {
      Simulator sim;
      ASSERT_EQ(sim.f.InitInstrument(0), 0);
      std::uint32_t frequency = request;
      sim.f.SetSampleFrequency(&frequency);
      if (split) {
        parts[0] = Measure(sim.f, 700);
        parts[1] = Measure(sim.f, 300);
        parts[2] = Measure(sim.f, 63700);
      } else {
        whole = Measure(sim.f, 64700);
      }
      sim.f.ExitInstrument();
    }
    Record joined;
    for (const Record &part : parts) {
      joined.Ch1.insert(joined.Ch1.end(), part.Ch1.begin(), part.Ch1.end());
      joined.Ch2.insert(joined.Ch2.end(), part.Ch2.begin(), part.Ch2.end());
    }
    EXPECT_EQ(joined.Ch1, whole.Ch1) << request;
    EXPECT_EQ(joined.Ch2, whole.Ch2) << request;
  }
}

// A record takes as long as it lasts at the rate used, also one shorter than a millisecond;
// QV5_SIM_UNPACED=1 has it at once.
TEST(SimulatedInstrument, ARecordTakesItsTimeUnlessUnpaced) {
  typedef std::chrono::steady_clock Clock;
  struct {
    std::uint32_t Request, Samples, Records;
    double Seconds; // that the records last at the rate made
  } const kRecords[] = {{1000, 500, 1, 0.5}, {1000000, 500, 40, 0.02}, {30000000, 60000, 5, 0.012}};
  for (const auto &paced : kRecords) {
    Simulator sim({{"QV5_SIM_UNPACED", nullptr}});
    ASSERT_EQ(sim.f.InitInstrument(0), 0);
    std::uint32_t frequency = paced.Request;
    sim.f.SetSampleFrequency(&frequency);
    Clock::time_point start = Clock::now();
    for (std::uint32_t k = 0; k < paced.Records; ++k)
      Measure(sim.f, paced.Samples);
    std::chrono::duration<double> took = Clock::now() - start;
    EXPECT_GE(took.count(), paced.Seconds) << paced.Request;
    sim.f.ExitInstrument();
  }
  Simulator unpaced;
  ASSERT_EQ(unpaced.f.InitInstrument(0), 0);
  std::uint32_t slowest = 1;
  unpaced.f.SetSampleFrequency(&slowest);
  Measure(unpaced.f, 65535); // 18 hours at 1 Hz if it were paced
  unpaced.f.ExitInstrument();
}

TEST(SimulatedInstrument, ANewRangeBetweenRecordsIsMeasuredAtOnce) {
  Simulator sim;
  ASSERT_EQ(sim.f.InitInstrument(0), 0);
  EXPECT_EQ(Measure(sim.f, 100).Ch1[25], 1.5);
  double sensitivity = 0.8;
  sim.f.SetSensitivity(1, &sensitivity);
  EXPECT_EQ(Measure(sim.f, 100).Ch1[25], 0.8 * 2047 / 2048);
  sim.f.ExitInstrument();
}

// Entry points the commands do not call: refused while closed, failed as scripted, and
// otherwise a feature the instrument lacks.
TEST(SimulatedInstrument, EntryPointsNothingCallsAnswerAsUnsupported) {
  typedef DriverResult(DRIVER_CALL * SerialFn)(std::uint32_t *);
  typedef DriverResult(DRIVER_CALL * SensitivityFn)(std::uint16_t, double *);
  Simulator sim({{"QV5_SIM_FAIL", "GetSensitivity@2:9"}});
  SerialFn serial = sim.Entry<SerialFn>("GetSerialNumber");
  SensitivityFn sensitivity = sim.Entry<SensitivityFn>("GetSensitivity");
  ASSERT_NE(serial, nullptr);
  ASSERT_NE(sensitivity, nullptr);
  std::uint32_t number = 17;
  double volts = 3;
  EXPECT_EQ(serial(&number), 2);
  ASSERT_EQ(sim.f.InitInstrument(0), 0);
  EXPECT_EQ(serial(&number), 6);
  EXPECT_EQ(sensitivity(1, &volts), 6);
  EXPECT_EQ(sensitivity(1, &volts), 9);
  EXPECT_EQ(number, 17u);
  EXPECT_EQ(volts, 3);
  sim.f.ExitInstrument();
}

} // namespace
