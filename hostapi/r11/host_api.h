// The host operations the commands use, as the R11 extension interface provides them. On
// Windows they are imported from the host executable; on POSIX they resolve from it at load.
#pragma once

#include "platform.h"

#include <stddef.h>

extern "C" {

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

double *mxGetPr(const mxArray *array);
mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity);
int mxIsDouble(const mxArray *array);
int mxIsComplex(const mxArray *array);
int mxIsSparse(const mxArray *array);
int mxGetNumberOfElements(const mxArray *array);
int mexPrintf(const char *format, ...);
void mexErrMsgTxt(const char *text);

DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}
