// The link, what the bytes mean: what a 64-bit module and qv5_bridge.exe say to each other
// through their channel (channel.h, protocol.h). Each message is a header and a payload of
// little-endian fields; each kind is one struct whose fields are listed once, in Fields below, for
// writing, reading and the layout's fingerprint alike, so that a new input or output is a field
// listed there. The samples do not travel in messages: the module makes one unnamed file mapping,
// hands the bridge a handle of it, and makes it anew when a call needs another size; the driver
// writes into it and the module copies from it into the host's arrays. The caller's current
// folder and environment travel in it too, at its start. A text or logical output, small and
// made by the host after the driver is released, travels in the Answer.
//
// The start:  module: Hello    bridge: Hello
// One call:   module: Call     bridge: Sizes (the arrays the command makes), or the Answer when
//                                      the call ends before the driver is loaded
//             module: Made     bridge: Answer
// Before the Answer the bridge may send any number of Warnings, each once the module has taken
// the message before it.
// Used by both sides, and built by the user's own mex: plain C++ and the one rule of
// host_interface.h, which the archive carries beside it; it calls nothing of the system, so
// that its rules are tested natively too (tests/bridge/bridge_rules_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after the system's declarations, which its look-up of MATLAB's flag uses
#include "host_interface.h"

// A module and a bridge of different versions or layouts do not read each other's messages:
// the magic and the fingerprint of the version and layout (kBridgeFingerprint, protocol.h)
// open every message of every version. The Hello is the start's check that a bridge answers at all.
const std::uint32_t kBridgeMagic = 0x42355651; // "QV5B"
// Counted up with every change of the messages' meaning that leaves their layout as it was. A
// test build of a module gives another (QV5_BRIDGE_VERSION), to show what users then see.
#ifndef QV5_BRIDGE_VERSION
#define QV5_BRIDGE_VERSION 4
#endif
const std::uint32_t kBridgeVersion = QV5_BRIDGE_VERSION;
// What the user sees when the two are of different versions or builds, and when either
// could not make its part of a call; each error's identifier goes with it.
const char kBridgeOtherVersionText[] =
    "ERROR : qv5_bridge.exe and this module are of different versions: "
    "rebuild the modules from the archive's source folder\n";
const char kBridgeVersionId[] = "qv5:bridgeVersion";
const char kBridgeOutOfMemoryText[] = "Out of memory\n";
const char kBridgeOutOfMemoryId[] = "qv5:outOfMemory";

enum BridgeKind : std::uint32_t {
  kBridgeCall = 1,
  kBridgeSizes,
  kBridgeMade,
  kBridgeAnswer,
  kBridgeHello,
  kBridgeWarning
};

struct BridgeHeader {
  std::uint32_t Magic, Fingerprint, Kind, Length; // Length: the payload's bytes
};
const std::uint32_t kBridgeHeaderBytes = 16;

// UTF-16 units of the longest path and the longest variable Windows takes, with the zero.
const std::uint32_t kLongestPath = 32768;
// Bytes of the longest path in UTF-8, without the zero: a text output's limit.
const std::uint32_t kLongestPathUtf8 = 3 * (kLongestPath - 1);

const int kBridgeMaxInputs = 64;           // facts beyond these are not sent: no command reads them
const int kBridgeMaxSlots = 64;            // output slots the bridge gives a command
const int kBridgeMaxArrays = 16;           // arrays one call may make
const int kBridgeNoArray = -1;             // an output slot the command left empty
const std::uint32_t kBridgeMaxText = 8192; // printed or error text of one call
const std::uint32_t kBridgeMaxName = 32;   // a command's name, with its zero
const std::uint32_t kBridgeMaxId = 64;     // an error's or warning's identifier, with its zero
const std::uint32_t kBridgeMaxWarning = 512;    // a warning's text
const std::uint32_t kBridgeMaxInputText = 4095; // a text input's UTF-8 bytes, as a file's name
const std::uint32_t kBridgeAnyCount = 0x7fffffff;

struct BridgeHello {}; // the header says it all

// What the commands' input checks need of an input, as the caller's host reports it.
struct BridgeInput {
  InputFacts Facts;
  double First; // read only from a real double (IsRealDouble), else 0
};

// The mapping as the module last made it: a handle in the bridge's process (0: the one the
// bridge already has) and its size.
struct BridgeMapping {
  std::uint64_t Handle, Bytes;
};

struct BridgeCall {
  char Command[kBridgeMaxName]; // ends with a zero
  std::int32_t Nlhs, Nrhs;
  std::uint32_t Described; // the inputs of Inputs, at most kBridgeMaxInputs
  BridgeInput Inputs[kBridgeMaxInputs];
  // The text of the first input that is a char row, as UTF-8 without a zero, where it is one
  // (HostInputText): TextOf is that input's place plus one, 0 when no text travels.
  std::uint32_t TextOf, TextLength;
  char Text[kBridgeMaxInputText];
  BridgeMapping Mapping;
  // UTF-16 units at the start of the mapping: the current folder, then the environment block.
  std::uint32_t FolderUnits, EnvironmentUnits;
};

