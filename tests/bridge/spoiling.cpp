// The messages of a bridge whose answers arrive broken, as QV5_BRIDGE_SPOIL says (read as each
// message leaves, so a script can change it between calls):
//   sizes-kind      the Sizes come as a Made message
//   sizes-count     the Sizes list more arrays than a call may make
//   answer-magic    the Answer does not start with the magic number
//   answer-version  the Answer is of another version of the messages
//   answer-length   the Answer claims a payload longer than any message
//   answer-short    the Answer claims 4 bytes less than it holds
//   answer-kind     the Answer comes as a Call
//   answer-slot     the Answer's last slot names an array that was never made
//   answer-twice    the Answer names one array in two slots
//   answer-text     the Answer's printed text claims 2 GB
//   answer-path     the Answer puts a text output in the slot of the capture's array
//   hello-layout    the Hello's header carries the fingerprint of a layout with one more
//                   field, as a build whose messages changed without a new version does
//   call-unread     the bridge reads each call as one byte shorter than it came, as a bridge
//                   of another build may
//   die-start       the bridge ends before its Hello, once: only while the file that
//                   QV5_BRIDGE_SPOIL_MARK names is missing, which it then makes
//   die-sizes       the bridge ends once it has sent the Sizes
//   slow-start      the bridge answers its Hello 300 ms late, once: as die-start
//   warn-records    the capture warns (qv5:testLate) after each record taken, while the
//                   driver is at work, as a long call's progress does
//   warn-answer     the capture warns (qv5:testLate) just before the Answer goes, also for a
//                   call that made no array
#include <cstdio>
#include <cstring>

#include "bridge.h"

namespace {

bool Spoiled(const char *how) {
  char setting[32];
  DWORD length = GetEnvironmentVariableA("QV5_BRIDGE_SPOIL", setting, sizeof setting);
  return length > 0 && length < sizeof setting && std::strcmp(setting, how) == 0;
}

} // namespace

void Spoil(BridgeSizes &sizes) {
  if (Spoiled("sizes-count")) sizes.Count = kBridgeMaxArrays + 1;
}

void Spoil(BridgeAnswer &answer) {
  if (Spoiled("warn-answer")) HostWarning("qv5:testLate", "given before the answer");
  if (Spoiled("answer-slot")) answer.Given[answer.Slots - 1] = 7;
  if (Spoiled("answer-twice") && answer.Slots >= 2) answer.Given[1] = answer.Given[0];
  if (Spoiled("answer-text")) answer.PrintedLength = 0x7fffffffu;
  if (Spoiled("answer-path")) answer.TextSlot = 0;
}

// Whether this is the first bridge to get here since the mark QV5_BRIDGE_SPOIL_MARK names was
// removed: it makes the mark.
bool FirstToMark() {
  wchar_t mark[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"QV5_BRIDGE_SPOIL_MARK", mark, MAX_PATH);
  return length > 0 && length < MAX_PATH &&
         CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr) !=
             INVALID_HANDLE_VALUE;
}

void Spoil(BridgeHello &) {
  if (Spoiled("die-start") && FirstToMark()) TerminateProcess(GetCurrentProcess(), 1);
  if (Spoiled("slow-start") && FirstToMark()) Sleep(300);
}

void Spoil(BridgeWarning &) {}

void Spoil(BridgeReader &call) {
  if (Spoiled("call-unread") && call.Size > 0) call.Size -= 1;
}

void SpoilQuestion(std::uint32_t taken) {
  char text[32];
  std::snprintf(text, sizeof text, "record %u taken", unsigned(taken));
  if (Spoiled("warn-records") && taken > 0) HostWarning("qv5:testLate", text);
}

void Spoil(BridgeKind sent) {
  if (sent == kBridgeSizes && Spoiled("die-sizes")) TerminateProcess(GetCurrentProcess(), 1);
}

void Spoil(BridgeHeader &header) {
  if (header.Kind == kBridgeSizes && Spoiled("sizes-kind")) header.Kind = kBridgeMade;
  if (header.Kind == kBridgeHello && Spoiled("hello-layout")) {
    BridgeLayout wider = LayoutOfMessages();
    std::uint32_t extra = 0;
    Field(wider, extra);
    header.Fingerprint = wider.Hash;
  }
  if (header.Kind != kBridgeAnswer) return;
  if (Spoiled("answer-magic")) header.Magic ^= 0xff;
  if (Spoiled("answer-version")) header.Fingerprint += 1;
  if (Spoiled("answer-length")) header.Length = 0xfffffff0u;
  if (Spoiled("answer-short")) header.Length -= 4;
  if (Spoiled("answer-kind")) header.Kind = kBridgeCall;
}
