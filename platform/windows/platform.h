// The Windows operations the system uses come from Windows itself.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <fenv.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <winioctl.h>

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

#include "../files.h"

// The files a command writes (scopeseries' records). Names come in UTF-8, as the host gives
// text, and are opened by the wide calls, so that a name of any characters works.
typedef HANDLE FileHandle;
const FileHandle kNoFile = INVALID_HANDLE_VALUE;
// The longest name taken, in UTF-16 units.
const int kWideNameUnits = 4096;

inline bool WideName(const char *name, wchar_t (&wide)[kWideNameUnits]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kWideNameUnits) > 0;
}

inline FileFailure FileFailureOf(DWORD error) {
  switch (error) {
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS: return kFileExists;
  case ERROR_PATH_NOT_FOUND:
  case ERROR_FILE_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH: return kFileNoFolder;
  case ERROR_ACCESS_DENIED:
  case ERROR_WRITE_PROTECT:
  case ERROR_INVALID_NAME:
  case ERROR_FILENAME_EXCED_RANGE:
  case ERROR_SHARING_VIOLATION: return kFileDenied;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL: return kFileFull;
  default: return kFileOther;
  }
}

// A new file of that name, made only if the name is free; kNoFile and WHY otherwise. Others
// may read it while it is written, and it may be renamed while open.
inline FileHandle CreateNewFile(const char *name, FileFailure *why) {
  wchar_t wide[kWideNameUnits];
  if (!WideName(name, wide)) {
    *why = kFileDenied;
    return kNoFile;
  }
  HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  *why = file == INVALID_HANDLE_VALUE ? FileFailureOf(GetLastError()) : kFileDone;
  return file;
}

// Writes BYTES at OFFSET, all of them or fails with WHY.
inline bool WriteFileAt(FileHandle file, unsigned long long offset, const void *data, size_t bytes,
                        FileFailure *why) {
  const char *from = static_cast<const char *>(data);
  while (bytes > 0) {
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD part = bytes > 0x40000000u ? 0x40000000u : DWORD(bytes), wrote = 0;
    if (!WriteFile(file, from, part, &wrote, &at) || wrote == 0) {
      *why =
          wrote == 0 && GetLastError() == ERROR_SUCCESS ? kFileFull : FileFailureOf(GetLastError());
      return false;
    }
    from += wrote, offset += wrote, bytes -= wrote;
  }
  return true;
}

// The file's length, sparse where the file system can: the bytes it gains read as zeros.
inline bool SetFileSize(FileHandle file, unsigned long long size, FileFailure *why) {
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = LONGLONG(size);
  if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) return true;
  *why = FileFailureOf(GetLastError());
  return false;
}

// What the system holds of the file goes to the disk.
inline bool FlushFile(FileHandle file) { return FlushFileBuffers(file) != 0; }
inline void CloseFile(FileHandle file) { CloseHandle(file); }

// Whether anything (a file, a folder) has that name.
inline bool FileNameTaken(const char *name) {
  wchar_t wide[kWideNameUnits];
  return WideName(name, wide) && GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}

// FROM, an open file of ours, takes the name TO only if TO is free: MoveFileExW without
// MOVEFILE_REPLACE_EXISTING refuses a name that is taken, in the one call.
inline FileFailure NameFileNoReplace(const char *from, const char *to) {
  wchar_t wide_from[kWideNameUnits], wide_to[kWideNameUnits];
  if (!WideName(from, wide_from) || !WideName(to, wide_to)) return kFileDenied;
  return MoveFileExW(wide_from, wide_to, 0) ? kFileDone : FileFailureOf(GetLastError());
}

inline void RemoveFile(const char *name) {
  wchar_t wide[kWideNameUnits];
  if (WideName(name, wide)) DeleteFileW(wide);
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
