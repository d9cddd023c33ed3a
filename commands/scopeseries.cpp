// [samples, stamps, settings] = scopeseries(samplefreq, #samples, sensitivity1, sensitivity2,
// count): count captures of scopegrab from one opening of the instrument, record k in columns
// 2k-1 and 2k, and the UTC time of day in ms at which each was read out.
#include "capture.h"

static const CaptureCommand kScopeSeries = {
    "scopeseries",
    "Five input arguments required for measurements : \n"
    " >>scopeseries(samplefreq,#samples,sensitivity1,sensitivity2,count)\n",
    true,
    0,
    "ERROR : SetCoupling(1,0)\n",
    "ERROR : SetCoupling(2,0)\n",
    true};

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  RunCapture(kScopeSeries, nlhs, plhs, nrhs, prhs);
}
