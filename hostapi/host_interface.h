// What every host interface (hostapi/*/host_api.h) provides to the commands, and the one rule
// they share for an input read as a number.
//
// Each host_api.h includes platform.h and this header, and provides:
// - `mxArray`, `mxREAL`, `mxGetPr`, `mxCreateDoubleMatrix`, `mexPrintf` and `mexErrMsgTxt`,
//   the last of which does not return;
// - for a module's host, the declaration of the module's exported `mexFunction`;
// - `HostInputChecks`, what a call finds out once about the host's input checks, with
//   `FindHostInputChecks()` to find it, and `FactsOf(checks, input)`, what the host can tell
//   of one input. A fact the host cannot tell is given as the rule below would pass it;
// - `HostReadyForDriver()`, called once the outputs are made, just before the driver is
//   loaded: where the bridge's caller makes its own arrays and the instrument is taken;
// - `HostError(id, text)`, which ends the call with TEXT and, where the host can carry one,
//   the identifier ID (`mexErrMsgIdAndTxt`); it does not return;
// - `HostInterruptPending()`, whether the user has pressed Ctrl-C and the host has not yet
//   acted on it; false in a host that cannot tell. Asked before the instrument is opened and
//   between records, so it must cost next to nothing;
// - `HostTakeInterrupt(nlhs)`, called once an interrupted call holds nothing and has emptied
//   its output slots: true where the host itself reports the interrupt as it usually does once
//   the call returns (the call then returns), false where the call is to end with an error
//   that says so instead; where the host's own flag would stop the next call too, the error
//   stands for it and the flag is cleared;
// - `HostWarning(id, text)`, the host's warning with the identifier ID where it has one (so
//   that `warning('off', id)` silences it), its plain warning where it has only that, nothing
//   where it has none; the text is on the screen when it returns, before the call waits;
// - `kHostTextInUtf8`, whether the host reads a text output as UTF-8 (else as the system's
//   8-bit code page), `HostMakeText(text)`, a char row of TEXT, and `HostMakeTruth(value)`, a
//   logical scalar; where the host cannot make the class, the double the host would convert
//   it to (the text's character codes, 1 or 0).
//
// The rule of the outputs: a command asks an array it made for its address (`mxGetPr`) only
// after `HostReadyForDriver()`, once the host has made them all. Until then an output may have
// no address (the bridge lays them all out in its mapping at that step, so that each call's
// command runs once).
#pragma once

#include <stddef.h>

struct InputFacts {
  bool Double, Complex, Sparse, Logical;
  size_t Elements;
};

// A real, non-sparse, non-logical double array with at least one element.
inline bool IsRealDouble(const InputFacts &input) {
  return input.Double && !input.Complex && !input.Sparse && !input.Logical && input.Elements >= 1;
}

// MATLAB's interrupt flag, which Ctrl-C raises during a call, is in its libut.dll
// (utIsInterruptPending, utSetInterruptPending), for the R11 interface and the 64-bit modules
// alike. It is found once, at the first question, so that asking costs nothing after; a host
// without it (R11 may lack it) never shows an interrupt. Only the low byte of the truth value
// returned is defined. Where this is included, GetModuleHandleA and GetProcAddress are
// declared (platform.h, windows.h).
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
