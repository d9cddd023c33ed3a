// The module's side, the bridge process: starts qv5_bridge.exe beside the module, greets it,
// keeps the mapping the two share, and closes the link when the bridge ends or fails; the one
// place that decides what a bridge that ended means for the call (BridgeEnded).
#include <cstring>
#include <cwchar>

#include "module.h"

Link link;
unsigned char incoming[kChannelSlotBytes];
BridgeWriter outgoing;

namespace {

const wchar_t kBridgeFile[] = L"qv5_bridge.exe";
// How long a bridge just started may take to answer the module's Hello.
const unsigned kStartTurns = 5000 / kChannelTurnMs;

} // namespace

void CloseLink() {
  if (link.Process) TerminateProcess(link.Process, 1);
  HANDLE handles[] = {link.Process,      link.Job,         link.Channel,
                      link.End.OutReady, link.End.InReady, link.Mapping};
  for (HANDLE handle : handles)
    if (handle) CloseHandle(handle);
  if (link.View) UnmapViewOfFile(link.View);
  if (link.Data) UnmapViewOfFile(link.Data);
  link = Link();
}

namespace {

// An inheritable copy of one of the host's standard handles, or null when it has none.
HANDLE Inheritable(DWORD which) {
  HANDLE own = GetStdHandle(which), copy = nullptr;
  if (own && own != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  return copy;
}

// The bridge's command line: "PROGRAM" CHANNEL TO-BRIDGE FROM-BRIDGE HOST, the handles it
// inherits.
wchar_t *CommandLine(const wchar_t *program, const HANDLE given[4]) {
  static wchar_t line[kLongestPath + 96];
  std::swprintf(
      line, sizeof line / sizeof line[0], L"\"%ls\" %llu %llu %llu %llu", program,
      (unsigned long long)std::uintptr_t(given[0]), (unsigned long long)std::uintptr_t(given[1]),
      (unsigned long long)std::uintptr_t(given[2]), (unsigned long long)std::uintptr_t(given[3]));
  return line;
}

// qv5_bridge.exe in the folder of this module, into PATH (kLongestPath units), and that folder
// into FOLDER, by its short form where it is too long for a current folder (empty where it
// has none: the bridge then starts in the host's).
bool FindBridge(wchar_t *path, wchar_t *folder) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          kBridgeFile, &self))
    return false;
  const DWORD room = kLongestPath - sizeof kBridgeFile / sizeof kBridgeFile[0];
  DWORD length = GetModuleFileNameW(self, path, room);
  if (length == 0 || length >= room) return false;
  wchar_t *name = path + length;
  while (name > path && name[-1] != L'\\' && name[-1] != L'/')
    --name;
  std::memcpy(folder, path, (name - path) * sizeof(wchar_t));
  folder[name - path] = L'\0';
  std::memcpy(name, kBridgeFile, sizeof kBridgeFile);
  if (name - path < MAX_PATH) return true;
  DWORD short_length = GetShortPathNameW(folder, folder, kLongestPath);
  if (short_length == 0 || short_length >= MAX_PATH) folder[0] = L'\0';
  return true;
}

// The channel, its two events and a handle of this process, all for the bridge to inherit,
// into GIVEN; false when one could not be made.
bool MakeChannel(HANDLE given[4]) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  link.Channel = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                    sizeof(ChannelSlots), nullptr);
  link.View = link.Channel ? static_cast<ChannelSlots *>(MapViewOfFile(
                                 link.Channel, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0))
                           : nullptr;
  if (!link.View) return false;
  link.End = {&link.View->ToBridge,
              &link.View->FromBridge,
              CreateEventW(&inherit, FALSE, FALSE, nullptr),
              CreateEventW(&inherit, FALSE, FALSE, nullptr),
              nullptr,
              0};
  HANDLE host = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &host, SYNCHRONIZE,
                  TRUE, 0);
  given[0] = link.Channel;
  given[1] = link.End.OutReady;
  given[2] = link.End.InReady;
  given[3] = host;
  if (host && link.End.OutReady && link.End.InReady) return true;
  if (host) CloseHandle(host);
  return false;
}

