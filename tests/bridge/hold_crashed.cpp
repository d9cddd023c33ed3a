// Stands for Windows' error report as a crash debugger (AeDebug): it holds the crashed process
// for 30 seconds, as the report's dialog holds it until the user closes it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
  Sleep(30000);
  return 0;
}
