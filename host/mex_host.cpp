#include "mex_host.h"

#include <climits>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <shellapi.h>
#include <winternl.h>

#include <cctype>
#include <cwctype>
#else
#include <unistd.h>
#endif

struct mxArray_tag {
  HostClass Type;
  std::size_t Rows, Columns;
  bool Complex, Sparse;
  void *Data; // exactly the bytes of its elements, so that a read past them is caught
};

namespace {

// The call in progress: where mexErrMsgTxt returns to, and what the module made and said.
// It lives outside the frame that calls setjmp, whose own changed locals longjmp would leave
// indeterminate.
struct CallInProgress {
  std::jmp_buf Abort;
  HostCallResult *Result;
  std::vector<mxArray *> Made;
  unsigned long Creations, FailCreation;
  std::string HeldBack; // warnings not yet written out
};
CallInProgress *current = nullptr;
// What the module asked to run when it is cleared.
void (*at_exit)() = nullptr;

std::size_t ElementSize(HostClass type) {
  switch (type) {
  case HostClass::Double: return sizeof(double);
  case HostClass::Single: return sizeof(float);
  case HostClass::Char: return 2;
  case HostClass::Logical: return sizeof(double);
  case HostClass::Int8: return 1;
  case HostClass::Uint16: return 2;
  default: return 0;
  }
}

// The floating-point control the host's own arithmetic depends on (the x87 control word and
// the SSE control bits) and the exception flags of both, apart: a flag a driver raised must
// not reach the host, while a module's own arithmetic may raise some on odd inputs. Inexact
// is left out, as any conversion raises it. Read and put back by hand, since not every C
// library's fesetenv puts back the SSE part.
const std::uint16_t kX87Flags = 0x1f; // invalid, denormal, divide, overflow, underflow
const std::uint32_t kSseFlags = 0x3f, kSseFlagsKept = 0x1f;
struct FloatingPointControl {
  std::uint16_t X87, X87Flags;
  std::uint32_t Sse, SseFlags;
};
FloatingPointControl ReadFloatingPointControl() {
  FloatingPointControl control;
  asm volatile("fnstcw %0" : "=m"(control.X87));
  asm volatile("fnstsw %0" : "=m"(control.X87Flags));
  asm volatile("stmxcsr %0" : "=m"(control.Sse));
  control.X87Flags &= kX87Flags;
  control.SseFlags = control.Sse & kSseFlagsKept;
  control.Sse &= ~kSseFlags;
  return control;
}
// Puts back the control and clears the flags.
void WriteFloatingPointControl(const FloatingPointControl &control) {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(control.X87));
  asm volatile("ldmxcsr %0" : : "m"(control.Sse));
}

// A stand-in for the address a module must never write: one slot past those it is given.
mxArray *const kGuard = reinterpret_cast<mxArray *>(std::uintptr_t(0x9ad0));

bool Invoke(CallInProgress *call, MexFunction function, int nlhs, mxArray **plhs, int nrhs,
            const mxArray **prhs) {
  if (setjmp(call->Abort) != 0) return false;
  function(nlhs, plhs, nrhs, prhs);
  return true;
}

} // namespace

HostClass HostType(const mxArray *array) { return array->Type; }
bool HostIsComplex(const mxArray *array) { return array->Complex; }
bool HostIsSparse(const mxArray *array) { return array->Sparse; }

mxArray *HostCreateArray(HostClass type, std::size_t rows, std::size_t columns, bool complex,
                         bool sparse) {
  // A sparse array keeps only its non-zero values, and this host makes them all zero; an
  // empty one gets a block of no bytes, so that any read of it is caught.
  // The interface counts elements in an int.
  std::size_t size = ElementSize(type);
  if (columns != 0 && rows > std::size_t(INT_MAX) / columns) return nullptr;
  std::size_t bytes = sparse ? 0 : size * rows * columns;
  void *data = nullptr;
  if (size != 0) {
    data = bytes ? std::calloc(bytes, 1) : std::malloc(0);
    if (!data) return nullptr;
  }
  return new mxArray{type, rows, columns, complex, sparse, data};
}

mxArray *HostScalar(double value) {
  mxArray *array = HostCreateArray(HostClass::Double, 1, 1);
  *static_cast<double *>(array->Data) = value;
  return array;
}

void HostDestroyArray(mxArray *array) {
  if (!array) return;
  std::free(array->Data);
  delete array;
}

std::size_t HostRows(const mxArray *array) { return array->Rows; }
std::size_t HostColumns(const mxArray *array) { return array->Columns; }
void *HostData(const mxArray *array) { return array->Data; }

