// The 64-bit module of one command (QV5_COMMAND names it, e.g. -DQV5_COMMAND=scopegrab): it
// passes each call to qv5_bridge.exe beside it, a 32-bit program that can load the 32-bit
// driver, and hands back what the bridge answers: the outputs, the printed text and the
// error, as the 32-bit module would give them. Built by the user's own mex against the host's
// mex.h, so it uses only host operations every MATLAB and Octave provides, by their names
// there.
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "mex.h"
#include "protocol.h"
// after protocol.h, whose windows.h it uses
#include "matlab_interrupts.h"

#define QV5_QUOTE(name) #name
#define QV5_NAME(name) QV5_QUOTE(name)

namespace {

const char kCommandName[] = QV5_NAME(QV5_COMMAND);
const wchar_t kBridgeFile[] = L"qv5_bridge.exe";
// The module's own errors, each with its identifier.
struct ModuleError {
  const char *Id, *Text;
};
const ModuleError kNotStarted = {"qv5:bridgeNotStarted",
                                 "ERROR : qv5_bridge.exe could not be started\n"};
const ModuleError kEnded = {"qv5:bridgeEnded", "ERROR : qv5_bridge.exe ended during the call\n"};
const ModuleError kBroken = {"qv5:bridgeBroken", "ERROR : qv5_bridge.exe gave a broken answer\n"};
const ModuleError kOtherVersion = {kBridgeVersionId, kBridgeOtherVersionText};
const ModuleError kOutOfMemory = {kBridgeOutOfMemoryId, kBridgeOutOfMemoryText};
const char kInterruptedId[] = "qv5:interrupted";
const char kInterruptedWaiting[] =
    "ERROR : interrupted while qv5_bridge.exe ended the call before\n";
const std::uint64_t kMappingStep = 1 << 20; // the mapping grows by whole MiB
// A mapping over this and over four times what a call's arrays take is made anew at their size,
// so that a host that took one large series gives its memory back, as a 32-bit host does.
const std::uint64_t kMappingKept = 16 << 20;
// How long a bridge just started may take to answer the module's Hello.
const unsigned kStartTurns = 5000 / kChannelTurnMs;

// The bridge of this module, from its first call until the host clears the module (mexAtExit)
// or the bridge ends (the next call then starts another). Its job ends it when the host ends,
// whichever way. A call the host ended while making its arrays leaves the bridge waiting for
// Made, before it has loaded the driver: the next call comes in its place.
struct Link {
  HANDLE Process, Job, Channel;
  ChannelSlots *View;
  ChannelEnd End;
  ChannelPace SizesPace, AnswerPace;
  HANDLE Mapping; // the one mapping of the module's calls, made anew when a call needs more
                  // or much less
  unsigned char *Data;
  std::uint64_t Bytes;
  std::uint64_t Handed; // the mapping's handle in the bridge, until a message has carried it
  // A call the host's Ctrl-C abandoned: the bridge ends it, and its answer is not this call's.
  bool Abandoned;
  ChannelPace FreePace;
};
Link link;
unsigned char message[kChannelSlotBytes];
BridgeWriter outgoing;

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
                          reinterpret_cast<LPCWSTR>(&kCommandName), &self))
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