// Starts PATH suspended, inheriting the COUNT handles of GIVEN and no other: the four of the
// channel, then the host's standard output and error where it has them.
bool StartProcess(const wchar_t *path, const wchar_t *folder, HANDLE given[6], int count,
                  PROCESS_INFORMATION &process) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  static unsigned char attributes_space[256];
  LPPROC_THREAD_ATTRIBUTE_LIST attributes =
      size <= sizeof attributes_space
          ? reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_space)
          : nullptr;
  bool listed = attributes && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given,
                                          count * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = listed ? sizeof startup : sizeof startup.StartupInfo;
  startup.lpAttributeList = listed ? attributes : nullptr;
  if (count > 4) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = given[4];
    startup.StartupInfo.hStdError = given[5];
  }
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  BOOL started =
      CreateProcessW(path, CommandLine(path, given), nullptr, nullptr, TRUE, flags, nullptr,
                     folder[0] ? folder : nullptr, &startup.StartupInfo, &process);
  // A path too long for the call is given by its short form, where the volume keeps one; a
  // start that failed for another reason is not tried again.
  static wchar_t short_path[MAX_PATH];
  bool too_long = std::wcslen(path) >= MAX_PATH;
  DWORD short_length = started || !too_long ? 0 : GetShortPathNameW(path, short_path, MAX_PATH);
  if (short_length > 0 && short_length < MAX_PATH)
    started =
        CreateProcessW(short_path, CommandLine(short_path, given), nullptr, nullptr, TRUE, flags,
                       nullptr, folder[0] ? folder : nullptr, &startup.StartupInfo, &process);
  if (listed) DeleteProcThreadAttributeList(attributes);
  return started;
}

// The bridge in a job that the system ends when this process has gone; where the host is in a
// job of its own that allows no other, the bridge goes without.
void PutInJob() {
  link.Job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (link.Job && !(SetInformationJobObject(link.Job, JobObjectExtendedLimitInformation, &limits,
                                            sizeof limits) &&
                    AssignProcessToJobObject(link.Job, link.Process))) {
    CloseHandle(link.Job);
    link.Job = nullptr;
  }
}

// qv5_bridge.exe from the folder of this module, in that folder (a host's folder over 260
// characters is no child's current folder), with the channel, its events, a handle of this
// process and the host's standard output and error, which only it inherits, in its job.
bool StartBridge() {
  static wchar_t path[kLongestPath], folder[kLongestPath];
  HANDLE given[6] = {};
  if (!FindBridge(path, folder) || !MakeChannel(given)) {
    CloseLink();
    return false;
  }
  int count = 4;
  if (HANDLE output = Inheritable(STD_OUTPUT_HANDLE)) given[count++] = output;
  if (HANDLE error = Inheritable(STD_ERROR_HANDLE)) given[count++] = error;
  PROCESS_INFORMATION process = {};
  bool started = StartProcess(path, folder, given, count, process);
  for (int i = 3; i < count; ++i)
    CloseHandle(given[i]);
  // What the bridge has inherited is no other child's to inherit.
  for (int i = 0; i < 3; ++i)
    SetHandleInformation(given[i], HANDLE_FLAG_INHERIT, 0);
  if (!started) {
    CloseLink();
    return false;
  }
  link.Process = link.End.Peer = process.hProcess;
  PutInJob();
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return true;
}

} // namespace

