// A simulated QV5 instrument behind the driver's 62 entry points: the twelve the commands call,
// written out, and the rest, which only answer. The instrument is in instrument.cpp, what the
// environment scripts it to do in script.cpp.
//
// A build that lacks an entry point, as a real driver may, renames it (-DName=Lacked_Name): the
// code is the same, and the name a binder looks for is not exported.
#include <cstdint>
#include <type_traits>

#include "instrument.h"
#include "instrument_functions.h"
#include "script.h"

// The exports' calling convention: the driver's own, unless a build asks for another one to
// show what a caller does with a driver built differently.
#ifdef QV5_SIM_CALL
#define QV5_SIM_OTHER_CALL 1
#else
#define QV5_SIM_CALL DRIVER_CALL
#define QV5_SIM_OTHER_CALL 0
#endif
#define QV5_EXPORT extern "C" DLL_EXPORT DriverResult QV5_SIM_CALL

// The mark that tells this driver from the instrument maker's: an exported text, no entry
// point, which scopedriver alone looks for (commands/capture.cpp, BearsSimulatedMark).
extern "C" DLL_EXPORT const char qv5_simulated_instrument[] = "QV5 simulated instrument";

namespace {

// The common start of every call but InitInstrument: traced, refused while the instrument is
// closed, and failed when the environment scripts it to. 0 lets the call go on.
DriverResult Enter(const char *name, std::initializer_list<double> args) {
  Trace(name, args);
  if (!qv5.Open) return kNotOpen;
  return Scripted(name);
}

bool ValidChannel(std::uint16_t channel) { return channel == 1 || channel == 2; }

} // namespace

#define ENTER(Name, ...)                                                                           \
  SpoilOnReturn spoil;                                                                             \
  if (DriverResult refused = Enter(Name, {__VA_ARGS__})) return refused

// Opening takes QV5_SIM_OPEN_MS milliseconds, as a real instrument's does; with QV5_SIM_DEVICE
// the instrument is held from its start.
QV5_EXPORT InitInstrument(std::uint16_t Address) {
  SpoilOnReturn spoil;
  ReadSettings();
  Trace("InitInstrument", {double(Address)});
  if (settings.WorldPath[0]) WriteWorld(settings.WorldPath);
  if (!settings.Valid) return kBadSetting;
  if (DriverResult refused = Scripted("InitInstrument")) return refused;
  if (!qv5.Open && settings.DevicePath[0] && !HoldDevice(settings.DevicePath)) return kNoInstrument;
  if (settings.OpenMs) Sleep(static_cast<unsigned>(settings.OpenMs));
  if (qv5.Open || settings.Absent) return kNoInstrument;
  Reset();
  qv5.Open = true;
  return 0;
}

QV5_EXPORT ExitInstrument() {
  ENTER("ExitInstrument");
  ReleaseDevice();
  qv5.Open = false;
  qv5.Started = false;
  return 0;
}

QV5_EXPORT SetRecordLength(std::uint32_t Length) {
  ENTER("SetRecordLength", double(Length));
  if (Length == 0 || Length > kMaxRecordLength) return kBadValue;
  qv5.RecordLength = Length;
  return 0;
}

// Coerces the request to the highest rate the instrument makes at or below it and writes that
// back. QV5_SIM_FREQUENCY=N writes back N instead; the instrument still samples at the rate it
// chose.
QV5_EXPORT SetSampleFrequency(std::uint32_t *Frequency) {
  ENTER("SetSampleFrequency", double(*Frequency));
  std::uint32_t divider = RateDivider(*Frequency);
  if (divider) SetDivider(divider);
  if (settings.ForceFrequency)
    *Frequency = settings.ForcedFrequency;
  else if (divider)
    *Frequency = kBaseClock / divider;
  else
    return kBadValue;
  return 0;
}

QV5_EXPORT SetPostSamples(std::uint32_t PostSamples) {
  ENTER("SetPostSamples", double(PostSamples));
  if (PostSamples > kMaxRecordLength) return kBadValue;
  qv5.PostSamples = PostSamples;
  return 0;
}

// 0 is DC coupling, 1 AC.
QV5_EXPORT SetCoupling(std::uint16_t Channel, std::uint16_t Coupling) {
  ENTER("SetCoupling", double(Channel), double(Coupling));
  if (!ValidChannel(Channel) || Coupling > 1) return kBadValue;
  qv5.Coupling[Channel - 1] = Coupling;
  return 0;
}

QV5_EXPORT SetMeasureMode(std::uint16_t Mode) {
  ENTER("SetMeasureMode", double(Mode));
  if (Mode != 1 && Mode != 3) return kBadValue;
  qv5.MeasureMode = Mode;
  return 0;
}

QV5_EXPORT SetAutoRanging(std::uint16_t Channel, std::uint16_t Mode) {
  ENTER("SetAutoRanging", double(Channel), double(Mode));
  if (!ValidChannel(Channel) || Mode > 1) return kBadValue;
  qv5.AutoRanging[Channel - 1] = Mode;
  return 0;
}

// Sources 0 to 7; 5 triggers at once, without waiting for a signal edge.
QV5_EXPORT SetTriggerSource(std::uint16_t Source) {
  ENTER("SetTriggerSource", double(Source));
  if (Source > 7) return kBadValue;
  qv5.TriggerSource = Source;
  return 0;
}

// Writes back the range it selects, unless QV5_SIM_KEEP_SENSITIVITY=1 stands for a driver that
// leaves the request as it was passed.
QV5_EXPORT SetSensitivity(std::uint16_t Channel, double *Sensitivity) {
  ENTER("SetSensitivity", double(Channel), *Sensitivity);
  if (!ValidChannel(Channel)) return kBadValue;
  double range = SelectRange(Channel, *Sensitivity);
  if (range == 0) return kBadValue;
  if (!settings.KeepSensitivity) *Sensitivity = range;
  return 0;
}

QV5_EXPORT StartMeasurement() {
  ENTER("StartMeasurement");
  qv5.Started = true;
  return 0;
}

QV5_EXPORT GetMeasurement(double *CH1_data, double *CH2_data) {
  ENTER("GetMeasurement");
  if (!qv5.Started) return kNotStarted;
  if (!settings.Unpaced) AwaitRecord();
  WriteRecord(CH1_data, CH2_data);
  qv5.Started = false;
  return 0;
}

// The entry points the commands do not call, with the driver's parameters so that a caller's
// stack stays right: traced by name, refused while the instrument is closed, failed as
// scripted, and otherwise answered as a feature this instrument lacks.
#define QV5_WRITTEN_OUT(Name, Params)
#define QV5_UNCALLED(Name, Params)                                                                 \
  QV5_EXPORT Name Params {                                                                         \
    ENTER(#Name);                                                                                  \
    return kUnsupported;                                                                           \
  }
QV5_ENTRY_POINTS(QV5_WRITTEN_OUT, QV5_UNCALLED)

// The ones written out above have exactly the types the commands call them through, in every
// build that keeps the driver's convention; one missing there does not compile.
#if !QV5_SIM_OTHER_CALL
#define QV5_SAME_TYPE(Name, Params)                                                                \
  static_assert(std::is_same<decltype(&Name), Name##Fn>::value, #Name " has the called type");
QV5_ENTRY_POINTS(QV5_SAME_TYPE, QV5_WRITTEN_OUT)
#endif
