#include "protocol.h"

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
template <typename T> void Put(BridgeWriter &out, T value) { PutRaw(out, &value, sizeof value); }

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
template <typename T> T Get(BridgeReader &in) {
  T value;
  GetRaw(in, &value, sizeof value);
  return value;
}

// A text: its length, then as many of its bytes as its storage holds. A length beyond LIMIT
// is refused on reading.
void PutText(BridgeWriter &out, const char *text, std::uint32_t length, std::uint32_t limit) {
  Put(out, length);
  PutRaw(out, text, length <= limit ? length : 0);
}
std::uint32_t GetText(BridgeReader &in, char *text, std::uint32_t limit) {
  std::uint32_t length = Get<std::uint32_t>(in);
  if (length > limit) in.Bad = true;
  GetRaw(in, text, in.Bad ? 0 : length);
  return in.Bad ? 0 : length;
}

void PutMapping(BridgeWriter &out, const BridgeMapping &mapping) {
  Put(out, mapping.Handle);
  Put(out, mapping.Bytes);
}
BridgeMapping GetMapping(BridgeReader &in) {
  BridgeMapping mapping;
  mapping.Handle = Get<std::uint64_t>(in);
  mapping.Bytes = Get<std::uint64_t>(in);
  return mapping;
}

// The payload was read to its end and no further.
bool Whole(const BridgeReader &in) { return !in.Bad && in.At == in.Size; }

// How long a reader looks for the next message before it blocks: a wake-up by the event costs
// a round trip through the system each way (under Wine, about 60 microseconds), a look almost
// nothing, and the side that waits has nothing else to do. Most answers and most next calls
// of a loop come within this; between looks the processor goes to any other thread.
const double kLookSeconds = 5e-3;

bool Arrived(const BridgeEnd &end) { return end.In->Sequence != end.Seen; }

// True once a message has come; false when the other side's process ended first.
bool WaitForMessage(BridgeEnd &end) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (unsigned look = 1; !Arrived(end); ++look) {
    YieldProcessor();
    if (look % 64 != 0) continue;
    QueryPerformanceCounter(&now);
    if (double(now.QuadPart - start.QuadPart) < kLookSeconds * double(frequency.QuadPart)) {
      SwitchToThread();
      continue;
    }
    // Said before the last look, so that a writer publishing now sees it and sets the event.
    InterlockedExchange(&end.In->Waiting, 1);
    HANDLE both[2] = {end.InReady, end.Peer};
    while (!Arrived(end))
      if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0) {
        InterlockedExchange(&end.In->Waiting, 0);
        return Arrived(end);
      }
    InterlockedExchange(&end.In->Waiting, 0);
  }
  return true;
}

} // namespace

std::uint64_t BridgeArrayBytes(const BridgeArray &array) {
  return std::uint64_t(array.Rows) * array.Columns * sizeof(double);
}
std::uint64_t BridgeArrayEnd(std::uint64_t start, const BridgeArray &array) {
  return (start + BridgeArrayBytes(array) + 63) & ~std::uint64_t(63);
}

void PutCall(BridgeWriter &out, const BridgeCall &call) {
  PutText(out, call.Command, std::uint32_t(strnlen(call.Command, kBridgeMaxName)),
          kBridgeMaxName - 1);
  Put(out, call.Nlhs);
  Put(out, call.Nrhs);
  Put(out, call.Described);
  for (std::uint32_t i = 0; i < call.Described && i < std::uint32_t(kBridgeMaxInputs); ++i) {
    const InputFacts &facts = call.Inputs[i].Facts;
    Put(out, std::uint8_t(facts.Double));
    Put(out, std::uint8_t(facts.Complex));
    Put(out, std::uint8_t(facts.Sparse));
    Put(out, std::uint8_t(facts.Logical));
    Put(out, std::uint64_t(facts.Elements));
    Put(out, call.Inputs[i].First);
  }
  PutMapping(out, call.Mapping);
  Put(out, call.FolderUnits);
  Put(out, call.EnvironmentUnits);
}

bool GetCall(BridgeReader &in, BridgeCall *call) {
  std::uint32_t length = GetText(in, call->Command, kBridgeMaxName - 1);
  call->Command[length] = '\0';
  call->Nlhs = Get<std::int32_t>(in);
  call->Nrhs = Get<std::int32_t>(in);
  call->Described = Get<std::uint32_t>(in);
  if (call->Described > std::uint32_t(kBridgeMaxInputs) || call->Nlhs < 0 || call->Nrhs < 0)
    return false;
  for (std::uint32_t i = 0; i < call->Described; ++i) {
    InputFacts &facts = call->Inputs[i].Facts;
    facts.Double = Get<std::uint8_t>(in) != 0;
    facts.Complex = Get<std::uint8_t>(in) != 0;
    facts.Sparse = Get<std::uint8_t>(in) != 0;
    facts.Logical = Get<std::uint8_t>(in) != 0;
    std::uint64_t elements = Get<std::uint64_t>(in);
    // More than this side counts is as good as the most it counts: at least one.
    facts.Elements = elements > SIZE_MAX ? SIZE_MAX : size_t(elements);
    call->Inputs[i].First = Get<double>(in);
  }
  call->Mapping = GetMapping(in);
  call->FolderUnits = Get<std::uint32_t>(in);
  call->EnvironmentUnits = Get<std::uint32_t>(in);
  return Whole(in);
}

