// The driver's view of its process, through the calls a Windows driver makes: the folder
// GetCurrentDirectoryW reports, whether a file there opens by its relative name, what a name
// relative to each drive resolves to (the drive's own folder, from its "=X:" variable), and
// every variable of GetEnvironmentStringsW, in the block's order; the instrument held,
// through a file no other process may open meanwhile; and what a leaking load leaves.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "script.h"

namespace {

void Put(std::FILE *file, const char *what, const wchar_t *text) {
  static char utf8[4 * 32768];
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  std::fprintf(file, "%s %s\n", what, length > 0 ? utf8 : "?");
}

} // namespace

void WriteWorld(const char *path) {
  std::FILE *file = std::fopen(path, "wb");
  if (!file) return;
  static wchar_t text[32768];
  DWORD length = GetCurrentDirectoryW(32768, text);
  Put(file, "folder", length > 0 && length < 32768 ? text : L"?");
  HANDLE probe = CreateFileW(L"qv5_world.probe", GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    std::fprintf(file, "relative found\n");
    CloseHandle(probe);
  } else {
    std::fprintf(file, "relative error %lu\n", GetLastError());
  }
  // (Wine reads a drive's folder wrongly into a buffer of 32768 units: 4096 is plenty.)
  for (wchar_t drive = L'A'; drive <= L'Z'; ++drive) {
    wchar_t relative[] = {drive, L':', L'x', L'\0'};
    length = GetFullPathNameW(relative, 4096, text, nullptr);
    Put(file, "drive", length > 0 && length < 4096 ? text : L"?");
  }
  wchar_t *environment = GetEnvironmentStringsW();
  for (const wchar_t *at = environment; *at; at += std::wcslen(at) + 1)
    Put(file, "env", at);
  FreeEnvironmentStringsW(environment);
  std::fclose(file);
}

namespace {
HANDLE device = INVALID_HANDLE_VALUE;
}

bool HoldDevice(const char *path) {
  device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  return device != INVALID_HANDLE_VALUE;
}

void ReleaseDevice() {
  if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
  device = INVALID_HANDLE_VALUE;
}

// A semaphore, as a static runtime's lock is, and a page of the heap, neither ever freed.
void LeakAtLoad() {
  CreateSemaphoreW(nullptr, 0, 65535, nullptr);
  // Kept where the compiler must write it, so that the page is really taken and touched.
  static void *volatile page;
  page = HeapAlloc(GetProcessHeap(), 0, 4096);
  if (page) std::memset(page, 1, 4096);
}
