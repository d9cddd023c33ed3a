// The 64-bit module of one command (QV5_COMMAND names it, e.g. -DQV5_COMMAND=scopegrab): it
// passes each call to qv5_bridge.exe beside it, a 32-bit program that can load the 32-bit
// driver, and hands back what the bridge answers: the outputs, the printed text and the
// error, as the 32-bit module would give them. Built by the user's own mex against the host's
// mex.h, so it uses only host operations every MATLAB and Octave provides, by their names
// there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mex.h"
#include "protocol.h"

#define QV5_QUOTE(name) #name
#define QV5_NAME(name) QV5_QUOTE(name)

namespace {

const char kCommandName[] = QV5_NAME(QV5_COMMAND);
const char kBridgeFile[] = "qv5_bridge.exe";
const char kNotStarted[] = "ERROR : qv5_bridge.exe could not be started\n";
const char kEnded[] = "ERROR : qv5_bridge.exe ended during the call\n";
const char kBroken[] = "ERROR : qv5_bridge.exe gave a broken answer\n";

// How long a bridge stays for the next call, in ms; 0 starts one for every call.
const char kIdleSetting[] = "QV5_BRIDGE_IDLE_MS";
const DWORD kIdleMs = 60000;
// A bridge told to go is waited for this long, then ended.
const DWORD kExitWaitMs = 5000;

// The bridge this module talks to, if one is running. A call the host ended midway (its
// allocation failed) leaves that bridge waiting for Made, before it has loaded the driver:
// it takes the next Call for no reply of its own and ends, and the next call starts a new one.
struct Link {
  HANDLE Process, ToBridge, FromBridge;
};
Link link;
unsigned char message[kBridgeMaxMessage];

void CloseLink() {
  if (link.ToBridge) CloseHandle(link.ToBridge);
  if (link.FromBridge) CloseHandle(link.FromBridge);
  if (link.Process) {
    if (WaitForSingleObject(link.Process, kExitWaitMs) != WAIT_OBJECT_0)
      TerminateProcess(link.Process, 1);
    WaitForSingleObject(link.Process, INFINITE);
    CloseHandle(link.Process);
  }
  link = Link();
}

DWORD IdleMs() {
  char value[16];
  DWORD length = GetEnvironmentVariableA(kIdleSetting, value, sizeof value);
  return length > 0 && length < sizeof value ? DWORD(std::strtoul(value, nullptr, 10)) : kIdleMs;
}

// qv5_bridge.exe from the folder of this module, with its ends of two fresh pipes, which
// only it inherits.
bool StartBridge(DWORD idle_ms) {
  char path[MAX_PATH + 32];
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&kCommandName), &self))
    return false;
  DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  char *slash = std::strrchr(path, '\\');
  std::snprintf(slash ? slash + 1 : path, sizeof path - (slash ? slash + 1 - path : 0), "%s",
                kBridgeFile);

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE bridge_in = nullptr, bridge_out = nullptr;
  if (!CreatePipe(&bridge_in, &link.ToBridge, &inherit, 0)) return false;
  if (!CreatePipe(&link.FromBridge, &bridge_out, &inherit, 0)) {
    CloseHandle(bridge_in);
    return false;
  }
  SetHandleInformation(link.ToBridge, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(link.FromBridge, HANDLE_FLAG_INHERIT, 0);

  char command_line[2 * MAX_PATH + 80];
  std::snprintf(command_line, sizeof command_line, "\"%s\" %llu %llu %lu", path,
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bridge_in)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bridge_out)),
                static_cast<unsigned long>(idle_ms));
  HANDLE handles[2] = {bridge_in, bridge_out};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  static unsigned char attributes_space[256];
  LPPROC_THREAD_ATTRIBUTE_LIST attributes =
      size <= sizeof attributes_space
          ? reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_space)
          : nullptr;
  bool listed = attributes && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                          sizeof handles, nullptr, nullptr);
  STARTUPINFOEXA startup = {};
  startup.StartupInfo.cb = listed ? sizeof startup : sizeof startup.StartupInfo;
  startup.lpAttributeList = listed ? attributes : nullptr;
  PROCESS_INFORMATION process = {};
  BOOL started = CreateProcessA(path, command_line, nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                nullptr, nullptr, &startup.StartupInfo, &process);
  if (listed) DeleteProcThreadAttributeList(attributes);
  CloseHandle(bridge_in);
  CloseHandle(bridge_out);
  if (!started) {
    CloseLink();
    return false;
  }
  CloseHandle(process.hThread);
  link.Process = process.hProcess;
  return true;
}

