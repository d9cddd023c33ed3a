// The host operations the commands use, from GNU Octave's own extension interface.
#pragma once

#include "platform.h"

#include <mex.h>

extern "C" DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
