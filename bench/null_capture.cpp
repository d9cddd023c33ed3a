// [samples, ...] = null_capture(samplefreq, #samples, sensitivity1, sensitivity2): creates the
// #samples by 2 result as scopegrab does and nothing else, and with more outputs a 1 by 1 for
// each but the last and a 1 by 3 last, the shapes of the stamp and the rate and ranges; the
// baseline of a module call in Octave.
#include "host_api.h"

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 4) mexErrMsgTxt("four inputs\n");
  plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(mxGetPr(prhs[1])[0]), 2, mxREAL);
  for (int i = 1; i < nlhs; ++i)
    plhs[i] = mxCreateDoubleMatrix(1, i == nlhs - 1 ? 3 : 1, mxREAL);
}
