// The host's operations that make a text and a logical output, which R11's stand-in
// (mexhost_four) lacks, as a host may: a module then gives character codes and a double.
// Each byte of the text is one character, as the host's char inputs hold them, so that its
// printed outputs give the bytes back as they came.
#include <cstring>

#include "mex_host.h"

namespace {
// A new array of the call in progress, or the call ended as a host out of memory ends it.
mxArray *Made(mxArray *array) {
  if (!array) HostEndCall("", "Out of memory\n");
  HostKeep(array);
  return array;
}
} // namespace

extern "C" {

DLL_EXPORT mxArray *mxCreateString(const char *text) {
  std::size_t length = std::strlen(text);
  mxArray *array = HostCountCreation() ? HostCreateArray(HostClass::Char, 1, length) : nullptr;
  Made(array);
  auto *chars = static_cast<unsigned short *>(HostData(array));
  for (std::size_t i = 0; i < length; ++i)
    chars[i] = static_cast<unsigned char>(text[i]);
  return array;
}

DLL_EXPORT mxArray *mxCreateLogicalScalar(bool value) {
  mxArray *array = HostCountCreation() ? HostCreateArray(HostClass::Logical, 1, 1) : nullptr;
  Made(array);
  *static_cast<double *>(HostData(array)) = value ? 1 : 0;
  return array;
}
}
