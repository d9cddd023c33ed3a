// A simulated QV5 instrument behind the driver's 62 entry points. It keeps its state in one
// struct, generates one period of each test signal when a measurement starts and copies from
// it, and takes its faults and overrides from the environment each time it is opened.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "instrument_functions.h"

namespace {

// Result codes of the simulated driver besides 0, success.
enum : DriverResult {
  kNotOpen = 2,      // called before InitInstrument
  kNoInstrument = 3, // none connected, or already held by this client
  kBadValue = 4,     // a setting the instrument does not support
  kNotStarted = 5,   // GetMeasurement without StartMeasurement
  kUnsupported = 6,  // a feature this instrument lacks
  kBadSetting = 7,   // InitInstrument: a setting in the environment is malformed
};

const std::uint32_t kBaseClock = 100000000; // rates are this clock divided by a whole number
const std::uint32_t kMaxRecordLength = 65535;
const double kRanges[] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80}; // full scale, volts
const int kAdcHalfScale = 2048;                                // a 12-bit converter
// The test signals, in samples per period: channel 1 a 1.5 V sine, channel 2 a 1 V square.
const int kSinePeriod = 100;
const int kSquarePeriod = 250;
const double kSineAmplitude = 1.5;
const double kSquareAmplitude = 1.0;
const int kMaxFaults = 16;

struct Fault {
  char Name[32];
  DriverResult Code;
  unsigned long Nth;   // fail only the Nth call of the name since InitInstrument; 0: every call
  unsigned long Calls; // calls of the name so far
};

struct Instrument {
  bool Open;
  bool Started;
  // The signals run on while the instrument is open: a record starts where the one before it
  // ended, counted in samples since InitInstrument.
  std::uint64_t Position;
  std::uint32_t RecordLength, PostSamples, SampleFrequency, MeasureMode;
  std::uint32_t TriggerSource, TriggerMode, TriggerTimeOut;
  std::uint32_t Coupling[2], AutoRanging[2];
  double Range[2], DcLevel[2], TriggerLevel, TriggerHys;
  // Settings taken from the environment at InitInstrument.
  Fault Faults[kMaxFaults];
  int FaultCount;
  bool SettingsValid;
  bool ForceFrequency;
  std::uint32_t ForcedFrequency;
  bool SpoilFloatingPoint;
  unsigned long OpenMs;
  char TracePath[1024];
  // One period of each channel's signal as the converter gives it, and its raw codes.
  double Sine[kSinePeriod], Square[kSquarePeriod];
  std::int16_t SineCode[kSinePeriod], SquareCode[kSquarePeriod];
};

Instrument qv5;

bool ReadSetting(const char *name, char *value, unsigned size) {
  unsigned length = GetEnvironmentVariableA(name, value, size);
  return length > 0 && length < size;
}

// A setting that cannot be read as meant is said on standard error, and opening then fails.
bool Malformed(const char *setting, const char *what) {
  std::fprintf(stderr, "qv5_m.dll (simulated): %s: %s\n", setting, what);
  return false;
}

// "Name[@N][:code][,...]"; no code means 1, and @N fails only the Nth call. A code must be a
// driver result, 1 to 65535.
bool ReadFaults(const char *list) {
  qv5.FaultCount = 0;
  while (*list && qv5.FaultCount < kMaxFaults) {
    Fault &fault = qv5.Faults[qv5.FaultCount];
    std::size_t length = std::strcspn(list, "@:,");
    std::size_t kept = length < sizeof fault.Name - 1 ? length : sizeof fault.Name - 1;
    std::memcpy(fault.Name, list, kept);
    fault.Name[kept] = '\0';
    list += length;
    fault.Code = 1;
    fault.Nth = 0;
    fault.Calls = 0;
    if (*list == '@') fault.Nth = std::strtoul(list + 1, const_cast<char **>(&list), 10);
    if (*list == ':') {
      const char *digits = list + 1;
      unsigned long code = std::strtoul(digits, const_cast<char **>(&list), 0);
      if (list == digits || code < 1 || code > 65535 || (*list && *list != ','))
        return Malformed("QV5_SIM_FAIL", "a code must be a number from 1 to 65535");
      fault.Code = static_cast<DriverResult>(code);
    }
    list += std::strcspn(list, ",");
    if (*list == ',') ++list;
    if (kept > 0) ++qv5.FaultCount;
  }
  return true;
}

