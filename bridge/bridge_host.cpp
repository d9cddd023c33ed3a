// The bridge program, the host the capture sees inside the bridge (hostapi/bridge/host_api.h):
// inputs as the caller's host described them, outputs laid out in the module's mapping, the
// printed text and the error into the Answer, warnings sent to the module at once, and the
// module's Stop as the host's interrupt flag.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bridge.h"
#include "record_file.h"

namespace {

const char kBusyError[] = "ERROR : QV5 is in use by another host\n";
const char kBusyId[] = "qv5:inUse";

} // namespace

// The host operations, as the commands call them.
extern "C" {

double *mxGetPr(const mxArray *array) { return array->Data; }

// An array the command makes is only listed here: it is laid out in the module's mapping, which
// the driver writes into and the module copies from, once the caller's host has made them all
// (HostReadyForDriver), before the command asks for its address.
mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity) {
  BridgeArray array = {rows < 0 ? 0u : std::uint32_t(rows),
                       columns < 0 ? 0u : std::uint32_t(columns),
                       std::uint8_t(complexity == mxCOMPLEX ? 1 : 0)};
  std::uint32_t n = call.Sizes.Count;
  if (!BridgeArrayAllowed(n, array)) HostError(kBridgeOutOfMemoryId, kBridgeOutOfMemoryText);
  call.Sizes.Arrays[n] = array;
  call.Sizes.Count = n + 1;
  call.Arrays[n] = {InputFacts(), 0.0, nullptr, nullptr, 0};
  return &call.Arrays[n];
}

int mexPrintf(const char *format, ...) {
  BridgeAnswer &answer = call.Answer;
  char *end = answer.Printed + answer.PrintedLength;
  std::size_t room = sizeof answer.Printed - answer.PrintedLength;
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(end, room, format, args);
  va_end(args);
  if (length > 0)
    answer.PrintedLength += std::uint32_t(std::size_t(length) < room ? length : room - 1);
  return length;
}

void mexErrMsgTxt(const char *text) {
  Fail("", text);
  std::longjmp(call.Abort, kAbortError);
}
}

InputFacts FactsOf(const HostInputChecks &, const mxArray *input) { return input->Facts; }

// The caller's module read the text as its host gives it; the bridge takes it as a file's name
// would be taken in a 32-bit host: no zero in it, and within the room the capture gives.
bool HostInputText(const mxArray *input, char *text, size_t size) {
  static_assert(kBridgeMaxInputText == kRecordFileNameBytes - 1,
                "a call carries the longest name the capture takes");
  std::uint32_t length = input->TextLength;
  if (!input->Text || length == 0 || length >= size || std::memchr(input->Text, 0, length))
    return false;
  std::memcpy(text, input->Text, length);
  text[length] = '\0';
  return true;
}

// The error goes back with its identifier, for the module to raise them together.
void HostError(const char *id, const char *text) {
  Fail(id, text);
  std::longjmp(call.Abort, kAbortError);
}

void HostReadyForDriver() {
  if (call.Sizes.Count > 0) {
    // The module's host makes the arrays; it may end the call there, and its next call comes
    // in place of Made.
    if (!Send(kBridgeSizes, call.Sizes)) ExitProcess(0);
    BridgeHeader header;
    BridgeReader in;
    BridgeMade made;
    static ChannelPace made_pace; // the wait for Made
    if (Receive(made_pace, &header, in, LeaveCallersFolder) != kReadDone) ExitProcess(0);
    if (header.Kind == kBridgeCall) {
      next_call = in;
      std::longjmp(call.Abort, kAbortSuperseded);
    }
    if (header.Kind != kBridgeMade || !GetFields(in, &made) || !TakeMapping(made.Mapping))
      ExitProcess(0);
    // Then the arrays lie in the mapping, one after another, as the module lays them out.
    std::uint64_t offsets[kBridgeMaxArrays];
    if (BridgeArraysEnd(call.Sizes, offsets) > shared.Bytes)
      HostError(kBridgeOutOfMemoryId, kBridgeOutOfMemoryText);
    for (std::uint32_t i = 0; i < call.Sizes.Count; ++i)
      call.Arrays[i].Data = reinterpret_cast<double *>(shared.View + offsets[i]);
  }
  EnterCallersFolder();
  // A driver lookup opens no instrument, so it takes no lock and is never refused for one.
  const CaptureCommand *command = FindCommand(call.Call.Command);
  if (command && IsCapture(*command) && !TakeInstrument()) HostError(kBusyId, kBusyError);
}

// The module's stop request. What the capture says of its records goes beside it, for the
// module to say after which record the call stopped if it returns before the Answer: the
// records taken first, then the call's, which tells that the capture has asked.
bool HostInterruptPending(std::uint32_t taken, std::uint32_t records) {
  InterlockedExchange(&channel->Done, LONG(taken));
  InterlockedExchange(&channel->Records, LONG(records));
  SpoilQuestion(taken);
  return channel->Stop != 0;
}

namespace {

bool NotStopped() { return channel->Stop == 0; }

} // namespace

// The warning goes to the module at once, whatever the moment, which gives it to its host
// while it waits; one of a call the module has left on a Ctrl-C is seen by no one.
void HostWarning(const char *id, const char *text) {
  static BridgeWarning warning;
  std::snprintf(warning.Id, sizeof warning.Id, "%s", id);
  int length = std::snprintf(warning.Text, sizeof warning.Text, "%s", text);
  warning.Length = std::uint32_t(length < 0                        ? 0
                                 : length < int(kBridgeMaxWarning) ? length
                                                                   : kBridgeMaxWarning - 1);
  if (warning.Length == 0 || !NotStopped()) return;
  if (!Send(kBridgeWarning, warning, nullptr, NotStopped) && NotStopped()) ExitProcess(0);
}

// The text and the logical output go back in the Answer, the slot each fills marked by its
// stand-in (Serve); the module's host makes them, the driver released by then.
mxArray *HostMakeText(const char *text) {
  std::size_t length = std::strlen(text);
  if (length > kLongestPathUtf8) HostError(kBridgeOutOfMemoryId, kBridgeOutOfMemoryText);
  std::memcpy(call.Answer.Text, text, length);
  call.Answer.TextLength = std::uint32_t(length);
  return &call.Text;
}
mxArray *HostMakeTruth(bool value) {
  call.Answer.Truth = value ? 1 : 0;
  return &call.Truth;
}
