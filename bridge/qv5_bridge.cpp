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
#include "instrument_lock.h"

// One host's calls at a time, on every host of this user: an exclusive lock on a byte of a file
// in the user's own folder (bridge/instrument_lock.h), which only the user's processes can
// open, held open so that it cannot be deleted or replaced while any bridge has it. Windows
// drops the lock with the process, so a bridge that dies in a call holds nothing.
HANDLE instrument = INVALID_HANDLE_VALUE;

// A crash ends the process at once, before Windows' error report or a crash debugger can hold
// it (the module would wait for it as long as a driver call takes): the module sees the
// process end and reports it.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS *crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void OpenInstrumentLock() {
  if (instrument != INVALID_HANDLE_VALUE) return;
  wchar_t path[kInstrumentLockUnits];
  if (!InstrumentLockPath(path)) return;
  instrument = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Taken only once the caller's host has made the arrays, just before the driver is loaded. A
// lock that cannot be had (its name is a folder's, the file cannot be opened) leaves the
// instrument itself to refuse a second host, as it does for the 32-bit modules; it is tried
// again at the next call.
bool TakeInstrument() {
  OpenInstrumentLock();
  if (instrument == INVALID_HANDLE_VALUE) return true;
  OVERLAPPED at = {};
  return LockFileEx(instrument, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
}
void GiveInstrument() {
  OVERLAPPED at = {};
  if (call.Locked) UnlockFileEx(instrument, 0, 1, 0, &at);
  call.Locked = false;
}

// The bridge runs each call in the caller's environment and current folder, as a module in the
// caller's process would: both come with every call, at the start of the mapping. Between calls
// it waits in a folder of its own, so that it holds no folder of the user's.
wchar_t own_folder[MAX_PATH];

// One variable of an environment block, NAME=VALUE; a drive's own folder is one too, "=D:=D:\x".
struct Variable {
  const wchar_t *Entry;
  std::uint32_t NameUnits; // up to the "=" after the name
};

// The variables of one block, found by name through a table of their places. Names alike but
// for the case of ASCII letters are one, as Windows has them; names Windows also takes as one
// that differ otherwise are two here, which costs only a change more (the one is removed, then
// the other set).
struct Variables {
  Variable *Listed;
  std::uint32_t Count, Room;
  std::uint32_t *Places; // 1 + the variable's index, or 0 for none
  std::uint32_t PlaceMask, PlaceRoom;
};
Variables callers, mine, started;

wchar_t Folded(wchar_t unit) { return unit >= L'a' && unit <= L'z' ? wchar_t(unit - 32) : unit; }

bool SameName(const wchar_t *a, std::uint32_t a_units, const wchar_t *b, std::uint32_t b_units) {
  if (a_units != b_units) return false;
  for (std::uint32_t i = 0; i < a_units; ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

std::uint32_t PlaceOf(const wchar_t *name, std::uint32_t units) {
  std::uint32_t hash = 2166136261u;
  for (std::uint32_t i = 0; i < units; ++i)
    hash = (hash ^ std::uint32_t(Folded(name[i]))) * 16777619u;
  return hash;
}

// The name's units of ENTRY, or 0 for an entry without one.
std::uint32_t NameUnits(const wchar_t *entry) {
  const wchar_t *equals = std::wcschr(entry + 1, L'=');
  return equals ? std::uint32_t(equals - entry) : 0;
}

const wchar_t *ValueOf(const Variable &variable) { return variable.Entry + variable.NameUnits + 1; }

// Room for COUNT things of BYTES each at SPACE, kept from one call to the next.
bool Room(void *&space, std::uint32_t &room, std::uint32_t count, std::size_t bytes) {
  if (count <= room) return true;
  std::uint32_t wanted = count < 64 ? 64 : count + count / 2;
  void *grown = space ? HeapReAlloc(GetProcessHeap(), 0, space, wanted * bytes)
                      : HeapAlloc(GetProcessHeap(), 0, wanted * bytes);
  if (!grown) return false;
  space = grown;
  room = wanted;
  return true;
}

const Variable *Find(const Variables &in, const wchar_t *name, std::uint32_t units) {
  for (std::uint32_t place = PlaceOf(name, units) & in.PlaceMask;;
       place = (place + 1) & in.PlaceMask) {
    std::uint32_t at = in.Places[place];
    if (at == 0) return nullptr;
    const Variable &variable = in.Listed[at - 1];
    if (SameName(variable.Entry, variable.NameUnits, name, units)) return &variable;
  }
}

// Lists the variables of BLOCK in IN, the first of each name; false without the memory.
bool List(Variables &in, const wchar_t *block) {
  std::uint32_t count = 0;
  for (const wchar_t *at = block; *at; at += std::wcslen(at) + 1)
    ++count;
  std::uint32_t places = 64;
  while (places < 2 * count)
    places *= 2;
  void *listed = in.Listed, *table = in.Places;
  if (!Room(listed, in.Room, count, sizeof(Variable)) ||
      !Room(table, in.PlaceRoom, places, sizeof(std::uint32_t)))
    return false;
  in.Listed = static_cast<Variable *>(listed);
  in.Places = static_cast<std::uint32_t *>(table);
  in.PlaceMask = places - 1;
  std::memset(in.Places, 0, places * sizeof(std::uint32_t));
  in.Count = 0;
  for (const wchar_t *at = block; *at; at += std::wcslen(at) + 1) {
    std::uint32_t units = NameUnits(at);
    if (units == 0 || Find(in, at, units)) continue;
    std::uint32_t place = PlaceOf(at, units) & in.PlaceMask;
    while (in.Places[place])
      place = (place + 1) & in.PlaceMask;
    in.Listed[in.Count] = {at, units};
    in.Places[place] = ++in.Count;
  }
  return true;
}

// Sets (or with no VALUE removes) the variable named by the start of ENTRY.
void Put(const wchar_t *entry, std::uint32_t units, const wchar_t *value) {
  static wchar_t name[32768];
  if (units >= 32768) return;
  std::memcpy(name, entry, units * sizeof(wchar_t));
  name[units] = L'\0';
  SetEnvironmentVariableW(name, value);
}

bool SameValue(const wchar_t *a, const wchar_t *b) {
  return a == b || (a && b && std::wcscmp(a, b) == 0);
}

// What Windows gives this 32-bit process of its own in place of the caller's: the variables the
// bridge started with otherwise than the caller had them at its first call, since the bridge
// inherits the caller's environment (PROCESSOR_ARCHITECTURE, PROCESSOR_ARCHITEW6432,
// ProgramFiles, CommonProgramFiles, and under Wine its loader's own). The driver sees the
// bridge's value while the caller's stays as it was then, as in a 32-bit host; a value the
// caller changes since is the caller's.
struct OwnVariable {
  const wchar_t *Entry; // the bridge's own, or the caller's where the bridge had none
  std::uint32_t NameUnits;
  const wchar_t *Own, *Callers; // the values, or null for none
};
OwnVariable *own_variables;
std::uint32_t own_count, own_room;
wchar_t *started_block;       // the bridge's environment as it started, kept for its values
const wchar_t *callers_first; // the caller's at its first call, likewise

bool IsOwn(const wchar_t *name, std::uint32_t units) {
  for (std::uint32_t i = 0; i < own_count; ++i)
    if (SameName(own_variables[i].Entry, own_variables[i].NameUnits, name, units)) return true;
  return false;
}

void AddOwn(const wchar_t *entry, std::uint32_t units, const wchar_t *own, const wchar_t *callers) {
  void *space = own_variables;
  if (!Room(space, own_room, own_count + 1, sizeof(OwnVariable))) return;
  own_variables = static_cast<OwnVariable *>(space);
  own_variables[own_count++] = {entry, units, own, callers};
}

// At the first call: what the bridge started with that the caller had otherwise.
void FindOwnVariables(const wchar_t *block, std::uint32_t units) {
  void *copy = started_block ? HeapAlloc(GetProcessHeap(), 0, units * sizeof(wchar_t)) : nullptr;
  if (!copy) return;
  std::memcpy(copy, block, units * sizeof(wchar_t));
  callers_first = static_cast<const wchar_t *>(copy);
  if (!List(started, started_block) || !List(callers, callers_first)) return;
  for (std::uint32_t i = 0; i < started.Count; ++i) {
    const Variable &variable = started.Listed[i];
    const Variable *theirs = Find(callers, variable.Entry, variable.NameUnits);
    if (variable.Entry[0] != L'=' && (!theirs || !SameValue(ValueOf(variable), ValueOf(*theirs))))
      AddOwn(variable.Entry, variable.NameUnits, ValueOf(variable),
             theirs ? ValueOf(*theirs) : nullptr);
  }
  for (std::uint32_t i = 0; i < callers.Count; ++i) {
    const Variable &variable = callers.Listed[i];
    if (variable.Entry[0] != L'=' && !Find(started, variable.Entry, variable.NameUnits))
      AddOwn(variable.Entry, variable.NameUnits, nullptr, ValueOf(variable));
  }
}

// Makes the bridge's environment the caller's BLOCK, but for the bridge's own variables: it
// compares the two by name and changes only what differs, so that a call costs time in
// proportion to the variables, and one variable changed costs one change.
void TakeEnvironment(const wchar_t *block, std::uint32_t units) {
  if (!callers_first) FindOwnVariables(block, units);
  wchar_t *current = GetEnvironmentStringsW();
  if (!current || !List(mine, current) || !List(callers, block)) {
    if (current) FreeEnvironmentStringsW(current);
    return;
  }
  // What the caller no longer has goes first, so that a name set below is never removed after.
  for (std::uint32_t i = 0; i < mine.Count; ++i) {
    const Variable &variable = mine.Listed[i];
    if (!Find(callers, variable.Entry, variable.NameUnits) &&
        !IsOwn(variable.Entry, variable.NameUnits))
      Put(variable.Entry, variable.NameUnits, nullptr);
  }
  for (std::uint32_t i = 0; i < callers.Count; ++i) {
    const Variable &variable = callers.Listed[i];
    if (IsOwn(variable.Entry, variable.NameUnits)) continue;
    const Variable *had = Find(mine, variable.Entry, variable.NameUnits);
    if (!had || !SameValue(ValueOf(*had), ValueOf(variable)))
      Put(variable.Entry, variable.NameUnits, ValueOf(variable));
  }
  for (std::uint32_t i = 0; i < own_count; ++i) {
    const OwnVariable &variable = own_variables[i];
    const Variable *theirs = Find(callers, variable.Entry, variable.NameUnits);
    const Variable *had = Find(mine, variable.Entry, variable.NameUnits);
    const wchar_t *now = theirs ? ValueOf(*theirs) : nullptr;
    const wchar_t *wanted = SameValue(now, variable.Callers) ? variable.Own : now;
    if (!SameValue(had ? ValueOf(*had) : nullptr, wanted))
      Put(variable.Entry, variable.NameUnits, wanted);
  }
  FreeEnvironmentStringsW(current);
}

// The bridge's own world as it starts: its environment, to tell its own variables by at the
// first call, and its folder, the program's, or where that cannot be entered the system's.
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

// The caller's folder, entered just before the driver loads (nothing before it opens a file).
// The bridge leaves it for its own once a wait for the module has lasted a turn of the channel
// (kChannelTurnMs): so that calls that follow one another in one folder cost no change of
// folder (under Wine each costs about 0.3 ms), and the user's folder is the user's again to
// rename or remove 50 ms after a call, or after a call the host ended while making its arrays.
// A folder that cannot be entered (removed since) leaves the driver in the bridge's own, never
// in the one of a call before.
wchar_t callers_folder[kLongestPath];
wchar_t entered_folder[kLongestPath]; // the caller's folder the bridge is in; empty: its own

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

// False when the folder and environment do not lie in the mapping as the call says.
bool TakeFolderAndEnvironment(const BridgeCall &request) {
  std::uint64_t units = std::uint64_t(request.FolderUnits) + request.EnvironmentUnits;
  if (units * sizeof(wchar_t) > shared.Bytes || request.FolderUnits >= kLongestPath ||
      request.EnvironmentUnits < 2)
    return false;
  const wchar_t *start = reinterpret_cast<const wchar_t *>(shared.View);
  const wchar_t *block = start + request.FolderUnits;
  if (block[request.EnvironmentUnits - 1] != L'\0' || block[request.EnvironmentUnits - 2] != L'\0')
    return false;
  TakeEnvironment(block, request.EnvironmentUnits);
  std::memcpy(callers_folder, start, request.FolderUnits * sizeof(wchar_t));
  callers_folder[request.FolderUnits] = L'\0';
  return true;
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