// QV5_SIM_FPU=1: like some drivers, this one leaves the floating-point control changed when
// it loads and after every call: divide-by-zero and invalid unmasked, single precision,
// rounding toward zero. Its own arithmetic runs before that, so its signals stay the same.
void SpoilFloatingPoint() {
  if (!qv5.SpoilFloatingPoint) return;
  std::uint16_t x87;
  asm volatile("fnclex\n\tfnstcw %0" : "=m"(x87));
  x87 = static_cast<std::uint16_t>((x87 & ~0x0f05u) | 0x0c00u);
  asm volatile("fldcw %0" : : "m"(x87));
  std::uint32_t sse;
  asm volatile("stmxcsr %0" : "=m"(sse));
  sse = (sse & ~0x2bfu) | 0x6000u;
  asm volatile("ldmxcsr %0" : : "m"(sse));
}

// Spoils the floating-point control, if so set, when the call it is declared in returns.
struct SpoilOnReturn {
  ~SpoilOnReturn() { SpoilFloatingPoint(); }
};

bool ReadFlag(const char *name) {
  char value[8];
  return ReadSetting(name, value, sizeof value) && value[0] == '1';
}

__attribute__((constructor)) void Loaded() {
  qv5.SpoilFloatingPoint = ReadFlag("QV5_SIM_FPU");
  SpoilFloatingPoint();
}

[[maybe_unused]] void ReadSettings() {
  char value[1024];
  qv5.FaultCount = 0;
  qv5.SettingsValid = true;
  if (ReadSetting("QV5_SIM_FAIL", value, sizeof value)) qv5.SettingsValid = ReadFaults(value);
  qv5.ForceFrequency = ReadSetting("QV5_SIM_FREQUENCY", value, sizeof value);
  if (qv5.ForceFrequency)
    qv5.ForcedFrequency = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
  qv5.SpoilFloatingPoint = ReadFlag("QV5_SIM_FPU");
  qv5.OpenMs =
      ReadSetting("QV5_SIM_OPEN_MS", value, sizeof value) ? std::strtoul(value, nullptr, 10) : 0;
  if (!ReadSetting("QV5_SIM_TRACE", qv5.TracePath, sizeof qv5.TracePath)) qv5.TracePath[0] = '\0';
}

// One line per call: the name, then the arguments as numbers (settings passed by address as
// the value they hold on entry; output addresses and sample buffers left out).
void Trace(const char *name, std::initializer_list<double> args) {
  if (!qv5.TracePath[0]) return;
  std::FILE *file = std::fopen(qv5.TracePath, "a");
  if (!file) return;
  std::fputs(name, file);
  for (double arg : args)
    std::fprintf(file, " %.17g", arg);
  std::fputc('\n', file);
  std::fclose(file);
}

// The code a call is scripted to fail with, or 0.
DriverResult Scripted(const char *name) {
  for (int i = 0; i < qv5.FaultCount; ++i) {
    Fault &fault = qv5.Faults[i];
    if (std::strcmp(fault.Name, name) != 0) continue;
    ++fault.Calls;
    if (fault.Nth == 0 || fault.Calls == fault.Nth) return fault.Code;
  }
  return 0;
}

// The common start of every call but InitInstrument: traced, refused while the instrument is
// closed, and failed when the environment scripts it to. 0 lets the call go on.
DriverResult Enter(const char *name, std::initializer_list<double> args) {
  Trace(name, args);
  if (!qv5.Open) return kNotOpen;
  return Scripted(name);
}

#define ENTER(Name, ...)                                                                           \
  SpoilOnReturn spoil;                                                                             \
  if (DriverResult refused = Enter(Name, {__VA_ARGS__})) return refused

bool ValidChannel(std::uint16_t channel) { return channel == 1 || channel == 2; }

std::int16_t Convert(double volts, double range) {
  long code = std::lround(volts / range * kAdcHalfScale);
  if (code < -kAdcHalfScale) code = -kAdcHalfScale;
  if (code > kAdcHalfScale - 1) code = kAdcHalfScale - 1;
  return static_cast<std::int16_t>(code);
}

