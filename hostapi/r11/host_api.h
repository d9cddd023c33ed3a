// The host operations the commands use, as the R11 extension interface provides them. On
// Windows they are imported from the host executable; on POSIX they resolve from it at load.
#pragma once

#include "platform.h"

#include <cstdint>

#include "../host_interface.h"
#include "../matlab_interrupts.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// The host's own build, which defines the four, sets HOST_IMPORT to nothing.
#ifndef HOST_IMPORT
#define HOST_IMPORT DLL_IMPORT
#endif

extern "C" {

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

HOST_IMPORT double *mxGetPr(const mxArray *array);
HOST_IMPORT mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity);
HOST_IMPORT int mexPrintf(const char *format, ...);
HOST_IMPORT void mexErrMsgTxt(const char *text);

DLL_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
}

// The operations the input checks use are not imported, so that a host that exports only the
// four above still loads the modules: they are looked up by name at each call, first in the
// module that provides the arrays (the one holding the mxGetPr imported; a host's executable
// may only forward to it), then in the executable. A check that neither has is skipped. The
// host's truth values are bool, of which only the low byte of the return register is defined.
struct HostInputChecks {
  bool (*IsDouble)(const mxArray *);
  bool (*IsComplex)(const mxArray *);
  bool (*IsSparse)(const mxArray *);
  bool (*IsLogical)(const mxArray *); // an R11 logical array is a double array with a flag
  int (*NumberOfElements)(const mxArray *);
};

struct HostModules {
  HMODULE Arrays, Program;
};

template <typename Fn> inline Fn HostOperation(const HostModules &host, const char *name) {
  FARPROC found = host.Arrays ? GetProcAddress(host.Arrays, name) : nullptr;
  if (!found) found = GetProcAddress(host.Program, name);
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(found));
}

inline HostModules FindHostModules() {
  HostModules host = {ModuleOfAddress(reinterpret_cast<const void *>(&mxGetPr)),
                      GetModuleHandleA(nullptr)};
  return host;
}

inline HostInputChecks FindHostInputChecks() {
  HostModules host = FindHostModules();
  HostInputChecks checks = {HostOperation<bool (*)(const mxArray *)>(host, "mxIsDouble"),
                            HostOperation<bool (*)(const mxArray *)>(host, "mxIsComplex"),
                            HostOperation<bool (*)(const mxArray *)>(host, "mxIsSparse"),
                            HostOperation<bool (*)(const mxArray *)>(host, "mxIsLogical"),
                            HostOperation<int (*)(const mxArray *)>(host, "mxGetNumberOfElements")};
  return checks;
}

// What the host can tell; a check it lacks passes.
inline InputFacts FactsOf(const HostInputChecks &host, const mxArray *input) {
  InputFacts facts = {
      !host.IsDouble || host.IsDouble(input), host.IsComplex && host.IsComplex(input),
      host.IsSparse && host.IsSparse(input), host.IsLogical && host.IsLogical(input),
      host.NumberOfElements ? size_t(host.NumberOfElements(input)) : 1};
  return facts;
}

// A char row's text, looked up as the checks are: mxIsChar, mxGetM and mxGetN, and its
// characters through mxGetChars, else mxGetData (R11's char data is the same UTF-16 units).
// MATLAB's characters are UTF-16; the text is given as UTF-8. A host that lacks one of these
// has no text to give.
inline bool HostInputText(const mxArray *input, char *text, size_t size) {
  typedef bool (*Truth)(const mxArray *);
  typedef size_t (*Count)(const mxArray *);
  typedef const unsigned short *(*Units)(const mxArray *);
  HostModules host = FindHostModules();
  Truth is_char = HostOperation<Truth>(host, "mxIsChar");
  Count rows = HostOperation<Count>(host, "mxGetM"), columns = HostOperation<Count>(host, "mxGetN");
  Units units = HostOperation<Units>(host, "mxGetChars");
  if (!units) units = HostOperation<Units>(host, "mxGetData");
  if (!is_char || !rows || !columns || !units || !is_char(input) || rows(input) != 1) return false;
  const unsigned short *chars = units(input);
  return columns(input) >= 1 && chars && Utf16AsUtf8(chars, columns(input), text, size);
}

// The outputs are made in the host itself: nothing to wait for before the driver is loaded.
inline void HostReadyForDriver() {}

// R11 has only mexErrMsgTxt; a later host's mexErrMsgIdAndTxt, which carries the identifier
// too, is looked up where the input checks are, and used where found (the text as it is, not
// as a format).
[[noreturn]] inline void HostError(const char *id, const char *text) {
  typedef void (*ErrorWithId)(const char *, const char *, ...);
  ErrorWithId with_id = HostOperation<ErrorWithId>(FindHostModules(), "mexErrMsgIdAndTxt");
  if (with_id) with_id(id, "%s", text);
  mexErrMsgTxt(text);
  abort(); // not reached: the host's error operation does not return
}

// R11 reads a text as the system's 8-bit code page. Its mxCreateString, and a later host's
// mxCreateLogicalScalar, are looked up as the checks are, so that the modules import no more
// than the four; without them the text comes as a row of its character codes and the truth
// value as 1 or 0, in doubles.
inline constexpr bool kHostTextInUtf8 = false;
inline mxArray *HostMakeText(const char *text) {
  typedef mxArray *(*MakeString)(const char *);
  MakeString make = HostOperation<MakeString>(FindHostModules(), "mxCreateString");
  if (make) return make(text);
  size_t length = strlen(text);
  mxArray *codes = mxCreateDoubleMatrix(1, int(length), mxREAL);
  for (size_t i = 0; i < length; ++i)
    mxGetPr(codes)[i] = static_cast<unsigned char>(text[i]);
  return codes;
}
inline mxArray *HostMakeTruth(bool value) {
  typedef mxArray *(*MakeLogical)(bool);
  MakeLogical make = HostOperation<MakeLogical>(FindHostModules(), "mxCreateLogicalScalar");
  if (make) return make(value);
  mxArray *number = mxCreateDoubleMatrix(1, 1, mxREAL);
  mxGetPr(number)[0] = value ? 1 : 0;
  return number;
}

inline bool HostInterruptPending(std::uint32_t, std::uint32_t) { return MatlabInterruptPending(); }

// MATLAB's interrupt flag, as matlab_interrupts.h finds it.
// How MATLAB reports a flag left raised once an extension has returned is not the same in
// every version, and one may not clear it before the next statement: the call ends with the
// error, which stands for the interrupt, and the flag is cleared.
inline bool HostTakeInterrupt(int, const char *) {
  ClearMatlabInterrupt();
  return false;
}

// The warning with an identifier (mexWarnMsgIdAndTxt) where the host has it, else the plain
// one (mexWarnMsgTxt), else none (R11), looked up as the checks are. MATLAB holds back an
// extension's output until it returns: drawnow (mexEvalString, where found) lets it out now.
inline void HostWarning(const char *id, const char *text) {
  typedef void (*WarningWithId)(const char *, const char *, ...);
  typedef void (*Warning)(const char *);
  typedef int (*Evaluate)(const char *);
  HostModules host = FindHostModules();
  WarningWithId with_id = HostOperation<WarningWithId>(host, "mexWarnMsgIdAndTxt");
  Warning plain = with_id ? nullptr : HostOperation<Warning>(host, "mexWarnMsgTxt");
  if (with_id)
    with_id(id, "%s", text);
  else if (plain)
    plain(text);
  else
    return;
  Evaluate evaluate = HostOperation<Evaluate>(host, "mexEvalString");
  if (evaluate) evaluate("drawnow;");
}
