/* Preloaded into the minimal host: the process ends, as a kill would end it, just before its
   Nth pwrite (DIE_AT_WRITE=N), so that a test can stop the writing of a file between any two
   of its writes, not only at the random moments a kill happens to land on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

ssize_t pwrite(int file, const void *data, size_t bytes, off_t offset) {
  static long left = -1;
  static ssize_t (*real)(int, const void *, size_t, off_t);
  if (left < 0) {
    const char *at = getenv("DIE_AT_WRITE");
    left = at ? atol(at) : 0;
  }
  if (!real) real = (ssize_t(*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  if (left > 0 && --left == 0) _exit(137);
  return real(file, data, bytes, offset);
}
