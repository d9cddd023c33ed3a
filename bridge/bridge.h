// The bridge program: what its rooms give each other. qv5_bridge.cpp is its loop;
// bridge_call.cpp the call in progress; bridge_host.cpp the host the capture sees inside the
// bridge; world.cpp the caller's world (environment and folder); instrument_lock.cpp the lock.
#pragma once

#include <csetjmp>
#include <cstdint>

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
void Spoil(BridgeWarning &warning);
void Spoil(BridgeReader &call);
void Spoil(BridgeKind sent);
// And at each of the capture's questions about an interrupt, TAKEN records taken.
void SpoilQuestion(std::uint32_t taken);

// An input as the caller's host described it (Data: its First; Text: its text, TextLength
// bytes, where the call carried one, else null), or an output array, which lies in the mapping
// once the caller's host has made them all (null until then).
struct mxArray_tag {
  InputFacts Facts;
  double First;
  double *Data;
  const char *Text;
  std::uint32_t TextLength;
};

// The module's end of the channel, and the channel's words beside the messages.
extern ChannelEnd module;
extern ChannelSlots *channel;

// The module's mapping, as the bridge sees it.
struct Shared {
  HANDLE Mapping;
  unsigned char *View;
  std::uint64_t Bytes;
};
extern Shared shared;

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
  mxArray Text, Truth; // stand for the text and the logical output, which the Answer carries
};
extern CallInProgress call;
extern BridgeReader next_call; // a call that came where Made was due

// Sends MESSAGE once the module has taken the message before it, with TURN while it waits, as
// long as STILL says: false when the module has gone, or STILL said no more.
template <typename Message>
bool Send(BridgeKind kind, Message &message, ChannelTurn turn = nullptr,
          ChannelStill still = nullptr) {
  extern BridgeWriter outgoing;
  Spoil(message);
  if (!ChannelAwaitTaken(module, turn, still)) return false;
  PutFields(outgoing, message);
  BridgeHeader header = HeaderOf(outgoing, kind);
  Spoil(header);
  bool sent = SendBridgeMessage(module, outgoing, header);
  Spoil(kind);
  return sent;
}

// The module's next message, as long as it takes, with TURN between the turns of the wait:
// kReadEnded when the module has gone.
BridgeRead Receive(ChannelPace &pace, BridgeHeader *header, BridgeReader &in, ChannelTurn turn);

// Maps the mapping the module has handed over in place of the one before; false when it
// cannot be mapped.
bool TakeMapping(const BridgeMapping &mapping);
// The call's error, and its identifier (empty for none).
void Fail(const char *id, const char *text);
// Serves the call IN holds; false when the module has gone or said what no call may.
bool Serve(BridgeReader &in);