// A mapping of at least BYTES, and with FIT not much more; a new one is handed to the bridge
// with the next message. kNoMemory only where this host could not make it, kGone where the
// bridge has ended.
enum Held { kHeld, kNoMemory, kGone };
Held HoldMapping(std::uint64_t bytes, bool fit) {
  std::uint64_t grown = (bytes + kMappingStep - 1) / kMappingStep * kMappingStep;
  bool oversized = fit && link.Bytes > kMappingKept && link.Bytes / 4 > grown;
  if (bytes <= link.Bytes && !oversized) return kHeld;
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

// The mapping as the next message tells it; from then on the bridge has it.
BridgeMapping Announce() {
  BridgeMapping mapping = {link.Handed, link.Bytes};
  link.Handed = 0;
  return mapping;
}

// TEXT with its identifier ID, where it has one.
void Raise(const char *id, const char *text) {
  if (id[0]) mexErrMsgIdAndTxt(id, "%s", text);
  mexErrMsgTxt(text);
}
void Raise(const ModuleError &error) { Raise(error.Id, error.Text); }

void FailLink(const ModuleError &error) {
  CloseLink();
  Raise(error);
}

template <typename Message> void Send(BridgeKind kind, const Message &sent) {
  PutFields(outgoing, sent);
  if (!SendBridgeMessage(link.End, outgoing, HeaderOf(outgoing, kind))) FailLink(kBroken);
}

void WhileBridgeWorks();

// The next message of the bridge, waited for at PACE, of KIND or else the Answer; 0 when the
// bridge ended first. Fails the call on anything else.
std::uint32_t Receive(BridgeKind kind, ChannelPace &pace, BridgeReader &in) {
  if (ChannelReceive(link.End, pace, kChannelForever, WhileBridgeWorks) != kChannelArrived)
    return 0;
  BridgeHeader header;
  BridgeRead read = TakeMessage(link.End, message, &header, in);
  if (read == kReadOtherVersion) FailLink(kOtherVersion);
  if (read == kReadBroken || (header.Kind != kind && header.Kind != kBridgeAnswer))
    FailLink(kBroken);
  return header.Kind;
}

// The first exchange with a bridge just started: its Hello, within kStartTurns, of this
// version and of the same layout of the messages. The text of the call otherwise; kEnded
// when the bridge ended first.
const ModuleError *Greet() {
  BridgeHello hello = {kBridgeFingerprint};
  PutFields(outgoing, hello);
  SendBridgeMessage(link.End, outgoing, HeaderOf(outgoing, kBridgeHello));
  ChannelPace pace = {};
  ChannelWait wait = ChannelReceive(link.End, pace, kStartTurns, nullptr);
  if (wait != kChannelArrived) return wait == kChannelEnded ? &kEnded : &kNotStarted;
  BridgeHeader header;
  BridgeReader in;
  if (TakeMessage(link.End, message, &header, in) != kReadDone || header.Kind != kBridgeHello ||
      !GetFields(in, &hello) || hello.Fingerprint != kBridgeFingerprint)
    return &kOtherVersion;
  return nullptr;
}

// The call as the bridge needs it: for each input its facts and, when it is read as a number,
// its first element; the caller's current folder and environment, in which the bridge runs
// it, go at the start of the mapping. False when the bridge has ended.
bool DescribeCall(BridgeCall &call, int nlhs, int nrhs, const mxArray *prhs[]) {
  std::memcpy(call.Command, kCommandName, sizeof kCommandName);
  call.Nlhs = nlhs;
  call.Nrhs = nrhs;
  call.Described = std::uint32_t(nrhs < kBridgeMaxInputs ? nrhs : kBridgeMaxInputs);
  for (std::uint32_t i = 0; i < call.Described; ++i) {
    const mxArray *input = prhs[i];
    InputFacts facts = {mxIsDouble(input), mxIsComplex(input), mxIsSparse(input),
                        mxIsLogical(input), size_t(mxGetNumberOfElements(input))};
    call.Inputs[i] = {facts, IsRealDouble(facts) ? mxGetPr(input)[0] : 0.0};
  }
  static wchar_t folder[kLongestPath];
  DWORD folder_units = GetCurrentDirectoryW(kLongestPath, folder);
  if (folder_units >= kLongestPath) folder_units = 0;
  wchar_t *environment = GetEnvironmentStringsW();
  const wchar_t *end = environment;
  while (end[0] || end[1])
    ++end;
  std::uint32_t environment_units = std::uint32_t(end + 2 - environment);
  Held held =
      HoldMapping((std::uint64_t(folder_units) + environment_units) * sizeof(wchar_t), false);
  if (held != kHeld) {
    FreeEnvironmentStringsW(environment);
    if (held == kNoMemory) Raise(kOutOfMemory);
    return false;
  }
  std::memcpy(link.Data, folder, folder_units * sizeof(wchar_t));
  std::memcpy(link.Data + folder_units * sizeof(wchar_t), environment,
              environment_units * sizeof(wchar_t));
  FreeEnvironmentStringsW(environment);
  call.FolderUnits = folder_units;
  call.EnvironmentUnits = environment_units;
  call.Mapping = Announce();
  return true;
}

// The host makes each array the bridge's command makes, and the mapping is made to hold them
// (the folder and environment at its start have been taken by then).
// A host that cannot make one ends the call here, before the bridge loads the driver.
void MakeArrays(const BridgeSizes &sizes, mxArray *made[], std::uint64_t offsets[]) {
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < sizes.Count; ++i) {
    offsets[i] = end;
    end = BridgeArrayEnd(end, sizes.Arrays[i]);
  }
  Held held = HoldMapping(end, true);
  if (held == kGone) FailLink(kEnded);
  if (held == kNoMemory) Raise(kOutOfMemory);
  for (std::uint32_t i = 0; i < sizes.Count; ++i)
    made[i] = mxCreateDoubleMatrix(int(sizes.Arrays[i].Rows), int(sizes.Arrays[i].Columns),
                                   sizes.Arrays[i].Complex ? mxCOMPLEX : mxREAL);
}

