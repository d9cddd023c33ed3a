// Call contract of the QV5 driver library and the module-wide table of its entry points.
#pragma once

#include <cstdint>

#include "platform.h"

// Result code of a driver entry point; 0 is success. Only the low 16 bits of what the
// driver returns count, which the 16-bit return type gives us for free.
typedef std::uint16_t DriverResult;

// The driver's whole programming interface in slot order, which is also the order of binding.
// X(Name, SlotType) is expanded into the table's slots, the names and the binder.
// Function types of the twelve entry points the commands call. DRIVER_CALL is the driver's
// calling convention, named once by the platform header.
typedef DriverResult(DRIVER_CALL *InitInstrumentFn)(std::uint16_t Address);
typedef DriverResult(DRIVER_CALL *ExitInstrumentFn)();
typedef DriverResult(DRIVER_CALL *SetRecordLengthFn)(std::uint32_t RecordLength);
typedef DriverResult(DRIVER_CALL *SetSampleFrequencyFn)(std::uint32_t *SampleFrequency);
typedef DriverResult(DRIVER_CALL *SetPostSamplesFn)(std::uint32_t PostSamples);
typedef DriverResult(DRIVER_CALL *SetCouplingFn)(std::uint16_t Channel, std::uint16_t Coupling);
typedef DriverResult(DRIVER_CALL *SetMeasureModeFn)(std::uint16_t Mode);
typedef DriverResult(DRIVER_CALL *SetAutoRangingFn)(std::uint16_t Channel, std::uint16_t Mode);
typedef DriverResult(DRIVER_CALL *SetTriggerSourceFn)(std::uint16_t Source);
typedef DriverResult(DRIVER_CALL *SetSensitivityFn)(std::uint16_t Channel, double *Sensitivity);
typedef DriverResult(DRIVER_CALL *StartMeasurementFn)();
typedef DriverResult(DRIVER_CALL *GetMeasurementFn)(double *CH1_data, double *CH2_data);
// The other fifty slots only store an address.
typedef FARPROC UncalledFn;

#define QV5_ENTRY_POINTS(X)                                                                        \
  X(InitInstrument, InitInstrumentFn)                                                              \
  X(ExitInstrument, ExitInstrumentFn)                                                              \
  X(GetCalibrationDate, UncalledFn)                                                                \
  X(GetSerialNumber, UncalledFn)                                                                   \
  X(GetMaxSampleFrequency, UncalledFn)                                                             \
  X(GetMaxRecordLength, UncalledFn)                                                                \
  X(GetSquareWaveGenStatus, UncalledFn)                                                            \
  X(GetFunctionGenStatus, UncalledFn)                                                              \
  X(GetFuncGenMaxAmplitude, UncalledFn)                                                            \
  X(StartMeasurement, StartMeasurementFn)                                                          \
  X(GetMeasurement, GetMeasurementFn)                                                              \
  X(GetOneMeasurement, UncalledFn)                                                                 \
  X(GetMeasurementRaw, UncalledFn)                                                                 \
  X(GetOneMeasurementRaw, UncalledFn)                                                              \
  X(GetDigitalInputValues, UncalledFn)                                                             \
  X(GetOneDigitalValue, UncalledFn)                                                                \
  X(GetMeasureMode, UncalledFn)                                                                    \
  X(SetMeasureMode, SetMeasureModeFn)                                                              \
  X(GetRecordLength, UncalledFn)                                                                   \
  X(SetRecordLength, SetRecordLengthFn)                                                            \
  X(GetPostSamples, UncalledFn)                                                                    \
  X(SetPostSamples, SetPostSamplesFn)                                                              \
  X(GetSampleFrequency, UncalledFn)                                                                \
  X(SetSampleFrequency, SetSampleFrequencyFn)                                                      \
  X(GetSensitivity, UncalledFn)                                                                    \
  X(SetSensitivity, SetSensitivityFn)                                                              \
  X(GetAutoRanging, UncalledFn)                                                                    \
  X(SetAutoRanging, SetAutoRangingFn)                                                              \
  X(GetCoupling, UncalledFn)                                                                       \
  X(SetCoupling, SetCouplingFn)                                                                    \
  X(GetDcLevel, UncalledFn)                                                                        \
  X(SetDcLevel, UncalledFn)                                                                        \
  X(GetTriggerSource, UncalledFn)                                                                  \
  X(SetTriggerSource, SetTriggerSourceFn)                                                          \
  X(GetTriggerMode, UncalledFn)                                                                    \
  X(SetTriggerMode, UncalledFn)                                                                    \
  X(GetTriggerLevel, UncalledFn)                                                                   \
  X(SetTriggerLevel, UncalledFn)                                                                   \
  X(GetTriggerHys, UncalledFn)                                                                     \
  X(SetTriggerHys, UncalledFn)                                                                     \
  X(SetPXITriggerEnables, UncalledFn)                                                              \
  X(GetPXITriggerEnables, UncalledFn)                                                              \
  X(SetPXITriggerSlopes, UncalledFn)                                                               \
  X(GetPXITriggerSlopes, UncalledFn)                                                               \
  X(GetTriggerTimeOut, UncalledFn)                                                                 \
  X(SetTriggerTimeOut, UncalledFn)                                                                 \
  X(SetDigitalOutputs, UncalledFn)                                                                 \
  X(GetDigitalOutputs, UncalledFn)                                                                 \
  X(GetSquareWaveGenFrequency, UncalledFn)                                                         \
  X(SetSquareWaveGenFrequency, UncalledFn)                                                         \
  X(SetFuncGenSignalType, UncalledFn)                                                              \
  X(GetFuncGenSignalType, UncalledFn)                                                              \
  X(SetFuncGenAmplitude, UncalledFn)                                                               \
  X(GetFuncGenAmplitude, UncalledFn)                                                               \
  X(SetFuncGenDCOffset, UncalledFn)                                                                \
  X(GetFuncGenDCOffset, UncalledFn)                                                                \
  X(SetFuncGenSymmetry, UncalledFn)                                                                \
  X(GetFuncGenSymmetry, UncalledFn)                                                                \
  X(SetFuncGenFrequency, UncalledFn)                                                               \
  X(GetFuncGenFrequency, UncalledFn)                                                               \
  X(FillFuncGenMemory, UncalledFn)                                                                 \
  X(GetFuncGenOutputOn, UncalledFn)

// One slot per entry point, in slot order; null where the loaded library lacks the name.
struct InstrumentFunctionTable {
#define QV5_SLOT(Name, Type) Type Name;
  QV5_ENTRY_POINTS(QV5_SLOT)
#undef QV5_SLOT
};

#define QV5_COUNT(Name, Type) +1
enum { kInstrumentFunctionCount = 0 QV5_ENTRY_POINTS(QV5_COUNT) };
#undef QV5_COUNT

// The entry-point names in slot order.
extern const char *const kInstrumentFunctionNames[kInstrumentFunctionCount];

// This module's table: every slot absent until the first binding.
extern InstrumentFunctionTable InstrumentFunctions;

// Looks up every name in the library and overwrites its slot, found or not.
void BindInstrumentFunctions(HMODULE library);
