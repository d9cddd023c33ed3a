// The link, how bytes cross: the channel between a 64-bit module and its qv5_bridge.exe: a
// small unnamed mapping of the module's with one message slot each way, and an event for each
// slot, which the bridge inherits. It carries bytes; what they say is messages.h's.
//
// A message is published by counting its slot's Sequence up once its bytes are in place. A
// reader that finds none looks again for a while before it blocks: a wake-up through the event
// costs a round trip through the system each way, many times a look under Wine (whose server
// passes it on), a few microseconds on Windows, and the waiting side has nothing else to do.
// But a side that looks while the other works pays for the other's work again (a driver at
// work on long records). So a place that waits looks for kChannelLookSeconds only while its
// waits are short, and only briefly after a long one. On Windows the look buys little and
// costs at most what it waits. The figures, measured under Wine, are in docs/PERFORMANCE.md.
//
// A blocking reader waits in turns of kChannelTurnMs, between which its caller may look at
// what else goes on (the module: the host's interrupt flag), and together with the other
// side's process, whose end ends the wait. Both sides see the same layout, whichever their
// width.
#pragma once

#include <cstdint>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

const std::uint32_t kChannelSlotBytes = 131072; // room for the largest message (messages.h)
const double kChannelLookSeconds = 5e-3;
const double kChannelBriefLookSeconds = 1e-4;
const DWORD kChannelTurnMs = 50;
const unsigned kChannelForever = 0xffffffffu; // turns of a wait that ends only with a message

// One direction. Waiting: the reader is blocked or about to, and the writer sets the event;
// Taken: the Sequence the reader last took, so that the writer can tell whether a reader that
// ended had its message.
struct ChannelSlot {
  volatile LONG Sequence, Waiting, Taken;
  std::uint32_t Size;
  unsigned char Data[kChannelSlotBytes];
};
struct ChannelSlots {
  ChannelSlot ToBridge, FromBridge;
  // Beside the messages: Stop, which the module raises on a Ctrl-C in its host and lowers
  // before its next call, and what the capture of the bridge's call in progress last said
  // when it asked about one: Done of its Records taken (Records 0: it has not asked yet).
  volatile LONG Stop, Done, Records;
};

// Whether the last wait of one place took over twice its look: a moment's delay of a call that
// the look mostly catches keeps it looking.
struct ChannelPace {
  bool Late;
};

// One side's end: where it writes and reads, the events, and the other side's process.
struct ChannelEnd {
  ChannelSlot *Out, *In;
  HANDLE OutReady, InReady, Peer;
  LONG Seen; // the last Sequence of In that was taken
};

inline void ChannelSend(ChannelEnd &end, const unsigned char *bytes, std::uint32_t size) {
  std::memcpy(end.Out->Data, bytes, size);
  end.Out->Size = size;
  InterlockedIncrement(&end.Out->Sequence);
  if (InterlockedCompareExchange(&end.Out->Waiting, 0, 0)) SetEvent(end.OutReady);
}

inline bool ChannelArrived(const ChannelEnd &end) { return end.In->Sequence != end.Seen; }
// The other side has taken the last message this side sent.
inline bool ChannelTaken(const ChannelEnd &end) { return end.Out->Taken == end.Out->Sequence; }

inline double ChannelSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// Looks for the next message for SECONDS, giving the processor to any other thread between looks.
inline bool ChannelLook(const ChannelEnd &end, double seconds) {
  double until = ChannelSeconds() + seconds;
  for (unsigned look = 1; !ChannelArrived(end); ++look) {
    YieldProcessor();
    if (look % 64 != 0) continue;
    if (ChannelSeconds() >= until) return false;
    SwitchToThread();
  }
  return true;
}

enum ChannelWait { kChannelArrived, kChannelEnded, kChannelNotYet };

// What the waiting side does between the turns of its wait; it may end the call.
typedef void (*ChannelTurn)();

// Waits for the next message, looking first as PACE says, then blocking for at most TURNS
// turns, with TURN (if any) between them: kChannelEnded when the other side's process ended
// first, kChannelNotYet when the turns passed without a message.
inline ChannelWait ChannelReceive(ChannelEnd &end, ChannelPace &pace, unsigned turns,
                                  ChannelTurn turn) {
  double started = ChannelSeconds();
  bool arrived = ChannelLook(end, pace.Late ? kChannelBriefLookSeconds : kChannelLookSeconds);
  ChannelWait result = kChannelArrived;
  if (!arrived) {
    // Said before the last look, so that a writer publishing now sees it and sets the event.
    InterlockedExchange(&end.In->Waiting, 1);
    HANDLE both[2] = {end.InReady, end.Peer};
    for (unsigned turn_number = 0; !ChannelArrived(end); ++turn_number) {
      if (turn_number == turns) {
        result = kChannelNotYet;
        break;
      }
      DWORD woke = WaitForMultipleObjects(2, both, FALSE, kChannelTurnMs);
      if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_FAILED) {
        result = ChannelArrived(end) ? kChannelArrived : kChannelEnded;
        break;
      }
      if (woke != WAIT_TIMEOUT || !turn) continue;
      // Not waiting while TURN runs, which may end the call.
      InterlockedExchange(&end.In->Waiting, 0);
      turn();
      InterlockedExchange(&end.In->Waiting, 1);
    }
    InterlockedExchange(&end.In->Waiting, 0);
  }
  pace.Late = ChannelSeconds() - started > 2 * kChannelLookSeconds;
  return result;
}

// Waits until the other side has taken the last message this side sent, so that the next one
// may take its slot, with TURN between turns of kChannelTurnMs, as long as STILL says: false
// when the other side's process ended first, or STILL said no more.
typedef bool (*ChannelStill)();
inline bool ChannelAwaitTaken(const ChannelEnd &end, ChannelTurn turn, ChannelStill still) {
  for (unsigned look = 1; !ChannelTaken(end); ++look) {
    if (look <= 64) {
      SwitchToThread();
      continue;
    }
    if (WaitForSingleObject(end.Peer, 1) != WAIT_TIMEOUT || (still && !still())) return false;
    if (turn && look % kChannelTurnMs == 0) turn();
  }
  return true;
}

// The message that has arrived, copied into BUFFER (kChannelSlotBytes): its size, or 0 when
// its slot claims more than the slot holds.
inline std::uint32_t ChannelTake(ChannelEnd &end, unsigned char *buffer) {
  end.Seen = end.In->Sequence;
  InterlockedExchange(&end.In->Taken, end.Seen);
  MemoryBarrier(); // the message's bytes are read only after its Sequence
  std::uint32_t size = end.In->Size;
  if (size > kChannelSlotBytes) return 0;
  std::memcpy(buffer, end.In->Data, size);
  return size;
}
