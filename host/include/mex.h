// The extension header of the minimal host: the operations its matlab.exe exports, declared as
// it defines them. The 64-bit modules are built against it for our own tests; a user builds
// them with the mex of their own host instead, against its mex.h.
#pragma once

#include <stddef.h>

extern "C" {

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;
typedef unsigned short mxChar; // a UTF-16 unit, as MATLAB's

__declspec(dllimport) double *mxGetPr(const mxArray *array);
__declspec(dllimport) mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity);
__declspec(dllimport) int mexPrintf(const char *format, ...);
__declspec(dllimport) void mexErrMsgTxt(const char *text);
__declspec(dllimport) bool mxIsDouble(const mxArray *array);
__declspec(dllimport) bool mxIsComplex(const mxArray *array);
__declspec(dllimport) bool mxIsSparse(const mxArray *array);
__declspec(dllimport) bool mxIsLogical(const mxArray *array);
__declspec(dllimport) int mxGetNumberOfElements(const mxArray *array);
__declspec(dllimport) bool mxIsChar(const mxArray *array);
__declspec(dllimport) size_t mxGetM(const mxArray *array);
__declspec(dllimport) size_t mxGetN(const mxArray *array);
__declspec(dllimport) mxChar *mxGetChars(const mxArray *array);
__declspec(dllimport) int mexAtExit(void (*function)(void));
__declspec(dllimport) void mexErrMsgIdAndTxt(const char *id, const char *format, ...);
__declspec(dllimport) void mexWarnMsgIdAndTxt(const char *id, const char *format, ...);
__declspec(dllimport) int mexEvalString(const char *command);
__declspec(dllimport) mxArray *mxCreateString(const char *text);
__declspec(dllimport) mxArray *mxCreateLogicalScalar(bool value);

__declspec(dllexport) void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}
