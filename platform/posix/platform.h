// The few Windows operations the system uses, provided over POSIX so that the same sources
// run unchanged here. Names, shapes and meanings follow the Windows ones.
#pragma once

#include <dlfcn.h>
#include <fenv.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// The driver's calling convention: the platform default here.
#define DRIVER_CALL
// Marks a name that a shared library exports.
#define DLL_EXPORT __attribute__((visibility("default")))

typedef void *HMODULE;
typedef void (*FARPROC)();
typedef unsigned short WORD;

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// A bare name is found through the ordinary library search path, LD_LIBRARY_PATH included.
inline HMODULE LoadLibraryA(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

// A driver entry point called as its type says: on these targets there is only one convention.
template <typename Result, typename... Params, typename... Args>
inline Result InvokeDriver(Result (*entry)(Params...), Args... args) {
  return entry(args...);
}

inline FARPROC GetProcAddress(HMODULE library, const char *name) {
  return reinterpret_cast<FARPROC>(dlsym(library, name));
}

inline int FreeLibrary(HMODULE library) { return dlclose(library) == 0; }

// The handle of a library this process already holds, or null; takes no reference of its own.
// A null name is the program itself, whose exported names GetProcAddress then finds.
inline HMODULE GetModuleHandleA(const char *name) {
  HMODULE held = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (held) dlclose(held);
  return held;
}

// The floating-point environment, saved and put back around everything a driver may change.
typedef fenv_t FloatingPointState;
inline void SaveFloatingPoint(FloatingPointState *state) { fegetenv(state); }
inline void RestoreFloatingPoint(const FloatingPointState *state) { fesetenv(state); }

inline void GetSystemTime(SYSTEMTIME *now) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm utc;
  gmtime_r(&ts.tv_sec, &utc);
  now->wYear = static_cast<WORD>(utc.tm_year + 1900);
  now->wMonth = static_cast<WORD>(utc.tm_mon + 1);
  now->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
  now->wDay = static_cast<WORD>(utc.tm_mday);
  now->wHour = static_cast<WORD>(utc.tm_hour);
  now->wMinute = static_cast<WORD>(utc.tm_min);
  now->wSecond = static_cast<WORD>(utc.tm_sec);
  now->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

inline void Sleep(unsigned milliseconds) {
  timespec delay = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

// Process environment, as the simulated instrument reads and keeps it.
inline unsigned GetEnvironmentVariableA(const char *name, char *buffer, unsigned size) {
  const char *value = getenv(name);
  if (!value) return 0;
  unsigned length = static_cast<unsigned>(strlen(value));
  if (length + 1 > size) return length + 1;
  memcpy(buffer, value, length + 1);
  return length;
}

inline int SetEnvironmentVariableA(const char *name, const char *value) {
  return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}
