// qv5_bridge.exe: runs the commands' calls for a 64-bit module, which cannot load the 32-bit
// driver itself. The module starts it at its first call with the handles of their channel,
// its two events and the module's process, which it inherits,
//   qv5_bridge.exe CHANNEL TO-BRIDGE FROM-BRIDGE HOST
// in a job that ends it with the module's host, and ends it when it is cleared; it also ends
// when it finds the host gone while it waits for a call. Each call runs the same capture sequence
// as the 32-bit modules, which loads and releases the driver within the call; between calls the
// bridge holds nothing of it.
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "commands.h"
#include "instrument_lock.h"
#include "protocol.h"
#include "world.h"

// What a message looks like as it arrives and leaves: as written (bridge/send_as_is.cpp), or
// spoiled on purpose in the test build that stands for a bridge whose answers arrive broken.
void Spoil(BridgeSizes &sizes);
void Spoil(BridgeAnswer &answer);
void Spoil(BridgeHeader &header);
void Spoil(BridgeHello &hello);
void Spoil(BridgeReader &call);
void Spoil(BridgeKind sent);

// An input as the caller's host described it (Data: its First), or an output array, which lies
// in the mapping once the caller's host has made them all (null until then).
struct mxArray_tag {
  InputFacts Facts;
  double First;
  double *Data;
};

namespace {

const char kBusyError[] = "ERROR : QV5 is in use by another host\n";
const char kBusyId[] = "qv5:inUse";
const char kUnknownCommand[] = "ERROR : qv5_bridge.exe does not know this command\n";
const char kUnknownCommandId[] = "qv5:bridgeUnknownCommand";
// The most one array may take in this 32-bit process, and its address space.
const std::uint64_t kMaxArrayBytes = std::uint64_t(1) << 30;

ChannelEnd module;
ChannelSlots *channel;
ChannelPace call_pace, made_pace; // the waits for the next call and for Made
unsigned char incoming[kChannelSlotBytes];
BridgeWriter outgoing;

// The module's mapping, as the bridge sees it.
struct Shared {
  HANDLE Mapping;
  unsigned char *View;
  std::uint64_t Bytes;
};
Shared shared;

// What setjmp returns to the run of a command: the command ended through mexErrMsgTxt, or the
// host ended the call while making its arrays.
enum Abort { kAbortError = 1, kAbortSuperseded };

// The call in progress. It lives outside the frame that calls setjmp, whose own changed locals
// longjmp would leave indeterminate.
struct CallInProgress {
  std::jmp_buf Abort;
  BridgeCall Call;
  BridgeSizes Sizes;
  BridgeAnswer Answer;
  mxArray Arrays[kBridgeMaxArrays];
  LONG Questions; // HostInterruptPending's so far
};
CallInProgress call;
BridgeReader next_call; // a call that came where Made was due
mxArray inputs[kBridgeMaxInputs];
mxArray *slots[kBridgeMaxSlots];

// A crash ends the process at once, before Windows' error report or a crash debugger can hold
// it (the module would wait for it as long as a driver call takes): the module sees the
// process end and reports it.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS *crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

template <typename Message> bool Send(BridgeKind kind, Message &message) {
  Spoil(message);
  PutFields(outgoing, message);
  BridgeHeader header = HeaderOf(outgoing, kind);
  Spoil(header);
  bool sent = SendBridgeMessage(module, outgoing, header);
  Spoil(kind);
  return sent;
}

// The module's next message, as long as it takes, with TURN between the turns of the wait:
// kReadEnded when the module has gone.
BridgeRead Receive(ChannelPace &pace, BridgeHeader *header, BridgeReader &in, ChannelTurn turn) {
  if (ChannelReceive(module, pace, kChannelForever, turn) != kChannelArrived) return kReadEnded;
  return TakeMessage(module, incoming, header, in);
}

// Maps the mapping the module has handed over in place of the one before; false when it
// cannot be mapped.
bool TakeMapping(const BridgeMapping &mapping) {
  if (!mapping.Handle) return true;
  if (shared.View) UnmapViewOfFile(shared.View);
  if (shared.Mapping) CloseHandle(shared.Mapping);
  shared.Mapping = reinterpret_cast<HANDLE>(std::uintptr_t(mapping.Handle));
  shared.View =
      mapping.Bytes <= 2 * kMaxArrayBytes
          ? static_cast<unsigned char *>(MapViewOfFile(
                shared.Mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, SIZE_T(mapping.Bytes)))
          : nullptr;
  shared.Bytes = shared.View ? mapping.Bytes : 0;
  return shared.View != nullptr;
}

// Runs the command the call names, once. True when its answer is to be sent; false when the
// host ended the call while making the arrays and the next call is already in INCOMING.
bool Run(const CaptureCommand &command) {
  const mxArray *prhs[kBridgeMaxInputs];
  for (int i = 0; i < kBridgeMaxInputs; ++i)
    prhs[i] = &inputs[i];
  std::memset(slots, 0, sizeof slots);
  call.Sizes.WarningId[0] = '\0';
  call.Sizes.WarningLength = 0;
  call.Questions = 0;
  channel->Records = 0;
  int abort = setjmp(call.Abort);
  if (abort == 0) RunCapture(command, call.Call.Nlhs, slots, call.Call.Nrhs, prhs);
  GiveInstrument();
  return abort != kAbortSuperseded;
}

// The call's error, and its identifier (empty for none).
void Fail(const char *id, const char *text) {
  call.Answer.Failed = 1;
  call.Answer.ErrorLength = std::uint32_t(std::strlen(text));
  std::memcpy(call.Answer.Error, text, call.Answer.ErrorLength);
  std::size_t id_length = strnlen(id, kBridgeMaxId - 1);
  std::memcpy(call.Answer.Id, id, id_length);
  call.Answer.Id[id_length] = '\0';
}

// Serves the call in INCOMING; false when the module has gone or said what no call may.
bool Serve(BridgeReader &in) {
  for (;;) {
    call.Sizes.Count = 0;
    call.Answer.Failed = 0;
    call.Answer.PrintedLength = 0;
    call.Answer.ErrorLength = 0;
    call.Answer.Slots = 0;
    Spoil(in);
    if (!GetFields(in, &call.Call) || !TakeMapping(call.Call.Mapping) ||
        !TakeFolderAndEnvironment(call.Call, shared.View, shared.Bytes)) {
      // A call this bridge cannot read comes from a module of another build.
      Fail(kBridgeVersionId, kBridgeOtherVersionText);
      return Send(kBridgeAnswer, call.Answer);
    }
    for (std::uint32_t i = 0; i < call.Call.Described; ++i)
      inputs[i] = {call.Call.Inputs[i].Facts, call.Call.Inputs[i].First, &inputs[i].First};
    int wanted = call.Call.Nlhs > 1 ? call.Call.Nlhs : 1;
    call.Answer.Slots = std::uint32_t(wanted < kBridgeMaxSlots ? wanted : kBridgeMaxSlots);
    const CaptureCommand *command = FindCommand(call.Call.Command);
    if (!command) {
      Fail(kUnknownCommandId, kUnknownCommand);
    } else if (!Run(*command)) {
      in = next_call; // the host ended the call while making the arrays: this is its next
      continue;
    }
    for (std::uint32_t i = 0; i < call.Answer.Slots; ++i) {
      call.Answer.Given[i] = kBridgeNoArray;
      for (std::uint32_t k = 0; k < call.Sizes.Count && !call.Answer.Failed; ++k)
        if (slots[i] == &call.Arrays[k]) call.Answer.Given[i] = std::int32_t(k);
    }
    return Send(kBridgeAnswer, call.Answer);
  }
}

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
  if (n == std::uint32_t(kBridgeMaxArrays) || BridgeArrayBytes(array) > kMaxArrayBytes)
    HostError(kBridgeOutOfMemoryId, kBridgeOutOfMemoryText);
  call.Sizes.Arrays[n] = array;
  call.Sizes.Count = n + 1;
  call.Arrays[n] = {InputFacts(), 0.0, nullptr};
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
    if (Receive(made_pace, &header, in, LeaveCallersFolder) != kReadDone) ExitProcess(0);
    if (header.Kind == kBridgeCall) {
      next_call = in;
      std::longjmp(call.Abort, kAbortSuperseded);
    }
    if (header.Kind != kBridgeMade || !GetFields(in, &made) || !TakeMapping(made.Mapping))
      ExitProcess(0);
    // Then the arrays lie in the mapping, one after another, as the module lays them out.
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < call.Sizes.Count; ++i) {
      call.Arrays[i].Data = reinterpret_cast<double *>(shared.View + at);
      at = BridgeArrayEnd(at, call.Sizes.Arrays[i]);
    }
    if (at > shared.Bytes) HostError(kBridgeOutOfMemoryId, kBridgeOutOfMemoryText);
  }
  EnterCallersFolder();
  if (!TakeInstrument()) HostError(kBusyId, kBusyError);
}