HostCallResult HostCall(MexFunction function, int nlhs,
                        const std::vector<const mxArray *> &inputs) {
  HostCallResult result{std::string(), false, std::string(), std::string(), {},
                        false,         false, false};
  CallInProgress call;
  call.Result = &result;
  call.Creations = 0;
  char fail[24];
  unsigned length = GetEnvironmentVariableA("MEXHOST_FAIL_CREATE", fail, sizeof fail);
  call.FailCreation = length > 0 && length < sizeof fail ? std::strtoul(fail, nullptr, 10) : 0;
  CallInProgress *outer = current;
  current = &call;
  // Exactly max(nlhs, 1) slots and a guard, on the heap so that a write past them is caught.
  int slots = nlhs > 1 ? nlhs : 1;
  mxArray **plhs = static_cast<mxArray **>(std::calloc(slots + 1, sizeof(mxArray *)));
  plhs[slots] = kGuard;
  FloatingPointControl control = ReadFloatingPointControl();
  result.Failed = !Invoke(&call, function, nlhs, plhs, static_cast<int>(inputs.size()),
                          const_cast<const mxArray **>(inputs.data()));
  HostDrawNow();
  current = outer;
  FloatingPointControl after = ReadFloatingPointControl();
  result.FloatingPointChanged = after.X87 != control.X87 || after.Sse != control.Sse;
  result.FlagsRaised = after.X87Flags != control.X87Flags || after.SseFlags != control.SseFlags;
  WriteFloatingPointControl(control);
  result.SlotsOverrun = plhs[slots] != kGuard;
  // A failed call hands nothing back; arrays the module made and did not hand over go too.
  for (int i = 0; i < slots && !result.Failed; ++i)
    result.Outputs.push_back(plhs[i]);
  for (mxArray *made : call.Made) {
    bool handed = false;
    for (mxArray *out : result.Outputs)
      handed = handed || out == made;
    if (!handed) HostDestroyArray(made);
  }
  if (result.Failed) result.Outputs.assign(slots, nullptr);
  std::free(plhs);
  return result;
}

void HostReleaseOutputs(HostCallResult &result) {
  for (mxArray *&out : result.Outputs) {
    HostDestroyArray(out);
    out = nullptr;
  }
}

#ifdef _WIN32
// Windows' 8-bit command line holds only the characters of its code page: the path is taken
// from the wide one, as UTF-8, and loaded by the wide call, so that a module in a folder of
// any characters and length loads.
std::vector<std::string> HostArguments(int, char **, int first) {
  int count = 0;
  wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> found;
  for (int i = first; args && i < count; ++i) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(bytes > 0 ? bytes - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, args[i], -1, &arg[0], bytes, nullptr, nullptr);
    found.push_back(arg);
  }
  LocalFree(args);
  return found;
}
std::string HostModulePath(char **argv) {
  std::vector<std::string> path = HostArguments(2, argv, 1);
  return path.empty() ? std::string() : path[0];
}
static HMODULE LoadModule(const char *path) {
  std::vector<wchar_t> wide(std::strlen(path) + 1);
  MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), int(wide.size()));
  return LoadLibraryW(wide.data());
}
// From the loader's own list: asking GetModuleHandleA for a library that is not loaded makes
// Wine search the whole library path, about a millisecond, which timed calls would count.
bool HostLibraryLoaded(const char *name) {
  typedef PEB *(NTAPI * CurrentPeb)();
  static PEB *peb = reinterpret_cast<CurrentPeb>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetCurrentPeb")))();
  LIST_ENTRY *head = &peb->Ldr->InMemoryOrderModuleList;
  std::size_t length = std::strlen(name);
  for (LIST_ENTRY *at = head->Flink; at != head; at = at->Flink) {
    const UNICODE_STRING &path =
        CONTAINING_RECORD(at, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks)->FullDllName;
    std::size_t units = path.Length / sizeof(wchar_t);
    if (units <= length) continue;
    const wchar_t *file = path.Buffer + units - length;
    bool same = file[-1] == L'\\' || file[-1] == L'/';
    for (std::size_t i = 0; i < length && same; ++i)
      same = std::towlower(file[i]) == wchar_t(std::tolower(static_cast<unsigned char>(name[i])));
    if (same) return true;
  }
  return false;
}
static HMODULE LoadBesideHost(const char *name) {
  static wchar_t path[32768];
  DWORD length = GetModuleFileNameW(nullptr, path, 32768 - 16);
  if (length == 0 || length >= 32768 - 16) return nullptr;
  wchar_t *file = path + length;
  while (file > path && file[-1] != L'\\' && file[-1] != L'/')
    --file;
  MultiByteToWideChar(CP_UTF8, 0, name, -1, file, 16);
  return LoadLibraryW(path);
}
#else
std::string HostModulePath(char **argv) { return argv[1]; }
std::vector<std::string> HostArguments(int argc, char **argv, int first) {
  return std::vector<std::string>(argv + first, argv + argc);
}
static HMODULE LoadModule(const char *path) { return LoadLibraryA(path); }
bool HostLibraryLoaded(const char *name) { return GetModuleHandleA(name) != nullptr; }
static HMODULE LoadBesideHost(const char *name) {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 16);
  if (length <= 0 || length >= ssize_t(sizeof path - 16)) return nullptr;
  char *file = path + length;
  while (file > path && file[-1] != '/')
    --file;
  std::snprintf(file, 16, "%s", name);
  return LoadLibraryA(path);
}
#endif