struct BridgeArray {
  std::uint32_t Rows, Columns;
  std::uint8_t Complex;
};
// The arrays the command makes, in the order it makes them; each lies in the mapping where
// BridgeArrayEnd of the one before it says. Sent only for a call that made one.
struct BridgeSizes {
  std::uint32_t Count;
  BridgeArray Arrays[kBridgeMaxArrays];
};

// A warning the command gave, at any moment of the call, for the module to give its host then.
struct BridgeWarning {
  char Id[kBridgeMaxId]; // ends with a zero
  std::uint32_t Length;  // at least 1
  char Text[kBridgeMaxWarning];
};

// The host has made every array, and the mapping holds them all.
struct BridgeMade {
  BridgeMapping Mapping;
};

struct BridgeAnswer {
  std::uint8_t Failed;
  std::uint32_t PrintedLength, ErrorLength; // at most kBridgeMaxText each
  char Printed[kBridgeMaxText];
  char Error[kBridgeMaxText];
  char Id[kBridgeMaxId]; // the error's identifier, empty for none; ends with a zero
  std::uint32_t Slots;
  std::int32_t
      Given[kBridgeMaxSlots]; // each slot's array, by its place in Sizes, or kBridgeNoArray
  // A text and a logical output (the driver lookup's), each in the slot it names, or in none
  // (kBridgeNoArray): the module's host makes them from these once the driver is released.
  std::int32_t TextSlot;
  std::uint32_t TextLength; // UTF-8 bytes, without a zero, at most kLongestPathUtf8
  char Text[kLongestPathUtf8];
  std::int32_t TruthSlot;
  std::uint8_t Truth;
};

// Each message's fields in the order they travel. V is what visits them (protocol.cpp: the
// writer, the reader; below: the layout's fingerprint and size), through
//   Field(v, x)               a number, as it is
//   Flag(v, b)                a bool, as one byte
//   Wide(v, n)                a size_t, as 8 bytes
//   Count(v, n, limit)        a count, refused above LIMIT; gives how many to visit
//   Text(v, text, n, limit)   N bytes of TEXT after N, refused above LIMIT
//   Name(v, text)             a zero-ended text of its array, as its length and bytes
template <typename V> constexpr void Fields(V &, BridgeHello &) {}
template <typename V> constexpr void Fields(V &v, BridgeMapping &mapping) {
  Field(v, mapping.Handle);
  Field(v, mapping.Bytes);
}
template <typename V> constexpr void Fields(V &v, BridgeCall &call) {
  Name(v, call.Command);
  Count(v, call.Nlhs, kBridgeAnyCount);
  Count(v, call.Nrhs, kBridgeAnyCount);
  std::uint32_t described = Count(v, call.Described, kBridgeMaxInputs);
  for (std::uint32_t i = 0; i < described; ++i) {
    InputFacts &facts = call.Inputs[i].Facts;
    Flag(v, facts.Double);
    Flag(v, facts.Complex);
    Flag(v, facts.Sparse);
    Flag(v, facts.Logical);
    Wide(v, facts.Elements);
    Field(v, call.Inputs[i].First);
  }
  Count(v, call.TextOf, described); // a place, refused beyond the inputs described
  Text(v, call.Text, call.TextLength, kBridgeMaxInputText);
  Fields(v, call.Mapping);
  Field(v, call.FolderUnits);
  Field(v, call.EnvironmentUnits);
}
template <typename V> constexpr void Fields(V &v, BridgeSizes &sizes) {
  std::uint32_t count = Count(v, sizes.Count, kBridgeMaxArrays);
  for (std::uint32_t i = 0; i < count; ++i) {
    Field(v, sizes.Arrays[i].Rows);
    Field(v, sizes.Arrays[i].Columns);
    Field(v, sizes.Arrays[i].Complex);
  }
}
template <typename V> constexpr void Fields(V &v, BridgeWarning &warning) {
  Name(v, warning.Id);
  Text(v, warning.Text, warning.Length, kBridgeMaxWarning);
}
template <typename V> constexpr void Fields(V &v, BridgeMade &made) { Fields(v, made.Mapping); }
template <typename V> constexpr void Fields(V &v, BridgeAnswer &answer) {
  Field(v, answer.Failed);
  Text(v, answer.Printed, answer.PrintedLength, kBridgeMaxText);
  Text(v, answer.Error, answer.ErrorLength, kBridgeMaxText);
  Name(v, answer.Id);
  std::uint32_t slots = Count(v, answer.Slots, kBridgeMaxSlots);
  for (std::uint32_t i = 0; i < slots; ++i)
    Field(v, answer.Given[i]);
  Field(v, answer.TextSlot);
  Text(v, answer.Text, answer.TextLength, kLongestPathUtf8);
  Field(v, answer.TruthSlot);
  Field(v, answer.Truth);
}

