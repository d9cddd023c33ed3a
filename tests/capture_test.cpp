// scopegrab through the minimal host against the simulated instrument.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// These texts are compared whole with the error or printed text of the call, so any change of
// wording, spacing or newline in the command's messages has to be made here too.
const char kFrequencyError[] =
    "ERROR : Sample frequency requested is not supported by the connected device!! [QV5]\n";
const char kSamplesError[] = "ERROR : #samples must be between 1 and 65535\n";
const char kUsage[] = "Four input arguments required for measurements : \n"
                      " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2)\n";
// NaN makes every ordered comparison false, so a range check written as "refuse if below or above"
// would let it through; the Conversions cases use it and infinity to pin that both are refused.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The driver calls of a complete capture, as the trace shows them.
std::vector<std::string> CaptureTrace(const std::string &frequency, int samples, int mode) {
  // The same count goes to SetRecordLength and SetPostSamples, so the whole record is expected to
  // lie after the trigger.
  std::string n = std::to_string(samples);
  // Positions matter to callers: entry 6 is the measure mode and entry 11 the sensitivity of
  // channel 2. Both sensitivities are written as 4, so a test that asks for another range must
  // replace its entry.
  return {"InitInstrument 0",      "SetRecordLength " + n,
          "SetSampleFrequency " + frequency, "SetPostSamples " + n,
          "SetCoupling 1 0",       "SetCoupling 2 0",
          "SetMeasureMode " + std::to_string(mode), "SetAutoRanging 1 0",
          "SetAutoRanging 2 0",    "SetTriggerSource 5",
          "SetSensitivity 1 4",    "SetSensitivity 2 4",
          "StartMeasurement",      "GetMeasurement",
          "ExitInstrument"};
}

// The trace of a call that stopped at LAST: everything up to it, then the instrument closed.
std::vector<std::string> StoppedAt(std::vector<std::string> full, const std::string &last) {
  // The line equal to LAST is kept, since a failing call is traced as well. For "SetCoupling 1 0"
  // the result is the first five lines and then ExitInstrument.
  std::vector<std::string> trace;
  for (const std::string &line : full) {
    trace.push_back(line);
    if (line == last) break;
  }
  // An instrument that failed to open has nothing to close, so the trace then ends with
  // InitInstrument itself.
  if (last != "InitInstrument 0") trace.push_back("ExitInstrument");
  return trace;
}

class Scopegrab : public SimulatedInstrument {};

// Checks the samples, the driver calls and the unloading of the driver in one capture. The two
// sensitivities differ, so swapped channels or ranges would show.
TEST_F(Scopegrab, CapturesBothChannelsIntoTheirColumns) {
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{1e6}, {500}, {4}, {0.8}});
  ASSERT_FALSE(result.Failed) << result.Error;
  EXPECT_EQ(result.Printed, "");
  ASSERT_EQ(result.Outputs.size(), 1u);
  const mxArray *samples = result.Outputs[0];
  ASSERT_EQ(HostRows(samples), 500u);
  ASSERT_EQ(HostColumns(samples), 2u);
  // The output holds its columns one after the other, so the expected elements are all 500 of
  // channel 1 followed by all 500 of channel 2.
  std::vector<double> expected = KnownSignal(1, 4, 500);
  std::vector<double> channel2 = KnownSignal(2, 0.8, 500);
  expected.insert(expected.end(), channel2.begin(), channel2.end());
  EXPECT_EQ(Elements(samples), expected);
  // The sine peaks at 1.5 V a quarter period in; the 1 V square clips to the 0.8 V range.
  EXPECT_EQ(mxGetPr(samples)[25], 1.5);
  // Element 500 is row 0 of the second column. The positive limit lies one step of 0.8/2048 below
  // the range, at 0.799609375, while the negative limit below reaches the full -0.8.
  EXPECT_EQ(mxGetPr(samples)[500 + 0], 0.8 * 2047 / 2048);
  EXPECT_EQ(mxGetPr(samples)[500 + 125], -0.8);
  std::vector<std::string> trace = CaptureTrace("1000000", 500, 3);
  // The trace shows numbers with up to 17 significant digits, and 0.8 has no exact double, hence
  // the trailing 4.
  trace[11] = "SetSensitivity 2 0.80000000000000004";
  EXPECT_EQ(Trace(), trace);
  EXPECT_FALSE(DriverLoaded());
  HostReleaseOutputs(result);
}