Held HoldMapping(std::uint64_t bytes, bool fit) {
  std::uint64_t grown = BridgeMappingWanted(link.Bytes, bytes, fit);
  if (grown == 0) return kHeld;
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      DWORD(grown >> 32), DWORD(grown), nullptr);
  void *view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0) : nullptr;
  HANDLE handed = nullptr;
  Held held = !view ? kNoMemory
              : DuplicateHandle(GetCurrentProcess(), mapping, link.Process, &handed,
                                FILE_MAP_READ | FILE_MAP_WRITE, FALSE, 0)
                  ? kHeld
                  : kGone;
  if (held != kHeld) {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    return held;
  }
  // One handed over before and never announced is the bridge's to close no more.
  if (link.Handed)
    DuplicateHandle(link.Process, reinterpret_cast<HANDLE>(std::uintptr_t(link.Handed)), nullptr,
                    nullptr, 0, FALSE, DUPLICATE_CLOSE_SOURCE);
  if (link.Data) UnmapViewOfFile(link.Data);
  if (link.Mapping) CloseHandle(link.Mapping);
  link.Mapping = mapping;
  link.Data = static_cast<unsigned char *>(view);
  link.Bytes = grown;
  link.Handed = std::uint64_t(reinterpret_cast<std::uintptr_t>(handed));
  return kHeld;
}

BridgeMapping Announce() {
  BridgeMapping mapping = {link.Handed, link.Bytes};
  link.Handed = 0;
  return mapping;
}

bool BridgeEnded() {
  bool taken = link.Stage == kMaking || link.Stage == kAtWork || link.Stage == kStopping ||
               (link.Stage == kCallSent && ChannelTaken(link.End));
  CloseLink();
  if (taken) Raise(kEnded);
  return false;
}

void Raise(const char *id, const char *text) {
  if (id[0]) mexErrMsgIdAndTxt(id, "%s", text);
  mexErrMsgTxt(text);
}
void Raise(const ModuleError &error) { Raise(error.Id, error.Text); }

void FailLink(const ModuleError &error) {
  CloseLink();
  Raise(error);
}

std::uint32_t Receive(BridgeKind kind, ChannelPace &pace, BridgeReader &in, ChannelTurn turn,
                      GiveWarning give) {
  static BridgeWarning warning;
  for (;;) {
    if (ChannelReceive(link.End, pace, kChannelForever, turn) != kChannelArrived) return 0;
    BridgeHeader header;
    BridgeRead read = TakeMessage(link.End, incoming, &header, in);
    if (read == kReadOtherVersion) FailLink(kOtherVersion);
    if (read == kReadBroken) FailLink(kBroken);
    if (header.Kind == kBridgeWarning) {
      if (!GetFields(in, &warning) || warning.Length == 0) FailLink(kBroken);
      if (give) give(warning);
      continue;
    }
    if (header.Kind != kind && header.Kind != kBridgeAnswer) FailLink(kBroken);
    return header.Kind;
  }
}

namespace {

// The first exchange with a bridge just started: its Hello within kStartTurns, whose header
// says the same version and layout of the messages. The text of the call otherwise; kEnded
// when the bridge ended first.
const ModuleError *Greet() {
  PutFields(outgoing, BridgeHello());
  SendBridgeMessage(link.End, outgoing, HeaderOf(outgoing, kBridgeHello));
  ChannelPace pace = {};
  ChannelWait wait = ChannelReceive(link.End, pace, kStartTurns, nullptr);
  if (wait != kChannelArrived) return wait == kChannelEnded ? &kEnded : &kNotStarted;
  BridgeHeader header;
  BridgeReader in;
  BridgeHello hello;
  if (TakeMessage(link.End, incoming, &header, in) != kReadDone || header.Kind != kBridgeHello ||
      !GetFields(in, &hello))
    return &kOtherVersion;
  return nullptr;
}

} // namespace

bool Connect(int &starts) {
  if (starts == kStartsPerCall) Raise(kNotStarted);
  ++starts;
  link.Stage = kIdle;
  if (!StartBridge()) return BridgeEnded();
  mexAtExit(CloseLink);
  const ModuleError *error = Greet();
  if (error == &kEnded) return BridgeEnded();
  if (error) FailLink(*error);
  return true;
}
