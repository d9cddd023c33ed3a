// The Windows operations the system uses come from Windows itself.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <fenv.h>
#include <windows.h>

// The driver's calling convention.
#define DRIVER_CALL __stdcall
// Marks a name that a DLL exports.
#define DLL_EXPORT __declspec(dllexport)
// Marks a name imported from another module, so that its address is the one the loader bound.
#define DLL_IMPORT __declspec(dllimport)

// The floating-point environment, saved and put back around everything a driver does.
// mingw-w64's fesetenv puts back the x87 environment but keeps whatever SSE control it finds,
// so the SSE control register is saved and put back by hand where the processor has one.
// The flags a driver left raised are cleared first: fesetenv's fldenv traps on an x87
// exception left pending and unmasked.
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
  asm volatile("fnclex");
  if (HasSse()) {
    unsigned raised;
    asm volatile("stmxcsr %0" : "=m"(raised));
    raised &= ~0x3fu;
    asm volatile("ldmxcsr %0" : : "m"(raised));
  }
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

#define QV5_DRIVER_THUNK
template <typename Result, typename... Params>
inline Result CallDriverEntry(Result(__stdcall *entry)(Params...),
                              typename DriverParam<Params>::Type... args) {
  qv5_thunk_target = reinterpret_cast<void *>(entry);
  qv5_thunk_arg_bytes = (0u + ... + ((sizeof(Params) + 3u) & ~3u));
  return reinterpret_cast<Result(__stdcall *)(Params...)>(&qv5_driver_thunk)(args...);
}
#endif

// The module that holds ADDRESS, or null; takes no reference of its own.
inline HMODULE ModuleOfAddress(const void *address) {
  HMODULE holder = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &holder))
    return nullptr;
  return holder;
}

#include "../driver_call.h"
