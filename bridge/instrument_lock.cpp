// The bridge's hold of the instrument's lock (instrument_lock.h).
#include "instrument_lock.h"

namespace {

HANDLE instrument = INVALID_HANDLE_VALUE;
bool held; // this call has the lock

} // namespace

void OpenInstrumentLock() {
  if (instrument != INVALID_HANDLE_VALUE) return;
  wchar_t path[kInstrumentLockUnits];
  if (!InstrumentLockPath(path)) return;
  // Sharing read and write lets several bridges have the file open together; only the byte lock
  // excludes.
  instrument = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool TakeInstrument() {
  OpenInstrumentLock();
  // held is still false here, so GiveInstrument will unlock nothing.
  if (instrument == INVALID_HANDLE_VALUE) return true;
  OVERLAPPED at = {};
  // Byte 0 can be locked even in an empty file; a conflict fails at once instead of waiting.
  held = LockFileEx(instrument, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  return held;
}

void GiveInstrument() {
  OVERLAPPED at = {};
  // The range must match the one locked: offset 0, one byte.
  if (held) UnlockFileEx(instrument, 0, 1, 0, &at);
  held = false;
}
