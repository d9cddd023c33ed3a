// qv5_bridge.exe: runs the commands' calls for a 64-bit module, which cannot load the 32-bit
// driver itself. The module starts it with the two ends of its pipes and how long to stay
// idle (0: until the module closes them):  qv5_bridge.exe IN-HANDLE OUT-HANDLE IDLE-MS
// Each call runs the same capture sequence as the 32-bit modules, which loads and releases
// the driver within the call; between calls the bridge holds nothing of it.
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_api.h"
#include "protocol.h"

// What a message looks like once it leaves: as written (bridge/send_as_is.cpp), or spoiled on
// purpose in the test build that stands for a bridge whose answers arrive broken.
void Spoil(BridgeWriter &message);

// Each command's entry point, as the build renames it.
void scopegrab_entry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
void scopestamp_entry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
void scopeseries_entry(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// An input as the caller's host described it, or an output array in its mapping.
struct mxArray_tag {
  std::uint8_t Flags;
  std::uint64_t Elements;
  double First;
  HANDLE Mapping;
  double *Data;
};

namespace {

typedef void (*Entry)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
struct Command {
  const char *Name;
  Entry Run;
};
const Command kCommands[] = {{"scopegrab", scopegrab_entry},
                             {"scopestamp", scopestamp_entry},
                             {"scopeseries", scopeseries_entry}};

// One instrument, whichever host's bridge runs the call: a second call while one runs is
// refused before it touches the driver. A bridge that died in a call leaves the mutex
// abandoned, which the next call takes as free.
const char kInstrumentMutex[] = "Global\\qv5_bridge_instrument";
const char kBusyError[] = "ERROR : QV5 is in use by another host\n";
const char kUnknownCommand[] = "ERROR : qv5_bridge.exe does not know this command\n";

HANDLE from_module, to_module, instrument;
unsigned char incoming[kBridgeMaxMessage];
unsigned char outgoing[2 * kBridgeMaxText + 4096];

// The call in progress: where mexErrMsgTxt returns to, what the command said and made.
struct CallInProgress {
  std::jmp_buf Abort;
  bool ModuleGone; // the module went away while the bridge waited for it
  bool Failed;
  char Printed[kBridgeMaxText];
  std::uint32_t PrintedLength;
  char Error[kBridgeMaxText];
  mxArray Arrays[kBridgeMaxArrays];
  int ArrayCount;
  unsigned Serial;
};
CallInProgress call;
mxArray inputs[kBridgeMaxInputs];

// Idle timeout: a watcher ends the process once no call has come for the idle time after the
// last one. A call that arrives as it ends is one the bridge never took; the module sees no
// Taken and starts a new bridge for it.
struct IdleWatch {
  CRITICAL_SECTION Lock;
  bool Busy;
  ULONGLONG Since;
  DWORD Ms;
};
IdleWatch idle;

bool Send(BridgeWriter &out) {
  SealMessage(out);
  if (out.Overflow) return false;
  Spoil(out);
  return SendBytes(to_module, out.Data, out.Size);
}

DWORD WINAPI WatchIdle(void *) {
  for (;;) {
    EnterCriticalSection(&idle.Lock);
    ULONGLONG waited = GetTickCount64() - idle.Since;
    if (!idle.Busy && waited >= idle.Ms) ExitProcess(0);
    DWORD rest = idle.Busy ? idle.Ms : DWORD(idle.Ms - waited);
    LeaveCriticalSection(&idle.Lock);
    Sleep(rest);
  }
}

void SetBusy(bool busy) {
  EnterCriticalSection(&idle.Lock);
  idle.Busy = busy;
  idle.Since = GetTickCount64();
  LeaveCriticalSection(&idle.Lock);
}

// A crash ends the process at once, before Windows' error report or a crash debugger can hold
// it (the module would wait for it as long as a driver call takes): the module sees its pipe
// end and reports it.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS *crash) {
  TerminateProcess(GetCurrentProcess(), crash->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

void DropArrays() {
  for (int i = 0; i < call.ArrayCount; ++i) {
    UnmapViewOfFile(call.Arrays[i].Data);
    CloseHandle(call.Arrays[i].Mapping);
  }
  call.ArrayCount = 0;
}

// The bridge runs in the caller's environment and current folder, as a module in the
// caller's process would: both are taken afresh with every call.
void TakeEnvironment(const char *block, std::uint32_t length) {
  // The environment of the call before, which most calls have again.
  static char taken[kBridgeMaxMessage];
  static std::uint32_t taken_length = 0;
  if (length == taken_length && std::memcmp(block, taken, length) == 0) return;
  std::memcpy(taken, block, length);
  taken_length = length;
  static char entry[32768];
  char *mine = GetEnvironmentStringsA();
  for (const char *at = mine; *at; at += std::strlen(at) + 1) {
    const char *equals = std::strchr(at + 1, '=');
    std::size_t name = equals ? std::size_t(equals - at) : std::strlen(at);
    if (at[0] == '=' || name >= sizeof entry) continue; // a drive's folder, kept as it is
    std::memcpy(entry, at, name);
    entry[name] = '\0';
    SetEnvironmentVariableA(entry, nullptr);
  }
  FreeEnvironmentStringsA(mine);
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (block[i] != '\0') continue;
    std::uint32_t size = i - start;
    if (size > 0 && size < sizeof entry && block[start] != '=') {
      std::memcpy(entry, block + start, size);
      entry[size] = '\0';
      char *equals = std::strchr(entry, '=');
      if (equals) {
        *equals = '\0';
        SetEnvironmentVariableA(entry, equals + 1);
      }
    }
    start = i + 1;
  }
}

void TakeFolder(const char *folder, std::uint32_t length) {
  char path[4 * MAX_PATH];
  if (length == 0 || length >= sizeof path) return;
  std::memcpy(path, folder, length);
  path[length] = '\0';
  SetCurrentDirectoryA(path);
}

void SendAnswer(int slots, mxArray *const plhs[]) {
  BridgeWriter out;
  StartMessage(out, outgoing, sizeof outgoing, kBridgeAnswer);
  PutU8(out, call.Failed ? 1 : 0);
  PutBytes(out, call.Printed, call.PrintedLength);
  PutBytes(out, call.Error, call.Failed ? std::uint32_t(std::strlen(call.Error)) : 0);
  PutU32(out, std::uint32_t(slots));
  for (int i = 0; i < slots; ++i) {
    int index = kBridgeNoArray;
    for (int k = 0; k < call.ArrayCount; ++k)
      if (plhs[i] == &call.Arrays[k]) index = k;
    PutU32(out, std::uint32_t(index));
  }
  Send(out);
}

mxArray *slots_given[kBridgeMaxSlots];

void Run(const Command &command, int nlhs, int nrhs) {
  const mxArray *prhs[kBridgeMaxInputs];
  for (int i = 0; i < kBridgeMaxInputs; ++i)
    prhs[i] = &inputs[i];
  std::memset(slots_given, 0, sizeof slots_given);
  DWORD taken = WaitForSingleObject(instrument, 0);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    call.Failed = true;
    std::snprintf(call.Error, sizeof call.Error, "%s", kBusyError);
    return;
  }
  if (setjmp(call.Abort) == 0) command.Run(nlhs, slots_given, nrhs, prhs);
  ReleaseMutex(instrument);
}

// Serves one call; false when the module has gone or said something that is no call.
bool Serve(BridgeReader &in) {
  std::uint32_t length = 0;
  const char *name = GetBytes(in, &length);
  int nlhs = int(GetU32(in));
  int nrhs = int(GetU32(in));
  std::uint32_t described = GetU32(in);
  if (described > std::uint32_t(kBridgeMaxInputs)) return false;
  for (std::uint32_t i = 0; i < described; ++i) {
    inputs[i].Flags = GetU8(in);
    inputs[i].Elements = GetU64(in);
    inputs[i].First = GetDouble(in);
  }
  std::uint32_t folder_length = 0, environment_length = 0;
  const char *folder = GetBytes(in, &folder_length);
  const char *environment = GetBytes(in, &environment_length);
  if (in.Bad || nlhs < 0 || nrhs < 0) return false;
  TakeEnvironment(environment, environment_length);
  TakeFolder(folder, folder_length);
  BridgeWriter taken;
  StartMessage(taken, outgoing, sizeof outgoing, kBridgeTaken);
  if (!Send(taken)) return false;

  call.ModuleGone = false;
  call.Failed = false;
  call.PrintedLength = 0;
  call.ArrayCount = 0;
  const Command *command = nullptr;
  for (const Command &known : kCommands)
    if (std::strlen(known.Name) == length && std::memcmp(known.Name, name, length) == 0)
      command = &known;
  int slots = nlhs > 1 ? nlhs : 1;
  if (slots > kBridgeMaxSlots) slots = kBridgeMaxSlots;
  if (command) {
    Run(*command, nlhs, nrhs);
  } else {
    call.Failed = true;
    std::snprintf(call.Error, sizeof call.Error, "%s", kUnknownCommand);
  }
  if (call.ModuleGone) return false;
  SendAnswer(slots, slots_given);
  // The mappings stay until the module has copied them.
  BridgeKind kind;
  BridgeReader copied;
  bool done =
      ReceiveMessage(from_module, incoming, &kind, copied) == kReadDone && kind == kBridgeCopied;
  DropArrays();
  return done;
}

} // namespace