// The extra elements differ from the first ones, so reading any of them would change the row count
// or a traced argument.
TEST_F(Scopegrab, UsesOnlyTheFirstElementOfVectorInputs) {
  HostCallResult result =
      RunModule(SCOPEGRAB_MODULE, 1, {{1e6, 5}, {500, 3, 9}, {4, 99}, {4, 0.1}});
  ASSERT_FALSE(result.Failed) << result.Error;
  EXPECT_EQ(HostRows(result.Outputs[0]), 500u);
  EXPECT_EQ(Trace(), CaptureTrace("1000000", 500, 3));
  HostReleaseOutputs(result);
}

// A wrong count is not an error: the call succeeds, prints the usage and leaves its output slot
// null. The trace shows that the instrument is opened before the count is checked, so it must be
// closed on this path too.
TEST_F(Scopegrab, WrongArgumentCountPrintsUsageAndReleasesEverything) {
  for (int count : {0, 3, 5}) {
    // The whole trace is compared below, so lines from the previous count must not remain in the
    // file.
    std::remove(trace_path_.c_str());
    std::vector<std::vector<double>> inputs(count, std::vector<double>{1});
    HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, inputs);
    EXPECT_FALSE(result.Failed) << count;
    EXPECT_EQ(result.Printed, kUsage) << count;
    EXPECT_EQ(result.Outputs[0], nullptr) << count;
    EXPECT_EQ(Trace(), (std::vector<std::string>{"InitInstrument 0", "ExitInstrument"}));
    EXPECT_FALSE(DriverLoaded());
  }
}

// Three arguments would print the usage if an instrument were there. The empty printed text shows
// that the failed opening is reported first.
TEST_F(Scopegrab, NoInstrumentIsReportedWhateverTheArguments) {
  Set("QV5_SIM_ABSENT", "1");
  for (int count : {3, 4}) {
    std::vector<std::vector<double>> inputs(count, std::vector<double>{1});
    HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, inputs);
    EXPECT_TRUE(result.Failed);
    EXPECT_EQ(result.Error, "ERROR : Device QV5 not found!!\n");
    EXPECT_EQ(result.Printed, "");
    EXPECT_FALSE(DriverLoaded());
  }
}

// One call made to fail. Fault is a name, optionally with ":code" for the error code or "@channel"
// to fail for that channel only. Frequency also decides the expected measure mode.
struct FailingStep {
  const char *Fault;     // QV5_SIM_FAIL
  double Frequency;      // samplefreq
  const char *Error;     // the text the call ends with
  const char *LastCall;  // the failing call in the trace
};

// GoogleTest finds this by argument type, so it must stay in the namespace of the struct; without
// it a failure would show the parameter as raw bytes.
void PrintTo(const FailingStep &step, std::ostream *os) {
  *os << step.Fault << " at " << step.Frequency << " Hz";
}

class FailingSteps : public SimulatedInstrument, public ::testing::WithParamInterface<FailingStep> {};