HMODULE HostLoadInterruptLibrary() {
  char without[4];
  if (GetEnvironmentVariableA("MEXHOST_WITHOUT_LIBUT", without, sizeof without) == 1 &&
      without[0] == '1')
    return nullptr;
  return LoadBesideHost("libut.dll");
}

HMODULE HostLoadOctaveFlag() {
  char with[4];
  if (GetEnvironmentVariableA("MEXHOST_OCTAVE_FLAG", with, sizeof with) != 1 || with[0] != '1')
    return nullptr;
  return LoadBesideHost("octave_flag.dll");
}

MexFunction HostLoadModule(const char *path, HMODULE *module, std::string *why) {
  *module = LoadModule(path);
  if (!*module) {
    *why = std::string("cannot load ") + path;
    return nullptr;
  }
  MexFunction function = reinterpret_cast<MexFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(*module, "mexFunction")));
  if (!function) *why = std::string(path) + " has no mexFunction";
  return function;
}

void HostClearModule(HMODULE module) {
  void (*clearing)() = at_exit;
  at_exit = nullptr;
  if (clearing) clearing();
  FreeLibrary(module);
}

// The identifiers whose warnings are off.
std::vector<std::string> warnings_off;

void HostSetWarning(const std::string &id, bool on) {
  for (std::size_t i = 0; i < warnings_off.size(); ++i)
    if (warnings_off[i] == id) warnings_off.erase(warnings_off.begin() + long(i--));
  if (!on) warnings_off.push_back(id);
}

void HostWarn(const char *id, const char *text) {
  for (const std::string &off : warnings_off)
    if (*id && off == id) return;
  std::string line = std::string("warning: ") + (*id ? id : "none") + " ";
  for (const char *c = text; *c; ++c)
    line += *c == '\n' ? std::string("\\n") : std::string(1, *c);
  line += "\n";
  if (current)
    current->HeldBack += line;
  else
    std::fputs(line.c_str(), stdout);
}

void HostDrawNow() {
  if (!current || current->HeldBack.empty()) return;
  std::fputs(current->HeldBack.c_str(), stdout);
  std::fflush(stdout);
  current->HeldBack.clear();
}

bool HostCountCreation() { return !current || ++current->Creations != current->FailCreation; }

void HostKeep(mxArray *array) {
  if (current) current->Made.push_back(array);
}

void HostEndCall(const char *id, const char *text) {
  if (!current) std::abort();
  current->Result->Error = text;
  current->Result->Identifier = id;
  std::longjmp(current->Abort, 1);
}

// The host operations, as the modules import them.
extern "C" {

DLL_EXPORT double *mxGetPr(const mxArray *array) { return static_cast<double *>(array->Data); }

// An array that cannot be made ends the call through the error path, as the host does.
DLL_EXPORT mxArray *mxCreateDoubleMatrix(int rows, int columns, mxComplexity complexity) {
  mxArray *array = nullptr;
  if (HostCountCreation())
    array = HostCreateArray(HostClass::Double, rows < 0 ? 0 : rows, columns < 0 ? 0 : columns,
                            complexity == mxCOMPLEX);
  if (!array) HostEndCall("", "Out of memory\n");
  HostKeep(array);
  return array;
}

DLL_EXPORT int mexPrintf(const char *format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (current && length > 0) current->Result->Printed += buffer;
  return length;
}

DLL_EXPORT void mexErrMsgTxt(const char *text) { HostEndCall("", text); }

DLL_EXPORT int mexAtExit(void (*function)()) {
  at_exit = function;
  return 0;
}
}
