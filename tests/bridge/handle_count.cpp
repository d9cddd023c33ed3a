// Prints, for each process whose executable has one of the given names, its handle count and
// how many of them are semaphores, or how many a child would inherit:
//   handle_count NAME...                ->  "NAME PID HANDLES SEMAPHORES" lines
//   handle_count --inheritable NAME...  ->  "NAME PID INHERITABLE" lines
// Or loads and releases a DLL N times after a first load, and says what its own process held
// before and after: fails when that grew by more than two handles (Wine opens one for itself
// now and then) or 256 KiB, which a DLL that leaves one handle or a page at each load does by
// hundreds:
//   handle_count --loads N DLL  ->  "N loads: handles A -> B, semaphores C -> D, KiB E -> F"
// Wine answers GetProcessHandleCount with 0, but lists every handle of the system, each with its
// object's type by number: a semaphore's is read from one made here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>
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

// Every handle of the system, or null; the caller frees it.
HandleTable *AllHandles() {
  QuerySystem query = reinterpret_cast<QuerySystem>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  for (ULONG size = 1 << 20; size <= (1u << 28); size *= 4) {
    HandleTable *table = static_cast<HandleTable *>(std::malloc(size));
    ULONG needed = 0;
    if (query(kSystemHandleInformation, table, size, &needed) == 0) return table;
    std::free(table);
  }
  return nullptr;
}

struct Held {
  unsigned Handles, Semaphores, Inheritable;
};

Held HeldBy(const HandleTable *table, DWORD process, int semaphore_type) {
  Held held = {0, 0, 0};
  for (ULONG k = 0; k < table->Count; ++k) {
    if (table->Handles[k].Process != process) continue;
    ++held.Handles;
    held.Semaphores += table->Handles[k].Type == semaphore_type;
    held.Inheritable += (table->Handles[k].Flags & kInherit) != 0;
  }
  return held;
}

// The type number of a semaphore: that of one made here.
int SemaphoreType() {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  HandleTable *table = AllHandles();
  int type = -1;
  for (ULONG k = 0; table && k < table->Count; ++k)
    if (table->Handles[k].Process == GetCurrentProcessId() &&
        table->Handles[k].Value == USHORT(reinterpret_cast<std::uintptr_t>(semaphore)))
      type = table->Handles[k].Type;
  std::free(table);
  CloseHandle(semaphore);
  return type;
}

struct Measure {
  Held Counts;
  SIZE_T Kib;
};

Measure MeasureSelf(int semaphore_type) {
  HandleTable *table = AllHandles();
  Measure now = {HeldBy(table, GetCurrentProcessId(), semaphore_type), 0};
  std::free(table);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
    now.Kib = memory.WorkingSetSize / 1024;
  return now;
}

int Loads(int count, const char *dll) {
  int semaphore_type = SemaphoreType();
  HMODULE library = LoadLibraryA(dll);
  if (!library) {
    std::printf("%s does not load: error %lu\n", dll, GetLastError());
    return 1;
  }
  FreeLibrary(library);
  Measure before = MeasureSelf(semaphore_type);
  for (int i = 0; i < count; ++i)
    FreeLibrary(LoadLibraryA(dll));
  Measure after = MeasureSelf(semaphore_type);
  std::printf("%d loads: handles %u -> %u, semaphores %u -> %u, KiB %lu -> %lu\n", count,
              before.Counts.Handles, after.Counts.Handles, before.Counts.Semaphores,
              after.Counts.Semaphores, static_cast<unsigned long>(before.Kib),
              static_cast<unsigned long>(after.Kib));
  bool grew = after.Counts.Handles > before.Counts.Handles + 2 || after.Kib > before.Kib + 256;
  return grew ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--loads") == 0) return Loads(std::atoi(argv[2]), argv[3]);
  bool inheritable = argc > 1 && std::strcmp(argv[1], "--inheritable") == 0;
  int semaphore_type = SemaphoreType();
  HandleTable *table = AllHandles();
  if (!table) return 2;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    for (int i = inheritable ? 2 : 1; i < argc; ++i) {
      if (_stricmp(entry.szExeFile, argv[i]) != 0) continue;
      Held held = HeldBy(table, entry.th32ProcessID, semaphore_type);
      if (inheritable)
        std::printf("%s %lu %u\n", entry.szExeFile, entry.th32ProcessID, held.Inheritable);
      else
        std::printf("%s %lu %u %u\n", entry.szExeFile, entry.th32ProcessID, held.Handles,
                    held.Semaphores);
    }
  }
  return 0;
}
