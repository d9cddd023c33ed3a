// The module's side: what its two rooms give each other. module_link.cpp keeps the bridge
// process (its start, greeting, mapping and failing the link) and decides what a bridge that
// ended means; module_call.cpp runs one call through it (describe, ask, arrays, Ctrl-C, hand
// over). One call's stage lives in the link, in one value.
#pragma once

#include <cstdint>

#include "mex.h"
#include "module_texts.h"
#include "protocol.h"

// Where the module's call is. A call the host left by an error of its own (a warning it makes
// an error) stays at the stage it reached; the next call starts from there.
enum CallStage {
  kIdle,      // the bridge has no call of this module's
  kCallSent,  // the Call is sent: the Sizes or the Answer is due
  kMaking,    // the Sizes are taken: the host makes the arrays, the bridge waits for Made, and
              // a Call that comes in its place is taken as the next
  kAtWork,    // Made is sent: the driver may be at work, the Answer is due
  kStopping,  // a Ctrl-C came before the capture first asked about one: the Answer, its own
              // interrupted error, comes at once
  kAbandoned, // the module returned on a Ctrl-C: the bridge ends its call after the record in
              // progress, and its Answer is no call's
};

// The bridge of this module, from its first call until the host clears the module (mexAtExit)
// or the bridge ends (the next call then starts another). Its job ends it when the host ends,
// whichever way.
struct Link {
  HANDLE Process, Job, Channel;
  ChannelSlots *View;
  ChannelEnd End;
  ChannelPace SizesPace, AnswerPace, FreePace;
  HANDLE Mapping; // the one mapping of the module's calls, made anew when a call needs more
                  // or much less
  unsigned char *Data;
  std::uint64_t Bytes;
  std::uint64_t Handed; // the mapping's handle in the bridge, until a message has carried it
  CallStage Stage;
};
extern Link link;
extern unsigned char incoming[kChannelSlotBytes];
extern BridgeWriter outgoing;

// The most bridges one call starts: one, and one more in place of one that ended before it
// took the call (an antivirus may end it as it starts, also while Windows starts it).
const int kStartsPerCall = 2;

// A bridge started and greeted, unless this call has started its kStartsPerCall; false when
// it ended before its Hello (the call goes to a new one).
bool Connect(int &starts);
void CloseLink();

// The one decision of what a bridge that ended means, by the call's stage: the link is closed,
// and a call it had not taken goes to a new bridge (false); one it had ends with kEnded.
bool BridgeEnded();

// TEXT with its identifier ID, where it has one: the call ends (the host does not return).
void Raise(const char *id, const char *text);
void Raise(const ModuleError &error);
// The link is closed, and the call ends with ERROR.
void FailLink(const ModuleError &error);

// A mapping of at least BYTES, and with FIT not much more; a new one is handed to the bridge
// with the next message. kNoMemory only where this host could not make it, kGone where the
// bridge has ended.
enum Held { kHeld, kNoMemory, kGone };
Held HoldMapping(std::uint64_t bytes, bool fit);
// The mapping as the next message tells it; from then on the bridge has it.
BridgeMapping Announce();

// Sends a message of KIND; a message that does not fit is a broken link.
template <typename Message> void Send(BridgeKind kind, const Message &sent) {
  PutFields(outgoing, sent);
  if (!SendBridgeMessage(link.End, outgoing, HeaderOf(outgoing, kind))) FailLink(kBroken);
}

// The next message of the bridge of KIND, or else the Answer, waited for at PACE with TURN
// between the turns of the wait; 0 when the bridge ended first. The Warnings before it are
// given to the host (GIVE) or dropped. Fails the call on anything else.
typedef void (*GiveWarning)(const BridgeWarning &warning);
std::uint32_t Receive(BridgeKind kind, ChannelPace &pace, BridgeReader &in, ChannelTurn turn,
                      GiveWarning give);