void GeneratePeriods() {
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < kSinePeriod; ++i) {
    qv5.SineCode[i] = Convert(kSineAmplitude * std::sin(2 * pi * i / kSinePeriod), qv5.Range[0]);
    qv5.Sine[i] = qv5.SineCode[i] * qv5.Range[0] / kAdcHalfScale;
  }
  for (int i = 0; i < kSquarePeriod; ++i) {
    double volts = i < kSquarePeriod / 2 ? kSquareAmplitude : -kSquareAmplitude;
    qv5.SquareCode[i] = Convert(volts, qv5.Range[1]);
    qv5.Square[i] = qv5.SquareCode[i] * qv5.Range[1] / kAdcHalfScale;
  }
}

// Fills COUNT samples of a periodic signal from sample START on, a run of the period a copy.
template <typename T>
void Repeat(T *out, std::uint32_t count, const T *period, int length, std::uint64_t start) {
  std::uint32_t phase = std::uint32_t(start % std::uint64_t(length));
  while (count > 0) {
    std::uint32_t run = std::uint32_t(length) - phase;
    std::uint32_t chunk = count < run ? count : run;
    std::memcpy(out, period + phase, chunk * sizeof(T));
    out += chunk;
    count -= chunk;
    phase = 0;
  }
}

[[maybe_unused]] void Reset() {
  qv5.Started = false;
  qv5.Position = 0;
  qv5.RecordLength = 1000;
  qv5.PostSamples = 0;
  qv5.SampleFrequency = 1000000;
  qv5.MeasureMode = 3;
  qv5.TriggerSource = 0;
  qv5.TriggerMode = 0;
  qv5.TriggerTimeOut = 1000;
  for (int ch = 0; ch < 2; ++ch) {
    qv5.Coupling[ch] = 0;
    qv5.AutoRanging[ch] = 0;
    qv5.Range[ch] = 8;
    qv5.DcLevel[ch] = 0;
  }
  qv5.TriggerLevel = 0;
  qv5.TriggerHys = 0;
}

} // namespace

// The exports' calling convention: the driver's own, unless a build asks for another one to
// show what a caller does with a driver built differently.
#ifdef QV5_SIM_CALL
#define QV5_SIM_OTHER_CALL 1
#else
#define QV5_SIM_CALL DRIVER_CALL
#define QV5_SIM_OTHER_CALL 0
#endif
#define QV5_EXPORT extern "C" DLL_EXPORT DriverResult QV5_SIM_CALL

#ifndef QV5_SIM_LACKS_InitInstrument
// Opening takes QV5_SIM_OPEN_MS milliseconds, as a real instrument's does.
QV5_EXPORT InitInstrument(std::uint16_t Address) {
  SpoilOnReturn spoil;
  ReadSettings();
  Trace("InitInstrument", {double(Address)});
  if (!qv5.SettingsValid) return kBadSetting;
  if (DriverResult refused = Scripted("InitInstrument")) return refused;
  if (qv5.OpenMs) Sleep(static_cast<unsigned>(qv5.OpenMs));
  if (qv5.Open || ReadFlag("QV5_SIM_ABSENT")) return kNoInstrument;
  Reset();
  qv5.Open = true;
  return 0;
}
#endif

#ifndef QV5_SIM_LACKS_ExitInstrument
QV5_EXPORT ExitInstrument() {
  ENTER("ExitInstrument");
  qv5.Open = false;
  qv5.Started = false;
  return 0;
}
#endif

QV5_EXPORT GetCalibrationDate(std::uint32_t *Date) {
  ENTER("GetCalibrationDate");
  *Date = 20260101;
  return 0;
}

#ifndef QV5_SIM_LACKS_GetSerialNumber
QV5_EXPORT GetSerialNumber(std::uint32_t *Serial) {
  ENTER("GetSerialNumber");
  *Serial = 5000001;
  return 0;
}
#endif

QV5_EXPORT GetMaxSampleFrequency(std::uint32_t *Frequency) {
  ENTER("GetMaxSampleFrequency");
  *Frequency = kBaseClock;
  return 0;
}

QV5_EXPORT GetMaxRecordLength(std::uint32_t *Length) {
  ENTER("GetMaxRecordLength");
  *Length = kMaxRecordLength;
  return 0;
}

QV5_EXPORT StartMeasurement() {
  ENTER("StartMeasurement");
  GeneratePeriods();
  qv5.Started = true;
  return 0;
}

#ifndef QV5_SIM_LACKS_GetMeasurement
QV5_EXPORT GetMeasurement(double *CH1_data, double *CH2_data) {
  ENTER("GetMeasurement");
  if (!qv5.Started) return kNotStarted;
  Repeat(CH1_data, qv5.RecordLength, qv5.Sine, kSinePeriod, qv5.Position);
  Repeat(CH2_data, qv5.RecordLength, qv5.Square, kSquarePeriod, qv5.Position);
  qv5.Position += qv5.RecordLength;
  qv5.Started = false;
  return 0;
}
#endif

