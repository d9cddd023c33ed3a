// What a 64-bit module and qv5_bridge.exe say to each other. Each message is a header (magic,
// kind, payload length) and a payload of little-endian fields, over a pair of pipes; the
// samples do not travel in messages but in file mappings the bridge makes, one per array, into
// which the driver writes them and from which the module copies them into the host's arrays.
//
// One call:  module: Call            bridge: Taken
//            bridge: Create (each array the command makes)   module: Made
//            bridge: Answer          module: Copied
// Used by both sides, and built by the user's own mex: plain C++ over <windows.h> alone.
#pragma once

#include <cstddef>
#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

enum BridgeKind : std::uint32_t {
  kBridgeCall = 1, // command name, nlhs, nrhs, each input's facts, current folder, environment
  kBridgeTaken,    // the bridge has taken the call: from here on it may touch the driver
  kBridgeCreate,   // rows, columns, the name of the mapping that holds the array's data
  kBridgeMade,     // the host has made that array
  kBridgeAnswer,   // failed, printed text, error text, for each output slot its array or none
  kBridgeCopied,   // the module has copied the arrays: the bridge may drop the mappings
};

const std::uint32_t kBridgeMagic = 0x35565142; // "BQV5"
const std::uint32_t kBridgeMaxMessage = 1u << 20;
const int kBridgeMaxInputs = 64;           // facts beyond these are not sent: no command reads them
const int kBridgeMaxSlots = 64;            // output slots the bridge gives a command
const int kBridgeMaxArrays = 16;           // arrays one call may make
const int kBridgeNoArray = -1;             // an output slot the command left empty
const std::uint32_t kBridgeMaxText = 8192; // printed or error text of one call

// What the bridge's input checks need of an input, as the caller's host reports it.
enum BridgeInputFlag : std::uint8_t {
  kInputDouble = 1,
  kInputComplex = 2,
  kInputSparse = 4,
  kInputLogical = 8,
};

// A message being written into a caller's buffer; Overflow once it did not fit.
struct BridgeWriter {
  unsigned char *Data;
  std::uint32_t Capacity, Size;
  bool Overflow;
};
// A message being read; Bad once a field ran past its end.
struct BridgeReader {
  const unsigned char *Data;
  std::uint32_t Size, At;
  bool Bad;
};

void StartMessage(BridgeWriter &out, unsigned char *buffer, std::uint32_t capacity,
                  BridgeKind kind);
void PutU8(BridgeWriter &out, std::uint8_t value);
void PutU32(BridgeWriter &out, std::uint32_t value);
void PutU64(BridgeWriter &out, std::uint64_t value);
void PutDouble(BridgeWriter &out, double value);
void PutBytes(BridgeWriter &out, const void *bytes, std::uint32_t length); // length, then bytes

std::uint8_t GetU8(BridgeReader &in);
std::uint32_t GetU32(BridgeReader &in);
std::uint64_t GetU64(BridgeReader &in);
double GetDouble(BridgeReader &in);
// The bytes of a PutBytes field, not copied; null and length 0 when it runs past the end.
const char *GetBytes(BridgeReader &in, std::uint32_t *length);

enum BridgeRead { kReadDone, kReadEnded, kReadBroken };

// Fills in the payload length: the message is then ready to send as its bytes stand.
void SealMessage(BridgeWriter &out);
// Writes all the bytes; false when the other side has gone.
bool SendBytes(HANDLE pipe, const unsigned char *bytes, std::uint32_t length);
// Seals and sends the message; false when it overflowed or the other side has gone.
bool SendMessage(HANDLE pipe, BridgeWriter &out);
// Reads one message into BUFFER (kBridgeMaxMessage bytes): kReadEnded when the other side
// has gone, kReadBroken when what came is no message of ours. Waits as long as it takes.
BridgeRead ReceiveMessage(HANDLE pipe, unsigned char *buffer, BridgeKind *kind, BridgeReader &in);