// Each output slot names an array of the call or none, and no array twice.
// A failed call's slots are not read.
bool AnswerHolds(const BridgeAnswer &answer, std::uint32_t slots, std::uint32_t count) {
  if (answer.Failed) return true;
  if (answer.Slots != slots) return false;
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::int32_t given = answer.Given[i];
    if (given == kBridgeNoArray) continue;
    if (given < 0 || std::uint32_t(given) >= count) return false;
    for (std::uint32_t k = 0; k < i; ++k)
      if (answer.Given[k] == given) return false;
  }
  return true;
}

// One call's messages and the arrays made for it; kept between calls, as they are large.
struct ClientCall {
  BridgeCall Call;
  BridgeSizes Sizes;
  BridgeMade Made;
  BridgeAnswer Answer;
  mxArray *Arrays[kBridgeMaxArrays];
  std::uint64_t Offsets[kBridgeMaxArrays];
  std::uint32_t Slots; // the output slots the host gives, as many as the bridge fills
};
ClientCall current;
bool awaiting_answer; // the driver may be at work: a Ctrl-C abandons the call

// A Ctrl-C in the host: the call returns at once with no output, the error saying after which
// record (the samples' array has two columns a record), and the host's flag is cleared, as the
// error stands for it. Once the driver may be at work (AT_WORK), the bridge is asked to stop
// after the record in progress: it finishes the driver call, closes the instrument and drops
// what it took, and its answer is due. Before, it waits for Made and takes the next call.
void Abandon(bool at_work) {
  awaiting_answer = false;
  link.View->Stop = at_work;
  link.Abandoned = at_work;
  ClearMatlabInterrupt();
  unsigned records = current.Sizes.Count ? current.Sizes.Arrays[0].Columns / 2 : 0;
  mexErrMsgIdAndTxt(kInterruptedId, "ERROR : interrupted after record %u of %u\n",
                    unsigned(link.View->Records), records);
}

// Between the turns of a wait for the bridge (every kChannelTurnMs): where the module looks at
// what the host asks of a call in progress, such as its interrupt flag. It may end the call.
void WhileBridgeWorks() {
  if (awaiting_answer && MatlabInterruptPending()) Abandon(true);
}

// While the bridge ends an abandoned call, a Ctrl-C ends this one; the bridge stays at it.
void WhileBridgeEnds() {
  if (!MatlabInterruptPending()) return;
  ClearMatlabInterrupt();
  mexErrMsgIdAndTxt(kInterruptedId, "%s", kInterruptedWaiting);
}

// Waits for the bridge to be free of an abandoned call: its last message, the Answer, or the
// Sizes after which it takes a new call in place of Made, is dropped. Then the stop request is
// lowered, for the next call. False when the bridge ended first: the call goes to a new one.
bool AwaitAbandoned() {
  while (link.Abandoned) {
    BridgeHeader header;
    BridgeReader in;
    if (ChannelReceive(link.End, link.FreePace, kChannelForever, WhileBridgeEnds) !=
        kChannelArrived)
      return false;
    if (TakeMessage(link.End, message, &header, in) != kReadDone) FailLink(kBroken);
    link.Abandoned = header.Kind != kBridgeAnswer && header.Kind != kBridgeSizes;
  }
  link.View->Stop = 0;
  return true;
}

