// The link's writer and reader of messages.h's messages, and the rules of a call's arrays and
// of the mapping, for both sides.
#include "messages.h"

#include <cstdint>
#include <cstring>

namespace {

// Fields are in the byte order of both sides, which Windows has only one of.
void PutRaw(BridgeWriter &out, const void *bytes, std::uint32_t length) {
  if (out.Overflow || length > kBridgeMaxMessage - out.Size) {
    out.Overflow = true;
    return;
  }
  std::memcpy(out.Data + out.Size, bytes, length);
  out.Size += length;
}

void GetRaw(BridgeReader &in, void *bytes, std::uint32_t length) {
  if (in.Bad || length > in.Size - in.At) {
    in.Bad = true;
    std::memset(bytes, 0, length);
    return;
  }
  std::memcpy(bytes, in.Data + in.At, length);
  in.At += length;
}

} // namespace

// The writer's and the reader's visits of the field lists (Fields, messages.h).
template <typename T> void Field(BridgeWriter &out, T &value) { PutRaw(out, &value, sizeof value); }
template <typename T> void Field(BridgeReader &in, T &value) { GetRaw(in, &value, sizeof value); }

void Flag(BridgeWriter &out, bool &value) {
  std::uint8_t byte = value;
  Field(out, byte);
}
void Flag(BridgeReader &in, bool &value) {
  std::uint8_t byte = 0;
  Field(in, byte);
  value = byte != 0;
}

void Wide(BridgeWriter &out, size_t &value) {
  std::uint64_t wide = value;
  Field(out, wide);
}
void Wide(BridgeReader &in, size_t &value) {
  std::uint64_t wide = 0;
  Field(in, wide);
  // More than this side counts is as good as the most it counts: at least one.
  value = wide > SIZE_MAX ? SIZE_MAX : size_t(wide);
}

// A count beyond its limit is written as it is, for the reader to refuse.
template <typename T> std::uint32_t Count(BridgeWriter &out, T &value, std::uint32_t limit) {
  Field(out, value);
  std::int64_t count = std::int64_t(value);
  return count < 0 ? 0 : count < limit ? std::uint32_t(count) : limit;
}
template <typename T> std::uint32_t Count(BridgeReader &in, T &value, std::uint32_t limit) {
  Field(in, value);
  std::int64_t count = std::int64_t(value);
  if (count < 0 || count > limit) {
    in.Bad = true;
    value = 0;
  }
  return std::uint32_t(value);
}

// A text: its length, then as many of its bytes as its storage holds.
void Text(BridgeWriter &out, char *text, std::uint32_t &length, std::uint32_t limit) {
  Field(out, length);
  PutRaw(out, text, length <= limit ? length : 0);
}
void Text(BridgeReader &in, char *text, std::uint32_t &length, std::uint32_t limit) {
  Field(in, length);
  if (length > limit) in.Bad = true;
  if (in.Bad) length = 0;
  GetRaw(in, text, length);
}

template <std::uint32_t N> void Name(BridgeWriter &out, char (&text)[N]) {
  std::uint32_t length = std::uint32_t(strnlen(text, N - 1));
  Text(out, text, length, N - 1);
}
template <std::uint32_t N> void Name(BridgeReader &in, char (&text)[N]) {
  std::uint32_t length = 0;
  Text(in, text, length, N - 1);
  text[length] = '\0';
}

// The writer only reads the message; the field lists serve both.
template <typename Message> void PutFields(BridgeWriter &out, const Message &message) {
  out.Size = kBridgeHeaderBytes;
  out.Overflow = false;
  Fields(out, const_cast<Message &>(message));
}

template <typename Message> bool GetFields(BridgeReader &in, Message *message) {
  Fields(in, *message);
  return !in.Bad && in.At == in.Size;
}

#define QV5_MESSAGE(Message)                                                                       \
  template void PutFields(BridgeWriter &, const Message &);                                        \
  template bool GetFields(BridgeReader &, Message *);
QV5_MESSAGE(BridgeHello)
QV5_MESSAGE(BridgeCall)
QV5_MESSAGE(BridgeSizes)
QV5_MESSAGE(BridgeMade)
QV5_MESSAGE(BridgeAnswer)
QV5_MESSAGE(BridgeWarning)

std::uint64_t BridgeArrayBytes(const BridgeArray &array) {
  return std::uint64_t(array.Rows) * array.Columns * sizeof(double);
}
std::uint64_t BridgeArrayEnd(std::uint64_t start, const BridgeArray &array) {
  return (start + BridgeArrayBytes(array) + 63) & ~std::uint64_t(63);
}

std::uint64_t BridgeArraysEnd(const BridgeSizes &sizes, std::uint64_t *offsets) {
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < sizes.Count && i < std::uint32_t(kBridgeMaxArrays); ++i) {
    if (offsets) offsets[i] = end;
    end = BridgeArrayEnd(end, sizes.Arrays[i]);
  }
  return end;
}

bool BridgeArrayAllowed(std::uint32_t made, const BridgeArray &array) {
  return made < std::uint32_t(kBridgeMaxArrays) && BridgeArrayBytes(array) <= kBridgeMaxArrayBytes;
}

bool BridgeMappable(std::uint64_t bytes) { return bytes <= 2 * kBridgeMaxArrayBytes; }

std::uint64_t BridgeMappingWanted(std::uint64_t held, std::uint64_t bytes, bool fit) {
  const std::uint64_t step = 1 << 20, kept = 16 << 20;
  std::uint64_t grown = (bytes + step - 1) / step * step;
  bool oversized = fit && held > kept && held / 4 > grown;
  return bytes <= held && !oversized ? 0 : grown;
}

bool BridgeAnswerHolds(const BridgeAnswer &answer, std::uint32_t slots, std::uint32_t count) {
  if (answer.Failed) return true;
  if (answer.Slots != slots) return false;
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::int32_t given = answer.Given[i];
    if (given == kBridgeNoArray) continue;
    if (given < 0 || std::uint32_t(given) >= count) return false;
    for (std::uint32_t k = 0; k < i; ++k)
      if (answer.Given[k] == given) return false;
  }
  const std::int32_t others[] = {answer.TextSlot, answer.TruthSlot};
  for (std::int32_t slot : others)
    if (slot != kBridgeNoArray &&
        (slot < 0 || std::uint32_t(slot) >= slots || answer.Given[slot] != kBridgeNoArray))
      return false;
  return answer.TextSlot == kBridgeNoArray || answer.TextSlot != answer.TruthSlot;
}
