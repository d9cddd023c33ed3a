// What a user's other programs do to the files the bridge may hold, from Windows' side (a
// Linux-side change bypasses Windows' sharing rules):
//   world_tool lock              prints where the bridges keep the instrument's lock
//   world_tool move FROM TO      renames FROM to TO (a folder or a file)
//   world_tool delete FILE       deletes FILE
// Each change prints "done", or "error N" with Windows' error code.
#include <cstdio>

#include "instrument_lock.h"
// after windows.h, whose types it uses
#include <shellapi.h>

namespace {

int Said(BOOL done) {
  if (done)
    std::printf("done\n");
  else
    std::printf("error %lu\n", GetLastError());
  return 0;
}

} // namespace

int main() {
  int count = 0;
  wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count < 2) return 2;
  if (count == 2 && std::wcscmp(args[1], L"lock") == 0) {
    wchar_t path[kInstrumentLockUnits];
    if (!InstrumentLockPath(path)) return 2;
    std::printf("%ls\n", path);
    return 0;
  }
  if (count == 4 && std::wcscmp(args[1], L"move") == 0)
    return Said(MoveFileExW(args[2], args[3], 0));
  if (count == 3 && std::wcscmp(args[1], L"delete") == 0) return Said(DeleteFileW(args[2]));
  return 2;
}
