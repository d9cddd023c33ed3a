// MATLAB's interrupt flag, which Ctrl-C raises during a call, is in its libut.dll
// (utIsInterruptPending, utSetInterruptPending), for the R11 interface and the 64-bit modules
// alike. It is found once, at the first question, so that asking costs nothing after; a host
// without it (R11 may lack it) never shows an interrupt. Only the low byte of the truth value
// returned is defined. No part of what every host provides: used by the R11 interface and the
// 64-bit modules, where GetModuleHandleA and GetProcAddress are declared before it (platform.h,
// windows.h).
#pragma once

struct MatlabInterrupts {
  bool (*IsPending)();
  bool (*SetPending)(bool);
};
inline MatlabInterrupts FindMatlabInterrupts() {
  MatlabInterrupts found = {nullptr, nullptr};
  HMODULE ut = GetModuleHandleA("libut.dll");
  if (!ut) return found;
  found.IsPending = reinterpret_cast<bool (*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(ut, "utIsInterruptPending")));
  found.SetPending = reinterpret_cast<bool (*)(bool)>(
      reinterpret_cast<void (*)()>(GetProcAddress(ut, "utSetInterruptPending")));
  return found;
}
inline const MatlabInterrupts &MatlabInterruptOperations() {
  static const MatlabInterrupts found = FindMatlabInterrupts();
  return found;
}
inline bool MatlabInterruptPending() {
  const MatlabInterrupts &ut = MatlabInterruptOperations();
  return ut.IsPending && ut.IsPending();
}
// Once an error of the call's own has reported the interrupt, which would otherwise stop the
// next statement too.
inline void ClearMatlabInterrupt() {
  const MatlabInterrupts &ut = MatlabInterruptOperations();
  if (ut.SetPending) ut.SetPending(false);
}
