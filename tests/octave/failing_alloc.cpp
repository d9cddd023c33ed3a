// Preloaded into Octave for the tests of a host allocation that fails: while the environment
// holds QV5_FAIL_ALLOC_BYTES=N, every malloc or calloc of exactly N bytes fails, as it does
// when memory runs out. A result matrix of an unusual shape is such an allocation.
// QV5_FAIL_ALLOC_BYTES=N,M fails only the first allocation of M bytes after one of N: a small
// matrix made after an unusual one, where blocks of the small one's size are common elsewhere.
#include <cstdio>
#include <cstdlib>

extern "C" void *__libc_malloc(std::size_t bytes);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);

namespace {
bool after_first = false; // a block of N bytes has been allocated, and none of M since

bool Fails(std::size_t bytes) {
  const char *setting = std::getenv("QV5_FAIL_ALLOC_BYTES");
  if (!setting) {
    after_first = false;
    return false;
  }
  char *end = nullptr;
  unsigned long first = std::strtoul(setting, &end, 10);
  if (*end != ',') return bytes == first;
  if (bytes == first) {
    after_first = true;
  } else if (after_first && bytes == std::strtoul(end + 1, nullptr, 10)) {
    after_first = false;
    return true;
  }
  return false;
}
} // namespace

extern "C" void *malloc(std::size_t bytes) { return Fails(bytes) ? nullptr : __libc_malloc(bytes); }

extern "C" void *calloc(std::size_t count, std::size_t size) {
  return Fails(count * size) ? nullptr : __libc_calloc(count, size);
}
