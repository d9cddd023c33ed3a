// The host operations the commands use, from GNU Octave's own extension interface.
#pragma once

#include "platform.h"

#include "../host_interface.h"

#include <mex.h>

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

// The outputs are made in the host itself: nothing to wait for before the driver is loaded.
inline void HostReadyForDriver() {}

// Octave carries the identifier with the error; the text is passed as it is, not as a format.
[[noreturn]] inline void HostError(const char *id, const char *text) {
  mexErrMsgIdAndTxt(id, "%s", text);
  std::abort(); // not reached: the host's error operation does not return
}
