// The caller's world in the bridge (world.h): the environment and folders of this process, as
// world_rules.h decides them.
#include "world.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "world_rules.h"

namespace {

wchar_t own_folder[MAX_PATH];
wchar_t callers_folder[kLongestPath];
wchar_t entered_folder[kLongestPath]; // the caller's folder the bridge is in; empty: its own

// The blocks the bridge's own variables point into: its environment as it started, and the
// caller's at its first call, kept for their values.
wchar_t *started_block;
std::vector<wchar_t> callers_first;
OwnVariables own;
// Kept from one call to the next, so that a call's lists take no memory anew.
Variables mine, callers;
EnvironmentChanges changes;

// Sets (or with no VALUE removes) the variable of that name.
void Put(const Variable &name, const wchar_t *value) {
  static wchar_t units[32768];
  if (name.NameUnits >= 32768) return;
  std::memcpy(units, name.Entry, name.NameUnits * sizeof(wchar_t));
  units[name.NameUnits] = L'\0';
  SetEnvironmentVariableW(units, value);
}

// At the first call: what the bridge started with that the caller had otherwise.
void FindOwnVariables(const wchar_t *block, std::uint32_t units) {
  if (!started_block) return;
  callers_first.assign(block, block + units);
  Variables started, first;
  ListVariables(started_block, started);
  ListVariables(callers_first.data(), first);
  FindOwn(started, first, own);
}

// Makes the bridge's environment the caller's BLOCK, but for the bridge's own variables,
// changing only what differs.
void TakeEnvironment(const wchar_t *block, std::uint32_t units) {
  if (callers_first.empty()) FindOwnVariables(block, units);
  wchar_t *current = GetEnvironmentStringsW();
  if (!current) return;
  ListVariables(current, mine);
  ListVariables(block, callers);
  FindChanges(mine, callers, own, changes);
  for (const EnvironmentChange &change : changes)
    Put(change.Name, change.Value);
  FreeEnvironmentStringsW(current);
}

} // namespace

void KeepOwnWorld() {
  started_block = GetEnvironmentStringsW();
  DWORD length = GetModuleFileNameW(nullptr, own_folder, MAX_PATH);
  while (length > 0 && own_folder[length - 1] != L'\\')
    --length;
  if (length > 0 && length < MAX_PATH) own_folder[length] = L'\0';
  if (length == 0 || length >= MAX_PATH || !SetCurrentDirectoryW(own_folder)) {
    GetSystemDirectoryW(own_folder, MAX_PATH);
    SetCurrentDirectoryW(own_folder);
  }
}

bool TakeFolderAndEnvironment(const BridgeCall &request, const unsigned char *view,
                              std::uint64_t bytes) {
  CallersWorld world;
  if (!FindCallersWorld(view, bytes, request.FolderUnits, request.EnvironmentUnits, kLongestPath,
                        world))
    return false;
  TakeEnvironment(world.Environment, request.EnvironmentUnits);
  std::memcpy(callers_folder, world.Folder, world.FolderUnits * sizeof(wchar_t));
  callers_folder[world.FolderUnits] = L'\0';
  return true;
}

void LeaveCallersFolder() {
  if (!entered_folder[0]) return;
  SetCurrentDirectoryW(own_folder);
  entered_folder[0] = L'\0';
}

void EnterCallersFolder() {
  if (callers_folder[0] && std::wcscmp(entered_folder, callers_folder) == 0) return;
  LeaveCallersFolder();
  if (callers_folder[0] && SetCurrentDirectoryW(callers_folder))
    std::wcscpy(entered_folder, callers_folder);
}
