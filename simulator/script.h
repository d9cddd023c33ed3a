// What the environment scripts the simulated driver to do: its settings, the faults it
// returns, the trace of its calls and the floating-point control it leaves changed.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "instrument_functions.h"

// The settings, read from the environment at InitInstrument (QV5_SIM_FPU also, and
// QV5_SIM_LEAK only, when the library loads). SETTINGS.md beside this file has them in a table,
// which a test holds to the settings ReadSettings reads.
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
  char WorldPath[1024];    // QV5_SIM_WORLD=FILE: InitInstrument writes there what it sees
  char DevicePath[1024];   // QV5_SIM_DEVICE=FILE: the instrument is one for all processes
};

extern Settings settings;

void ReadSettings();

// What the driver sees of its process as it opens (world_windows.cpp, world_posix.cpp): its
// current folder, what names relative to it and to a drive resolve to, and its environment,
// written to FILE in UTF-8, one fact a line, for a test to compare between two hosts.
void WriteWorld(const char *file);

// With QV5_SIM_DEVICE=FILE the instrument is held as a real one is, by the one process that
// opened it: open, it holds FILE exclusively, and false when another process holds it.
bool HoldDevice(const char *file);
void ReleaseDevice();

// With QV5_SIM_LEAK=1 every load of the library leaves a handle (a semaphore on Windows, a
// file descriptor here) and 4 KiB of memory behind, as a driver built with a static runtime
// that keeps a lock may: for the soaks, which must fail on it.
void LeakAtLoad();

// One line per call on the QV5_SIM_TRACE file: the name, then the arguments as numbers.
void Trace(const char *name, std::initializer_list<double> args);

// The code a call is scripted by QV5_SIM_FAIL to fail with, or 0. A call scripted by
// QV5_SIM_CRASH crashes here instead, as a faulty driver does.
DriverResult Scripted(const char *name);

// Spoils the floating-point control, if so set, when the call it is declared in returns.
struct SpoilOnReturn {
  ~SpoilOnReturn();
};
