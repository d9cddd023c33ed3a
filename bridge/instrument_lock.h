// The instrument's lock: one host's calls at a time, on every host of this user. The bridges
// of one user lock a byte of qv5_instrument.lock in the user's local application data folder
// as the system reports it for the user, not as LOCALAPPDATA says, which a host may change or
// unset. Only the user's processes can make or open a file there. The lock's place is used by
// qv5_bridge.exe (bridge/instrument_lock.cpp) and by the tests that make or take the file first.
#pragma once

#include <cwchar>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, whose types it uses
#include <shlobj.h>

const wchar_t kInstrumentLockName[] = L"\\qv5_instrument.lock";
const int kInstrumentLockUnits = MAX_PATH + 16 + sizeof kInstrumentLockName / sizeof(wchar_t);

// The lock file's path, with the long-path prefix where the whole is too long for a plain
// one; false when the system reports no such folder.
inline bool InstrumentLockPath(wchar_t (&path)[kInstrumentLockUnits]) {
  wchar_t folder[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr,
                       SHGFP_TYPE_CURRENT, folder) != S_OK)
    return false;
  std::size_t length = std::wcslen(folder);
  if (length == 0) return false;
  path[0] = L'\0';
  if (length + std::wcslen(kInstrumentLockName) >= MAX_PATH)
    std::wcscpy(path, folder[0] == L'\\' && folder[1] == L'\\' ? L"\\\\?\\UNC" : L"\\\\?\\");
  std::wcscat(path, folder[0] == L'\\' && folder[1] == L'\\' && path[0] ? folder + 1 : folder);
  std::wcscat(path, kInstrumentLockName);
  return true;
}

// The lock file, opened once (whoever made it) and held open, so that it cannot be deleted or
// replaced while any bridge has it; tried again at each call until it opens.
void OpenInstrumentLock();

// Taken only once the caller's host has made the arrays, just before the driver is loaded;
// false when another host's bridge holds it. A lock that cannot be had (its name is a folder's,
// the file cannot be opened) leaves the instrument itself to refuse a second host, as it does
// for the 32-bit modules. Windows drops the lock with the process, so a bridge that dies in a
// call holds nothing.
bool TakeInstrument();
// Given back at the end of every call that took it.
void GiveInstrument();
