#include "protocol.h"

#include <cstring>

namespace {

const std::uint32_t kHeaderSize = 12;

void PutRaw(BridgeWriter &out, const void *bytes, std::uint32_t length) {
  if (out.Overflow || length > out.Capacity - out.Size) {
    out.Overflow = true;
    return;
  }
  std::memcpy(out.Data + out.Size, bytes, length);
  out.Size += length;
}

// Fields are in the byte order of both sides, which Windows has only one of.
bool GetRaw(BridgeReader &in, void *bytes, std::uint32_t length) {
  if (in.Bad || length > in.Size - in.At) {
    in.Bad = true;
    std::memset(bytes, 0, length);
    return false;
  }
  std::memcpy(bytes, in.Data + in.At, length);
  in.At += length;
  return true;
}

std::uint32_t ReadU32At(const unsigned char *bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Reads exactly LENGTH bytes; false when the pipe ended first.
bool ReadAll(HANDLE pipe, unsigned char *bytes, std::uint32_t length) {
  while (length > 0) {
    DWORD got = 0;
    if (!ReadFile(pipe, bytes, length, &got, nullptr) || got == 0) return false;
    bytes += got;
    length -= got;
  }
  return true;
}

} // namespace

void StartMessage(BridgeWriter &out, unsigned char *buffer, std::uint32_t capacity,
                  BridgeKind kind) {
  out.Data = buffer;
  out.Capacity = capacity;
  out.Size = 0;
  out.Overflow = capacity < kHeaderSize;
  PutU32(out, kBridgeMagic);
  PutU32(out, kind);
  PutU32(out, 0); // the payload length, filled in when sent
}

void PutU8(BridgeWriter &out, std::uint8_t value) { PutRaw(out, &value, sizeof value); }
void PutU32(BridgeWriter &out, std::uint32_t value) { PutRaw(out, &value, sizeof value); }
void PutU64(BridgeWriter &out, std::uint64_t value) { PutRaw(out, &value, sizeof value); }
void PutDouble(BridgeWriter &out, double value) { PutRaw(out, &value, sizeof value); }
void PutBytes(BridgeWriter &out, const void *bytes, std::uint32_t length) {
  PutU32(out, length);
  PutRaw(out, bytes, length);
}

std::uint8_t GetU8(BridgeReader &in) {
  std::uint8_t value;
  GetRaw(in, &value, sizeof value);
  return value;
}
std::uint32_t GetU32(BridgeReader &in) {
  std::uint32_t value;
  GetRaw(in, &value, sizeof value);
  return value;
}
std::uint64_t GetU64(BridgeReader &in) {
  std::uint64_t value;
  GetRaw(in, &value, sizeof value);
  return value;
}
double GetDouble(BridgeReader &in) {
  double value;
  GetRaw(in, &value, sizeof value);
  return value;
}
const char *GetBytes(BridgeReader &in, std::uint32_t *length) {
  *length = GetU32(in);
  if (in.Bad || *length > in.Size - in.At) {
    in.Bad = true;
    *length = 0;
    return nullptr;
  }
  const char *bytes = reinterpret_cast<const char *>(in.Data + in.At);
  in.At += *length;
  return bytes;
}

void SealMessage(BridgeWriter &out) {
  if (out.Overflow) return;
  std::uint32_t payload = out.Size - kHeaderSize;
  std::memcpy(out.Data + 8, &payload, sizeof payload);
}

bool SendBytes(HANDLE pipe, const unsigned char *bytes, std::uint32_t length) {
  while (length > 0) {
    DWORD put = 0;
    if (!WriteFile(pipe, bytes, length, &put, nullptr) || put == 0) return false;
    bytes += put;
    length -= put;
  }
  return true;
}

bool SendMessage(HANDLE pipe, BridgeWriter &out) {
  SealMessage(out);
  return !out.Overflow && SendBytes(pipe, out.Data, out.Size);
}

BridgeRead ReceiveMessage(HANDLE pipe, unsigned char *buffer, BridgeKind *kind, BridgeReader &in) {
  if (!ReadAll(pipe, buffer, kHeaderSize)) return kReadEnded;
  std::uint32_t length = ReadU32At(buffer + 8);
  if (ReadU32At(buffer) != kBridgeMagic || length > kBridgeMaxMessage - kHeaderSize)
    return kReadBroken;
  if (!ReadAll(pipe, buffer + kHeaderSize, length)) return kReadEnded;
  *kind = static_cast<BridgeKind>(ReadU32At(buffer + 4));
  in.Data = buffer + kHeaderSize;
  in.Size = length;
  in.At = 0;
  in.Bad = false;
  return kReadDone;
}