// The host operations, as the commands call them.
extern "C" {

double *mxGetPr(const mxArray *array) {
  return array->Data ? array->Data : const_cast<double *>(&array->First);
}

// Each array gets a mapping of its own, which the driver writes into and the module copies
// from; the module's host makes its own array first, and a host that cannot ends the call
// here, before the driver is loaded.
mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity) {
  std::uint32_t r = rows < 0 ? 0 : std::uint32_t(rows),
                c = columns < 0 ? 0 : std::uint32_t(columns);
  std::uint64_t bytes = std::uint64_t(r) * c * sizeof(double);
  if (call.ArrayCount == kBridgeMaxArrays || bytes > 0x7fffffffu) mexErrMsgTxt("Out of memory\n");
  mxArray &array = call.Arrays[call.ArrayCount];
  char name[64];
  std::snprintf(name, sizeof name, "Local\\qv5_bridge_%lu_%u", GetCurrentProcessId(),
                call.Serial++);
  DWORD size = bytes ? DWORD(bytes) : 1;
  array.Mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  array.Data = array.Mapping
                   ? static_cast<double *>(MapViewOfFile(array.Mapping, FILE_MAP_WRITE, 0, 0, 0))
                   : nullptr;
  if (!array.Data) {
    if (array.Mapping) CloseHandle(array.Mapping);
    mexErrMsgTxt("Out of memory\n");
  }
  ++call.ArrayCount;
  BridgeWriter out;
  StartMessage(out, outgoing, sizeof outgoing, kBridgeCreate);
  PutU32(out, r);
  PutU32(out, c);
  PutU32(out, complexity == mxCOMPLEX ? 1 : 0);
  PutBytes(out, name, std::uint32_t(std::strlen(name)));
  BridgeKind kind;
  BridgeReader made;
  if (!Send(out) || ReceiveMessage(from_module, incoming, &kind, made) != kReadDone ||
      kind != kBridgeMade) {
    // The module's host ended its call, or the module went: nothing more is done.
    call.ModuleGone = true;
    std::longjmp(call.Abort, 1);
  }
  return &array;
}

