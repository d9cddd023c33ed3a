// What a 64-bit module and qv5_bridge.exe say to each other, through a channel of their own:
// a small unnamed mapping with one message slot each way and an event for each, which the
// bridge inherits. Each message is a header and a payload of little-endian fields; each kind
// is one struct with one function that writes it and one that reads it. The samples do not travel
// in messages: the module makes one unnamed file mapping, hands the bridge a handle of it, and
// grows it when a call needs more; the driver writes into it and the module copies from it into the
// host's arrays. The caller's current folder and environment travel in it too, at its start.
//
// One call:  module: Call     bridge: Sizes (the arrays the command makes), or the Answer when
//                                     the call ends before the driver is loaded
//            module: Made     bridge: Answer
// Used by both sides, and built by the user's own mex: plain C++ over <windows.h> and the
// one rule of host_interface.h, which the archive carries beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host_interface.h"

// A module and a bridge of different versions do not read each other's messages: the magic
// and the version open every message of every version.
const std::uint32_t kBridgeMagic = 0x42355651; // "QV5B"
// A test build of a module gives another (QV5_BRIDGE_VERSION), to show what users then see.
#ifndef QV5_BRIDGE_VERSION
#define QV5_BRIDGE_VERSION 2
#endif
const std::uint32_t kBridgeVersion = QV5_BRIDGE_VERSION;

enum BridgeKind : std::uint32_t { kBridgeCall = 1, kBridgeSizes, kBridgeMade, kBridgeAnswer };

struct BridgeHeader {
  std::uint32_t Magic, Version, Kind, Length; // Length: the payload's bytes
};

const std::uint32_t kBridgeHeaderBytes = 16;
const std::uint32_t kBridgeMaxMessage = 32768;
const int kBridgeMaxInputs = 64;           // facts beyond these are not sent: no command reads them
const int kBridgeMaxSlots = 64;            // output slots the bridge gives a command
const int kBridgeMaxArrays = 16;           // arrays one call may make
const int kBridgeNoArray = -1;             // an output slot the command left empty
const std::uint32_t kBridgeMaxText = 8192; // printed or error text of one call
const std::uint32_t kBridgeMaxName = 32;   // a command's name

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
  BridgeMapping Mapping;
  // UTF-16 units at the start of the mapping: the current folder, then the environment block.
  std::uint32_t FolderUnits, EnvironmentUnits;
};

struct BridgeArray {
  std::uint32_t Rows, Columns;
  std::uint8_t Complex;
};
// The arrays the command makes, in the order it makes them; each lies in the mapping where
// BridgeArrayEnd of the one before it says.
struct BridgeSizes {
  std::uint32_t Count;
  BridgeArray Arrays[kBridgeMaxArrays];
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
  std::uint32_t Slots;
  std::int32_t
      Given[kBridgeMaxSlots]; // each slot's array, by its place in Sizes, or kBridgeNoArray
};

// The bytes of one array, and where the next one starts: arrays lie one after another in the
// mapping, each at a multiple of 64 bytes.
std::uint64_t BridgeArrayBytes(const BridgeArray &array);
std::uint64_t BridgeArrayEnd(std::uint64_t start, const BridgeArray &array);

// A message being written into a buffer of kBridgeMaxMessage bytes, its header first; Overflow
// once it did not fit.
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

void PutCall(BridgeWriter &out, const BridgeCall &call);
void PutSizes(BridgeWriter &out, const BridgeSizes &sizes);
void PutMade(BridgeWriter &out, const BridgeMade &made);
void PutAnswer(BridgeWriter &out, const BridgeAnswer &answer);
// Each reads the whole payload; false when it is not exactly a message of that kind.
bool GetCall(BridgeReader &in, BridgeCall *call);
bool GetSizes(BridgeReader &in, BridgeSizes *sizes);
bool GetMade(BridgeReader &in, BridgeMade *made);
bool GetAnswer(BridgeReader &in, BridgeAnswer *answer);

// A message begun: the header's room kept, the payload to follow.
void StartMessage(BridgeWriter &out);
// The header of the message as written so far, which SendMessage puts in front of it.
BridgeHeader HeaderOf(const BridgeWriter &out, BridgeKind kind);

// One direction of the channel. A message is published by counting Sequence up once its bytes
// are in place; a reader that found none for a while says so in Waiting and blocks on the
// event, which the writer then sets. Both sides see the same layout, whichever their width.
struct BridgeSlot {
  volatile LONG Sequence, Waiting;
  std::uint32_t Size;
  unsigned char Data[kBridgeMaxMessage];
};
struct BridgeChannel {
  BridgeSlot ToBridge, FromBridge;
};
// One side's end: where it writes and reads, the events, and the other side's process, whose
// end ends the wait.
struct BridgeEnd {
  BridgeSlot *Out, *In;
  HANDLE OutReady, InReady, Peer;
  LONG Seen; // the last Sequence of In that was read
};

// Puts HEADER and the payload in the slot and publishes them; false when it overflowed.
bool SendMessage(BridgeEnd &end, BridgeWriter &out, const BridgeHeader &header);

enum BridgeRead { kReadDone, kReadEnded, kReadBroken, kReadOtherVersion };
// Waits for the next message, as long as it takes, and copies it into BUFFER
// (kBridgeMaxMessage bytes): kReadEnded when the other side has gone, kReadOtherVersion when
// a module or bridge of another version sent it, kReadBroken when it is no message of ours.
BridgeRead ReceiveMessage(BridgeEnd &end, unsigned char *buffer, BridgeHeader *header,
                          BridgeReader &in);
