// Call contract of the QV5 driver library and the module-wide table of its entry points.
#pragma once

#include <cstdint>

#include "platform.h"

// Result code of a driver entry point; 0 is success. Only the low 16 bits of what the
// driver returns count, which the 16-bit return type gives us for free.
typedef std::uint16_t DriverResult;

// The driver's whole programming interface in slot order, which is also the order of binding:
// each entry point with its parameters. CALLED marks the twelve the commands call, UNCALLED
// the fifty that are only bound (the simulated driver answers them all the same). The table's
// slots, the names, the binder and the simulated driver's exports expand from this one list.
#define QV5_ENTRY_POINTS(CALLED, UNCALLED)                                                         \
  CALLED(InitInstrument, (std::uint16_t Address))                                                  \
  CALLED(ExitInstrument, ())                                                                       \
  UNCALLED(GetCalibrationDate, (std::uint32_t *))                                                  \
  UNCALLED(GetSerialNumber, (std::uint32_t *))                                                     \
  UNCALLED(GetMaxSampleFrequency, (std::uint32_t *))                                               \
  UNCALLED(GetMaxRecordLength, (std::uint32_t *))                                                  \
  UNCALLED(GetSquareWaveGenStatus, (std::uint16_t *))                                              \
  UNCALLED(GetFunctionGenStatus, (std::uint16_t *))                                                \
  UNCALLED(GetFuncGenMaxAmplitude, (double *))                                                     \
  CALLED(StartMeasurement, ())                                                                     \
  CALLED(GetMeasurement, (double *CH1_data, double *CH2_data))                                     \
  UNCALLED(GetOneMeasurement, (std::uint32_t, double *, double *))                                 \
  UNCALLED(GetMeasurementRaw, (std::uint16_t *, std::uint16_t *))                                  \
  UNCALLED(GetOneMeasurementRaw, (std::uint32_t, std::uint16_t *, std::uint16_t *))                \
  UNCALLED(GetDigitalInputValues, (std::uint16_t *))                                               \
  UNCALLED(GetOneDigitalValue, (std::uint16_t, std::uint16_t *))                                   \
  UNCALLED(GetMeasureMode, (std::uint32_t *))                                                      \
  CALLED(SetMeasureMode, (std::uint16_t Mode))                                                     \
  UNCALLED(GetRecordLength, (std::uint32_t *))                                                     \
  CALLED(SetRecordLength, (std::uint32_t RecordLength))                                            \
  UNCALLED(GetPostSamples, (std::uint32_t *))                                                      \
  CALLED(SetPostSamples, (std::uint32_t PostSamples))                                              \
  UNCALLED(GetSampleFrequency, (std::uint32_t *))                                                  \
  CALLED(SetSampleFrequency, (std::uint32_t * SampleFrequency))                                    \
  UNCALLED(GetSensitivity, (std::uint16_t, double *))                                              \
  CALLED(SetSensitivity, (std::uint16_t Channel, double *Sensitivity))                             \
  UNCALLED(GetAutoRanging, (std::uint16_t, std::uint32_t *))                                       \
  CALLED(SetAutoRanging, (std::uint16_t Channel, std::uint16_t Mode))                              \
  UNCALLED(GetCoupling, (std::uint16_t, std::uint32_t *))                                          \
  CALLED(SetCoupling, (std::uint16_t Channel, std::uint16_t Coupling))                             \
  UNCALLED(GetDcLevel, (std::uint16_t, double *))                                                  \
  UNCALLED(SetDcLevel, (std::uint16_t, double *))                                                  \
  UNCALLED(GetTriggerSource, (std::uint32_t *))                                                    \
  CALLED(SetTriggerSource, (std::uint16_t Source))                                                 \
  UNCALLED(GetTriggerMode, (std::uint32_t *))                                                      \
  UNCALLED(SetTriggerMode, (std::uint16_t))                                                        \
  UNCALLED(GetTriggerLevel, (double *))                                                            \
  UNCALLED(SetTriggerLevel, (double *))                                                            \
  UNCALLED(GetTriggerHys, (double *))                                                              \
  UNCALLED(SetTriggerHys, (double *))                                                              \
  UNCALLED(SetPXITriggerEnables, (std::uint16_t))                                                  \
  UNCALLED(GetPXITriggerEnables, (std::uint16_t *))                                                \
  UNCALLED(SetPXITriggerSlopes, (std::uint16_t))                                                   \
  UNCALLED(GetPXITriggerSlopes, (std::uint16_t *))                                                 \
  UNCALLED(GetTriggerTimeOut, (std::uint32_t *))                                                   \
  UNCALLED(SetTriggerTimeOut, (std::uint32_t))                                                     \
  UNCALLED(SetDigitalOutputs, (std::uint16_t))                                                     \
  UNCALLED(GetDigitalOutputs, (std::uint16_t *))                                                   \
  UNCALLED(GetSquareWaveGenFrequency, (double *))                                                  \
  UNCALLED(SetSquareWaveGenFrequency, (double *))                                                  \
  UNCALLED(SetFuncGenSignalType, (std::uint16_t))                                                  \
  UNCALLED(GetFuncGenSignalType, (std::uint16_t *))                                                \
  UNCALLED(SetFuncGenAmplitude, (double *))                                                        \
  UNCALLED(GetFuncGenAmplitude, (double *))                                                        \
  UNCALLED(SetFuncGenDCOffset, (double *))                                                         \
  UNCALLED(GetFuncGenDCOffset, (double *))                                                         \
  UNCALLED(SetFuncGenSymmetry, (double *))                                                         \
  UNCALLED(GetFuncGenSymmetry, (double *))                                                         \
  UNCALLED(SetFuncGenFrequency, (double *))                                                        \
  UNCALLED(GetFuncGenFrequency, (double *))                                                        \
  UNCALLED(FillFuncGenMemory, (std::uint32_t, double *))                                           \
  UNCALLED(GetFuncGenOutputOn, (std::uint16_t *))

// Function types of the entry points the commands call, NameFn. DRIVER_CALL is the driver's
// calling convention, named once by the platform header.
#define QV5_CALLED_TYPE(Name, Params) typedef DriverResult(DRIVER_CALL *Name##Fn) Params;
#define QV5_NO_TYPE(Name, Params)
QV5_ENTRY_POINTS(QV5_CALLED_TYPE, QV5_NO_TYPE)
#undef QV5_CALLED_TYPE
// The other fifty slots only store an address.
typedef FARPROC UncalledFn;
#define QV5_UNCALLED_TYPE(Name, Params) typedef UncalledFn Name##Fn;
QV5_ENTRY_POINTS(QV5_NO_TYPE, QV5_UNCALLED_TYPE)
#undef QV5_UNCALLED_TYPE
#undef QV5_NO_TYPE

// One slot per entry point, in slot order; null where the loaded library lacks the name.
struct InstrumentFunctionTable {
#define QV5_SLOT(Name, Params) Name##Fn Name;
  QV5_ENTRY_POINTS(QV5_SLOT, QV5_SLOT)
#undef QV5_SLOT
};

#define QV5_COUNT(Name, Params) +1
enum { kInstrumentFunctionCount = 0 QV5_ENTRY_POINTS(QV5_COUNT, QV5_COUNT) };
#undef QV5_COUNT

// The entry-point names in slot order.
extern const char *const kInstrumentFunctionNames[kInstrumentFunctionCount];

// This module's table: every slot absent until the first binding.
extern InstrumentFunctionTable InstrumentFunctions;

// Looks up every name in the library and overwrites its slot, found or not.
void BindInstrumentFunctions(HMODULE library);
