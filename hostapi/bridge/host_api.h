// The host operations the commands use, as qv5_bridge.exe provides them for a 64-bit caller:
// an input is what the caller's host said of it (its class facts and first element), an
// output lives in a mapping the caller copies it from, printed text and the error go back in
// the answer. Each command's entry point is renamed by the build, so that one bridge holds all.
#pragma once

#include "platform.h"

#include "../host_interface.h"

extern "C" {

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

double *mxGetPr(const mxArray *array);
mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity);
int mexPrintf(const char *format, ...);
[[noreturn]] void mexErrMsgTxt(const char *text);
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// The caller's host made every check, so there is nothing to look up.
struct HostInputChecks {};
inline HostInputChecks FindHostInputChecks() { return HostInputChecks(); }

// What the caller's host reported of the input.
InputFacts FactsOf(const HostInputChecks &host, const mxArray *input);
