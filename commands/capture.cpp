#include "capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "time_of_day.h"

namespace {

#define QV5_DRIVER_FILE "qv5_m.dll"
const char kDriverFile[] = QV5_DRIVER_FILE;
const std::uint16_t kInstrumentAddress = 0;
const std::uint32_t kFrequencyLimit = 100000000;
const std::uint16_t kAutoRanging = 0;
const std::uint16_t kTriggerSource = 5;
const double kMaxSeriesSamples = 16777216; // per channel, over all records of one call

const char kFrequencyError[] =
    "ERROR : Sample frequency requested is not supported by the connected device!! [QV5]\n";
const char kSamplesError[] = "ERROR : #samples must be between 1 and 65535\n";
const char kCountError[] = "ERROR : count must be at least 1\n";
const char kSeriesError[] = "ERROR : #samples * count must be at most 16777216\n";
// The identifiers the errors carry where the host has mexErrMsgIdAndTxt, one per cause.
const char kOutputsId[] = "qv5:tooManyOutputs";
const char kNotRealDoubleId[] = "qv5:notRealDouble";
const char kFrequencyId[] = "qv5:frequency";
const char kSamplesId[] = "qv5:samples";
const char kCountId[] = "qv5:count";
const char kSeriesId[] = "qv5:seriesTooLong";
const char kNotLoadedId[] = "qv5:driverNotLoaded";
const char kIncompleteId[] = "qv5:driverIncomplete";
const char kNotFoundId[] = "qv5:deviceNotFound";
const char kDriverCallId[] = "qv5:driverCall"; // any step of configuring or measuring refused
const char kInterruptedId[] = "qv5:interrupted";
const char kLongCallId[] = "qv5:longCall";
// A call whose records take longer than this in all says so before it waits.
const double kLongCallSeconds = 10;

// What a call holds, released before it returns or reports a failure.
struct Held {
  HMODULE Library;
  bool Open;
};

void Release(Held &held) {
  if (held.Open) InvokeDriver(InstrumentFunctions.ExitInstrument);
  held.Open = false;
  ReleaseDriver(held.Library);
}

[[noreturn]] void Fail(Held &held, const char *id, const char *text) {
  Release(held);
  HostError(id, text);
}

void Check(Held &held, DriverResult result, const char *text, const char *id = kDriverCallId) {
  if (result != 0) Fail(held, id, text);
}

[[noreturn]] void FailMissing(Held &held, const char *name) {
  char text[96];
  std::snprintf(text, sizeof text, "ERROR : %s has no entry point %s\n", kDriverFile, name);
  Fail(held, kIncompleteId, text);
}

// Calls an entry point through its slot; a driver without it ends the call, releasing HELD.
template <typename Fn, typename... Args>
DriverResult Call(Held &held, Fn slot, const char *name, Args... args) {
  if (!slot) FailMissing(held, name);
  return InvokeDriver(slot, args...);
}
#define DRIVER(held, Name, ...) Call(held, InstrumentFunctions.Name, #Name, ##__VA_ARGS__)

// The working values of a call, read and checked before the driver is loaded; Error is the
// first input error, reported once the instrument is open, or null.
struct Request {
  const char *Error;
  const char *ErrorId;
  char ErrorText[48];
  std::uint32_t SampleFrequency;
  std::uint16_t RecordLength;
  std::uint32_t Records;
  double CH1_Sens, CH2_Sens;
};

// The first element of an input that must be a real double; NAME is its usage-text name.
double ReadInput(Request &request, const HostInputChecks &host, const mxArray *input,
                 const char *name) {
  if (IsRealDouble(FactsOf(host, input))) return mxGetPr(input)[0];
  if (!request.Error) {
    std::snprintf(request.ErrorText, sizeof request.ErrorText, "ERROR : %s must be a real double\n",
                  name);
    request.Error = request.ErrorText;
    request.ErrorId = kNotRealDoubleId;
  }
  return 0;
}

void ReadRequest(const CaptureCommand &command, const mxArray *prhs[], Request &request) {
  HostInputChecks host = FindHostInputChecks();
  double samplefreq = ReadInput(request, host, prhs[0], "samplefreq");
  double samples = ReadInput(request, host, prhs[1], "#samples");
  request.CH1_Sens = ReadInput(request, host, prhs[2], "sensitivity1");
  request.CH2_Sens = ReadInput(request, host, prhs[3], "sensitivity2");
  double count = command.TakesCount ? ReadInput(request, host, prhs[4], "count") : 1;
  if (request.Error) return;
  // Requests outside the working values' range are refused, never wrapped; the comparisons
  // are on the doubles, so NaN fails them and no conversion can overflow. They are the quiet
  // ones, so that a NaN leaves no invalid flag raised in the host.
  if (!(std::isgreaterequal(samplefreq, 0) && std::isless(samplefreq, kFrequencyLimit + 1.0)))
    request.Error = kFrequencyError, request.ErrorId = kFrequencyId;
  else if (!(std::isgreaterequal(samples, 1) && std::isless(samples, 65536.0)))
    request.Error = kSamplesError, request.ErrorId = kSamplesId;
  else if (!std::isgreaterequal(count, 1))
    request.Error = kCountError, request.ErrorId = kCountId;
  else if (!std::isless(std::trunc(samples) * std::trunc(count), kMaxSeriesSamples + 1.0))
    request.Error = kSeriesError, request.ErrorId = kSeriesId;
  if (request.Error) return;
  request.SampleFrequency = static_cast<std::uint32_t>(samplefreq);
  request.RecordLength = static_cast<std::uint16_t>(samples);
  request.Records = static_cast<std::uint32_t>(count);
}

// Asked for more outputs than the command gives: said before anything is read, made or
// loaded, rather than by the host after a whole capture.
[[noreturn]] void FailOutputs(const CaptureCommand &command) {
  char text[64];
  std::snprintf(text, sizeof text, "ERROR : %s gives at most %d outputs\n", command.Name,
                MostOutputs(command));
  HostError(kOutputsId, text);
}

// Where the records, their stamps and the rate and ranges used go; null where not asked for.
struct Outputs {
  mxArray *SamplesArray, *StampsArray;
  mxArray *Settings; // put into its slot only once the call has succeeded
  double *Samples, *Stamps, *Used;
};

// The results are made before the driver is loaded, so that a host that ends the call in
// mxCreateDoubleMatrix (out of memory) leaves nothing held.
Outputs MakeOutputs(const CaptureCommand &command, const Request &request, int nlhs,
                    mxArray *plhs[]) {
  Outputs out = {};
  out.SamplesArray = plhs[0] =
      mxCreateDoubleMatrix(request.RecordLength, 2 * int(request.Records), mxREAL);
  // The host gives a second slot only when two outputs were asked for.
  if (command.Stamp && nlhs >= 2)
    out.StampsArray = plhs[1] = mxCreateDoubleMatrix(1, int(request.Records), mxREAL);
  if (nlhs > SettingsSlot(command)) out.Settings = mxCreateDoubleMatrix(1, 3, mxREAL);
  return out;
}

// Says how long a long call's records take, from the request, and what Ctrl-C can do; the
// driver may lower the rate, never raise it. A rate of 0 Hz the driver refuses.
void WarnOfLongCall(const Request &request) {
  if (request.SampleFrequency == 0) return;
  double seconds = double(request.Records) * request.RecordLength / request.SampleFrequency;
  if (!(seconds > kLongCallSeconds)) return;
  char span[32], text[256];
  if (seconds < 120)
    std::snprintf(span, sizeof span, "%.0f s", seconds);
  else if (seconds < 7200)
    std::snprintf(span, sizeof span, "%.0f minutes", seconds / 60);
  else
    std::snprintf(span, sizeof span, "%.1f hours", seconds / 3600);
  std::snprintf(text, sizeof text,
                "this call takes about %s (%u record%s of %u samples at %u Hz); Ctrl-C stops it "
                "after the record in progress, with no output",
                span, unsigned(request.Records), request.Records == 1 ? "" : "s",
                unsigned(request.RecordLength), unsigned(request.SampleFrequency));
  HostWarning(kLongCallId, text);
}

// On a Ctrl-C the call ends with nothing held and no output, DONE of the request's records
// taken; true once it has, where the host itself reports the interrupt. HELD is null before
// the instrument is opened.
bool Interrupted(Held *held, const Request &request, std::uint32_t done, int nlhs,
                 mxArray *plhs[]) {
  if (!HostInterruptPending()) return false;
  if (held) Release(*held);
  plhs[0] = nullptr; // the host frees what it made and was not given
  if (nlhs >= 2) plhs[1] = nullptr;
  if (HostTakeInterrupt(nlhs)) return true;
  char text[64];
  std::snprintf(text, sizeof text, "ERROR : interrupted after record %u of %u\n", unsigned(done),
                unsigned(request.Records));
  HostError(kInterruptedId, text);
}

// The results' addresses, taken only once the host has made them all (host_interface.h).
void FindOutputs(Outputs &out) {
  if (out.SamplesArray) out.Samples = mxGetPr(out.SamplesArray);
  if (out.StampsArray) out.Stamps = mxGetPr(out.StampsArray);
  if (out.Settings) out.Used = mxGetPr(out.Settings);
}

// Loads and binds the driver and opens the instrument.
Held Open() {
  Held held = {LoadDriver(kDriverFile), false};
  if (!held.Library) HostError(kNotLoadedId, "Failed to load library " QV5_DRIVER_FILE "\n");
  BindInstrumentFunctions(held.Library);
  // A driver that could not close the instrument again is not opened at all.
  if (!InstrumentFunctions.ExitInstrument) FailMissing(held, "ExitInstrument");
  Check(held, DRIVER(held, InitInstrument, kInstrumentAddress), "ERROR : Device QV5 not found!!\n",
        kNotFoundId);
  held.Open = true;
  return held;
}

// Sets the instrument up for the request, in the driver's order; the driver may coerce the
// rate and the ranges, which the request then holds as it left them.
void Configure(Held &held, const CaptureCommand &command, Request &request) {
  std::uint32_t &SampleFrequency = request.SampleFrequency;
  std::uint16_t RecordLength = request.RecordLength;
  DriverResult result = DRIVER(held, SetRecordLength, RecordLength);
  if (result != 0) {
    mexPrintf("ERRORCODE : 0x%xh\t%d\n", static_cast<unsigned>(result),
              static_cast<int>(RecordLength));
    Fail(held, kDriverCallId, "ERROR : SetRecordLength(RecordLength)\n");
  }
  Check(held, DRIVER(held, SetSampleFrequency, &SampleFrequency),
        "ERROR : SetSampleFrequency(&SampleFrequency)\n");
  Check(held, DRIVER(held, SetPostSamples, RecordLength), "ERROR : SetPostSamples(RecordLength)\n");
  for (int channel = 1; channel <= 2; ++channel) {
    char text[40];
    std::snprintf(text, sizeof text, "ERROR : SetCoupling(%d,%u)\n", channel,
                  unsigned(command.Coupling));
    Check(held, DRIVER(held, SetCoupling, channel, command.Coupling), text);
  }
  // The driver may have coerced the frequency: the mode follows what it wrote back.
  if (SampleFrequency == kFrequencyLimit)
    Check(held, DRIVER(held, SetMeasureMode, 1), "ERROR : SetMeasureMode(1)\n");
  else
    Check(held, DRIVER(held, SetMeasureMode, 3), "ERROR : SetMeasureMode(3)\n");
  Check(held, DRIVER(held, SetAutoRanging, 1, kAutoRanging), "ERROR : SetAutoRanging(1,0)\n");
  Check(held, DRIVER(held, SetAutoRanging, 2, kAutoRanging), "ERROR : SetAutoRanging(2,0)\n");
  Check(held, DRIVER(held, SetTriggerSource, kTriggerSource), "ERROR : SetTriggerSource(5)\n");
  // "CH!" in the first text is kept as the design has it.
  Check(held, DRIVER(held, SetSensitivity, 1, &request.CH1_Sens),
        "ERROR : SetSensitivity(1, &CH!_Sens)\n");
  Check(held, DRIVER(held, SetSensitivity, 2, &request.CH2_Sens),
        "ERROR : SetSensitivity(2, &CH2_Sens)\n");
}

// Takes each record: the driver writes it straight into the result, its two channels column
// after column; the stamp is read once the record has been transferred. False once a Ctrl-C
// between records has ended the call.
bool Measure(Held &held, const Request &request, const Outputs &out, int nlhs, mxArray *plhs[]) {
  std::uint16_t RecordLength = request.RecordLength;
  for (std::uint32_t record = 0; record < request.Records; ++record) {
    Check(held, DRIVER(held, StartMeasurement), "ERROR : StartMeasurement()\n");
    double *CH1_data = out.Samples + std::size_t(2) * record * RecordLength;
    double *CH2_data = CH1_data + RecordLength;
    Check(held, DRIVER(held, GetMeasurement, CH1_data, CH2_data),
          "ERROR : GetMeasurement(CH1_data, CH2_data)\n");
    if (out.Stamps) {
      SYSTEMTIME now;
      GetSystemTime(&now);
      out.Stamps[record] = TimeOfDayMs(now);
    }
    if (record + 1 < request.Records && Interrupted(&held, request, record + 1, nlhs, plhs))
      return false;
  }
  return true;
}

// The rate the samples were taken at and the ranges chosen go into the last slot, then the
// instrument is closed and the driver released.
void HandOver(Held &held, const CaptureCommand &command, const Request &request, const Outputs &out,
              mxArray *plhs[]) {
  if (out.Settings) {
    out.Used[0] = request.SampleFrequency;
    out.Used[1] = request.CH1_Sens;
    out.Used[2] = request.CH2_Sens;
    plhs[SettingsSlot(command)] = out.Settings;
  }
  Release(held);
}

// The mark the simulated instrument exports (simulator/exports.cpp), its name and its text:
// no entry point of the driver's, and no capture looks for it.
const char kSimulatedMark[] = "qv5_simulated_instrument";
const char kSimulatedMarkText[] = "QV5 simulated instrument";

bool BearsSimulatedMark(HMODULE library) {
  const char *mark =
      reinterpret_cast<const char *>(GetProcAddress(library, kSimulatedMark)); // data, not code
  return mark && std::strncmp(mark, kSimulatedMarkText, sizeof kSimulatedMarkText) == 0;
}

// The driver's path as the host's text takes it; one call at a time, as the host makes them.
char driver_path[3 * 32768];

// Loads the driver as a capture does, notes where it was loaded from and whether it is the
// simulated instrument, releases it, and only then makes the outputs, so that a host that ends
// the call in making them leaves nothing held. Any input: the usage text, no driver touched.
void LookAtDriver(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs) {
  if (nrhs != CaptureInputs(command)) {
    mexPrintf("%s", command.Usage);
    return;
  }
  HostReadyForDriver();
  char why[512], text[640];
  HMODULE library = LoadDriver(kDriverFile, why, sizeof why);
  if (!library) {
    std::snprintf(text, sizeof text, "Failed to load library " QV5_DRIVER_FILE ": %s\n", why);
    HostError(kNotLoadedId, text);
  }
  std::size_t length = ModuleFileName(library, kHostTextInUtf8, driver_path, sizeof driver_path);
  bool simulated = BearsSimulatedMark(library);
  ReleaseDriver(library);
  if (length == 0)
    HostError(kNotLoadedId, "ERROR : the system does not say where qv5_m.dll was loaded from\n");
  plhs[0] = HostMakeText(driver_path);
  if (nlhs >= 2) plhs[1] = HostMakeTruth(simulated);
}

} // namespace

void RunCapture(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs,
                const mxArray *prhs[]) {
  if (nlhs > MostOutputs(command)) FailOutputs(command);
  if (!IsCapture(command)) return LookAtDriver(command, nlhs, plhs, nrhs);
  // Reading the inputs and making the results come before the driver is loaded; the input
  // errors are still reported where the user has always seen them, once the instrument is open.
  bool usage = nrhs != CaptureInputs(command);
  Request request = {};
  Outputs out = {};
  if (!usage) ReadRequest(command, prhs, request);
  if (!usage && !request.Error) out = MakeOutputs(command, request, nlhs, plhs);
  if (!usage && !request.Error) WarnOfLongCall(request);
  HostReadyForDriver();
  FindOutputs(out);
  if (!usage && !request.Error && Interrupted(nullptr, request, 0, nlhs, plhs)) return;

  Held held = Open();
  if (usage) {
    mexPrintf("%s", command.Usage);
    Release(held);
    return;
  }
  if (request.Error) Fail(held, request.ErrorId, request.Error);
  Configure(held, command, request);
  if (!Measure(held, request, out, nlhs, plhs)) return;
  HandOver(held, command, request, out, plhs);
}