// The module's stop request. The capture asks before it opens the instrument and after each
// record but the last, so the questions before this one are the records taken, which the
// module reads to say after which record the call stopped.
bool HostInterruptPending() {
  channel->Records = call.Questions++;
  return channel->Stop != 0;
}

// The warning goes with the Sizes, which the module waits for before the driver is touched.
void HostWarning(const char *id, const char *text) {
  std::snprintf(call.Sizes.WarningId, sizeof call.Sizes.WarningId, "%s", id);
  int length = std::snprintf(call.Sizes.Warning, sizeof call.Sizes.Warning, "%s", text);
  call.Sizes.WarningLength =
      std::uint32_t(length < 0                        ? 0
                    : length < int(kBridgeMaxWarning) ? length
                                                      : kBridgeMaxWarning - 1);
}

HANDLE Inherited(const char *value) {
  return reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(value, nullptr, 10)));
}

int main(int argc, char **argv) {
  SetUnhandledExceptionFilter(EndOnCrash);
  KeepOwnWorld();
  if (argc != 5) return 2;
  channel = static_cast<ChannelSlots *>(
      MapViewOfFile(Inherited(argv[1]), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  if (!channel) return 2;
  module = {&channel->FromBridge, &channel->ToBridge, Inherited(argv[3]),
            Inherited(argv[2]),   Inherited(argv[4]), 0};
  OpenInstrumentLock();
  for (;;) {
    BridgeHeader header;
    BridgeReader in;
    BridgeRead read = Receive(call_pace, &header, in, LeaveCallersFolder);
    if (read == kReadOtherVersion) {
      // A module of another version: told so by a message of this version, then left.
      outgoing.Size = kBridgeHeaderBytes;
      outgoing.Overflow = false;
      SendBridgeMessage(module, outgoing, HeaderOf(outgoing, kBridgeAnswer));
    }
    if (read == kReadDone && header.Kind == kBridgeHello) {
      // The module's first message: answered with this bridge's layout, which it compares.
      BridgeHello hello = {kBridgeFingerprint};
      if (!Send(kBridgeHello, hello)) return 0;
      continue;
    }
    if (read != kReadDone || header.Kind != kBridgeCall || !Serve(in)) return 0;
  }
}
