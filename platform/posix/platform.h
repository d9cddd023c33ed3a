// The few Windows operations the system uses, provided over POSIX so that the same sources
// run unchanged here. Names, shapes and meanings follow the Windows ones.
#pragma once

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fenv.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

// Which loaded object holds an address, answered from the objects' loaded segments as the
// dynamic loader lists them (program first), never by a search of their symbols.
inline bool SegmentsHold(const dl_phdr_info &object, const void *address) {
  ElfW(Addr) offset = reinterpret_cast<ElfW(Addr)>(address) - object.dlpi_addr;
  for (ElfW(Half) i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = object.dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && offset - segment.p_vaddr < segment.p_memsz) return true;
  }
  return false;
}

// A library's own entry in that list; none for a handle not found there.
struct LoadedObject {
  HMODULE Library;
  const link_map *Map;
  dl_phdr_info Info;
};
inline int FindLoadedObject(dl_phdr_info *info, size_t, void *data) {
  LoadedObject *wanted = static_cast<LoadedObject *>(data);
  const char *name = info->dlpi_name ? info->dlpi_name : "";
  if (info->dlpi_addr != wanted->Map->l_addr || strcmp(name, wanted->Map->l_name) != 0) return 0;
  wanted->Info = *info;
  return 1;
}
inline LoadedObject FindLibrary(HMODULE library) {
  LoadedObject found = {};
  link_map *map = nullptr;
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return found;
  found.Map = map;
  dl_iterate_phdr(FindLoadedObject, &found);
  found.Library = library;
  return found;
}

// The entry of the library this thread loaded last, read as it loads: the reference taken
// keeps it as it is until that library is released, so its names need no search of the list.
// Each module keeps its own, as it loads and releases its own libraries.
__attribute__((visibility("hidden"))) inline LoadedObject &LastLoaded() {
  static thread_local LoadedObject last = {};
  return last;
}

// A bare name is found through the ordinary library search path, LD_LIBRARY_PATH included.
inline HMODULE LoadLibraryA(const char *name) {
  HMODULE library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  LastLoaded() = FindLibrary(library);
  return library;
}

// A name the library itself exports, as on Windows: dlsym alone would also find it in the
// libraries the library depends on, and in the program's whole global scope. An address found
// is the library's own when its segments hold it; those of any other library than the one
// loaded last are looked up in the list.
inline FARPROC GetProcAddress(HMODULE library, const char *name) {
  void *found = dlsym(library, name);
  if (!found) return nullptr;
  const LoadedObject &last = LastLoaded();
  bool own = last.Library == library ? SegmentsHold(last.Info, found)
                                     : SegmentsHold(FindLibrary(library).Info, found);
  return own ? reinterpret_cast<FARPROC>(found) : nullptr;
}

inline int FreeLibrary(HMODULE library) {
  if (LastLoaded().Library == library) LastLoaded() = LoadedObject();
  return dlclose(library) == 0;
}

// The handle of a library this process already holds, or null; takes no reference of its own.
// A null name is the program itself, whose exported names GetProcAddress then finds.
inline HMODULE GetModuleHandleA(const char *name) {
  HMODULE held = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (held) dlclose(held);
  return held;
}

// A name that the program or any library loaded with it exports (the process's global scope),
// or null: for a host's operation whose library has no fixed name. Windows has no such search,
// and needs none: only the GNU Octave interface, which is built here alone, uses it.
inline void *GetGlobalProcAddress(const char *name) { return dlsym(RTLD_DEFAULT, name); }

// The object a search of the list for an address is after, and how far it went.
struct AddressHolder {
  const void *Address;
  const char *Name; // once found
  int Before;       // entries before it; the program is the first
};
inline int FindAddressHolder(dl_phdr_info *info, size_t, void *data) {
  AddressHolder *holder = static_cast<AddressHolder *>(data);
  if (!SegmentsHold(*info, holder->Address)) {
    ++holder->Before;
    return 0;
  }
  holder->Name = info->dlpi_name;
  return 1;
}
// The library or program that holds ADDRESS, or null; takes no reference of its own.
inline HMODULE ModuleOfAddress(const void *address) {
  AddressHolder holder = {address, nullptr, 0};
  if (!dl_iterate_phdr(FindAddressHolder, &holder)) return nullptr;
  return GetModuleHandleA(holder.Before == 0 ? nullptr : holder.Name);
}

// The full path of the file LIBRARY was loaded from, its links resolved, into PATH of SIZE
// bytes; its length, or 0 where it cannot be told or does not fit. A path is bytes here, as the
// file system has it, whether or not UTF8 is asked for.
inline size_t ModuleFileName(HMODULE library, bool, char *path, size_t size) {
  link_map *map = nullptr;
  char full[PATH_MAX];
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map->l_name[0] ||
      !realpath(map->l_name, full))
    return 0;
  size_t length = strlen(full);
  if (length + 1 > size) return 0;
  memcpy(path, full, length + 1);
  return length;
}

// Why the LoadLibraryA just made failed, as the system says it, into WHY of SIZE bytes: not
// found, another machine's library or one it needs missing. Asked before anything else runs.
inline void DescribeLoadFailure(const char *, char *why, size_t size) {
  const char *reason = dlerror();
  snprintf(why, size, "%s", reason ? reason : "the system gives no reason");
}

