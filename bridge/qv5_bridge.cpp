// The bridge program, its loop: qv5_bridge.exe runs the commands' calls for a 64-bit module,
// which cannot load the 32-bit driver itself (the call in progress: bridge_call.cpp; the host
// the capture sees: bridge_host.cpp). The module starts it at its first call with the handles of
// their channel, its two events and the module's process, which it inherits,
//   qv5_bridge.exe CHANNEL TO-BRIDGE FROM-BRIDGE HOST
// in a job that ends it with the module's host, and ends it when it is cleared; it also ends
// when it finds the host gone while it waits for a call. Each call runs the same capture sequence
// as the 32-bit modules, which loads and releases the driver within the call; between calls the
// bridge holds nothing of it.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "bridge.h"

// A crash ends the process at once, before Windows' error report or a crash debugger can hold
// it (the module would wait for it as long as a driver call takes): the module sees the
// process end and reports it.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS *crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

HANDLE Inherited(const char *value) {
  return reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(value, nullptr, 10)));
}

int main(int argc, char **argv) {
  SetUnhandledExceptionFilter(EndOnCrash);
  KeepOwnWorld();
  if (argc != 5) return 2;
  channel = static_cast<ChannelSlots *>(
      MapViewOfFile(Inherited(argv[1]), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  if (!channel) return 2;
  module = {&channel->FromBridge, &channel->ToBridge, Inherited(argv[3]),
            Inherited(argv[2]),   Inherited(argv[4]), 0};
  OpenInstrumentLock();
  for (;;) {
    BridgeHeader header;
    BridgeReader in;
    static ChannelPace call_pace; // the wait for the next call
    BridgeRead read = Receive(call_pace, &header, in, LeaveCallersFolder);
    if (read == kReadOtherVersion) {
      // A module of another version: told so by an Answer of this version, then left.
      extern BridgeWriter outgoing;
      outgoing.Size = kBridgeHeaderBytes;
      outgoing.Overflow = false;
      SendBridgeMessage(module, outgoing, HeaderOf(outgoing, kBridgeAnswer));
    }
    if (read == kReadDone && header.Kind == kBridgeHello) {
      // The module's first message, answered: its header says this bridge's fingerprint.
      BridgeHello hello;
      if (!Send(kBridgeHello, hello)) return 0;
      continue;
    }
    if (read != kReadDone || header.Kind != kBridgeCall || !Serve(in)) return 0;
  }
}
