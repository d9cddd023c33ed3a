// The host operations the commands use, as qv5_bridge.exe provides them for a 64-bit caller:
// an input is what the caller's host said of it (its class facts and first element), an
// output lives in the mapping the caller copies it from, printed text and the error go back in
// the answer. The bridge calls RunCapture itself, with the descriptor the call names.
#pragma once

#include "platform.h"

#include <cstdint>

#include "../host_interface.h"

extern "C" {

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

double *mxGetPr(const mxArray *array);
mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity);
int mexPrintf(const char *format, ...);
[[noreturn]] void mexErrMsgTxt(const char *text);
}

// The caller's host made every check, so there is nothing to look up.
struct HostInputChecks {};
inline HostInputChecks FindHostInputChecks() { return HostInputChecks(); }

// What the caller's host reported of the input.
InputFacts FactsOf(const HostInputChecks &host, const mxArray *input);

// The text the caller's module read of the input, as the call carried it (bridge/bridge_host.cpp).
bool HostInputText(const mxArray *input, char *text, size_t size);

// The caller's host makes the arrays the command has made, and the instrument is taken
// (bridge/qv5_bridge.cpp); a host that cannot make them, or an instrument in use, ends the
// call here, before the driver is touched.
void HostReadyForDriver();

// Ends the call with TEXT, and ID for the caller's host to raise it with (bridge/qv5_bridge.cpp).
[[noreturn]] void HostError(const char *id, const char *text);

// Whether the caller's module has asked the bridge to stop, on a Ctrl-C in its host; TAKEN
// of RECORDS is what the module says if it returns before the bridge's answer.
bool HostInterruptPending(std::uint32_t taken, std::uint32_t records);
// A text or logical output (the driver lookup's) goes back in the Answer, for the caller's
// module to make in its host; the text in UTF-8, as the module hands it over (module_call.cpp).
// A text longer than the longest path ends the call as out of memory.
inline constexpr bool kHostTextInUtf8 = true;
mxArray *HostMakeText(const char *text);
mxArray *HostMakeTruth(bool value);

// The caller's module reports the interrupt: the call ends with the error, which it raises.
inline bool HostTakeInterrupt(int, const char *) { return false; }
// The warning goes to the caller's module at once, which gives it to its host while it waits.
void HostWarning(const char *id, const char *text);