void PutSizes(BridgeWriter &out, const BridgeSizes &sizes) {
  Put(out, sizes.Count);
  for (std::uint32_t i = 0; i < sizes.Count && i < std::uint32_t(kBridgeMaxArrays); ++i) {
    Put(out, sizes.Arrays[i].Rows);
    Put(out, sizes.Arrays[i].Columns);
    Put(out, sizes.Arrays[i].Complex);
  }
}

bool GetSizes(BridgeReader &in, BridgeSizes *sizes) {
  sizes->Count = Get<std::uint32_t>(in);
  if (sizes->Count > std::uint32_t(kBridgeMaxArrays)) return false;
  for (std::uint32_t i = 0; i < sizes->Count; ++i) {
    sizes->Arrays[i].Rows = Get<std::uint32_t>(in);
    sizes->Arrays[i].Columns = Get<std::uint32_t>(in);
    sizes->Arrays[i].Complex = Get<std::uint8_t>(in);
  }
  return Whole(in);
}

void PutMade(BridgeWriter &out, const BridgeMade &made) { PutMapping(out, made.Mapping); }

bool GetMade(BridgeReader &in, BridgeMade *made) {
  made->Mapping = GetMapping(in);
  return Whole(in);
}

void PutAnswer(BridgeWriter &out, const BridgeAnswer &answer) {
  Put(out, answer.Failed);
  PutText(out, answer.Printed, answer.PrintedLength, kBridgeMaxText);
  PutText(out, answer.Error, answer.ErrorLength, kBridgeMaxText);
  Put(out, answer.Slots);
  for (std::uint32_t i = 0; i < answer.Slots && i < std::uint32_t(kBridgeMaxSlots); ++i)
    Put(out, answer.Given[i]);
}

bool GetAnswer(BridgeReader &in, BridgeAnswer *answer) {
  answer->Failed = Get<std::uint8_t>(in);
  answer->PrintedLength = GetText(in, answer->Printed, kBridgeMaxText);
  answer->ErrorLength = GetText(in, answer->Error, kBridgeMaxText);
  answer->Slots = Get<std::uint32_t>(in);
  if (answer->Slots > std::uint32_t(kBridgeMaxSlots)) return false;
  for (std::uint32_t i = 0; i < answer->Slots; ++i)
    answer->Given[i] = Get<std::int32_t>(in);
  return Whole(in);
}

void StartMessage(BridgeWriter &out) {
  out.Size = kBridgeHeaderBytes;
  out.Overflow = false;
}

BridgeHeader HeaderOf(const BridgeWriter &out, BridgeKind kind) {
  return {kBridgeMagic, kBridgeVersion, kind, out.Size - kBridgeHeaderBytes};
}

bool SendMessage(BridgeEnd &end, BridgeWriter &out, const BridgeHeader &header) {
  if (out.Overflow) return false;
  const std::uint32_t fields[4] = {header.Magic, header.Version, header.Kind, header.Length};
  std::memcpy(out.Data, fields, kBridgeHeaderBytes);
  std::memcpy(end.Out->Data, out.Data, out.Size);
  end.Out->Size = out.Size;
  InterlockedIncrement(&end.Out->Sequence);
  if (InterlockedCompareExchange(&end.Out->Waiting, 0, 0)) SetEvent(end.OutReady);
  return true;
}

BridgeRead ReceiveMessage(BridgeEnd &end, unsigned char *buffer, BridgeHeader *header,
                          BridgeReader &in) {
  if (!WaitForMessage(end)) return kReadEnded;
  end.Seen = end.In->Sequence;
  MemoryBarrier(); // the message's bytes are read only after its Sequence
  std::uint32_t size = end.In->Size;
  if (size < kBridgeHeaderBytes || size > kBridgeMaxMessage) return kReadBroken;
  std::memcpy(buffer, end.In->Data, size);
  std::uint32_t fields[4];
  std::memcpy(fields, buffer, kBridgeHeaderBytes);
  *header = {fields[0], fields[1], fields[2], fields[3]};
  if (header->Magic != kBridgeMagic) return kReadBroken;
  if (header->Version != kBridgeVersion) return kReadOtherVersion;
  if (header->Length != size - kBridgeHeaderBytes) return kReadBroken;
  in.Data = buffer + kBridgeHeaderBytes;
  in.Size = header->Length;
  in.At = 0;
  in.Bad = false;
  return kReadDone;
}
