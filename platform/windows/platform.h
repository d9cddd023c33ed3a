// The Windows operations the system uses come from Windows itself.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <fenv.h>
#include <windows.h>

// The driver's calling convention.
#define DRIVER_CALL __stdcall
// Marks a name that a DLL exports.
#define DLL_EXPORT __declspec(dllexport)

// The floating-point environment, saved and put back around everything a driver may change.
// mingw-w64's fesetenv puts back the x87 environment but keeps whatever SSE control it finds,
// so the SSE control register is saved and put back by hand where the processor has one.
struct FloatingPointState {
  fenv_t Environment;
  unsigned Sse;
};
inline bool HasSse() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse");
}
inline void SaveFloatingPoint(FloatingPointState *state) {
  fegetenv(&state->Environment);
  if (HasSse()) asm volatile("stmxcsr %0" : "=m"(state->Sse));
}
inline void RestoreFloatingPoint(const FloatingPointState *state) {
  fesetenv(&state->Environment);
  if (HasSse()) asm volatile("ldmxcsr %0" : : "m"(state->Sse));
}

#if defined(__i386__)
// Nothing documents the real driver's convention, and a __cdecl driver called as __stdcall
// leaves its arguments on the stack. Every entry point is therefore called through a thunk
// (driver_thunk.cpp) that puts the stack pointer back as it was and then pops the arguments
// as a __stdcall callee would, whichever convention the entry point used.
extern "C" {
void qv5_driver_thunk();
extern void *qv5_thunk_target;
extern unsigned qv5_thunk_arg_bytes;
}

template <typename T> struct DriverParam { typedef T Type; };

template <typename Result, typename... Params>
inline Result InvokeDriver(Result(__stdcall *entry)(Params...),
                           typename DriverParam<Params>::Type... args) {
  qv5_thunk_target = reinterpret_cast<void *>(entry);
  qv5_thunk_arg_bytes = (0u + ... + ((sizeof(Params) + 3u) & ~3u));
  return reinterpret_cast<Result(__stdcall *)(Params...)>(&qv5_driver_thunk)(args...);
}
#else
template <typename Result, typename... Params, typename... Args>
inline Result InvokeDriver(Result(DRIVER_CALL *entry)(Params...), Args... args) {
  return entry(args...);
}
#endif