// The call as the bridge needs it: for each input its class facts and first element, and
// the caller's current folder and environment, in which the bridge runs it.
bool WriteCall(BridgeWriter &out, int nlhs, int nrhs, const mxArray *prhs[]) {
  StartMessage(out, message, sizeof message, kBridgeCall);
  PutBytes(out, kCommandName, std::uint32_t(std::strlen(kCommandName)));
  PutU32(out, std::uint32_t(nlhs));
  PutU32(out, std::uint32_t(nrhs));
  int described = nrhs < kBridgeMaxInputs ? nrhs : kBridgeMaxInputs;
  PutU32(out, std::uint32_t(described));
  for (int i = 0; i < described; ++i) {
    const mxArray *input = prhs[i];
    std::uint8_t flags =
        (mxIsDouble(input) ? kInputDouble : 0) | (mxIsComplex(input) ? kInputComplex : 0) |
        (mxIsSparse(input) ? kInputSparse : 0) | (mxIsLogical(input) ? kInputLogical : 0);
    std::uint64_t elements = std::uint64_t(mxGetNumberOfElements(input));
    // Only a full double array's first element is read: it is all the checks let through.
    bool readable = (flags & kInputDouble) && !(flags & kInputSparse) && elements >= 1;
    PutU8(out, flags);
    PutU64(out, elements);
    PutDouble(out, readable ? mxGetPr(input)[0] : 0.0);
  }
  char folder[4 * MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  PutBytes(out, folder, length < sizeof folder ? length : 0);
  char *environment = GetEnvironmentStringsA();
  const char *end = environment;
  while (end[0] || end[1])
    ++end;
  PutBytes(out, environment, std::uint32_t(end + 2 - environment));
  FreeEnvironmentStringsA(environment);
  return !out.Overflow;
}

// Sends the call to a running bridge, or to a new one when none runs or the one that ran had
// gone before it took the call (it stayed past its idle time, or was left by a call the host
// ended). Null when it is taken, else the fixed text of the failure.
const char *Hand(BridgeWriter &call) {
  DWORD idle_ms = IdleMs();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!link.Process && !StartBridge(idle_ms)) return kNotStarted;
    BridgeKind kind;
    BridgeReader in;
    BridgeRead read = SendMessage(link.ToBridge, call)
                          ? ReceiveMessage(link.FromBridge, message, &kind, in)
                          : kReadEnded;
    if (read == kReadDone && kind == kBridgeTaken) return nullptr;
    CloseLink();
    if (read == kReadBroken || read == kReadDone) return kBroken;
  }
  return kNotStarted;
}

struct Made {
  std::uint32_t Rows, Columns;
  char Name[64];
  mxArray *Array;
};

// Copies each array's data from its mapping into the host's array.
bool CopyArrays(const Made *made, int count) {
  for (int i = 0; i < count; ++i) {
    std::size_t bytes = std::size_t(made[i].Rows) * made[i].Columns * sizeof(double);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, made[i].Name);
    if (!mapping) return false;
    void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    MEMORY_BASIC_INFORMATION region = {};
    bool whole = view && VirtualQuery(view, &region, sizeof region) == sizeof region &&
                 region.RegionSize >= bytes;
    if (whole && bytes) std::memcpy(mxGetPr(made[i].Array), view, bytes);
    if (view) UnmapViewOfFile(view);
    CloseHandle(mapping);
    if (!whole) return false;
  }
  return true;
}

void FailLink(const char *text) {
  CloseLink();
  mexErrMsgTxt(text);
}

} // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  BridgeWriter call;
  if (!WriteCall(call, nlhs, nrhs, prhs)) mexErrMsgTxt(kBroken);
  const char *failure = Hand(call);
  if (failure) FailLink(failure);

  // The arrays the command makes, each made by the host as the bridge asks for it, before
  // the bridge goes on to load the driver; a host that cannot make one ends the call here.
  static Made made[kBridgeMaxArrays];
  int count = 0;
  BridgeKind kind;
  BridgeReader in;
  for (;;) {
    BridgeRead read = ReceiveMessage(link.FromBridge, message, &kind, in);
    if (read == kReadEnded) FailLink(kEnded);
    if (read == kReadBroken) FailLink(kBroken);
    if (kind != kBridgeCreate) break;
    Made &next = made[count];
    next.Rows = GetU32(in);
    next.Columns = GetU32(in);
    bool complex = GetU32(in) != 0;
    std::uint32_t length = 0;
    const char *name = GetBytes(in, &length);
    if (in.Bad || count == kBridgeMaxArrays || length >= sizeof next.Name) FailLink(kBroken);
    std::memcpy(next.Name, name, length);
    next.Name[length] = '\0';
    next.Array = mxCreateDoubleMatrix(next.Rows, next.Columns, complex ? mxCOMPLEX : mxREAL);
    ++count;
    BridgeWriter reply;
    StartMessage(reply, message, sizeof message, kBridgeMade);
    if (!SendMessage(link.ToBridge, reply)) FailLink(kEnded);
  }
  if (kind != kBridgeAnswer) FailLink(kBroken);

  bool failed = GetU8(in) != 0;
  std::uint32_t printed_length = 0, error_length = 0;
  const char *printed = GetBytes(in, &printed_length);
  const char *error = GetBytes(in, &error_length);
  std::uint32_t slots = GetU32(in);
  int wanted = nlhs > 1 ? nlhs : 1;
  if (in.Bad || printed_length > kBridgeMaxText || error_length > kBridgeMaxText ||
      slots != std::uint32_t(wanted < kBridgeMaxSlots ? wanted : kBridgeMaxSlots))
    FailLink(kBroken);
  static int given[kBridgeMaxSlots];
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::uint32_t index = GetU32(in);
    if (in.Bad || (index != std::uint32_t(kBridgeNoArray) && index >= std::uint32_t(count)))
      FailLink(kBroken);
    given[i] = int(index);
  }
  static char printed_text[kBridgeMaxText + 1], error_text[kBridgeMaxText + 1];
  std::memcpy(printed_text, printed, printed_length);
  printed_text[printed_length] = '\0';
  std::memcpy(error_text, error, error_length);
  error_text[error_length] = '\0';
  if (!failed && !CopyArrays(made, count)) FailLink(kBroken);
  BridgeWriter copied;
  StartMessage(copied, message, sizeof message, kBridgeCopied);
  if (!SendMessage(link.ToBridge, copied)) FailLink(kEnded);
  if (IdleMs() == 0) CloseLink();

  if (printed_length) mexPrintf("%s", printed_text);
  if (failed) mexErrMsgTxt(error_text);
  for (std::uint32_t i = 0; i < slots; ++i)
    if (given[i] != kBridgeNoArray) plhs[i] = made[given[i]].Array;
}
