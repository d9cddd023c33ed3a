// The messages of a bridge whose answers arrive broken, as QV5_BRIDGE_SPOIL says (read as each
// message leaves, so a script can change it between calls):
//   taken-kind     the Taken message comes as another kind
//   create-name    a Create names a mapping that does not exist
//   create-rows    a Create claims 100 times the rows its mapping holds
//   answer-magic   the Answer does not start with the magic number
//   answer-length  the Answer claims a payload longer than any message
//   answer-short   the Answer claims 4 bytes less than it holds
//   answer-kind    the Answer comes as a Copied message
//   answer-slot    the Answer's last slot names an array that was never made
//   answer-text    the Answer's printed text claims 2 GB
#include <cstring>

#include "protocol.h"

namespace {

void PutAt(BridgeWriter &message, std::uint32_t at, std::uint32_t value) {
  std::memcpy(message.Data + at, &value, sizeof value);
}
std::uint32_t At(const BridgeWriter &message, std::uint32_t at) {
  std::uint32_t value;
  std::memcpy(&value, message.Data + at, sizeof value);
  return value;
}

} // namespace

void Spoil(BridgeWriter &message) {
  char how[32];
  DWORD length = GetEnvironmentVariableA("QV5_BRIDGE_SPOIL", how, sizeof how);
  if (length == 0 || length >= sizeof how) return;
  const std::uint32_t kind = At(message, 4), payload = 12;
  if (kind == kBridgeTaken && std::strcmp(how, "taken-kind") == 0) PutAt(message, 4, kBridgeAnswer);
  if (kind == kBridgeCreate && std::strcmp(how, "create-name") == 0)
    message.Data[message.Size - 1] = 'X';
  if (kind == kBridgeCreate && std::strcmp(how, "create-rows") == 0)
    PutAt(message, payload, At(message, payload) * 100);
  if (kind != kBridgeAnswer) return;
  if (std::strcmp(how, "answer-magic") == 0) message.Data[0] ^= 0xff;
  if (std::strcmp(how, "answer-length") == 0) PutAt(message, 8, 0xfffffff0u);
  if (std::strcmp(how, "answer-short") == 0) PutAt(message, 8, At(message, 8) - 4);
  if (std::strcmp(how, "answer-kind") == 0) PutAt(message, 4, kBridgeCopied);
  if (std::strcmp(how, "answer-slot") == 0) PutAt(message, message.Size - 4, 7);
  if (std::strcmp(how, "answer-text") == 0) PutAt(message, payload + 1, 0x7fffffffu);
}
