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
//   the identifier ID (`mexErrMsgIdAndTxt`); it does not return.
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
