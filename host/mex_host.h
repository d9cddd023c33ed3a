// A minimal host for the extension modules: the host operations they import, arrays stored
// column after column, and a call that captures what a module printed, its error and outputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform.h"

#include "host_api.h"

typedef void (*MexFunction)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

enum class HostClass { Double, Single, Char, Logical, Int8, Uint16, Cell, Struct, FunctionHandle };

// A ROWS by COLUMNS array, its data zeroed; complex and sparse apply to doubles.
mxArray *HostCreateArray(HostClass type, std::size_t rows, std::size_t columns,
                         bool complex = false, bool sparse = false);
mxArray *HostScalar(double value);
void HostDestroyArray(mxArray *array);
std::size_t HostRows(const mxArray *array);
std::size_t HostColumns(const mxArray *array);
// The array's data as bytes, null for cells, structs and handles.
void *HostData(const mxArray *array);

struct HostCallResult {
  std::string Printed;
  bool Failed;
  std::string Error;
  std::vector<mxArray *> Outputs; // the max(nlhs, 1) slots, null where the module set none
};

// Calls a module's entry point as the host does; the caller destroys the outputs.
HostCallResult HostCall(MexFunction function, int nlhs, const std::vector<const mxArray *> &inputs);
void HostReleaseOutputs(HostCallResult &result);

// Called at the start of every host operation a module calls, with the operation's name: lets
// a benchmark see where in a call the module is. Null: nothing is called.
extern void (*HostOperationObserver)(const char *operation);

// A module loaded by path and its entry point, or null and an explanation.
MexFunction HostLoadModule(const char *path, HMODULE *module, std::string *why);