// Expects the full capture trace cut after the failing call, which proves that no later setting is
// attempted and that the instrument is still closed.
TEST_P(FailingSteps, StopAtTheFailureReleaseAndReportIt) {
  const FailingStep &step = GetParam();
  Set("QV5_SIM_FAIL", step.Fault);
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{step.Frequency}, {500}, {4}, {4}});
  EXPECT_TRUE(result.Failed);
  EXPECT_EQ(result.Error, step.Error);
  EXPECT_EQ(result.Outputs[0], nullptr);
  // Only the two frequencies used in the list below are covered; a step with another one needs its
  // own text here. 1e8 goes with mode 1, 1e6 with mode 3.
  std::string frequency = step.Frequency == 1e8 ? "100000000" : "1000000";
  EXPECT_EQ(Trace(), StoppedAt(CaptureTrace(frequency, 500, step.Frequency == 1e8 ? 1 : 3),
                               step.LastCall));
  EXPECT_FALSE(DriverLoaded());
  // Nothing is left held: the next call captures.
  Set("QV5_SIM_FAIL", nullptr);
  HostCallResult next = RunModule(SCOPEGRAB_MODULE, 1, {{1e6}, {10}, {4}, {4}});
  EXPECT_FALSE(next.Failed) << next.Error;
  HostReleaseOutputs(next);
}

// The steps follow the order of the capture. SetMeasureMode stands twice because its error text
// names the mode, which depends on the frequency.
INSTANTIATE_TEST_SUITE_P(
    Scopegrab, FailingSteps,
    ::testing::Values(
        FailingStep{"InitInstrument", 1e6, "ERROR : Device QV5 not found!!\n", "InitInstrument 0"},
        FailingStep{"SetRecordLength:26", 1e6, "ERROR : SetRecordLength(RecordLength)\n",
                    "SetRecordLength 500"},
        FailingStep{"SetSampleFrequency", 1e6, "ERROR : SetSampleFrequency(&SampleFrequency)\n",
                    "SetSampleFrequency 1000000"},
        FailingStep{"SetPostSamples", 1e6, "ERROR : SetPostSamples(RecordLength)\n",
                    "SetPostSamples 500"},
        FailingStep{"SetCoupling@1", 1e6, "ERROR : SetCoupling(1,0)\n", "SetCoupling 1 0"},
        FailingStep{"SetCoupling@2", 1e6, "ERROR : SetCoupling(2,0)\n", "SetCoupling 2 0"},
        FailingStep{"SetMeasureMode", 1e8, "ERROR : SetMeasureMode(1)\n", "SetMeasureMode 1"},
        FailingStep{"SetMeasureMode", 1e6, "ERROR : SetMeasureMode(3)\n", "SetMeasureMode 3"},
        FailingStep{"SetAutoRanging@1", 1e6, "ERROR : SetAutoRanging(1,0)\n",
                    "SetAutoRanging 1 0"},
        FailingStep{"SetAutoRanging@2", 1e6, "ERROR : SetAutoRanging(2,0)\n",
                    "SetAutoRanging 2 0"},
        FailingStep{"SetTriggerSource", 1e6, "ERROR : SetTriggerSource(5)\n",
                    "SetTriggerSource 5"},
        FailingStep{"SetSensitivity@1", 1e6, "ERROR : SetSensitivity(1, &CH!_Sens)\n",
                    "SetSensitivity 1 4"},
        FailingStep{"SetSensitivity@2", 1e6, "ERROR : SetSensitivity(2, &CH2_Sens)\n",
                    "SetSensitivity 2 4"},
        FailingStep{"StartMeasurement", 1e6, "ERROR : StartMeasurement()\n", "StartMeasurement"},
        FailingStep{"GetMeasurement", 1e6, "ERROR : GetMeasurement(CH1_data, CH2_data)\n",
                    "GetMeasurement"}));

// Code 26 is 1a in hexadecimal, and 500 is the record length asked for. FailingSteps checks only
// the error text, so the printed line is pinned here.
TEST_F(Scopegrab, RecordLengthFailurePrintsItsCodeFirst) {
  Set("QV5_SIM_FAIL", "SetRecordLength:26");
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{1e6}, {500}, {4}, {4}});
  EXPECT_EQ(result.Printed, "ERRORCODE : 0x1ah\t500\n");
  EXPECT_EQ(result.Error, "ERROR : SetRecordLength(RecordLength)\n");
}

