// The library holding a host's arrays, for host_api_test: it provides mxGetPr, so that the
// modules' R11 host interface takes it for the arrays' module, and answers two of the input
// checks its own way, one of them also answered otherwise by the host's program.
#include "host_api.h"

extern "C" {
double *mxGetPr(const mxArray *) { return nullptr; }
bool mxIsSparse(const mxArray *) { return true; }  // the program says false
bool mxIsComplex(const mxArray *) { return true; } // the program has none
}
