#include "capture.h"

#include <cstdio>
#include <cstdlib>

#include "time_of_day.h"

namespace {

const char kDriverFile[] = "qv5_m.dll";
const std::uint16_t kInstrumentAddress = 0;
const std::uint32_t kFrequencyLimit = 100000000;
const std::uint16_t kAutoRanging = 0;
const std::uint16_t kTriggerSource = 5;

const char kFrequencyError[] =
    "ERROR : Sample frequency requested is not supported by the connected device!! [QV5]\n";
const char kSamplesError[] = "ERROR : #samples must be between 1 and 65535\n";

// What a call holds; released before the call returns or reports a failure.
struct Held {
  HMODULE Library;
  bool Open;
};

void Release(Held &held) {
  if (held.Open && InstrumentFunctions.ExitInstrument) InstrumentFunctions.ExitInstrument();
  held.Open = false;
  FreeLibrary(held.Library);
}

[[noreturn]] void Fail(Held &held, const char *text) {
  Release(held);
  mexErrMsgTxt(text);
  std::abort(); // not reached: the host's error operation does not return
}

void Check(Held &held, DriverResult result, const char *text) {
  if (result != 0) Fail(held, text);
}

// The slot of an entry point about to be called; a driver without it ends the call.
template <typename Fn> Fn Entry(Held &held, Fn slot, const char *name) {
  if (!slot) {
    char text[96];
    std::snprintf(text, sizeof text, "ERROR : %s has no entry point %s\n", kDriverFile, name);
    Fail(held, text);
  }
  return slot;
}
#define DRIVER(Name) Entry(held, InstrumentFunctions.Name, #Name)

// The first element of an input that must be a real double array; NAME is its usage-text name.
double ReadInput(Held &held, const mxArray *input, const char *name) {
  if (!mxIsDouble(input) || mxIsComplex(input) || mxIsSparse(input) ||
      mxGetNumberOfElements(input) < 1) {
    char text[64];
    std::snprintf(text, sizeof text, "ERROR : %s must be a real number\n", name);
    Fail(held, text);
  }
  return mxGetPr(input)[0];
}

} // namespace

void RunCapture(const CaptureCommand &command, int nlhs, mxArray *plhs[], int nrhs,
                const mxArray *prhs[]) {
  Held held = {LoadLibraryA(kDriverFile), false};
  if (!held.Library) mexErrMsgTxt("Failed to load library qv5_m.dll\n");
  BindInstrumentFunctions(held.Library);

  Check(held, DRIVER(InitInstrument)(kInstrumentAddress), "ERROR : Device QV5 not found!!\n");
  held.Open = true;

  if (nrhs != 4) {
    mexPrintf("%s", command.Usage);
    Release(held);
    return;
  }

  double samplefreq = ReadInput(held, prhs[0], "samplefreq");
  double samples = ReadInput(held, prhs[1], "#samples");
  double CH1_Sens = ReadInput(held, prhs[2], "sensitivity1");
  double CH2_Sens = ReadInput(held, prhs[3], "sensitivity2");

  // Requests outside the working values' range are refused, never wrapped; the comparisons
  // are on the doubles, so NaN fails them and no conversion can overflow.
  if (!(samplefreq >= 0 && samplefreq < kFrequencyLimit + 1.0)) Fail(held, kFrequencyError);
  if (!(samples >= 1 && samples < 65536.0)) Fail(held, kSamplesError);
  std::uint32_t SampleFrequency = static_cast<std::uint32_t>(samplefreq);
  std::uint16_t RecordLength = static_cast<std::uint16_t>(samples);

  DriverResult result = DRIVER(SetRecordLength)(RecordLength);
  if (result != 0) {
    mexPrintf("ERRORCODE : 0x%xh\t%d\n", static_cast<unsigned>(result),
              static_cast<int>(RecordLength));
    Fail(held, "ERROR : SetRecordLength(RecordLength)\n");
  }
  Check(held, DRIVER(SetSampleFrequency)(&SampleFrequency),
        "ERROR : SetSampleFrequency(&SampleFrequency)\n");
  Check(held, DRIVER(SetPostSamples)(RecordLength), "ERROR : SetPostSamples(RecordLength)\n");
  Check(held, DRIVER(SetCoupling)(1, command.Coupling), command.CouplingError1);
  Check(held, DRIVER(SetCoupling)(2, command.Coupling), command.CouplingError2);
  // The driver may have coerced the frequency: the mode follows what it wrote back.
  if (SampleFrequency == kFrequencyLimit)
    Check(held, DRIVER(SetMeasureMode)(1), "ERROR : SetMeasureMode(1)\n");
  else
    Check(held, DRIVER(SetMeasureMode)(3), "ERROR : SetMeasureMode(3)\n");
  Check(held, DRIVER(SetAutoRanging)(1, kAutoRanging), "ERROR : SetAutoRanging(1,0)\n");
  Check(held, DRIVER(SetAutoRanging)(2, kAutoRanging), "ERROR : SetAutoRanging(2,0)\n");
  Check(held, DRIVER(SetTriggerSource)(kTriggerSource), "ERROR : SetTriggerSource(5)\n");
  Check(held, DRIVER(SetSensitivity)(1, &CH1_Sens), "ERROR : SetSensitivity(1, &CH!_Sens)\n");
  Check(held, DRIVER(SetSensitivity)(2, &CH2_Sens), "ERROR : SetSensitivity(2, &CH2_Sens)\n");
  Check(held, DRIVER(StartMeasurement)(), "ERROR : StartMeasurement()\n");

  // The driver writes both channels straight into the result, column after column.
  plhs[0] = mxCreateDoubleMatrix(RecordLength, 2, mxREAL);
  double *CH1_data = mxGetPr(plhs[0]);
  double *CH2_data = CH1_data + RecordLength;
  Check(held, DRIVER(GetMeasurement)(CH1_data, CH2_data),
        "ERROR : GetMeasurement(CH1_data, CH2_data)\n");

  // The host gives a second slot only when two outputs were asked for.
  if (command.Stamp && nlhs >= 2) {
    plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
    SYSTEMTIME now;
    GetSystemTime(&now);
    *mxGetPr(plhs[1]) = TimeOfDayMs(now);
  }
  Release(held);
}
