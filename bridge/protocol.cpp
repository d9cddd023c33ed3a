// The link's headers on the channel, for both sides.
#include "protocol.h"

#include <cstring>

BridgeHeader HeaderOf(const BridgeWriter &out, BridgeKind kind) {
  // Size counts the room kept for the header in front, so a message with no fields has Length 0.
  return {kBridgeMagic, kBridgeFingerprint, kind, out.Size - kBridgeHeaderBytes};
}

bool SendBridgeMessage(ChannelEnd &end, BridgeWriter &out, const BridgeHeader &header) {
  // An overflowed message is dropped whole, before anything is put in the channel.
  if (out.Overflow) return false;
  const std::uint32_t fields[4] = {header.Magic, header.Fingerprint, header.Kind, header.Length};
  std::memcpy(out.Data, fields, kBridgeHeaderBytes);
  ChannelSend(end, out.Data, out.Size);
  return true;
}

BridgeRead TakeMessage(ChannelEnd &end, unsigned char *buffer, BridgeHeader *header,
                       BridgeReader &in) {
  std::uint32_t size = ChannelTake(end, buffer);
  // A shorter size would also make the subtraction in the Length check below wrap round.
  if (size < kBridgeHeaderBytes) return kReadBroken;
  std::uint32_t fields[4];
  std::memcpy(fields, buffer, kBridgeHeaderBytes);
  *header = {fields[0], fields[1], fields[2], fields[3]};
  if (header->Magic != kBridgeMagic) return kReadBroken;
  // Tested before Length, so that a peer of another layout is reported as another version, not as
  // broken; Kind is left to the caller.
  if (header->Fingerprint != kBridgeFingerprint) return kReadOtherVersion;
  if (header->Length != size - kBridgeHeaderBytes) return kReadBroken;
  in = {buffer + kBridgeHeaderBytes, header->Length, 0, false};
  return kReadDone;
}
