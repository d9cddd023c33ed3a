// The host operations the commands use, from GNU Octave's own extension interface.
#pragma once

#include "platform.h"

#include <mex.h>

extern "C" DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Octave provides every operation the input checks use, so there is nothing to look up.
struct HostInputChecks {};
inline HostInputChecks FindHostInputChecks() { return HostInputChecks(); }

// A real, non-sparse double array with at least one element (Octave's logical arrays are a
// class of their own).
inline bool IsRealNumber(const HostInputChecks &, const mxArray *input) {
  return mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input) &&
         mxGetNumberOfElements(input) >= 1;
}