// A refused case needs just the two inputs and its error. A capture must also give TracedRequest,
// because CaptureTrace builds a std::string from it, which a null pointer does not allow.
struct Conversion {
  double Frequency, Samples;
  const char *Error = nullptr;         // or null for a capture
  const char *TracedRequest = nullptr; // what SetSampleFrequency was asked for
  int Rows = 0, Mode = 0;
};

void PrintTo(const Conversion &c, std::ostream *os) {
  *os << "samplefreq " << c.Frequency << ", #samples " << c.Samples;
}

class Conversions : public SimulatedInstrument, public ::testing::WithParamInterface<Conversion> {};

// Both inputs are fractional doubles on the host's side and whole numbers in the trace, so the
// trace shows what each was converted to.
TEST_P(Conversions, TruncateInRangeValuesAndRefuseTheRest) {
  const Conversion &c = GetParam();
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{c.Frequency}, {c.Samples}, {4}, {4}});
  if (c.Error) {
    EXPECT_TRUE(result.Failed);
    EXPECT_EQ(result.Error, c.Error);
    // Refused before any setting is made.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"InitInstrument 0", "ExitInstrument"}));
  } else {
    ASSERT_FALSE(result.Failed) << result.Error;
    EXPECT_EQ(HostRows(result.Outputs[0]), std::size_t(c.Rows));
    EXPECT_EQ(Trace(), CaptureTrace(c.TracedRequest, c.Rows, c.Mode));
  }
  EXPECT_FALSE(DriverLoaded());
  HostReleaseOutputs(result);
}

// 99999999.9 becomes 99999999 and so gets mode 3, not 1. Narrowing before the range check would
// turn 4294967396 into 100 and 65546 into 10, both acceptable, so these must be refused as
// doubles. -0.5 is refused although it truncates to 0, and 0.5 samples fail because 0 is below the
// minimum. With NaN in both places the frequency error wins, which fixes the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    Scopegrab, Conversions,
    ::testing::Values(Conversion{1e8, 500, nullptr, "100000000", 500, 1},
                      Conversion{99999999.9, 500, nullptr, "99999999", 500, 3},
                      Conversion{1e6, 500.7, nullptr, "1000000", 500, 3},
                      Conversion{1e6, 1, nullptr, "1000000", 1, 3},
                      Conversion{1e6, 65535, nullptr, "1000000", 65535, 3},
                      Conversion{100000001, 500, kFrequencyError},
                      Conversion{-1, 500, kFrequencyError},
                      Conversion{-0.5, 500, kFrequencyError},
                      Conversion{4294967396.0, 500, kFrequencyError}, // 2^32 + 100
                      Conversion{kNaN, 500, kFrequencyError},
                      Conversion{kInf, 500, kFrequencyError},
                      Conversion{kNaN, kNaN, kFrequencyError},
                      Conversion{1e6, 65536, kSamplesError},
                      Conversion{1e6, 65546, kSamplesError}, // 2^16 + 10
                      Conversion{1e6, -1, kSamplesError},
                      Conversion{1e6, 0, kSamplesError},
                      Conversion{1e6, 0.5, kSamplesError},
                      Conversion{1e6, kNaN, kSamplesError},
                      Conversion{1e6, -kInf, kSamplesError}));

// Zero passes the command's own range check, unlike -0.5 above, so the error is that of the driver
// call and not kFrequencyError.
TEST_F(Scopegrab, ZeroFrequencyIsLeftToTheDriverToRefuse) {
  HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{0}, {500}, {4}, {4}});
  EXPECT_EQ(result.Error, "ERROR : SetSampleFrequency(&SampleFrequency)\n");
}

