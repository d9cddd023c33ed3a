// The few Windows operations the system uses, provided over POSIX so that the same sources
// run unchanged here. Names, shapes and meanings follow the Windows ones.
#pragma once

#include <dlfcn.h>
#include <fenv.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// The driver's calling convention: the platform default here.
#define DRIVER_CALL
// Marks a name that a shared library exports.
#define DLL_EXPORT __attribute__((visibility("default")))
// Marks a name imported from another module: nothing to say here.
#define DLL_IMPORT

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

// A name the library itself exports, as on Windows: dlsym alone would also find it in the
// libraries the library depends on, and in the program's whole global scope.
inline FARPROC GetProcAddress(HMODULE library, const char *name) {
  void *found = dlsym(library, name);
  link_map *own = nullptr, *holder = nullptr;
  Dl_info info;
  if (!found || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      !dladdr1(found, &info, reinterpret_cast<void **>(&holder), RTLD_DL_LINKMAP) || holder != own)
    return nullptr;
  return reinterpret_cast<FARPROC>(found);
}

inline int FreeLibrary(HMODULE library) { return dlclose(library) == 0; }

// The handle of a library this process already holds, or null; takes no reference of its own.
// A null name is the program itself, whose exported names GetProcAddress then finds.
inline HMODULE GetModuleHandleA(const char *name) {
  HMODULE held = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (held) dlclose(held);
  return held;
}

// The library or program that holds ADDRESS, or null; takes no reference of its own.
inline HMODULE ModuleOfAddress(const void *address) {
  Dl_info info;
  link_map *holder = nullptr, *program = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void **>(&holder), RTLD_DL_LINKMAP)) return nullptr;
  HMODULE self = GetModuleHandleA(nullptr);
  if (dlinfo(self, RTLD_DI_LINKMAP, &program) == 0 && holder == program) return self;
  return GetModuleHandleA(info.dli_fname);
}

// The floating-point environment, saved and put back around everything a driver does. The
// flags a driver left raised are cleared first, so that one it also unmasked cannot trap in
// the restore.
typedef fenv_t FloatingPointState;
inline void SaveFloatingPoint(FloatingPointState *state) { fegetenv(state); }
inline void RestoreFloatingPoint(const FloatingPointState *state) {
  feclearexcept(FE_ALL_EXCEPT);
  fesetenv(state);
}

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

#include "../driver_call.h"
