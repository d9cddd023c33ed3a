// A program in qv5_bridge.exe's place that is no bridge: with QV5_STAND_IN=silent it never
// answers (as a program that hangs or waits for something else would), otherwise it ends at
// once (as one that fails to start its work does).
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
  char setting[16];
  DWORD length = GetEnvironmentVariableA("QV5_STAND_IN", setting, sizeof setting);
  if (length > 0 && length < sizeof setting && std::strcmp(setting, "silent") == 0) Sleep(INFINITE);
  return 0;
}
