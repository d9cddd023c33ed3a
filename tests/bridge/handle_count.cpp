// Prints, for each process whose executable has one of the given names, its handle count and
// how many of them are semaphores, or how many a child would inherit:
//   handle_count NAME...                ->  "NAME PID HANDLES SEMAPHORES" lines
//   handle_count --inheritable NAME...  ->  "NAME PID INHERITABLE" lines
// Wine answers GetProcessHandleCount with 0, but lists every handle of the system, each with its
// object's type by number: a semaphore's is read from one made here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

namespace {

struct HandleEntry {
  ULONG Process;
  UCHAR Type, Flags;
  USHORT Value;
  void *Object;
  ACCESS_MASK Access;
};
struct HandleTable {
  ULONG Count;
  HandleEntry Handles[1];
};
typedef LONG(WINAPI *QuerySystem)(ULONG, void *, ULONG, ULONG *);
const ULONG kSystemHandleInformation = 16;
const UCHAR kInherit = 0x2; // OBJ_INHERIT, of a handle's flags

} // namespace

int main(int argc, char **argv) {
  bool inheritable = argc > 1 && std::strcmp(argv[1], "--inheritable") == 0;
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  QuerySystem query = reinterpret_cast<QuerySystem>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  ULONG size = 1 << 20;
  HandleTable *table = nullptr;
  for (;;) {
    table = static_cast<HandleTable *>(std::malloc(size));
    ULONG needed = 0;
    LONG status = query(kSystemHandleInformation, table, size, &needed);
    if (status == 0) break;
    std::free(table);
    if (size > (1u << 28)) return 2;
    size *= 4;
  }
  int semaphore_type = -1;
  for (ULONG k = 0; k < table->Count; ++k)
    if (table->Handles[k].Process == GetCurrentProcessId() &&
        table->Handles[k].Value == USHORT(reinterpret_cast<std::uintptr_t>(semaphore)))
      semaphore_type = table->Handles[k].Type;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    for (int i = inheritable ? 2 : 1; i < argc; ++i) {
      if (_stricmp(entry.szExeFile, argv[i]) != 0) continue;
      unsigned count = 0, semaphores = 0, inherited = 0;
      for (ULONG k = 0; k < table->Count; ++k) {
        if (table->Handles[k].Process != entry.th32ProcessID) continue;
        ++count;
        semaphores += table->Handles[k].Type == semaphore_type;
        inherited += (table->Handles[k].Flags & kInherit) != 0;
      }
      if (inheritable)
        std::printf("%s %lu %u\n", entry.szExeFile, entry.th32ProcessID, inherited);
      else
        std::printf("%s %lu %u %u\n", entry.szExeFile, entry.th32ProcessID, count, semaphores);
    }
  }
  return 0;
}
