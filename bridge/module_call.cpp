// The module's side, one call: the 64-bit module of one command (QV5_COMMAND names it, e.g.
// -DQV5_COMMAND=scopegrab) passes each call to qv5_bridge.exe beside it, a 32-bit program that
// can load the 32-bit driver, and hands back what the bridge answers: the outputs, the printed
// text, the warnings and the error, as the 32-bit module would give them. It describes the
// call, asks, makes the arrays, looks at Ctrl-C while it waits and hands over. Built by the
// user's own mex against the host's mex.h, so it uses only host operations every MATLAB and
// Octave provides, by their names there.
#include <csignal>
#include <cstring>

#include "module.h"
// after module.h, whose windows.h it uses
#include "matlab_interrupts.h"
// after windows.h, whose types it uses
#include <psapi.h>

#define QV5_QUOTE(name) #name
#define QV5_NAME(name) QV5_QUOTE(name)

namespace {

const char kCommandName[] = QV5_NAME(QV5_COMMAND);

// Octave's interrupt flag, octave_interrupt_state of liboctave (above 0 while a Ctrl-C waits
// to be acted on), found once in whichever module of the process exports it; MATLAB's is in
// its libut.dll (host_interface.h). A host with neither never shows an interrupt.
volatile sig_atomic_t *FindOctaveInterruptState() {
  HMODULE modules[1024];
  DWORD bytes = 0;
  if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return nullptr;
  for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i)
    if (FARPROC found = GetProcAddress(modules[i], "octave_interrupt_state"))
      return reinterpret_cast<volatile sig_atomic_t *>(found);
  return nullptr;
}
volatile sig_atomic_t *OctaveInterruptState() {
  static volatile sig_atomic_t *const state = FindOctaveInterruptState();
  return state;
}
bool InterruptPending() {
  volatile sig_atomic_t *octave = OctaveInterruptState();
  return MatlabInterruptPending() || (octave && *octave > 0);
}
// Once the call's own error reports the interrupt, which would otherwise stop the next
// statement too.
void ClearInterrupt() {
  ClearMatlabInterrupt();
  if (volatile sig_atomic_t *octave = OctaveInterruptState()) *octave = 0;
}

// One call's messages and the arrays made for it; kept between calls, as they are large.
struct ModuleCall {
  BridgeCall Call;
  BridgeSizes Sizes;
  BridgeMade Made;
  BridgeAnswer Answer;
  mxArray *Arrays[kBridgeMaxArrays];
  std::uint64_t Offsets[kBridgeMaxArrays];
  std::uint32_t Slots; // the output slots the host gives, as many as the bridge fills
};
ModuleCall current;

// A char row's text as UTF-8, read from the host's own characters so that no locale comes in
// between: the mxChar of MATLAB's mex.h is a UTF-16 unit, Octave's a byte of its UTF-8 text.
// False where the input is no char row, holds a zero or does not fit in TEXT of SIZE bytes.
bool InputText(const mxArray *input, char *text, size_t size) {
  if (!mxIsChar(input) || mxGetM(input) != 1 || mxGetN(input) < 1) return false;
  const mxChar *chars = mxGetChars(input);
  size_t length = size_t(mxGetN(input));
  if (!chars) return false;
  if (sizeof(mxChar) == 2)
    return Utf16AsUtf8(reinterpret_cast<const unsigned short *>(chars), length, text, size);
  if (length >= size || std::memchr(chars, 0, length)) return false;
  std::memcpy(text, chars, length);
  text[length] = '\0';
  return true;
}

