// null_capture(samplefreq, #samples, sensitivity1, sensitivity2): creates the #samples by 2
// result as scopegrab does and nothing else; the baseline of a module call in Octave.
#include "host_api.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 4) mexErrMsgTxt("four inputs\n");
  plhs[0] = mxCreateDoubleMatrix(static_cast<mwSize>(mxGetPr(prhs[1])[0]), 2, mxREAL);
}
