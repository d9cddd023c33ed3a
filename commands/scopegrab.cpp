// [samples, settings] = scopegrab(samplefreq, #samples, sensitivity1, sensitivity2): one
// two-channel capture, and the rate and ranges it was taken at.
#include "capture.h"

static const CaptureCommand kScopeGrab = {
    "scopegrab",
    "Four input arguments required for measurements : \n"
    " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2)\n",
    false,
    0,
    "ERROR : SetCoupling(1,0)\n",
    "ERROR : SetCoupling(2,0)\n",
    false};

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  RunCapture(kScopeGrab, nlhs, plhs, nrhs, prhs);
}
