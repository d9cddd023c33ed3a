// The driver operations as the commands use them, the same on every platform: loading, each
// call of an entry point and the release. A driver may leave the floating-point environment
// changed in any of them, so each puts back the one it found before anything else runs.
// Included by each platform header, after what it provides.
#pragma once

#if !defined(QV5_DRIVER_THUNK)
// An entry point called as its type says, where no thunk stands between.
template <typename Result, typename... Params, typename... Args>
inline Result CallDriverEntry(Result(DRIVER_CALL *entry)(Params...), Args... args) {
  return entry(args...);
}
#endif

// Where NAME cannot be loaded and WHY is given, the system's reason goes there (SIZE bytes),
// asked before anything else can change it.
inline HMODULE LoadDriver(const char *name, char *why = nullptr, size_t size = 0) {
  FloatingPointState found;
  SaveFloatingPoint(&found);
  HMODULE library = LoadLibraryA(name);
  if (!library && why) DescribeLoadFailure(name, why, size);
  RestoreFloatingPoint(&found);
  return library;
}

template <typename Result, typename... Params, typename... Args>
inline Result InvokeDriver(Result(DRIVER_CALL *entry)(Params...), Args... args) {
  FloatingPointState found;
  SaveFloatingPoint(&found);
  Result result = CallDriverEntry(entry, args...);
  RestoreFloatingPoint(&found);
  return result;
}

inline void ReleaseDriver(HMODULE library) {
  FloatingPointState found;
  SaveFloatingPoint(&found);
  FreeLibrary(library);
  RestoreFloatingPoint(&found);
}
