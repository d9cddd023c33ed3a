// A minimal host for the extension modules: the host operations they import, arrays stored
// column after column, and a call that captures what a module printed, its error and outputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform.h"

#include "host_api.h"
#include "host_arrays.h"

typedef void (*MexFunction)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// A ROWS by COLUMNS array, its data zeroed; complex and sparse apply to doubles. Null when
// its data cannot be allocated.
mxArray *HostCreateArray(HostClass type, std::size_t rows, std::size_t columns,
                         bool complex = false, bool sparse = false);
mxArray *HostScalar(double value);
void HostDestroyArray(mxArray *array);
// The array's data as bytes, null for cells, structs and handles.
void *HostData(const mxArray *array);

struct HostCallResult {
  std::string Printed;
  bool Failed;
  std::string Error;
  std::string Identifier;         // the error's, where the module gave one (mexErrMsgIdAndTxt)
  std::vector<mxArray *> Outputs; // the max(nlhs, 1) slots, null where the module set none
  bool SlotsOverrun;              // the module wrote past the slots it was given
  bool FloatingPointChanged;      // the call left another floating-point control state
  bool FlagsRaised; // it left another floating-point exception flag raised, inexact aside
};

// Calls a module's entry point as the host does; the caller destroys the outputs. With the
// environment's MEXHOST_FAIL_CREATE=N, the Nth array creation of the call ends it with
// "Out of memory", as a host whose allocation fails does.
HostCallResult HostCall(MexFunction function, int nlhs, const std::vector<const mxArray *> &inputs);
void HostReleaseOutputs(HostCallResult &result);
// An array creation of the call in progress: false for the one MEXHOST_FAIL_CREATE names.
bool HostCountCreation();
// An array made for the call in progress, destroyed with it unless handed over.
void HostKeep(mxArray *array);
// Ends the call in progress with TEXT and identifier ID (empty for none), as the host's error
// operations do.
[[noreturn]] void HostEndCall(const char *id, const char *text);

// A warning of the call in progress, ID empty for one without: held back, as MATLAB holds an
// extension's output until it returns, and written out as "warning: ID TEXT" when the module
// asks the host to draw (HostDrawNow) or else when the call returns.
void HostWarn(const char *id, const char *text);
void HostDrawNow();
// Turns the warnings of identifier ID off or on again, as warning('off', ID) does: a warning
// with an identifier that is off is dropped.
void HostSetWarning(const std::string &id, bool on);

// The libut.dll beside the host executable, loaded unless MEXHOST_WITHOUT_LIBUT=1 stands for
// a host without it; null where not loaded.
HMODULE HostLoadInterruptLibrary();
// The stand-in for Octave's interrupt flag beside the host (octave_flag.dll, Windows only),
// loaded where MEXHOST_OCTAVE_FLAG=1; null where not loaded.
HMODULE HostLoadOctaveFlag();

// Whether a library of that file name is loaded.
bool HostLibraryLoaded(const char *name);
// The module's path as the command line gives it (its first argument), in UTF-8.
std::string HostModulePath(char **argv);
// The command line's arguments from FIRST on, in UTF-8.
std::vector<std::string> HostArguments(int argc, char **argv, int first);
// A module loaded by path (UTF-8) and its entry point, or null and an explanation.
MexFunction HostLoadModule(const char *path, HMODULE *module, std::string *why);
// Clears a loaded module, as the host's "clear mex" and its exit do: the function the module
// gave mexAtExit runs, then the module is released.
void HostClearModule(HMODULE module);