int mexPrintf(const char *format, ...) {
  char *end = call.Printed + call.PrintedLength;
  std::size_t room = sizeof call.Printed - call.PrintedLength;
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(end, room, format, args);
  va_end(args);
  if (length > 0)
    call.PrintedLength += std::uint32_t(std::size_t(length) < room ? length : room - 1);
  return length;
}

void mexErrMsgTxt(const char *text) {
  call.Failed = true;
  std::snprintf(call.Error, sizeof call.Error, "%s", text);
  std::longjmp(call.Abort, 1);
}
}

InputFacts FactsOf(const HostInputChecks &, const mxArray *input) {
  InputFacts facts = {(input->Flags & kInputDouble) != 0, (input->Flags & kInputComplex) != 0,
                      (input->Flags & kInputSparse) != 0, (input->Flags & kInputLogical) != 0,
                      size_t(input->Elements)};
  return facts;
}

int main(int argc, char **argv) {
  SetUnhandledExceptionFilter(EndOnCrash);
  if (argc != 4) return 2;
  from_module = reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(argv[1], nullptr, 10)));
  to_module = reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(argv[2], nullptr, 10)));
  idle.Ms = DWORD(std::strtoul(argv[3], nullptr, 10));
  instrument = CreateMutexA(nullptr, FALSE, kInstrumentMutex);
  if (!instrument) return 2;
  InitializeCriticalSection(&idle.Lock);
  // A new bridge waits for its first call however long the module takes to send it (it goes
  // when the module's end of the pipe closes), so that the call it was started for finds it.
  idle.Busy = true;
  if (idle.Ms > 0) CloseHandle(CreateThread(nullptr, 0, WatchIdle, nullptr, 0, nullptr));
  for (;;) {
    BridgeKind kind;
    BridgeReader in;
    if (ReceiveMessage(from_module, incoming, &kind, in) != kReadDone) return 0;
    SetBusy(true);
    if (kind != kBridgeCall || !Serve(in)) break;
    SetBusy(false);
  }
  DropArrays();
  return 0;
}
