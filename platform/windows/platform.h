// The Windows operations the system uses come from Windows itself.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <fenv.h>
#include <stdio.h>
#include <string.h>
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

// The full path of the file LIBRARY was loaded from into PATH of SIZE bytes, in UTF-8 or, with
// UTF8 false, the system's 8-bit code page (as R11's text takes it); its length, or 0 where it
// cannot be told or does not fit. The host calls one module at a time: one buffer serves.
inline size_t ModuleFileName(HMODULE library, bool utf8, char *path, size_t size) {
  static wchar_t wide[32768];
  if (!utf8) {
    DWORD length = GetModuleFileNameA(library, path, DWORD(size));
    return length < size ? length : 0;
  }
  DWORD units = GetModuleFileNameW(library, wide, 32768);
  if (units == 0 || units >= 32768) return 0;
  int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, int(units) + 1, path, int(size), nullptr, nullptr);
  return bytes > 0 ? size_t(bytes - 1) : 0;
}

// Why the LoadLibraryA of NAME just made failed, into WHY of SIZE bytes, with the system's error
// number: Windows gives "not found" (126) also where NAME is found but a library it imports is
// not, so that one is told apart by loading NAME as data alone, which follows no imports.
inline void DescribeLoadFailure(const char *name, char *why, size_t size) {
  DWORD code = GetLastError();
  const char *reason = nullptr;
  if (code == ERROR_MOD_NOT_FOUND) {
    HMODULE data = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (data) FreeLibrary(data);
    reason = data ? "found, but a library it needs is missing" : "not found where Windows looks";
  } else if (code == ERROR_BAD_EXE_FORMAT) {
    reason = "not a library this process can load: of the other bitness, or no library at all";
  }
  char text[256] = "";
  if (!reason) {
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                       FORMAT_MESSAGE_MAX_WIDTH_MASK,
                   nullptr, code, 0, text, sizeof text, nullptr);
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '.'))
      text[--length] = '\0';
    reason = text[0] ? text : "the system gives no reason";
  }
  snprintf(why, size, "%s (error %lu)", reason, static_cast<unsigned long>(code));
}

#include "../driver_call.h"