QV5_EXPORT GetOneMeasurement(std::uint32_t Index, double *CH1_value, double *CH2_value) {
  ENTER("GetOneMeasurement", double(Index));
  if (!qv5.Started) return kNotStarted;
  if (Index >= qv5.RecordLength) return kBadValue;
  *CH1_value = qv5.Sine[(qv5.Position + Index) % kSinePeriod];
  *CH2_value = qv5.Square[(qv5.Position + Index) % kSquarePeriod];
  return 0;
}

// Raw converter codes, offset binary: 0 is minus full scale.
QV5_EXPORT GetMeasurementRaw(std::uint16_t *CH1_data, std::uint16_t *CH2_data) {
  ENTER("GetMeasurementRaw");
  if (!qv5.Started) return kNotStarted;
  for (std::uint32_t i = 0; i < qv5.RecordLength; ++i) {
    std::uint64_t at = qv5.Position + i;
    CH1_data[i] = static_cast<std::uint16_t>(qv5.SineCode[at % kSinePeriod] + kAdcHalfScale);
    CH2_data[i] = static_cast<std::uint16_t>(qv5.SquareCode[at % kSquarePeriod] + kAdcHalfScale);
  }
  qv5.Position += qv5.RecordLength;
  qv5.Started = false;
  return 0;
}

QV5_EXPORT GetOneMeasurementRaw(std::uint32_t Index, std::uint16_t *CH1_value,
                                std::uint16_t *CH2_value) {
  ENTER("GetOneMeasurementRaw", double(Index));
  if (!qv5.Started) return kNotStarted;
  if (Index >= qv5.RecordLength) return kBadValue;
  std::uint64_t at = qv5.Position + Index;
  *CH1_value = static_cast<std::uint16_t>(qv5.SineCode[at % kSinePeriod] + kAdcHalfScale);
  *CH2_value = static_cast<std::uint16_t>(qv5.SquareCode[at % kSquarePeriod] + kAdcHalfScale);
  return 0;
}

QV5_EXPORT GetMeasureMode(std::uint32_t *Mode) {
  ENTER("GetMeasureMode");
  *Mode = qv5.MeasureMode;
  return 0;
}

QV5_EXPORT SetMeasureMode(std::uint16_t Mode) {
  ENTER("SetMeasureMode", double(Mode));
  if (Mode != 1 && Mode != 3) return kBadValue;
  qv5.MeasureMode = Mode;
  return 0;
}

QV5_EXPORT GetRecordLength(std::uint32_t *Length) {
  ENTER("GetRecordLength");
  *Length = qv5.RecordLength;
  return 0;
}

QV5_EXPORT SetRecordLength(std::uint32_t Length) {
  ENTER("SetRecordLength", double(Length));
  if (Length == 0 || Length > kMaxRecordLength) return kBadValue;
  qv5.RecordLength = Length;
  return 0;
}

QV5_EXPORT GetPostSamples(std::uint32_t *PostSamples) {
  ENTER("GetPostSamples");
  *PostSamples = qv5.PostSamples;
  return 0;
}

QV5_EXPORT SetPostSamples(std::uint32_t PostSamples) {
  ENTER("SetPostSamples", double(PostSamples));
  if (PostSamples > kMaxRecordLength) return kBadValue;
  qv5.PostSamples = PostSamples;
  return 0;
}

QV5_EXPORT GetSampleFrequency(std::uint32_t *Frequency) {
  ENTER("GetSampleFrequency");
  *Frequency = qv5.SampleFrequency;
  return 0;
}

// Coerces the request to the nearest supported rate at or below it and writes that back.
QV5_EXPORT SetSampleFrequency(std::uint32_t *Frequency) {
  ENTER("SetSampleFrequency", double(*Frequency));
  if (qv5.ForceFrequency) {
    *Frequency = qv5.ForcedFrequency;
  } else {
    if (*Frequency == 0) return kBadValue;
    std::uint32_t divider = (kBaseClock + *Frequency - 1) / *Frequency;
    if (divider == 0) divider = 1;
    *Frequency = kBaseClock / divider;
  }
  qv5.SampleFrequency = *Frequency;
  return 0;
}

