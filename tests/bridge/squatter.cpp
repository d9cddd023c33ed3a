// Stands for a process of the same user that makes first every name the bridge once used: the
// instrument's mutex (Global\qv5_bridge_instrument) with an empty DACL, which no one may open,
// and the mapping of a call's first array (Local\qv5_bridge_<pid>_0) for each process id Wine
// hands out, holding 500 x 2 samples of 42.0; and it makes the instrument's lock file first,
// as any process of the user may, where the bridges keep it. It says "ready" and holds them
// until it is ended.
#include <cstdio>

#include "instrument_lock.h"

int main() {
  SECURITY_DESCRIPTOR descriptor;
  ACL empty;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(&empty, sizeof empty, ACL_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
  SECURITY_ATTRIBUTES nobody = {sizeof nobody, &descriptor, FALSE};
  if (!CreateMutexA(&nobody, TRUE, "Global\\qv5_bridge_instrument")) return 2;
  const DWORD bytes = 500 * 2 * sizeof(double);
  for (unsigned pid = 4; pid <= 16384; pid += 4) {
    char name[64];
    std::snprintf(name, sizeof name, "Local\\qv5_bridge_%u_0", pid);
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name);
    double *view =
        mapping ? static_cast<double *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!view) return 2;
    for (DWORD i = 0; i < bytes / sizeof(double); ++i)
      view[i] = 42.0;
    UnmapViewOfFile(view);
  }
  wchar_t path[kInstrumentLockUnits];
  if (!InstrumentLockPath(path)) return 2;
  if (CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr) == INVALID_HANDLE_VALUE)
    return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  Sleep(INFINITE);
  return 0;
}
