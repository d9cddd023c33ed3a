// The link, both sides' messages on the channel: the header in front of each message (magic,
// fingerprint, kind, length), and the fingerprint of the version and layout of messages.h's
// field lists and of the channel's slot, which every header carries.
#pragma once

#include "channel.h"
#include "messages.h"

// Every header carries it: a build whose layout changed without a new version has another.
constexpr BridgeLayout LayoutOfLink() {
  BridgeLayout v = LayoutOfMessages();
  Mix(v, std::uint32_t(offsetof(ChannelSlot, Data)));
  Mix(v, kChannelSlotBytes);
  return v;
}
constexpr std::uint32_t kBridgeFingerprint = LayoutOfLink().Hash;
static_assert(kBridgeMaxMessage <= kChannelSlotBytes, "the channel's slot holds every message");

// The header of the message as written so far, which SendBridgeMessage puts in front of it.
BridgeHeader HeaderOf(const BridgeWriter &out, BridgeKind kind);
// Puts HEADER and the payload in the channel; false when it overflowed.
bool SendBridgeMessage(ChannelEnd &end, BridgeWriter &out, const BridgeHeader &header);

enum BridgeRead { kReadDone, kReadEnded, kReadBroken, kReadOtherVersion };
// The message that has arrived on END, copied into BUFFER (kChannelSlotBytes): kReadOtherVersion
// when a module or bridge of another version sent it, kReadBroken when it is no message of ours.
BridgeRead TakeMessage(ChannelEnd &end, unsigned char *buffer, BridgeHeader *header,
                       BridgeReader &in);
