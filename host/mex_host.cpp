#include "mex_host.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct mxArray_tag {
  HostClass Type;
  std::size_t Rows, Columns;
  bool Complex, Sparse;
  void *Data; // exactly the bytes of its elements, so that a read past them is caught
};

namespace {

// The call in progress: where mexErrMsgTxt returns to, and what the module made and said.
struct CallInProgress {
  std::jmp_buf Abort;
  HostCallResult *Result;
  std::vector<mxArray *> Made;
};
CallInProgress *current = nullptr;

std::size_t ElementSize(HostClass type) {
  switch (type) {
  case HostClass::Double: return sizeof(double);
  case HostClass::Single: return sizeof(float);
  case HostClass::Char: return 2;
  case HostClass::Logical: return 1;
  case HostClass::Int8: return 1;
  case HostClass::Uint16: return 2;
  default: return 0;
  }
}

} // namespace

mxArray *HostCreateArray(HostClass type, std::size_t rows, std::size_t columns, bool complex,
                         bool sparse) {
  mxArray *array = new mxArray{type, rows, columns, complex, sparse, nullptr};
  // A sparse array keeps only its non-zero values, and this host makes them all zero; an
  // empty one gets a block of no bytes, so that any read of it is caught.
  std::size_t bytes = sparse ? 0 : ElementSize(type) * rows * columns;
  if (ElementSize(type) != 0) array->Data = bytes ? std::calloc(bytes, 1) : std::malloc(0);
  return array;
}

mxArray *HostScalar(double value) {
  mxArray *array = HostCreateArray(HostClass::Double, 1, 1);
  *static_cast<double *>(array->Data) = value;
  return array;
}

void HostDestroyArray(mxArray *array) {
  if (!array) return;
  std::free(array->Data);
  delete array;
}

std::size_t HostRows(const mxArray *array) { return array->Rows; }
std::size_t HostColumns(const mxArray *array) { return array->Columns; }
void *HostData(const mxArray *array) { return array->Data; }

HostCallResult HostCall(MexFunction function, int nlhs,
                        const std::vector<const mxArray *> &inputs) {
  HostCallResult result{std::string(), false, std::string(), {}};
  CallInProgress call;
  call.Result = &result;
  CallInProgress *outer = current;
  current = &call;
  // Exactly max(nlhs, 1) slots, on the heap so that a write past them is caught.
  int slots = nlhs > 1 ? nlhs : 1;
  mxArray **plhs = static_cast<mxArray **>(std::calloc(slots, sizeof(mxArray *)));
  if (setjmp(call.Abort) == 0) {
    function(nlhs, plhs, static_cast<int>(inputs.size()),
             const_cast<const mxArray **>(inputs.data()));
  } else {
    result.Failed = true;
  }
  current = outer;
  // A failed call hands nothing back; arrays the module made and did not hand over go too.
  for (int i = 0; i < slots && !result.Failed; ++i)
    result.Outputs.push_back(plhs[i]);
  for (mxArray *made : call.Made) {
    bool handed = false;
    for (mxArray *out : result.Outputs)
      handed = handed || out == made;
    if (!handed) HostDestroyArray(made);
  }
  if (result.Failed) result.Outputs.assign(slots, nullptr);
  std::free(plhs);
  return result;
}

void HostReleaseOutputs(HostCallResult &result) {
  for (mxArray *&out : result.Outputs) {
    HostDestroyArray(out);
    out = nullptr;
  }
}

void (*HostOperationObserver)(const char *operation) = nullptr;

MexFunction HostLoadModule(const char *path, HMODULE *module, std::string *why) {
  *module = LoadLibraryA(path);
  if (!*module) {
    *why = std::string("cannot load ") + path;
    return nullptr;
  }
  MexFunction function = reinterpret_cast<MexFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(*module, "mexFunction")));
  if (!function) *why = std::string(path) + " has no mexFunction";
  return function;
}

// The host operations, as the modules import them.
extern "C" {

DLL_EXPORT double *mxGetPr(const mxArray *array) {
  if (HostOperationObserver) HostOperationObserver("mxGetPr");
  return static_cast<double *>(array->Data);
}

DLL_EXPORT mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity) {
  if (HostOperationObserver) HostOperationObserver("mxCreateDoubleMatrix");
  mxArray *array = HostCreateArray(HostClass::Double, rows < 0 ? 0 : rows,
                                   columns < 0 ? 0 : columns, complexity == mxCOMPLEX);
  if (current) current->Made.push_back(array);
  return array;
}

DLL_EXPORT int mxIsDouble(const mxArray *array) { return array->Type == HostClass::Double; }
DLL_EXPORT int mxIsComplex(const mxArray *array) { return array->Complex; }
DLL_EXPORT int mxIsSparse(const mxArray *array) { return array->Sparse; }
DLL_EXPORT int mxGetNumberOfElements(const mxArray *array) {
  return static_cast<int>(array->Rows * array->Columns);
}

DLL_EXPORT int mexPrintf(const char *format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (current && length > 0) current->Result->Printed += buffer;
  return length;
}

DLL_EXPORT void mexErrMsgTxt(const char *text) {
  if (!current) std::abort();
  current->Result->Error = text;
  std::longjmp(current->Abort, 1);
}
}
