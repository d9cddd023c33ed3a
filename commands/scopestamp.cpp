// [samples, stamp, settings] = scopestamp(samplefreq, #samples, sensitivity1, sensitivity2):
// the capture of scopegrab, with coupling 1, and the UTC time of day in ms at which it was
// read out.
#include "capture.h"

// Its usage text names scopegrab and closes after the line break: kept as the design has it.
static const CaptureCommand kScopeStamp = {
    "scopestamp",
    "Four input arguments required for measurements : \n"
    " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2\n)",
    false,
    1,
    "ERROR : SetCoupling(1,1)\n",
    "ERROR : SetCoupling(2,1)\n",
    true};

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  RunCapture(kScopeStamp, nlhs, plhs, nrhs, prhs);
}