// The layout as the fields above give it, for every header and the channel's room: a hash of
// the version and of each field's kind, size and limit, in order, with the header's, and the
// most payload bytes of any message.
struct BridgeLayout {
  std::uint32_t Hash, Bytes, Most;
};
constexpr void Mix(BridgeLayout &v, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    v.Hash = (v.Hash ^ ((value >> (8 * i)) & 0xff)) * 16777619u; // FNV-1a
}
template <typename T> constexpr void Field(BridgeLayout &v, T &) {
  Mix(v, 'F' + 256 * sizeof(T) + 65536 * std::numeric_limits<T>::is_signed);
  v.Bytes += sizeof(T);
}
constexpr void Flag(BridgeLayout &v, bool &) {
  Mix(v, 'B');
  v.Bytes += 1;
}
constexpr void Wide(BridgeLayout &v, size_t &) {
  Mix(v, 'W');
  v.Bytes += 8;
}
template <typename T> constexpr std::uint32_t Count(BridgeLayout &v, T &, std::uint32_t limit) {
  Mix(v, 'C' + 256 * sizeof(T));
  Mix(v, limit);
  v.Bytes += sizeof(T);
  return limit == kBridgeAnyCount ? 0 : limit;
}
constexpr void Text(BridgeLayout &v, char *, std::uint32_t &, std::uint32_t limit) {
  Mix(v, 'T');
  Mix(v, limit);
  v.Bytes += 4 + limit;
}
template <std::uint32_t N> constexpr void Name(BridgeLayout &v, char (&)[N]) {
  Mix(v, 'N');
  Mix(v, N);
  v.Bytes += 4 + N - 1;
}
template <typename Message> constexpr void LayOut(BridgeLayout &v, BridgeKind kind) {
  Message message = {};
  Mix(v, kind);
  v.Bytes = 0;
  Fields(v, message);
  if (v.Bytes > v.Most) v.Most = v.Bytes;
}
// Every message kind, each once.
constexpr BridgeLayout LayoutOfMessages() {
  BridgeLayout v = {2166136261u, 0, 0};
  Mix(v, kBridgeVersion);
  Mix(v, kBridgeHeaderBytes);
  LayOut<BridgeHello>(v, kBridgeHello);
  LayOut<BridgeCall>(v, kBridgeCall);
  LayOut<BridgeSizes>(v, kBridgeSizes);
  LayOut<BridgeMade>(v, kBridgeMade);
  LayOut<BridgeAnswer>(v, kBridgeAnswer);
  LayOut<BridgeWarning>(v, kBridgeWarning);
  return v;
}
const std::uint32_t kBridgeMaxMessage = kBridgeHeaderBytes + LayoutOfMessages().Most;

// The bytes of one array, and where the next one starts: arrays lie one after another in the
// mapping, each at a multiple of 64 bytes.
std::uint64_t BridgeArrayBytes(const BridgeArray &array);
std::uint64_t BridgeArrayEnd(std::uint64_t start, const BridgeArray &array);

// The rules of a call's arrays and of the mapping, which both sides keep.
// The most one array may take in the 32-bit bridge, and its address space.
const std::uint64_t kBridgeMaxArrayBytes = std::uint64_t(1) << 30;
// Where each array of SIZES lies (into OFFSETS, if given), and the end of the last.
std::uint64_t BridgeArraysEnd(const BridgeSizes &sizes, std::uint64_t *offsets);
// Whether a command that has made MADE arrays may make ARRAY too.
bool BridgeArrayAllowed(std::uint32_t made, const BridgeArray &array);
// Whether the bridge maps a mapping of BYTES: at most two of the largest arrays.
bool BridgeMappable(std::uint64_t bytes);
// The module's mapping for a need of BYTES when it holds HELD: 0 to keep it, else the size of
// a new one, in whole MiB. With FIT one over 16 MiB and over four times the need is made anew,
// so that a host that took one large series gives its memory back, as a 32-bit host does.
std::uint64_t BridgeMappingWanted(std::uint64_t held, std::uint64_t bytes, bool fit);
// Whether an Answer to a call of SLOTS output slots and COUNT arrays names an array of the call
// or none in each slot, and no array twice, and puts its text and logical outputs, if any, each
// in a slot of its own; a failed call's slots are not read.
bool BridgeAnswerHolds(const BridgeAnswer &answer, std::uint32_t slots, std::uint32_t count);

// A message being written, its header first; Overflow once it did not fit.
struct BridgeWriter {
  unsigned char Data[kBridgeMaxMessage];
  std::uint32_t Size;
  bool Overflow;
};
// A message's payload being read; Bad once a field ran past its end or held what no message may.
struct BridgeReader {
  const unsigned char *Data;
  std::uint32_t Size, At;
  bool Bad;
};

// The message's payload after the header's room, of any kind above.
template <typename Message> void PutFields(BridgeWriter &out, const Message &message);
// Reads the whole payload; false when it is not exactly a message of that kind.
template <typename Message> bool GetFields(BridgeReader &in, Message *message);
