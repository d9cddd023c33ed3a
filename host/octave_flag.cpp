// octave_flag.dll beside the 64-bit minimal host, loaded where MEXHOST_OCTAVE_FLAG=1: a
// stand-in for Octave's interrupt flag as liboctave exports it (octave_interrupt_state, above 0
// while a Ctrl-C waits to be acted on), which a step of the host's scripts raises a while into
// the next call from a thread of its own, as Octave's signal thread does
// (mexhostRaiseOctaveInterruptAfter). Built for Windows alone, where the bridge's modules read it.
#include <csignal>
#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" {
__declspec(dllexport) volatile sig_atomic_t octave_interrupt_state = 0;
}

namespace {

DWORD WINAPI RaiseLater(void *milliseconds) {
  Sleep(DWORD(std::uintptr_t(milliseconds)));
  octave_interrupt_state = 1;
  return 0;
}

} // namespace

extern "C" {
__declspec(dllexport) void mexhostRaiseOctaveInterruptAfter(unsigned milliseconds) {
  HANDLE thread = CreateThread(nullptr, 0, RaiseLater,
                               reinterpret_cast<void *>(std::uintptr_t(milliseconds)), 0, nullptr);
  if (thread) CloseHandle(thread);
}
}