// The warning the command gave before the wait, given to the host with its identifier, then
// let out at once: MATLAB holds an extension's output back until it returns, but for drawnow.
void GiveWarning(const BridgeSizes &sizes) {
  if (!sizes.WarningLength) return;
  mexWarnMsgIdAndTxt(sizes.WarningId, "%.*s", int(sizes.WarningLength), sizes.Warning);
  mexEvalString("drawnow;");
}

// The call, and the bridge's answer: first, unless the call ends before the driver is loaded,
// the sizes of the arrays its command makes, which this host makes before the driver is
// touched, so that running out of memory here holds nothing there. False when the bridge
// ended before it took the call, so that nothing of it has run; a bridge that ends once it has
// ends the call.
bool AskBridge(int nlhs, int nrhs, const mxArray *prhs[]) {
  awaiting_answer = false;
  if (!AwaitAbandoned()) return false;
  if (!DescribeCall(current.Call, nlhs, nrhs, prhs)) return false;
  Send(kBridgeCall, current.Call);
  current.Sizes.Count = 0;
  BridgeReader in;
  std::uint32_t kind = Receive(kBridgeSizes, link.SizesPace, in);
  if (kind == 0 && !ChannelTaken(link.End)) return false;
  if (kind == 0) FailLink(kEnded);
  if (kind == kBridgeSizes) {
    if (!GetFields(in, &current.Sizes)) FailLink(kBroken);
    GiveWarning(current.Sizes);
    // A Ctrl-C by now: the bridge waits for Made, which never comes, and takes the next call.
    if (MatlabInterruptPending()) Abandon(false);
    MakeArrays(current.Sizes, current.Arrays, current.Offsets);
    current.Made.Mapping = Announce();
    Send(kBridgeMade, current.Made);
    awaiting_answer = true;
    kind = Receive(kBridgeAnswer, link.AnswerPace, in);
    awaiting_answer = false;
    if (kind == 0) FailLink(kEnded);
    if (kind != kBridgeAnswer) FailLink(kBroken);
  }
  int wanted = nlhs > 1 ? nlhs : 1;
  current.Slots = std::uint32_t(wanted < kBridgeMaxSlots ? wanted : kBridgeMaxSlots);
  if (!GetFields(in, &current.Answer) ||
      !AnswerHolds(current.Answer, current.Slots, current.Sizes.Count))
    FailLink(kBroken);
  return true;
}

// What the command printed, its error, or its outputs, copied once from the mapping.
void HandOver(mxArray *plhs[]) {
  const BridgeAnswer &answer = current.Answer;
  if (answer.PrintedLength) mexPrintf("%.*s", int(answer.PrintedLength), answer.Printed);
  if (answer.Failed) {
    static char error[kBridgeMaxText + 1];
    std::memcpy(error, answer.Error, answer.ErrorLength);
    error[answer.ErrorLength] = '\0';
    Raise(answer.Id, error);
  }
  for (std::uint32_t i = 0; i < current.Sizes.Count; ++i)
    std::memcpy(mxGetPr(current.Arrays[i]), link.Data + current.Offsets[i],
                BridgeArrayBytes(current.Sizes.Arrays[i]));
  for (std::uint32_t i = 0; i < current.Slots; ++i)
    if (answer.Given[i] != kBridgeNoArray) plhs[i] = current.Arrays[answer.Given[i]];
}

} // namespace

// A bridge started and greeted; one that ends before its Hello (as an antivirus may end it) is
// started once more.
void Connect() {
  for (int start = 0; start < 2; ++start) {
    if (!StartBridge()) Raise(kNotStarted);
    mexAtExit(CloseLink);
    const ModuleError *error = Greet();
    if (!error) return;
    if (error != &kEnded) FailLink(*error);
    CloseLink();
  }
  Raise(kNotStarted);
}

// The bridge starts at the module's first call and ends when the module is cleared. One that
// has ended since, or ends before it takes the call, is closed, and the call goes to a new one
// (once: a bridge that keeps ending so could not be started).
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  for (int start = 0;; ++start) {
    if (!link.Process) Connect();
    if (AskBridge(nlhs, nrhs, prhs)) break;
    CloseLink();
    if (start == 1) Raise(kNotStarted);
  }
  HandOver(plhs);
}
