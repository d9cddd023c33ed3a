// The floor of the design for one capture: load the driver, bind its 62 names, make the same
// driver calls as scopegrab straight into the two channels' buffers, release the driver. No
// input checks, no guard of the floating-point state, no check of a name's library (the
// dynamic loader's calls alone) and no check of a result: only what any module that captures
// this way must do.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "instrument_functions.h"

inline void BindPlainly(HMODULE library) {
#define QV5_BIND_PLAINLY(Name, Params)                                                             \
  InstrumentFunctions.Name =                                                                       \
      reinterpret_cast<Name##Fn>(reinterpret_cast<void (*)()>(dlsym(library, #Name)));
  QV5_ENTRY_POINTS(QV5_BIND_PLAINLY, QV5_BIND_PLAINLY)
#undef QV5_BIND_PLAINLY
}

// False when the driver does not load.
inline bool FloorCapture(std::uint32_t frequency, std::uint16_t samples, double sensitivity1,
                         double sensitivity2, double *channel1, double *channel2) {
  HMODULE library = dlopen("qv5_m.dll", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  BindPlainly(library);
  const InstrumentFunctionTable &f = InstrumentFunctions;
  f.InitInstrument(0);
  f.SetRecordLength(samples);
  f.SetSampleFrequency(&frequency);
  f.SetPostSamples(samples);
  f.SetCoupling(1, 0);
  f.SetCoupling(2, 0);
  f.SetMeasureMode(3);
  f.SetAutoRanging(1, 0);
  f.SetAutoRanging(2, 0);
  f.SetTriggerSource(5);
  f.SetSensitivity(1, &sensitivity1);
  f.SetSensitivity(2, &sensitivity2);
  f.StartMeasurement();
  f.GetMeasurement(channel1, channel2);
  f.ExitInstrument();
  dlclose(library);
  return true;
}
