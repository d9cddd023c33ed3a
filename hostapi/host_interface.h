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
//   where it has none; the text is on the screen when it returns, before the call waits.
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