// Each case forces a frequency on the other side of the mode's boundary from the request, so
// choosing the mode from the request would give the wrong one both times.
TEST_F(Scopegrab, MeasureModeFollowsTheFrequencyTheDriverWroteBack) {
  struct {
    double Request;
    const char *Forced;
    const char *ModeCall;
  } cases[] = {{1e8, "99000000", "SetMeasureMode 3"}, {1e6, "100000000", "SetMeasureMode 1"}};
  for (const auto &c : cases) {
    std::remove(trace_path_.c_str());
    // The driver reads its settings at InitInstrument, so this has to come before the module runs.
    Set("QV5_SIM_FREQUENCY", c.Forced);
    HostCallResult result = RunModule(SCOPEGRAB_MODULE, 1, {{c.Request}, {100}, {4}, {4}});
    EXPECT_FALSE(result.Failed) << result.Error;
    std::vector<std::string> trace = Trace();
    // Stops the test before entry 6, the SetMeasureMode line, is read from a trace that is too
    // short.
    ASSERT_GT(trace.size(), 6u);
    EXPECT_EQ(trace[6], c.ModeCall) << c.Forced;
    HostReleaseOutputs(result);
  }
}

// Every position, every kind of input that is not a real double array with an element.
TEST_F(Scopegrab, InputsThatAreNotRealNumbersAreRefusedByName) {
  // Listed in argument order, since the position of the bad input indexes this array.
  const char *names[] = {"samplefreq", "#samples", "sensitivity1", "sensitivity2"};
  // Make builds a new array for each call, because every pass destroys its inputs. The complex and
  // sparse ones are 1x1 doubles, so checking class and size alone would not refuse them.
  struct Kind {
    const char *What;
    mxArray *(*Make)();
  } kinds[] = {
      {"empty", [] { return HostCreateArray(HostClass::Double, 0, 0); }},
      {"0x3", [] { return HostCreateArray(HostClass::Double, 0, 3); }},
      {"complex", [] { return HostCreateArray(HostClass::Double, 1, 1, true); }},
      {"sparse", [] { return HostCreateArray(HostClass::Double, 1, 1, false, true); }},
      {"char", [] { return HostCreateArray(HostClass::Char, 1, 3); }},
      {"logical", [] { return HostCreateArray(HostClass::Logical, 1, 1); }},
      {"int8", [] { return HostCreateArray(HostClass::Int8, 1, 1); }},
      {"uint16", [] { return HostCreateArray(HostClass::Uint16, 1, 1); }},
      {"single", [] { return HostCreateArray(HostClass::Single, 1, 1); }},
      {"cell", [] { return HostCreateArray(HostClass::Cell, 1, 1); }},
      {"struct", [] { return HostCreateArray(HostClass::Struct, 1, 1); }},
  };
  // Eleven kinds in four positions make 44 calls, each with a single bad input, so the error can
  // name only that one.
  for (const Kind &kind : kinds) {
    for (int position = 0; position < 4; ++position) {
      std::remove(trace_path_.c_str());
      std::vector<mxArray *> inputs = {HostScalar(1e6), HostScalar(500), HostScalar(4),
                                       HostScalar(4)};
      // The scalar is freed before its pointer is overwritten, or it would leak.
      HostDestroyArray(inputs[position]);
      inputs[position] = kind.Make();
      // A vector of mxArray pointers does not convert to one of pointers to const, so the pointers
      // are copied into a new vector; the arrays still belong to inputs.
      HostCallResult result = RunModule(
          SCOPEGRAB_MODULE, 1, std::vector<const mxArray *>(inputs.begin(), inputs.end()));
      EXPECT_TRUE(result.Failed) << kind.What << " at " << position;
      EXPECT_EQ(result.Error, std::string("ERROR : ") + names[position] + " must be a real number\n")
          << kind.What;
      // Even a bad sensitivity, which is used late in the sequence, is refused before the first
      // setting is made.
      EXPECT_EQ(Trace(), (std::vector<std::string>{"InitInstrument 0", "ExitInstrument"}));
      EXPECT_FALSE(DriverLoaded());
      for (mxArray *input : inputs) HostDestroyArray(input);
    }
  }
}

} // namespace
