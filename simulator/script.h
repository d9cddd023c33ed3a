// What the environment scripts the simulated driver to do: its settings, the faults it
// returns, the trace of its calls and the floating-point control it leaves changed.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "instrument_functions.h"

// The settings, read from the environment at InitInstrument (QV5_SIM_FPU also when the
// library loads). SETTINGS.md beside this file has them in a table, which a test holds to
// the settings ReadSettings reads.
struct Settings {
  bool Valid;          // every setting could be read as meant
  bool Absent;         // QV5_SIM_ABSENT=1: no instrument connected
  bool ForceFrequency; // QV5_SIM_FREQUENCY=N: SetSampleFrequency writes back N
  std::uint32_t ForcedFrequency;
  bool KeepSensitivity;    // QV5_SIM_KEEP_SENSITIVITY=1: SetSensitivity writes nothing back
  char SpoilFloatingPoint; // QV5_SIM_FPU=1, 2 (an exception also left pending), 3 (a flag only)
  unsigned long OpenMs;    // QV5_SIM_OPEN_MS=N: opening takes N milliseconds
  bool Unpaced;            // QV5_SIM_UNPACED=1: a record is there at once, not in its time
  char CrashIn[32];        // QV5_SIM_CRASH=NAME: the call NAME crashes the process
};

extern Settings settings;

void ReadSettings();

// One line per call on the QV5_SIM_TRACE file: the name, then the arguments as numbers.
void Trace(const char *name, std::initializer_list<double> args);

// The code a call is scripted by QV5_SIM_FAIL to fail with, or 0. A call scripted by
// QV5_SIM_CRASH crashes here instead, as a faulty driver does.
DriverResult Scripted(const char *name);

// Spoils the floating-point control, if so set, when the call it is declared in returns.
struct SpoilOnReturn {
  ~SpoilOnReturn();
};