QV5_EXPORT GetSensitivity(std::uint16_t Channel, double *Sensitivity) {
  ENTER("GetSensitivity", double(Channel));
  if (!ValidChannel(Channel)) return kBadValue;
  *Sensitivity = qv5.Range[Channel - 1];
  return 0;
}

// Selects the smallest input range, in volts full scale, that holds the request.
QV5_EXPORT SetSensitivity(std::uint16_t Channel, double *Sensitivity) {
  ENTER("SetSensitivity", double(Channel), *Sensitivity);
  if (!ValidChannel(Channel)) return kBadValue;
  for (double range : kRanges) {
    if (*Sensitivity > 0 && *Sensitivity <= range) {
      qv5.Range[Channel - 1] = range;
      return 0;
    }
  }
  return kBadValue;
}

QV5_EXPORT GetAutoRanging(std::uint16_t Channel, std::uint32_t *Mode) {
  ENTER("GetAutoRanging", double(Channel));
  if (!ValidChannel(Channel)) return kBadValue;
  *Mode = qv5.AutoRanging[Channel - 1];
  return 0;
}

QV5_EXPORT SetAutoRanging(std::uint16_t Channel, std::uint16_t Mode) {
  ENTER("SetAutoRanging", double(Channel), double(Mode));
  if (!ValidChannel(Channel) || Mode > 1) return kBadValue;
  qv5.AutoRanging[Channel - 1] = Mode;
  return 0;
}

QV5_EXPORT GetCoupling(std::uint16_t Channel, std::uint32_t *Coupling) {
  ENTER("GetCoupling", double(Channel));
  if (!ValidChannel(Channel)) return kBadValue;
  *Coupling = qv5.Coupling[Channel - 1];
  return 0;
}

// 0 is DC coupling, 1 AC.
QV5_EXPORT SetCoupling(std::uint16_t Channel, std::uint16_t Coupling) {
  ENTER("SetCoupling", double(Channel), double(Coupling));
  if (!ValidChannel(Channel) || Coupling > 1) return kBadValue;
  qv5.Coupling[Channel - 1] = Coupling;
  return 0;
}

QV5_EXPORT GetDcLevel(std::uint16_t Channel, double *Level) {
  ENTER("GetDcLevel", double(Channel));
  if (!ValidChannel(Channel)) return kBadValue;
  *Level = qv5.DcLevel[Channel - 1];
  return 0;
}

QV5_EXPORT SetDcLevel(std::uint16_t Channel, double *Level) {
  ENTER("SetDcLevel", double(Channel), *Level);
  if (!ValidChannel(Channel)) return kBadValue;
  qv5.DcLevel[Channel - 1] = *Level;
  return 0;
}

QV5_EXPORT GetTriggerSource(std::uint32_t *Source) {
  ENTER("GetTriggerSource");
  *Source = qv5.TriggerSource;
  return 0;
}

#ifndef QV5_SIM_LACKS_SetTriggerSource
// Sources 0 to 7; 5 triggers at once, without waiting for a signal edge.
QV5_EXPORT SetTriggerSource(std::uint16_t Source) {
  ENTER("SetTriggerSource", double(Source));
  if (Source > 7) return kBadValue;
  qv5.TriggerSource = Source;
  return 0;
}
#endif

QV5_EXPORT GetTriggerMode(std::uint32_t *Mode) {
  ENTER("GetTriggerMode");
  *Mode = qv5.TriggerMode;
  return 0;
}

QV5_EXPORT SetTriggerMode(std::uint16_t Mode) {
  ENTER("SetTriggerMode", double(Mode));
  if (Mode > 3) return kBadValue;
  qv5.TriggerMode = Mode;
  return 0;
}

QV5_EXPORT GetTriggerLevel(double *Level) {
  ENTER("GetTriggerLevel");
  *Level = qv5.TriggerLevel;
  return 0;
}

QV5_EXPORT SetTriggerLevel(double *Level) {
  ENTER("SetTriggerLevel", *Level);
  qv5.TriggerLevel = *Level;
  return 0;
}

QV5_EXPORT GetTriggerHys(double *Hysteresis) {
  ENTER("GetTriggerHys");
  *Hysteresis = qv5.TriggerHys;
  return 0;
}

QV5_EXPORT SetTriggerHys(double *Hysteresis) {
  ENTER("SetTriggerHys", *Hysteresis);
  qv5.TriggerHys = *Hysteresis;
  return 0;
}

