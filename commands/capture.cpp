#include "capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interrupted.h"
#include "long_call.h"
#include "record_file.h"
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
// With a file and no outputs the records are held one at a time: the file's limit holds.
const char kFileSeriesError[] =
    "ERROR : (2 * #samples + 1) * count must be at most 268435405 with a file and no outputs\n";
const char kFileNotTextError[] = "ERROR : filename must be text of at most 4095 bytes\n";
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
const char kLongCallId[] = "qv5:longCall";     // the warning and the progress alike
const char kFileNotTextId[] = "qv5:fileNotText";
const char kFileExistsId[] = "qv5:fileExists";
const char kFileNoFolderId[] = "qv5:fileNoFolder";
const char kFileDeniedId[] = "qv5:fileNotWritable";
const char kFileWriteId[] = "qv5:fileWrite"; // a write refused (a full disk) before or in a run

// What a call holds, released before it returns or reports a failure. The file, if any,
// is closed as the last record left it: it is whole at every moment (record_file.cpp); one
// not yet given its name holds nothing of the user's and is removed.
struct Held {
  HMODULE Library;
  bool Open;
  RecordFile *File;
};

void Release(Held &held) {
  if (held.Open) InvokeDriver(InstrumentFunctions.ExitInstrument);
  held.Open = false;
  if (held.Library) ReleaseDriver(held.Library);
  held.Library = nullptr;
  if (held.File) CloseRecordFile(*held.File);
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
  // The sixth input of a command that takes a count: the file the records go to as they are
  // taken, refused before the instrument opens where it is not text.
  bool ToFile, FileNotText;
  char FileName[kRecordFileNameBytes];
  RecordFileRequest Asked;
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

void ReadRequest(const CaptureCommand &command, int nlhs, int nrhs, const mxArray *prhs[],
                 Request &request) {
  HostInputChecks host = FindHostInputChecks();
  double samplefreq = ReadInput(request, host, prhs[0], "samplefreq");
  double samples = ReadInput(request, host, prhs[1], "#samples");
  request.CH1_Sens = ReadInput(request, host, prhs[2], "sensitivity1");
  request.CH2_Sens = ReadInput(request, host, prhs[3], "sensitivity2");
  double count = command.TakesCount ? ReadInput(request, host, prhs[4], "count") : 1;
  if (request.Error) return;
  request.ToFile = nrhs > CaptureInputs(command);
  if (request.ToFile)
    request.FileNotText = !HostInputText(prhs[5], request.FileName, sizeof request.FileName);
  // Only a file and no outputs hold one record at a time.
  bool in_memory = !request.ToFile || nlhs > 0;
  double inputs[5] = {samplefreq, samples, request.CH1_Sens, request.CH2_Sens, count};
  for (int i = 0; i < 5; ++i)
    request.Asked.Inputs[i] = inputs[i];
  // Requests outside the working values' range are refused, never wrapped; the comparisons
  // are on the doubles, so NaN fails them and no conversion can overflow. They are the quiet
  // ones, so that a NaN leaves no invalid flag raised in the host.
  if (!(std::isgreaterequal(samplefreq, 0) && std::isless(samplefreq, kFrequencyLimit + 1.0)))
    request.Error = kFrequencyError, request.ErrorId = kFrequencyId;
  else if (!(std::isgreaterequal(samples, 1) && std::isless(samples, 65536.0)))
    request.Error = kSamplesError, request.ErrorId = kSamplesId;
  else if (!std::isgreaterequal(count, 1))
    request.Error = kCountError, request.ErrorId = kCountId;
  else if (in_memory &&
           !std::isless(std::trunc(samples) * std::trunc(count), kMaxSeriesSamples + 1.0))
    request.Error = kSeriesError, request.ErrorId = kSeriesId;
  else if (!in_memory && !RecordFileHolds(samples, count))
    request.Error = kFileSeriesError, request.ErrorId = kSeriesId;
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
// With a file and no outputs the records are taken one at a time into RecordArray.
struct Outputs {
  mxArray *SamplesArray, *StampsArray;
  mxArray *Settings; // put into its slot only once the call has succeeded
  mxArray *RecordArray;
  double *Samples, *Stamps, *Used, *Record;
};

// The results are made before the driver is loaded, so that a host that ends the call in
// mxCreateDoubleMatrix (out of memory) leaves nothing held.
Outputs MakeOutputs(const CaptureCommand &command, const Request &request, int nlhs,
                    mxArray *plhs[]) {
  Outputs out = {};
  if (request.ToFile && nlhs == 0) {
    out.RecordArray = mxCreateDoubleMatrix(request.RecordLength, 2, mxREAL);
    return out;
  }
  out.SamplesArray = plhs[0] =
      mxCreateDoubleMatrix(request.RecordLength, 2 * int(request.Records), mxREAL);
  // The host gives a second slot only when two outputs were asked for.
  if (command.Stamp && nlhs >= 2)
    out.StampsArray = plhs[1] = mxCreateDoubleMatrix(1, int(request.Records), mxREAL);
  if (nlhs > SettingsSlot(command)) out.Settings = mxCreateDoubleMatrix(1, 3, mxREAL);
  return out;
}

// A long call's clock: when its records began and when it last said how far it had come.
// One call runs at a time in a module; each call's warning sets it anew.
struct LongCallClock {
  bool Long;
  std::uint32_t Start, Said; // GetTickCount's milliseconds
};
LongCallClock long_call = {};

// Says how long a long call's records take at the rate the instrument took, once it has been
// set up, and what Ctrl-C can do; the clock of its progress starts here.
void WarnOfLongCall(const Request &request) {
  char text[256];
  long_call.Long = SayLongCall(request.Records, request.RecordLength, request.SampleFrequency, text,
                               sizeof text);
  long_call.Start = long_call.Said = GetTickCount();
  if (long_call.Long) HostWarning(kLongCallId, text);
}

// Between records of a long call, about every kProgressMs: DONE records taken, and the time
// left; under the warning's identifier, so that silencing one silences both.
void TellProgress(const Request &request, std::uint32_t done) {
  if (!long_call.Long || done >= request.Records) return;
  std::uint32_t now = GetTickCount();
  if (now - long_call.Said < kProgressMs) return;
  char text[128];
  SayProgress(done, request.Records, now - long_call.Start, text, sizeof text);
  HostWarning(kLongCallId, text);
  long_call.Said = now;
}

// On a Ctrl-C the call ends with nothing held and no output, DONE of the request's records
// taken: with the host's own interrupt where it raises one (which does not return), else with
// the error; true once it has, where the host reports the interrupt itself after the call
// returns. HELD is null before the instrument is opened. A host's interrupt, as its error,
// may unwind this frame and its callers: none of them holds anything with a destructor.
bool Interrupted(Held *held, const Request &request, std::uint32_t done, int nlhs,
                 mxArray *plhs[]) {
  if (!HostInterruptPending(done, request.Records)) return false;
  if (held) Release(*held);
  plhs[0] = nullptr; // the host frees what it made and was not given
  if (nlhs >= 2) plhs[1] = nullptr;
  char text[kRecordFileNameBytes + 96];
  // The file has its name once the first record is about to be taken.
  InterruptedText(text, sizeof text, unsigned(done), unsigned(request.Records),
                  held && held->File && held->File->Named ? request.FileName : nullptr);
  if (HostTakeInterrupt(nlhs, text)) return true;
  HostError(kInterruptedId, text);
}

// The results' addresses, taken only once the host has made them all (host_interface.h).
void FindOutputs(Outputs &out) {
  if (out.SamplesArray) out.Samples = mxGetPr(out.SamplesArray);
  if (out.StampsArray) out.Stamps = mxGetPr(out.StampsArray);
  if (out.Settings) out.Used = mxGetPr(out.Settings);
  if (out.RecordArray) out.Record = mxGetPr(out.RecordArray);
}

[[noreturn]] void FailRecordName(Held *held, const Request &request, FileFailure why);

// Makes the request's file, whole with no records under a name of its own, before the
// instrument is opened; a name that is not text, taken, or that cannot be made there ends the
// call with nothing held.
void MakeRecordFile(Request &request, RecordFile &file) {
  if (request.FileNotText) HostError(kFileNotTextId, kFileNotTextError);
  GetSystemTime(&request.Asked.Began);
  FileFailure why = CreateRecordFile(file, request.FileName, request.RecordLength, request.Records,
                                     request.Asked);
  if (why != kFileDone) FailRecordName(nullptr, request, why);
}

// The file could not be made or named: said with the cause, once HELD (if any) is released.
[[noreturn]] void FailRecordName(Held *held, const Request &request, FileFailure why) {
  char text[kRecordFileNameBytes + 96];
  const char *id = kFileWriteId, *form = "ERROR : cannot write %s (is the disk full?)\n";
  if (why == kFileExists)
    id = kFileExistsId, form = "ERROR : %s exists already: a series never replaces a file\n";
  else if (why == kFileNoFolder)
    id = kFileNoFolderId, form = "ERROR : cannot make %s: no such folder\n";
  else if (why == kFileDenied)
    id = kFileDeniedId, form = "ERROR : cannot make %s: the folder may not be written\n";
  std::snprintf(text, sizeof text, form, request.FileName);
  if (held) Fail(*held, id, text);
  HostError(id, text);
}

// A record that the file refused (a full disk) ends the call; those before it stay there.
[[noreturn]] void FailRecordFile(Held &held, const Request &request, std::uint32_t record) {
  char text[kRecordFileNameBytes + 128];
  std::snprintf(text, sizeof text,
                "ERROR : cannot write record %u to %s (is the disk full?); the records before it "
                "are in the file\n",
                unsigned(record), request.FileName);
  Fail(held, kFileWriteId, text);
}

// Loads and binds the driver and opens the instrument; FILE, if any, is held from here on.
Held Open(RecordFile *file) {
  Held held = {LoadDriver(kDriverFile), false, file};
  if (!held.Library) Fail(held, kNotLoadedId, "Failed to load library " QV5_DRIVER_FILE "\n");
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
// With a file, each record goes there once taken, with its stamp, from the result's columns
// or, with no outputs, from the one record's array.
bool Measure(Held &held, const Request &request, const Outputs &out, int nlhs, mxArray *plhs[]) {
  std::uint16_t RecordLength = request.RecordLength;
  if (held.File)
    SetRecordSettings(*held.File, request.SampleFrequency, request.CH1_Sens, request.CH2_Sens);
  for (std::uint32_t record = 0; record < request.Records; ++record) {
    Check(held, DRIVER(held, StartMeasurement), "ERROR : StartMeasurement()\n");
    double *CH1_data =
        out.Samples ? out.Samples + std::size_t(2) * record * RecordLength : out.Record;
    double *CH2_data = CH1_data + RecordLength;
    Check(held, DRIVER(held, GetMeasurement, CH1_data, CH2_data),
          "ERROR : GetMeasurement(CH1_data, CH2_data)\n");
    if (out.Stamps || held.File) {
      SYSTEMTIME now;
      GetSystemTime(&now);
      double stamp = TimeOfDayMs(now);
      if (out.Stamps) out.Stamps[record] = stamp;
      if (held.File && CommitRecord(*held.File, CH1_data, stamp) != kFileDone)
        FailRecordFile(held, request, record + 1);
    }
    if (record + 1 < request.Records && Interrupted(&held, request, record + 1, nlhs, plhs))
      return false;
    TellProgress(request, record + 1);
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
  bool usage = nrhs < CaptureInputs(command) || nrhs > MostInputs(command);
  Request request = {};
  Outputs out = {};
  RecordFile file = {};
  if (!usage) ReadRequest(command, nlhs, nrhs, prhs, request);
  if (!usage && !request.Error) out = MakeOutputs(command, request, nlhs, plhs);
  HostReadyForDriver();
  FindOutputs(out);
  if (!usage && !request.Error && Interrupted(nullptr, request, 0, nlhs, plhs)) return;

  if (!usage && !request.Error && request.ToFile) MakeRecordFile(request, file);
  Held held = Open(file.Made ? &file : nullptr);
  if (usage) {
    mexPrintf("%s", command.Usage);
    Release(held);
    return;
  }
  if (request.Error) Fail(held, request.ErrorId, request.Error);
  Configure(held, command, request);
  // An instrument may take seconds to open: a Ctrl-C meanwhile ends the call before a record.
  if (Interrupted(&held, request, 0, nlhs, plhs)) return;
  // The file is the user's from the first record on: a call that ended before leaves none.
  if (held.File) {
    FileFailure why = NameRecordFile(*held.File, request.FileName);
    if (why != kFileDone) FailRecordName(&held, request, why);
  }
  WarnOfLongCall(request);
  if (!Measure(held, request, out, nlhs, plhs)) return;
  HandOver(held, command, request, out, plhs);
}
