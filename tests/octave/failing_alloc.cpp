// Preloaded into Octave for the tests of a host allocation that fails: while the environment
// holds QV5_FAIL_ALLOC_BYTES=N, every malloc or calloc of exactly N bytes fails, as it does
// when memory runs out. A result matrix of an unusual shape is such an allocation.
#include <cstdio>
#include <cstdlib>

extern "C" void *__libc_malloc(std::size_t bytes);
extern "C" void *__libc_calloc(std::size_t count, std::size_t size);

namespace {
bool Fails(std::size_t bytes) {
  const char *setting = std::getenv("QV5_FAIL_ALLOC_BYTES");
  return setting && std::strtoul(setting, nullptr, 10) == bytes;
}
} // namespace

extern "C" void *malloc(std::size_t bytes) { return Fails(bytes) ? nullptr : __libc_malloc(bytes); }

extern "C" void *calloc(std::size_t count, std::size_t size) {
  return Fails(count * size) ? nullptr : __libc_calloc(count, size);
}