// The call as the bridge needs it: for each input its facts and, when it is read as a number,
// its first element; the text of the first char row, where it is text; the caller's current
// folder and environment, in which the bridge runs it, go at the start of the mapping. False
// when the bridge has ended.
bool DescribeCall(BridgeCall &call, int nlhs, int nrhs, const mxArray *prhs[]) {
  std::memcpy(call.Command, kCommandName, sizeof kCommandName);
  call.Nlhs = nlhs;
  call.Nrhs = nrhs;
  call.Described = std::uint32_t(nrhs < kBridgeMaxInputs ? nrhs : kBridgeMaxInputs);
  call.TextOf = 0;
  call.TextLength = 0;
  for (std::uint32_t i = 0; i < call.Described; ++i) {
    const mxArray *input = prhs[i];
    InputFacts facts = {mxIsDouble(input), mxIsComplex(input), mxIsSparse(input),
                        mxIsLogical(input), size_t(mxGetNumberOfElements(input))};
    call.Inputs[i] = {facts, IsRealDouble(facts) ? mxGetPr(input)[0] : 0.0};
    static char text[kBridgeMaxInputText + 1];
    if (call.TextOf == 0 && mxIsChar(input)) {
      call.TextOf = i + 1; // with no bytes where it is no text, which the bridge refuses so
      if (InputText(input, text, sizeof text)) {
        call.TextLength = std::uint32_t(std::strlen(text));
        std::memcpy(call.Text, text, call.TextLength);
      }
    }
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
// (the folder and environment at its start have been taken by then). A host that cannot make
// one ends the call here, before the bridge loads the driver. False when the bridge has ended.
bool MakeArrays(const BridgeSizes &sizes, mxArray *made[], std::uint64_t offsets[]) {
  Held held = HoldMapping(BridgeArraysEnd(sizes, offsets), true);
  if (held == kGone) return false;
  if (held == kNoMemory) Raise(kOutOfMemory);
  for (std::uint32_t i = 0; i < sizes.Count; ++i)
    made[i] = mxCreateDoubleMatrix(int(sizes.Arrays[i].Rows), int(sizes.Arrays[i].Columns),
                                   sizes.Arrays[i].Complex ? mxCOMPLEX : mxREAL);
  return true;
}

// A warning of the command, given to the host with its identifier, then let out at once:
// MATLAB holds an extension's output back until it returns, but for drawnow.
void GiveHostWarning(const BridgeWarning &warning) {
  mexWarnMsgIdAndTxt(warning.Id, "%.*s", int(warning.Length), warning.Text);
  mexEvalString("drawnow;");
}

// Between the turns of the wait for the Answer (every kChannelTurnMs), and once Made is sent: a
// Ctrl-C in the host asks the bridge to stop after the record in progress, where it finishes
// the driver call, closes the instrument and drops what it took. The call returns at once with
// no output, the error saying after which record, as the capture last said; where the capture
// has not asked yet, it does at once, and its Answer is this call's error.
void WhileBridgeWorks() {
  if (link.Stage != kAtWork || !InterruptPending()) return;
  link.View->Stop = 1;
  ClearInterrupt();
  LONG records = InterlockedCompareExchange(&link.View->Records, 0, 0);
  LONG done = InterlockedCompareExchange(&link.View->Done, 0, 0);
  if (records == 0) {
    link.Stage = kStopping;
    return;
  }
  link.Stage = kAbandoned;
  // A call that has taken a record and carried a text is a series with a file, which the
  // capture names just before the first record: the records taken are there, as the capture
  // says in a 32-bit host (the bridge adds the record in progress before it closes the file).
  static char file[kBridgeMaxInputText + 1];
  std::memcpy(file, current.Call.Text, current.Call.TextLength);
  file[current.Call.TextLength] = '\0';
  static char text[kInterruptedRoom + sizeof file];
  InterruptedText(text, sizeof text, unsigned(done), unsigned(records),
                  done >= 1 && current.Call.TextLength > 0 ? file : nullptr);
  Raise(kInterruptedId, text);
}

// While the bridge ends an abandoned call, a second Ctrl-C ends that bridge, with its driver
// and instrument, as clearing the module does; the next call starts a new one.
void WhileBridgeEnds() {
  if (!InterruptPending()) return;
  ClearInterrupt();
  CloseLink();
  Raise(kInterruptedWaiting);
}

// The bridge free for the next call: a call the module left (on a Ctrl-C, or by an error of
// the host's own) is asked to stop, and its last message, the Answer, or the Sizes after which
// the bridge takes a new call in place of Made, is dropped; then the stop request is lowered.
// False when the bridge ended first.
bool AwaitFree() {
  if (link.Stage == kCallSent || link.Stage == kAtWork || link.Stage == kStopping) {
    link.View->Stop = 1;
    link.Stage = kAbandoned;
  }
  BridgeReader in;
  if (link.Stage == kAbandoned &&
      !Receive(kBridgeSizes, link.FreePace, in, WhileBridgeEnds, nullptr))
    return false;
  link.Stage = kIdle;
  link.View->Stop = 0;
  return true;
}

// The call, and the bridge's answer: first, unless the call ends before the driver is loaded,
// the sizes of the arrays its command makes, which this host makes before the driver is
// touched, so that running out of memory here holds nothing there. False when the bridge
// ended before it took the call, so that nothing of it has run (BridgeEnded decides).
bool AskBridge(int nlhs, int nrhs, const mxArray *prhs[], int &starts) {
  if (!link.Process && !Connect(starts)) return false;
  if (!AwaitFree() || !DescribeCall(current.Call, nlhs, nrhs, prhs)) return BridgeEnded();
  Send(kBridgeCall, current.Call);
  link.Stage = kCallSent;
  current.Sizes.Count = 0;
  BridgeReader in;
  std::uint32_t kind = Receive(kBridgeSizes, link.SizesPace, in, nullptr, GiveHostWarning);
  if (kind == 0) return BridgeEnded();
  if (kind == kBridgeSizes) {
    link.Stage = kMaking;
    if (!GetFields(in, &current.Sizes) || current.Sizes.Count == 0) FailLink(kBroken);
    if (!MakeArrays(current.Sizes, current.Arrays, current.Offsets)) return BridgeEnded();
    current.Made.Mapping = Announce();
    Send(kBridgeMade, current.Made);
    link.Stage = kAtWork;
    WhileBridgeWorks(); // a Ctrl-C by now stops the call before the driver
    kind = Receive(kBridgeAnswer, link.AnswerPace, in, WhileBridgeWorks, GiveHostWarning);
    if (kind == 0) return BridgeEnded();
  }
  link.Stage = kIdle;
  int wanted = nlhs > 1 ? nlhs : 1;
  current.Slots = std::uint32_t(wanted < kBridgeMaxSlots ? wanted : kBridgeMaxSlots);
  if (!GetFields(in, &current.Answer) ||
      !BridgeAnswerHolds(current.Answer, current.Slots, current.Sizes.Count))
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
  // The text and the logical output are made here, after the driver was released: a host
  // that cannot make them ends the call holding nothing of the bridge's. The text goes to
  // mxCreateString in UTF-8 as the bridge gives it: Octave's text is UTF-8; MATLAB reads it
  // in the user's encoding, the same for the ASCII of a usual path.
  if (answer.TextSlot != kBridgeNoArray) {
    static char text[kLongestPathUtf8 + 1];
    std::memcpy(text, answer.Text, answer.TextLength);
    text[answer.TextLength] = '\0';
    plhs[answer.TextSlot] = mxCreateString(text);
  }
  if (answer.TruthSlot != kBridgeNoArray)
    plhs[answer.TruthSlot] = mxCreateLogicalScalar(answer.Truth != 0);
}

} // namespace

// The bridge starts at the module's first call and ends when the module is cleared. One that
// has ended since, or ends before it takes the call, is closed, and the call goes to a new one,
// within the call's kStartsPerCall starts.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  int starts = 0;
  while (!AskBridge(nlhs, nrhs, prhs, starts)) {
  }
  HandOver(plhs);
}
