// samples = floor_capture(samplefreq, #samples, sensitivity1, sensitivity2): the floor of a
// scopegrab call in Octave. It creates the same #samples by 2 result and has the driver fill
// it as scopegrab does, reading its inputs without a check.
#include "floor.h"
#include "host_api.h"

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 4) mexErrMsgTxt("four inputs\n");
  std::uint16_t samples = static_cast<std::uint16_t>(mxGetPr(prhs[1])[0]);
  plhs[0] = mxCreateDoubleMatrix(samples, 2, mxREAL);
  double *data = mxGetPr(plhs[0]);
  if (!FloorCapture(static_cast<std::uint32_t>(mxGetPr(prhs[0])[0]), samples, mxGetPr(prhs[2])[0],
                    mxGetPr(prhs[3])[0], data, data + samples))
    mexErrMsgTxt("Failed to load library qv5_m.dll\n");
}
