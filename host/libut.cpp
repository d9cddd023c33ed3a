// libut.dll beside the minimal host: MATLAB's interrupt flag, which Ctrl-C raises during a
// call, by the names the modules find it by (utIsInterruptPending, utSetInterruptPending),
// and a step of the host's scripts that raises it a while into the next call, as a user's
// Ctrl-C does (mexhostRaiseInterruptAfter). The truth values have junk above their low byte,
// as a host's binary may return them. This file must not see the interface's declarations.
#include <atomic>
#include <chrono>

#include "platform.h"

namespace {

typedef std::chrono::steady_clock Clock;
std::atomic<bool> pending(false);
std::atomic<long long> raise_at(0); // when the flag goes up, in the clock's ticks; 0: never

const unsigned kJunk = 0x5a5a5a00u;
unsigned Truth(bool value) { return kJunk | (value ? 1u : 0u); }

bool Pending() {
  long long at = raise_at.load();
  if (at != 0 && Clock::now().time_since_epoch().count() >= at) {
    pending = true;
    raise_at = 0;
  }
  return pending;
}

} // namespace

extern "C" {
DLL_EXPORT unsigned utIsInterruptPending() { return Truth(Pending()); }

// Returns whether it was raised.
DLL_EXPORT unsigned utSetInterruptPending(bool value) {
  bool was = Pending();
  pending = value;
  return Truth(was);
}

DLL_EXPORT void mexhostRaiseInterruptAfter(unsigned milliseconds) {
  raise_at = (Clock::now() + std::chrono::milliseconds(milliseconds)).time_since_epoch().count();
}
}
