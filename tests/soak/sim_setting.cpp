// sim_setting(name, value): sets a simulator setting in the process environment with
// setenv(3), or removes it for an empty value. Octave's own setenv keeps a new copy of every
// value it is given, which would hide what a soak is there to measure.
#include <stdlib.h>

#include "host_api.h"

void mexFunction(int, mxArray *[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 2) mexErrMsgTxt("sim_setting(name, value)\n");
  char *name = mxArrayToString(prhs[0]);
  char *value = mxArrayToString(prhs[1]);
  if (name && value && value[0])
    setenv(name, value, 1);
  else if (name)
    unsetenv(name);
  mxFree(name);
  mxFree(value);
}
