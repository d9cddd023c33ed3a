// The bridge program, the call in progress: takes the module's call, its mapping, folder and
// environment, runs its command once and sends the Answer, or takes the next call where the
// module's host ended this one while making the arrays.
#include <cstring>

#include "bridge.h"

ChannelEnd module;
ChannelSlots *channel;
BridgeWriter outgoing;
Shared shared;
CallInProgress call;
BridgeReader next_call;

namespace {

const char kUnknownCommand[] = "ERROR : qv5_bridge.exe does not know this command\n";
const char kUnknownCommandId[] = "qv5:bridgeUnknownCommand";

unsigned char incoming[kChannelSlotBytes];
mxArray inputs[kBridgeMaxInputs];
mxArray *slots[kBridgeMaxSlots];

} // namespace

BridgeRead Receive(ChannelPace &pace, BridgeHeader *header, BridgeReader &in, ChannelTurn turn) {
  if (ChannelReceive(module, pace, kChannelForever, turn) != kChannelArrived) return kReadEnded;
  return TakeMessage(module, incoming, header, in);
}

bool TakeMapping(const BridgeMapping &mapping) {
  if (!mapping.Handle) return true;
  if (shared.View) UnmapViewOfFile(shared.View);
  if (shared.Mapping) CloseHandle(shared.Mapping);
  shared.Mapping = reinterpret_cast<HANDLE>(std::uintptr_t(mapping.Handle));
  shared.View =
      BridgeMappable(mapping.Bytes)
          ? static_cast<unsigned char *>(MapViewOfFile(
                shared.Mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, SIZE_T(mapping.Bytes)))
          : nullptr;
  shared.Bytes = shared.View ? mapping.Bytes : 0;
  return shared.View != nullptr;
}

namespace {

// Runs the command the call names, once. True when its answer is to be sent; false when the
// host ended the call while making the arrays and the next call is already in INCOMING.
bool Run(const CaptureCommand &command) {
  const mxArray *prhs[kBridgeMaxInputs];
  for (int i = 0; i < kBridgeMaxInputs; ++i)
    prhs[i] = &inputs[i];
  std::memset(slots, 0, sizeof slots);
  InterlockedExchange(&channel->Records, 0);
  InterlockedExchange(&channel->Done, 0);
  int abort = setjmp(call.Abort);
  if (abort == 0) RunCapture(command, call.Call.Nlhs, slots, call.Call.Nrhs, prhs);
  GiveInstrument();
  return abort != kAbortSuperseded;
}

} // namespace

void Fail(const char *id, const char *text) {
  call.Answer.Failed = 1;
  call.Answer.ErrorLength = std::uint32_t(std::strlen(text));
  std::memcpy(call.Answer.Error, text, call.Answer.ErrorLength);
  std::size_t id_length = strnlen(id, kBridgeMaxId - 1);
  std::memcpy(call.Answer.Id, id, id_length);
  call.Answer.Id[id_length] = '\0';
}

bool Serve(BridgeReader &in) {
  for (;;) {
    call.Sizes.Count = 0;
    call.Answer.Failed = 0;
    call.Answer.PrintedLength = 0;
    call.Answer.ErrorLength = 0;
    call.Answer.Slots = 0;
    call.Answer.TextSlot = call.Answer.TruthSlot = kBridgeNoArray;
    call.Answer.TextLength = 0;
    call.Answer.Truth = 0;
    Spoil(in);
    if (!GetFields(in, &call.Call) || !TakeMapping(call.Call.Mapping) ||
        !TakeFolderAndEnvironment(call.Call, shared.View, shared.Bytes)) {
      // A call this bridge cannot read comes from a module of another build.
      Fail(kBridgeVersionId, kBridgeOtherVersionText);
      return Send(kBridgeAnswer, call.Answer);
    }
    for (std::uint32_t i = 0; i < call.Call.Described; ++i)
      inputs[i] = {call.Call.Inputs[i].Facts, call.Call.Inputs[i].First, &inputs[i].First,
                   i + 1 == call.Call.TextOf ? call.Call.Text : nullptr, call.Call.TextLength};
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
      if (call.Answer.Failed) continue;
      if (slots[i] == &call.Text) call.Answer.TextSlot = std::int32_t(i);
      if (slots[i] == &call.Truth) call.Answer.TruthSlot = std::int32_t(i);
    }
    return Send(kBridgeAnswer, call.Answer, LeaveCallersFolder);
  }
}
