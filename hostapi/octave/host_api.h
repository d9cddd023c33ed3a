// The host operations the commands use, from GNU Octave's own extension interface.
#pragma once

#include "platform.h"

#include <cstdint>

#include "../host_interface.h"

#include <mex.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

extern "C" DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Octave provides every operation the input checks use, so there is nothing to look up.
struct HostInputChecks {};
inline HostInputChecks FindHostInputChecks() { return HostInputChecks(); }

inline InputFacts FactsOf(const HostInputChecks &, const mxArray *input) {
  InputFacts facts = {mxIsDouble(input), mxIsComplex(input), mxIsSparse(input), mxIsLogical(input),
                      mxGetNumberOfElements(input)};
  return facts;
}

// Octave's char data is UTF-8 bytes already, one byte an element.
inline bool HostInputText(const mxArray *input, char *text, size_t size) {
  if (!mxIsChar(input) || mxGetM(input) != 1 || mxGetN(input) < 1 || mxGetN(input) >= size)
    return false;
  return mxGetString(input, text, mwSize(size)) == 0 && std::strlen(text) == mxGetN(input);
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
inline bool HostInterruptPending(std::uint32_t, std::uint32_t) {
  volatile sig_atomic_t *state = OctaveInterruptState();
  return state && *state > 0;
}

// Octave's own interrupt, as its loops raise it (OCTAVE_QUIT): liboctave's
// octave_handle_signal throws it while octave_interrupt_state is above 0. Found at run time
// as the flag is (octave_throw_interrupt_exception, the other that throws it, has been
// deprecated since Octave 6); null in an Octave without it.
inline void (*OctaveHandleSignal())() {
  static void (*const handle)() = reinterpret_cast<void (*)()>(
      reinterpret_cast<FARPROC>(GetGlobalProcAddress("octave_handle_signal")));
  return handle;
}

// The call holds nothing now and no frame of it has anything to undo, so Octave's own
// interrupt can pass through it: it stops the script whatever the outputs asked for, and
// try/catch does not catch it. TEXT, the count of records taken, is printed first. Where it
// cannot be raised, Octave acts on the flag once the call returns: with no output asked for,
// as it always does (a new line, the rest of the line dropped); asked for one, it would first
// report it unassigned, so the call ends with the error instead, with which Octave drops the
// flag.
inline bool HostTakeInterrupt(int nlhs, const char *text) {
  volatile sig_atomic_t *state = OctaveInterruptState();
  void (*handle)() = OctaveHandleSignal();
  if (handle && state && *state > 0) {
    mexPrintf("%s", text);
    handle(); // throws Octave's interrupt; returns only if the flag went down meanwhile
  }
  return nlhs == 0;
}

// Octave writes out what the call printed before the warning, and the warning at once; the
// text is passed as it is, not as a format.
inline void HostWarning(const char *id, const char *text) { mexWarnMsgIdAndTxt(id, "%s", text); }
