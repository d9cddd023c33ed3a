// The driver's view of its process here: the current folder, whether a file there opens by
// its relative name, and the environment (no drives: the lines stay those of Windows' view);
// the instrument held, through a lock of its file; and what a leaking load leaves.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "script.h"

extern char **environ;

void WriteWorld(const char *path) {
  std::FILE *file = std::fopen(path, "wb");
  if (!file) return;
  static char folder[4096];
  std::fprintf(file, "folder %s\n", getcwd(folder, sizeof folder) ? folder : "?");
  if (std::FILE *probe = std::fopen("qv5_world.probe", "rb")) {
    std::fprintf(file, "relative found\n");
    std::fclose(probe);
  } else {
    std::fprintf(file, "relative error %d\n", errno);
  }
  for (char **at = environ; *at; ++at)
    std::fprintf(file, "env %s\n", *at);
  std::fclose(file);
}

namespace {
int device = -1;
}

bool HoldDevice(const char *path) {
  device = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (device >= 0 && flock(device, LOCK_EX | LOCK_NB) == 0) return true;
  ReleaseDevice();
  return false;
}

void ReleaseDevice() {
  if (device >= 0) close(device);
  device = -1;
}

// A file descriptor and a page of the heap, neither ever freed.
void LeakAtLoad() {
  open("/dev/null", O_RDONLY);
  // Kept where the compiler must write it, so that the page is really taken and touched.
  static void *volatile page;
  page = std::malloc(4096);
  if (page) std::memset(page, 1, 4096);
}