// The floating-point environment, saved and put back around everything a driver does. The
// flags a driver left raised are cleared first, so that one it also unmasked cannot trap in
// the restore.
#if defined(__x86_64__)
// Here the x87 control and status words and the SSE control register are read and put back
// by hand, the x87 part only where a driver changed it: fegetenv and fesetenv store and load
// the whole x87 environment, slow for what each of a call's many driver operations costs.
struct FloatingPointState {
  unsigned short X87Control, X87Status;
  unsigned Sse;
};
inline void SaveFloatingPoint(FloatingPointState *state) {
  asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2"
               : "=m"(state->X87Control), "=m"(state->X87Status), "=m"(state->Sse)
               :
               : "memory");
}
inline void RestoreFloatingPoint(const FloatingPointState *state) {
  const unsigned short kX87Flags = 0x3f;
  FloatingPointState found;
  SaveFloatingPoint(&found);
  if (found.X87Control != state->X87Control ||
      ((found.X87Status ^ state->X87Status) & kX87Flags) != 0) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(state->X87Control) : "memory");
    if (state->X87Status & kX87Flags) { // flags raised before the driver ran, raised again
      unsigned short environment[14];   // the status word is the third of these
      asm volatile("fnstenv %0" : "=m"(environment));
      environment[2] = static_cast<unsigned short>((environment[2] & ~kX87Flags) |
                                                   (state->X87Status & kX87Flags));
      asm volatile("fldenv %0" : : "m"(environment) : "memory");
    }
  }
  if (found.Sse != state->Sse) asm volatile("ldmxcsr %0" : : "m"(state->Sse) : "memory");
}
#else
typedef fenv_t FloatingPointState;
inline void SaveFloatingPoint(FloatingPointState *state) { fegetenv(state); }
inline void RestoreFloatingPoint(const FloatingPointState *state) {
  feclearexcept(FE_ALL_EXCEPT);
  fesetenv(state);
}
#endif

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

// Milliseconds from a fixed moment, steady whatever the clock of the day does, and wrapping
// at 2^32 as Windows' does: for how long a call has run, by unsigned differences.
inline unsigned GetTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                               static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

inline void Sleep(unsigned milliseconds) {
  timespec delay = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

// A monotonic counter and its ticks per second, here nanoseconds of CLOCK_MONOTONIC: the
// simulated instrument keeps time by it.
union LARGE_INTEGER {
  long long QuadPart;
};
inline int QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  frequency->QuadPart = 1000000000LL;
  return 1;
}
inline int QueryPerformanceCounter(LARGE_INTEGER *count) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  count->QuadPart = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return 1;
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

// The process's current folder, as a host's "cd" changes it.
inline int SetCurrentDirectoryA(const char *path) { return chdir(path) == 0; }

#include "../files.h"

// The files a command writes (scopeseries' records), named in UTF-8 as the host gives text.
typedef int FileHandle;
const FileHandle kNoFile = -1;

inline FileFailure FileFailureOf(int error) {
  switch (error) {
  case EEXIST: return kFileExists;
  case ENOENT:
  case ENOTDIR: return kFileNoFolder;
  case EACCES:
  case EPERM:
  case EROFS:
  case ENAMETOOLONG: return kFileDenied;
  case ENOSPC:
  case EDQUOT:
  case EFBIG: return kFileFull;
  default: return kFileOther;
  }
}

// A new file of that name, made only if the name is free; kNoFile and WHY otherwise.
inline FileHandle CreateNewFile(const char *name, FileFailure *why) {
  int file = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *why = file < 0 ? FileFailureOf(errno) : kFileDone;
  return file;
}

// Writes BYTES at OFFSET, all of them or fails with WHY.
inline bool WriteFileAt(FileHandle file, unsigned long long offset, const void *data, size_t bytes,
                        FileFailure *why) {
  const char *from = static_cast<const char *>(data);
  while (bytes > 0) {
    ssize_t wrote = pwrite(file, from, bytes, off_t(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      *why = wrote < 0 ? FileFailureOf(errno) : kFileFull;
      return false;
    }
    from += wrote, offset += size_t(wrote), bytes -= size_t(wrote);
  }
  return true;
}

// The file's length; the bytes it gains read as zeros and take no room on disk until written.
inline bool SetFileSize(FileHandle file, unsigned long long size, FileFailure *why) {
  if (ftruncate(file, off_t(size)) == 0) return true;
  *why = FileFailureOf(errno);
  return false;
}

// What the file system holds of the file goes to the disk.
inline bool FlushFile(FileHandle file) { return fsync(file) == 0; }
inline void CloseFile(FileHandle file) { close(file); }

// Whether anything (a file, a folder, a link) has that name.
inline bool FileNameTaken(const char *name) {
  struct stat found;
  return lstat(name, &found) == 0;
}

// FROM, an open file of ours, takes the name TO only if TO is free: a second link made, then
// the first removed, so that a file of that name appearing meanwhile is never replaced. A file
// system without links (FAT) renames where the kernel can refuse to replace.
inline FileFailure NameFileNoReplace(const char *from, const char *to) {
  if (link(from, to) != 0) {
    int error = errno;
    if (error != EPERM && error != ENOTSUP && error != EXDEV) return FileFailureOf(error);
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0) return FileFailureOf(errno);
    return kFileDone;
  }
  unlink(from);
  return kFileDone;
}

inline void RemoveFile(const char *name) { unlink(name); }

#include "../driver_call.h"
