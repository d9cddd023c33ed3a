// The host operations the commands use, from GNU Octave's own extension interface.
#pragma once

#include "platform.h"

#include "../host_interface.h"

#include <mex.h>

#include <csignal>
#include <cstdlib>

extern "C" DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Octave provides every operation the input checks use, so there is nothing to look up.
struct HostInputChecks {};
inline HostInputChecks FindHostInputChecks() { return HostInputChecks(); }

inline InputFacts FactsOf(const HostInputChecks &, const mxArray *input) {
  InputFacts facts = {mxIsDouble(input), mxIsComplex(input), mxIsSparse(input), mxIsLogical(input),
                      mxGetNumberOfElements(input)};
  return facts;
}

// Octave's text is UTF-8; it makes both classes.
inline constexpr bool kHostTextInUtf8 = true;
inline mxArray *HostMakeText(const char *text) { return mxCreateString(text); }
inline mxArray *HostMakeTruth(bool value) { return mxCreateLogicalScalar(value); }

// The outputs are made in the host itself: nothing to wait for before the driver is loaded.
inline void HostReadyForDriver() {}

// Octave carries the identifier with the error; the text is passed as it is, not as a format.
[[noreturn]] inline void HostError(const char *id, const char *text) {
  mexErrMsgIdAndTxt(id, "%s", text);
  std::abort(); // not reached: the host's error operation does not return
}

// Octave's interrupt flag, octave_interrupt_state of liboctave (quit.h: above 0 while a Ctrl-C
// waits to be acted on), found once at run time so that a module still loads in an Octave
// without it, where no interrupt is seen. Octave's signal thread raises it during a call.
inline volatile sig_atomic_t *OctaveInterruptState() {
  static volatile sig_atomic_t *const state =
      static_cast<volatile sig_atomic_t *>(GetGlobalProcAddress("octave_interrupt_state"));
  return state;
}
inline bool HostInterruptPending() {
  volatile sig_atomic_t *state = OctaveInterruptState();
  return state && *state > 0;
}

// Octave acts on the flag once the call returns: with no output asked for, as it always does
// (a new line, the rest of the line dropped); asked for one, it would first report it
// unassigned, so the call ends with the error instead, with which Octave drops the flag.
inline bool HostTakeInterrupt(int nlhs) { return nlhs == 0; }

// Octave writes out what the call printed before the warning, and the warning at once; the
// text is passed as it is, not as a format.
inline void HostWarning(const char *id, const char *text) { mexWarnMsgIdAndTxt(id, "%s", text); }