QV5_EXPORT GetTriggerTimeOut(std::uint32_t *TimeOut) {
  ENTER("GetTriggerTimeOut");
  *TimeOut = qv5.TriggerTimeOut;
  return 0;
}

QV5_EXPORT SetTriggerTimeOut(std::uint32_t TimeOut) {
  ENTER("SetTriggerTimeOut", double(TimeOut));
  qv5.TriggerTimeOut = TimeOut;
  return 0;
}

// What this instrument lacks (function generator, square-wave generator, digital I/O, PXI
// triggers): traced and refused once the instrument is open.
#define QV5_LACKS(Name, Params, ...)                                                               \
  QV5_EXPORT Name Params {                                                                         \
    ENTER(#Name, __VA_ARGS__);                                                                     \
    return kUnsupported;                                                                           \
  }

QV5_LACKS(GetSquareWaveGenStatus, (std::uint16_t *))
QV5_LACKS(GetFunctionGenStatus, (std::uint16_t *))
QV5_LACKS(GetFuncGenMaxAmplitude, (double *))
QV5_LACKS(GetDigitalInputValues, (std::uint16_t *))
QV5_LACKS(GetOneDigitalValue, (std::uint16_t Input, std::uint16_t *), double(Input))
QV5_LACKS(SetPXITriggerEnables, (std::uint16_t Mask), double(Mask))
QV5_LACKS(GetPXITriggerEnables, (std::uint16_t *))
QV5_LACKS(SetPXITriggerSlopes, (std::uint16_t Mask), double(Mask))
QV5_LACKS(GetPXITriggerSlopes, (std::uint16_t *))
QV5_LACKS(SetDigitalOutputs, (std::uint16_t Value), double(Value))
QV5_LACKS(GetDigitalOutputs, (std::uint16_t *))
QV5_LACKS(GetSquareWaveGenFrequency, (double *))
QV5_LACKS(SetSquareWaveGenFrequency, (double *Frequency), *Frequency)
QV5_LACKS(SetFuncGenSignalType, (std::uint16_t Type), double(Type))
QV5_LACKS(GetFuncGenSignalType, (std::uint16_t *))
QV5_LACKS(SetFuncGenAmplitude, (double *Amplitude), *Amplitude)
QV5_LACKS(GetFuncGenAmplitude, (double *))
QV5_LACKS(SetFuncGenDCOffset, (double *Offset), *Offset)
QV5_LACKS(GetFuncGenDCOffset, (double *))
QV5_LACKS(SetFuncGenSymmetry, (double *Symmetry), *Symmetry)
QV5_LACKS(GetFuncGenSymmetry, (double *))
QV5_LACKS(SetFuncGenFrequency, (double *Frequency), *Frequency)
QV5_LACKS(GetFuncGenFrequency, (double *))
#ifndef QV5_SIM_LACKS_FillFuncGenMemory
QV5_LACKS(FillFuncGenMemory, (std::uint32_t Count, double *), double(Count))
#endif
QV5_LACKS(GetFuncGenOutputOn, (std::uint16_t *))

// The entry points the commands call have exactly the types the commands call them through,
// in every build that keeps the driver's convention and the name.
#if !QV5_SIM_OTHER_CALL
#define QV5_SAME_TYPE(Name)                                                                        \
  static_assert(std::is_same<decltype(&Name), Name##Fn>::value, #Name " has the called type");
#ifndef QV5_SIM_LACKS_InitInstrument
QV5_SAME_TYPE(InitInstrument)
#endif
#ifndef QV5_SIM_LACKS_ExitInstrument
QV5_SAME_TYPE(ExitInstrument)
#endif
QV5_SAME_TYPE(SetRecordLength)
QV5_SAME_TYPE(SetSampleFrequency)
QV5_SAME_TYPE(SetPostSamples)
QV5_SAME_TYPE(SetCoupling)
QV5_SAME_TYPE(SetMeasureMode)
QV5_SAME_TYPE(SetAutoRanging)
QV5_SAME_TYPE(SetSensitivity)
QV5_SAME_TYPE(StartMeasurement)
#ifndef QV5_SIM_LACKS_GetMeasurement
QV5_SAME_TYPE(GetMeasurement)
#endif
#ifndef QV5_SIM_LACKS_SetTriggerSource
QV5_SAME_TYPE(SetTriggerSource)
#endif
#endif
